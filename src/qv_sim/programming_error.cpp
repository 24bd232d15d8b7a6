// A caller's bug told on standard error before the process ends.
#include "qv_sim/programming_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qv {

void programming_error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace qv

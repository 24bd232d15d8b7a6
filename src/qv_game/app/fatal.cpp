// Fatal stops of the application and its command-line tools.
#include "qv_game/app/fatal.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace qv::app {

void fatal(std::string_view step, std::string_view detail) {
  if (detail.empty()) {
    fmt::print(stderr, "{}\n", step);
  } else {
    fmt::print(stderr, "{}: {}\n", step, detail);
  }
  std::fflush(stderr);
  std::exit(kFatalStatus);
}

}  // namespace qv::app

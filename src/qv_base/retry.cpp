// The schedule of a failed file operation's next try.
#include "qv_base/retry.h"

#include <algorithm>

namespace qv::files {

void Retry::tried(float clock) {
  at = clock + wait;
  wait = std::min(wait * 2.0f, std::max(longest, kRetrySeconds));
}

}  // namespace qv::files

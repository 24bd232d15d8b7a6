// The one way the application gives up: a message naming the failed step on standard error and
// exit status 101.
#pragma once

#include <string_view>

namespace qv::app {

inline constexpr int kFatalStatus = 101;

// Writes "step" (or "step: detail") and ends the process with status 101.
[[noreturn]] void fatal(std::string_view step, std::string_view detail = {});

}  // namespace qv::app

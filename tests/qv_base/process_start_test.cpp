// The environment a program sets at its start: what a program with a window and one without get,
// and the player's own values kept.
#include "qv_base/process_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace qv {
namespace {

// Runs process::prepare under three starting environments and compares the resulting variables
// with what each case expects. Each round saves the variables listed here, clears them, sets the
// case's own values, calls prepare, checks, and restores on scope exit. Saving and clearing both
// walk this list, so a variable left out of it would carry over between cases.
constexpr const char* kNames[] = {"LP_NUM_THREADS", "ORT_DISABLE_TELEMETRY", "EGL_PLATFORM"};

// Copies the value because a later setenv or unsetenv may invalidate getenv's pointer; nullopt
// means unset, which differs from set but empty.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts back what the test program started with.
class KeptEnvironment {
 public:
  KeptEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) saved_[i] = variable(kNames[i]);
  }
  ~KeptEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  std::optional<std::string> saved_[std::size(kNames)];
};

TEST(ProcessStart, AWindowedProgramKeepsItsDisplayAndThePlayersValuesStay) {
  // hardware_concurrency may return 0 when unknown, which then counts as one processor.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // With 4 processors "8" is expected and with 8 "16"; from 9 up the variable must stay unset.
  const std::optional<std::string> spread =
      processors <= 8 ? std::optional<std::string>(std::to_string(2 * processors)) : std::nullopt;
  const struct {
    const char* name;
    process::Screen screen;
    const char* players_threads;
    const char* players_platform;
    std::optional<std::string> threads, platform;
  } cases[] = {
      {"window", process::Screen::Window, nullptr, nullptr, spread, std::nullopt},
      {"no window", process::Screen::None, nullptr, nullptr, spread, "surfaceless"},
      {"player's values", process::Screen::None, "3", "x11", "3", "x11"},
  };
  for (const auto& c : cases) {
    // Must come before the clearing below, or it would save nothing to restore.
    KeptEnvironment kept;
    for (const char* name : kNames) unsetenv(name);
    if (c.players_threads) setenv("LP_NUM_THREADS", c.players_threads, 1);
    if (c.players_platform) setenv("EGL_PLATFORM", c.players_platform, 1);
    process::prepare(c.screen);
    EXPECT_EQ(variable("LP_NUM_THREADS"), c.threads) << c.name;
    EXPECT_EQ(variable("EGL_PLATFORM"), c.platform) << c.name;
    EXPECT_EQ(variable("ORT_DISABLE_TELEMETRY"), "1") << c.name;
  }
}

}  // namespace
}  // namespace qv

// QV_CLOCKS: once a second of a match, the wall-clock time and the game time since the match was
// first shown, for checking that the game keeps pace with real time on a slow machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "qv_game/app/app_state.h"

namespace qv::app {

class ClockReport {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts a frame drawn at `now`. While a match shows, the line to print at its first frame and
  // then once a second: "clocks: wall 2.0 s, game 1.9 s, 58 frames". Every match, replay or
  // loaded game starts its own count at its first frame, and the line of 0 s says so. The game
  // clock advances by at most one capped frame time a frame, so below ten frames a second it
  // falls behind.
  std::optional<std::string> frame(const AppState& state, Clock::time_point now);

 private:
  std::uint64_t match_ = 0;  // the PlayScreen number being timed; 0 before the first
  Clock::time_point began_, printed_;
  std::uint64_t first_tick_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace qv::app

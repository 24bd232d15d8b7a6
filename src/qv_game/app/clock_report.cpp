// QV_CLOCKS: wall-clock time against game time, per match.
#include "qv_game/app/clock_report.h"

#include <fmt/format.h>

#include <variant>

namespace qv::app {

// Starts a fresh count when the shown match's number changes, then reports at most once a second.
// A frame without a session returns early and is not counted, though the wall time runs on through
// it.
std::optional<std::string> ClockReport::frame(const AppState& state, Clock::time_point now) {
  const auto* play = std::get_if<PlayScreen>(&state.screen);
  if (play == nullptr || !play->session) return std::nullopt;
  const std::uint64_t tick = play->session->world.tick;
  const bool first = play->number != match_;
  if (first) {
    match_ = play->number;
    began_ = printed_ = now;
    first_tick_ = tick;
    frames_ = 0;
  }
  ++frames_;
  if (!first && now - printed_ < std::chrono::seconds(1)) return std::nullopt;
  // Counted from this frame, so slow frames space the lines out: at 0.4 s a frame they come every
  // 1.2 s.
  printed_ = now;
  return fmt::format("clocks: wall {:.1f} s, game {:.1f} s, {} frames",
                     std::chrono::duration<double>(now - began_).count(),
                     static_cast<double>(tick - first_tick_) / kTicksPerSecond, frames_);
}

}  // namespace qv::app

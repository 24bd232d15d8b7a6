// Reading and replaying the smoke test's scripted clicks.
#include "qv_game/app/scripted_clicks.h"

#include <cmath>

#include "qv_game/app/input_events.h"
#include "qv_math/parse_number.h"
#include "qv_base/text.h"

namespace qv::app {
namespace {

// Gives one part even for empty text and keeps empty parts: "a,,b" makes three. The parts are
// views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    // For the last part `next` is npos, and substr cuts the oversized count at the end of the
    // text.
    parts.push_back(trim_space(text.substr(at, next - at)));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

}  // namespace

std::vector<ScriptedClick> parse_scripted_clicks(std::string_view text) {
  std::vector<ScriptedClick> clicks;
  for (const std::string_view entry : split(text, ',')) {
    const std::vector<std::string_view> f = split(entry, ':');
    if (f.size() != 3) continue;
    const auto frame = parse_uint(f[0]);
    const auto x = parse_float(f[1]);
    const auto y = parse_float(f[2]);
    if (frame && x && y && std::isfinite(*x) && std::isfinite(*y)) clicks.push_back({*frame, *x, *y});
  }
  return clicks;
}

void apply_scripted_clicks(std::span<const ScriptedClick> clicks, std::uint64_t frame,
                           frame::InputState& input, InputQueue& later, double clock) {
  for (const ScriptedClick& c : clicks) {
    // The whole list is compared on each call, so clicks may stand in any order and those due
    // together run in list order. A click whose frame number is never passed in is not made up
    // later.
    if (c.frame != frame) continue;
    WindowEvent moved;
    moved.kind = WindowEvent::Kind::CursorMoved;
    moved.x = c.x;
    moved.y = c.y;
    // The move is recorded first so that the press belongs to the click's position and not to the
    // mouse's previous one.
    record_input(input, later, moved, clock);
    WindowEvent button;
    button.kind = WindowEvent::Kind::Button;
    button.code = static_cast<std::uint8_t>(frame::kLeft);
    for (const bool down : {true, false}) {
      button.flag = down;
      record_input(input, later, button, clock);
    }
  }
}

}  // namespace qv::app

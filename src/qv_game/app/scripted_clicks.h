// Left clicks scripted from outside, for smoke tests of the real window: QV_TEST_CLICKS holds
// "frame:x:y" entries separated by commas, each a click at window pixel (x, y) given to the frame
// with that number (counted from 0). Malformed entries are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qv_game/app/input_events.h"
#include "qv_game/frame/input.h"

namespace qv::app {

struct ScriptedClick {
  std::uint64_t frame = 0;
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const ScriptedClick&, const ScriptedClick&) = default;
};

std::vector<ScriptedClick> parse_scripted_clicks(std::string_view text);

// Puts the mouse at every click due at this frame and clicks the left button there, press and
// release as the window would record a quick click (`clock`: the application's, in seconds).
void apply_scripted_clicks(std::span<const ScriptedClick> clicks, std::uint64_t frame,
                           frame::InputState& input, InputQueue& later, double clock);

}  // namespace qv::app

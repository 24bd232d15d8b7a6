// The screenshot tool's late additions to a staged match: build plans and a rally point, the
// cursor scenes over their typical targets, and commander powers being aimed and fired.
#pragma once

#include <string_view>

#include "qv_game/frame/input.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"

namespace qv::app::shot_scene {

// "plans" and "rally": three queued builds and a rally point round the own hub.
void add_plans(Session& s, std::string_view key);
// "cursor" N: a selection and a target for the cursor to hover (N 0 harvest, 1 repair, 2 resupply,
// 3 and above a wormhole); the mouse moves onto the target when it is on screen.
void stage_cursor(Session& s, frame::InputState& input, std::uint32_t n, float width, float height);
// "powers": two commander powers fired at the nearest enemy and the first one being aimed again.
void stage_powers(Session& s, control::PlayUi& ui, frame::InputState& input, float width,
                  float height);

}  // namespace qv::app::shot_scene

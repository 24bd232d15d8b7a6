// The scenes the screenshot tool stages on the application state before it renders.
#pragma once

#include <string_view>

#include "qv_game/app/app_state.h"

namespace qv::app::shot_scene {

// Starts the scene's match (every key but "menu" stages the default battle for now).
void set_up(AppState& app, std::string_view key);

// For a match: simulates it for `ticks`, refreshing fog where the key wants fog of war, then
// points the camera and selects as the key asks, and puts the mouse at (0.5 w, 0.4 h).
void after_set_up(AppState& app, std::string_view key, std::uint32_t ticks, float width,
                  float height);

}  // namespace qv::app::shot_scene

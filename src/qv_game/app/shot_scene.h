// The scenes the screenshot tool stages on the application state before it renders.
#pragma once

#include <cstdint>
#include <string_view>

#include "qv_game/app/app_state.h"

namespace qv::app::shot_scene {

// Opens the key's screen or starts and stages its match. Scenes that run on their own (a mission
// playing itself, a briefing's film) take `seconds` of it here.
void set_up(AppState& app, std::string_view key, float seconds, float width, float height);

// For a match: simulates it for `ticks` (fog refreshed where the key wants fog of war), adds what
// the key adds afterwards, points the camera and selects; puts the mouse at (0.5 w, 0.4 h); then
// the key's late additions (plans, rally, powers, cursor N, req N), which may move the mouse.
void after_set_up(AppState& app, std::string_view key, std::uint32_t ticks, float width,
                  float height);

// Every frame, after the frame's interface is drawn: the key's test sheet in its place.
void overlay(AppState& app, std::string_view key, float width, float height);

}  // namespace qv::app::shot_scene

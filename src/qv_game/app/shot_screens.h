// The screenshot tool's scenes that open a screen rather than stage a battle: menu pages, the
// lobby with a relay of its own, campaign missions and replays, the pause menu, requisition.
#pragma once

#include <cstdint>
#include <memory>

#include "qv_game/app/app_state.h"
#include "qv_game/app/scene_key.h"
#include "qv_net/link.h"

namespace qv::app::shot_scene {

// A menu page (while the menu is the screen); the lobby scene also runs its pre-roll frames.
void stage_menu(AppState& app, const scene::Scene& sc, float width, float height);
// The lobby scene on `link`, a new connection to a relay of its own: the host's page with the room
// it creates there, two computer seats and a line of chat. Every frame is drawn from the same
// answers of the relay however soon they come, so two pictures of it are the same picture.
void stage_hosted_lobby(AppState& app, std::unique_ptr<Link> link, float width, float height);
// A campaign mission, its briefing, its replay or a mission that plays itself for `seconds`.
void stage_campaign(AppState& app, const scene::Scene& sc, float seconds);
// The match screen's pause menu, with its save panel when asked.
void open_pause_menu(AppState& app, bool save_panel);
// The requisition screen with a scored mission, on tab 0-2.
void open_requisition(AppState& app, std::uint8_t tab);

}  // namespace qv::app::shot_scene

// The HUD compositor: the one place that fixes the order in which everything over the 3D scene
// is layered, from the world overlays up to the frame's one tooltip.
//
// Order, later covering earlier: world overlays; resource bar; systems list; replay banner; hint
// toasts; multiplayer lines (chat, relay wait, disconnect, desync); objectives; alerts; mission
// transmissions; "Paused"; bottom panel background; minimap; sector map; selection, command card,
// commander powers and idle builders; the click-mode banner; the tooltip. Nothing is sorted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// Draws the HUD of one frame into `ui`. The panels it calls handle their own clicks; the
// resource bar's menu button opens the pause menu (pausing a local game only). Writes the
// PlayUi's menu flag and tooltip timer, the session's pause flag, and whatever the panels write.
void draw_hud(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
              const frame::HudLayout& layout, float alpha);

// Whether (x, y) lies on a panel that floats over the 3D view and answers the mouse: the systems
// list, the control-group strip, the alert cards or the commander powers. Such a panel takes the
// press, in every mode, so the world under it is neither hovered nor clicked.
bool over_floating_panel(const Session& session, const frame::HudLayout& layout, float width,
                         float x, float y);

// The pieces, exposed for tests and for anyone drawing a HUD without a whole frame.

// The replay banner's text for a game speed: "Replay  -  speed x1.5  -  ...".
std::string replay_banner_text(float speed);
// The click-mode banner of a targeting mode; none for no mode and the sensor sweep.
std::optional<std::string> click_mode_banner(control::Targeting targeting);
// Opacity of a hint toast of this age: whole for 4 s, then gone over 2 s.
float hint_alpha(float age);
// Opacity of a transmission line of this age: whole for 11 s, then gone over 3 s.
float transmission_alpha(float age);
// The mission's objectives panel, when the world runs a mission.
std::optional<frame::Rect> objectives_panel(const Session& session, const frame::HudLayout& layout,
                                            float width);
// Draws the mission's objectives panel when the world runs a mission; returns its bottom edge.
std::optional<float> draw_objectives(const Session& session, UiBatch& ui,
                                     const frame::HudLayout& layout, float width);

}  // namespace qv::hud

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
#include <vector>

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

// Every box the HUD draws over the 3D view this frame, outside the top bar and the bottom panel:
// the systems list, the replay banner, the objectives, the alert cards, the transmission lines,
// the commander powers, the control-group strip and the click-mode banner.
std::vector<frame::Rect> floating_panels(const Session& session, const control::PlayUi& play_ui,
                                         const frame::Context& ctx, UiBatch& ui,
                                         const frame::HudLayout& layout);
// Whether (x, y) lies on one of them. A drawn panel takes the press, in every mode, so the world
// under it is neither hovered nor clicked.
bool over_floating_panel(const Session& session, const control::PlayUi& play_ui,
                         const frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                         float x, float y);

// The pieces, exposed for tests and for anyone drawing a HUD without a whole frame.

// The replay banner's text for a game speed: "Replay  -  speed x1.5  -  ...".
std::string replay_banner_text(float speed);
// The click-mode banner of a targeting mode; none for no mode and the sensor sweep.
std::optional<std::string> click_mode_banner(control::Targeting targeting);
// Opacity of a hint toast of this age: whole for 4 s, then gone over 2 s.
float hint_alpha(float age);

}  // namespace qv::hud

// The minimap: a plan of the viewed star system in the bottom panel's left square, with the
// camera's view outline. Left-drag moves the camera; a right-click sends the selection there.
#pragma once

#include <array>
#include <optional>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The system's edge lies on a circle of this share of the square's width around its centre.
inline constexpr float kMinimapReach = 0.47f;

// Where a world point (metres) of a system of radius `radius` falls on the square; none for a
// system without extent (radius 0 or below), which has no plan to draw.
std::optional<std::array<float, 2>> minimap_point(const frame::Rect& square, Fixed radius, Fixed x,
                                                  Fixed y);

// The world point under a pixel of the square, for the drag and the send; the inverse of
// minimap_point, rounded to the nearest 1/65536 m. A zero radius maps every pixel to the centre.
std::array<Fixed, 2> minimap_world_point(const frame::Rect& square, Fixed radius, float px,
                                         float py);

// Draws the minimap of the viewed system into layout.minimap and handles it:
// - a left press in the square starts a drag (play_ui.minimap_drag); while the left button stays
//   held the viewed camera's target follows the mouse, even outside the square, and the world's
//   box drag is disarmed; the first frame without the left button ends the drag;
// - a right press in the square sends the selection to that point (queued with shift) through
//   control::order_selection_to. In a targeting mode no right press comes here: the click step
//   takes it for the mode, which the right click ends.
// Hovering the square claims the mouse and posts the map's tooltip. A system of radius 0 draws
// only the panel.
void draw_minimap(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                  const frame::HudLayout& layout);

}  // namespace qv::hud

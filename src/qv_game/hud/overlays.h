// What is drawn in screen space over the 3D view before any panel: strategic unit markers when the
// camera is pulled far back, wormhole and planet labels, status bars and the hovered unit's name,
// and the rubber band of a box selection.
#pragma once

#include <optional>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// Opacity of the strategic markers at a camera distance (render units): none up to 190, full
// from 280.
float marker_opacity(float camera_distance);
// Planet labels show while the camera is nearer than this (render units).
inline constexpr float kPlanetLabelDistance = 260.0f;

// The hull bar's colour: green above 0.6 of the maximum, yellow above 0.3, else red.
Rgba hull_bar_colour(float fraction);

// Draws the overlays of the viewed system for a window of width x height pixels, `alpha` being
// the frame's interpolation between the pose snapshot and the current tick. Only units that are
// alive, in the viewed system, not arriving through a wormhole and visible to the local player
// get markers and bars; bars show over hovered, selected, damaged or unfinished units. Reads
// play_ui.hover and the input's box-drag anchor; changes nothing.
void draw_world_overlays(const Session& session, const control::PlayUi& play_ui,
                         frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                         float width, float height, float alpha);

}  // namespace qv::hud

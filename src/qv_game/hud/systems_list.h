// The list of star systems under the top bar's left end: who holds each system, how many of the
// player's units and how many visible hostiles are there, whether supply reaches it, and a click
// that turns the 3D view to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// What the local player knows of one system this frame.
struct SystemCounts {
  std::uint32_t own = 0;      // live entities of the local player, every category
  std::uint32_t hostile = 0;  // live entities of non-allied players whose slot is visible
  // Live platforms per owner that the local player owns or sees now.
  std::array<std::uint32_t, kMaxPlayers> platforms{};
};

// One pass over the entity slots; one entry per system of the map.
std::vector<SystemCounts> count_systems(const Session& session);

// The owner with the most counted platforms (the lowest index among ties); none when no platform
// was counted.
std::optional<std::uint8_t> system_holder(const SystemCounts& counts);

// The list's panel, none on a map of fewer than two systems. The whole panel claims the mouse.
std::optional<frame::Rect> systems_list_panel(const Session& session,
                                              const frame::HudLayout& layout);

// Draws nothing on a map of fewer than two systems. Hovering the panel claims the mouse, and a row
// posts its tooltip; a click on a row views that system from this frame's session state on and
// disarms the world's box drag, so that its release is not also taken as a click in the world.
void draw_systems_list(Session& session, frame::Context& ctx, UiBatch& ui,
                       const frame::HudLayout& layout);

}  // namespace qv::hud

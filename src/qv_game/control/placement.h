// Where a platform may be placed: the ghost the play screen shows under the cursor, and the
// orbit slot run a ghost position stands on. The rules are the simulation's (qv_sim/placement.h),
// the same ones every Build command is held to.
#pragma once

#include <cstdint>

#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"

namespace qv::control {

// The ghost of platform `def` for a cursor ground point p of the viewed system: its position,
// orbit run and whether it is placeable (validity kGhostPlaceable or kGhostBlocked).
PlacementGhost place_ghost(const Session& s, std::uint16_t def, Vec2 p);

struct OrbitSlotFind {
  bool found = false;
  std::uint8_t body = 0;
  std::uint8_t slot = 0;
};

// The orbit slot run of the viewed system whose position is exactly (x, y).
OrbitSlotFind find_orbit_slot(const Session& s, Fixed x, Fixed y, std::uint8_t width);

}  // namespace qv::control

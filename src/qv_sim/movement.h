// Movement and wormhole jumps: orders and combat targets turned into motion.
#pragma once

#include "qv_sim/presence.h"
#include "qv_sim/world.h"

namespace qv::movement {

// The movement phase of the tick: every mover steers, jumps, keeps apart and turns. `view` is
// filled as the phase begins and left holding every slot as the phase leaves it.
void run(World& world, Presences& view);
void run(World& world);

}  // namespace qv::movement

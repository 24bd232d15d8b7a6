// Movement and wormhole jumps: orders and combat targets turned into motion.
#pragma once

#include "qv_sim/world.h"

namespace qv::movement {

// The movement phase of the tick: every mover steers, jumps, keeps apart and turns.
void run(World& world);

}  // namespace qv::movement

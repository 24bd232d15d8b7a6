// Steering of one mover, shared by the two halves of the movement phase: keeping apart from
// neighbours, bodies and the star, accelerating, turning and staying inside the system.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/presence.h"
#include "qv_sim/world.h"

namespace qv::movement {

// The wish of one mover this tick: a unit direction (or zero) and a speed.
struct Wish {
  Vec2 direction;
  Fixed speed;
};

// Moves the mover in `slot` one tick: separation, velocity within its acceleration and top
// speed, facing and the system edge. Its entry of `near`, which holds every slot, follows it.
void steer(World& world, Presences& near, std::uint32_t slot, Wish wish, Fixed top_speed);

}  // namespace qv::movement

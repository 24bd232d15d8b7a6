// The rule-based computer player.
#pragma once

#include "qv_sim/world.h"

namespace qv::ai {

// One controller's turn in the tick; it decides by itself on which ticks it does its full work.
void think(World& world, AiController& controller);

}  // namespace qv::ai

// One-line descriptions of what a unit is doing, and its guns' damage rate, for the unit-info
// panel and the hover tooltips.
#pragma once

#include <string>

#include "qv_sim/world.h"

namespace qv::hud {

// "Idle", "Moving", "Going to build Refinery", "Auto: mending Frigate", "Rally point in Vela"...
// An idle platform tells what its queue or lab is doing ("Producing Frigate", "Researching
// Weapons") and, when it waits, why ("Frigate waits: command points full", "... no supply
// here"). A target that no longer resolves leaves an empty name. Pure: draws nothing.
std::string draw_order_status(const World& world, const Entity& entity);

// Damage per second of all the definition's guns together, before armour, research and
// veterancy: each weapon's damage x shots (0 counting as 1) per cooldown of ticks / 20 s. A
// cooldown of 0 counts as one tick, so a malformed definition never divides by zero.
double weapons_dps(const UnitDef& def);

}  // namespace qv::hud

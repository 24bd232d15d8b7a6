// Combat: boarding capture, combat target choice, weapons fire and projectile impacts.
#pragma once

#include <cstdint>

#include "qv_math/fixed.h"
#include "qv_sim/defs.h"
#include "qv_sim/presence.h"
#include "qv_sim/world.h"

namespace qv::combat {

// Capture ships board their Attack targets.
void boarding(World& world);
// End of the order upkeep of the entity in `slot`: the Attack order's target, then, for armed
// units, keeping or choosing the combat target.
void upkeep_target(World& world, std::uint32_t slot);
// Armed units fire at their combat targets. `view` holds every slot as it stands.
void fire(World& world, const Presences& view);
void fire(World& world);
// Projectiles due this tick hit their targets and splash.
void impacts(World& world);

// Whether weapon `w` of a unit holding `supply` is starved: a volley costs the weapon's supply
// times `supply_factor` (tech::supply_use_multiplier of the unit), and with less than that on
// board the weapon still fires, four times slower, taking nothing.
bool starved(const WeaponDef& w, Fixed supply, Fixed supply_factor);
// Whether every weapon of the unit in `slot` is starved, so that the whole unit fires at a
// quarter of its rate. False for a unit without weapons.
bool out_of_supply(const World& world, std::uint32_t slot);

// Flight ticks of a projectile kind over a distance in whole metres: at least 1.
std::uint32_t flight_ticks(std::uint8_t projectile, std::int64_t metres);

}  // namespace qv::combat

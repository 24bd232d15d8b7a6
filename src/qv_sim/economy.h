// Resources and hull points: harvesting, repair, escorting, resupply, income, regeneration and the
// automatic support of supply ships, repair ships and builders.
//
//   economy.cpp  harvest orders, income, platform repair, bodies refilling
//   support.cpp  repair and escort orders, Brood regeneration, auto-support, resupply, Ember burn
#pragma once

#include <cstdint>

#include "qv_sim/world.h"

namespace qv::economy {

// Tick phases, in tick order.
void brood_regeneration(World& world);  // every 20 ticks
void auto_support(World& world);        // ticks where tick % 20 == 7
void resupply(World& world);            // every 10 ticks, then the Ember burn
void income(World& world);              // every 20 ticks: income, platform repair, bodies refill

// Order upkeep of the entity in `slot` for its current Harvest, Repair or Escort order.
void upkeep_harvest(World& world, std::uint32_t slot);
void upkeep_repair(World& world, std::uint32_t slot);
void upkeep_escort(World& world, std::uint32_t slot);

}  // namespace qv::economy

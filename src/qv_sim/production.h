// Production queues, research, construction and salvage, and computer players' automatic abilities.
#pragma once

#include <cstdint>

#include "qv_sim/world.h"

namespace qv::production {

// Tick phases, in tick order.
void run_queues(World& world);      // hubs and yards produce the heads of their queues
void run_research(World& world);    // tech labs advance their research
void auto_abilities(World& world);  // every 10 ticks: computer players' units use abilities

// Order upkeep of the entity in `slot` for its current Build, Construct or Salvage order.
void upkeep_build(World& world, std::uint32_t slot);
void upkeep_construct(World& world, std::uint32_t slot);
void upkeep_salvage(World& world, std::uint32_t slot);

}  // namespace qv::production

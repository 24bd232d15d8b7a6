// Resources and hull points (placeholder until the rules land).
#include "qv_sim/economy.h"

namespace qv::economy {
void brood_regeneration(World&) {}
void auto_support(World&) {}
void resupply(World&) {}
void income(World&) {}
void upkeep_harvest(World&, std::uint32_t) {}
void upkeep_repair(World&, std::uint32_t) {}
void upkeep_escort(World&, std::uint32_t) {}
}  // namespace qv::economy

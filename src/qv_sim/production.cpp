// Production queues, research, construction and salvage (placeholder until the rules land).
#include "qv_sim/production.h"

namespace qv::production {
void run_queues(World&) {}
void run_research(World&) {}
void auto_abilities(World&) {}
void upkeep_build(World&, std::uint32_t) {}
void upkeep_construct(World&, std::uint32_t) {}
void upkeep_salvage(World&, std::uint32_t) {}
}  // namespace qv::production

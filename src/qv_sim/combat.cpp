// Combat (placeholder until the rules land).
#include "qv_sim/combat.h"

namespace qv::combat {
void boarding(World&) {}
void upkeep_target(World&, std::uint32_t) {}
void fire(World&) {}
void impacts(World&) {}
std::uint32_t flight_ticks(std::uint8_t, std::int64_t) { return 1; }
}  // namespace qv::combat

// The running mission: objectives, triggers and their actions, victory and defeat (placeholder
// until its rules land).
#include "qv_sim/mission.h"
#include "qv_sim/world.h"

namespace qv::mission {
void evaluate(World&) {}
}  // namespace qv::mission

// Movement (placeholder until the rules land).
#include "qv_sim/movement.h"

namespace qv::movement {
void run(World&) {}
}  // namespace qv::movement

// The rule-based computer player (placeholder until its rules land).
#include "qv_sim/ai.h"

namespace qv::ai {
void think(World&, AiController&) {}
}  // namespace qv::ai

// A mission record as stable plain text: every field, conditions and actions in the notation
// the act files follow, resources as raw fixed-point integers so a change in the last bit shows.
// Equal records give equal text, so the text also serves to compare missions.
#pragma once

#include <string>

#include "qv_sim/mission.h"

namespace qv::campaign {

// One block: the mission line, then its act, map, resources, allowed categories, briefing,
// players, objectives and triggers, one per line, each line ending in a newline.
std::string describe(const Mission& m);

}  // namespace qv::campaign

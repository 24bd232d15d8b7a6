// What a mission trigger does when it fires: the actions of the running mission.
#pragma once

#include "qv_sim/mission.h"

namespace qv::mission {

// Most units one SpawnWave entry puts into the world. Waves are authored content; a typo of a
// few zeros must not stall the game for minutes or exhaust memory.
inline constexpr std::uint64_t kMaxWaveEntryUnits = 500;

// Carries out one action. The state is the mission lent out of the world for the evaluation, so
// the action may also call World::apply and World::spawn. Indices the world does not have make
// the action do nothing.
void carry_out(World& world, MissionState& state, const TriggerAction& action);

}  // namespace qv::mission

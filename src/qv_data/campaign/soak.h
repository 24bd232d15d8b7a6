// Playing a campaign mission headless, with nobody at the controls, to check that its script
// holds together: the world builds, ticks without fault, gives the same state on every run, and
// every plain timed trigger fires at its second unless the mission was decided before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_sim/defs.h"
#include "qv_sim/mission.h"

namespace qv::campaign {

struct SoakReport {
  std::uint64_t hash = 0;           // state hash after the last tick
  std::uint8_t result = 0;          // MissionResult at the end
  std::uint64_t decided_at = 0;     // tick the result was decided; 0 while running
  std::vector<std::string> faults;  // empty when the mission held together
};

// Runs `mission` at `difficulty` percent for `ticks` ticks without commands.
SoakReport soak_mission(std::shared_ptr<const Defs> defs, const Mission& mission,
                        std::uint32_t difficulty, std::uint64_t ticks);

}  // namespace qv::campaign

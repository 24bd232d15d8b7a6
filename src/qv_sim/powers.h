// Commander powers: the campaign player's orbital strike, EMP pulse, emergency warp and
// reinforcements, called with the Power command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/world.h"

namespace qv::powers {

// Calls power slot `slot` of `player` at (system, x, y); `units` is the player's selection, which
// only the emergency warp uses. A call that is not allowed now does nothing.
void call(World& world, std::uint8_t player, std::uint8_t slot, std::uint16_t system, Fixed x,
          Fixed y, const std::vector<EntityId>& units);

// The ships an emergency warp of that level takes: the first 12 + 6 x level listed ids, in list
// order, that are alive, the player's own, and neither platforms nor drones.
std::vector<EntityId> warp_candidates(const World& world, std::uint8_t player, std::uint8_t level,
                                      const std::vector<EntityId>& units);

// Strikes and warps whose tick has come take effect (a tick phase).
void run_due_strikes(World& world);

// The radius in whole metres of an orbital strike and of an EMP pulse at that level.
std::int64_t strike_radius_m(std::uint8_t level);
std::int64_t emp_radius_m(std::uint8_t level);

// Whole seconds the power waits after a call: each of the first two levels takes a sixth off.
// Unknown kinds count as the orbital strike.
std::uint32_t cooldown_secs(std::uint8_t kind, std::uint8_t level);

// The interface's one-line description of the power at that level.
std::string describe(std::uint8_t kind, std::uint8_t level);

}  // namespace qv::powers

// The lockstep turn: how the relay paces a match and how every peer steps it. The relay and the
// game both read these, so the two sides cannot drift apart.
#pragma once

#include <chrono>
#include <cstdint>

#include "qv_sim/defs.h"

namespace qv::net {

// The relay releases one turn per period to every member of a started room.
inline constexpr std::chrono::milliseconds kTurnPeriod{100};
// A peer steps each turn as this many ticks, the turn's commands on the first and none on the
// others, so that a turn is exactly one period of game time.
inline constexpr std::uint32_t kTicksPerTurn = 2;
static_assert(kTurnPeriod.count() * kTicksPerSecond == 1000 * kTicksPerTurn,
              "a turn must last as long in game time as the relay waits between turns");

// Peers report their state hash after every this many ticks, as check number tick / 20. A check
// falls at a turn's end, so the relay knows from its turn count which checks can have been made.
inline constexpr std::uint64_t kTicksPerCheck = 20;
static_assert(kTicksPerCheck % kTicksPerTurn == 0);
inline constexpr std::uint64_t kTurnsPerCheck = kTicksPerCheck / kTicksPerTurn;

}  // namespace qv::net

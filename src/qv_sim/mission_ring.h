// The ring round a seat's start point that a mission's starting platforms stand on, instead of a
// planet's orbit: which platforms stand on it, where each turn of it lies and where the
// placement rules let a platform stand there.
#pragma once

#include <cstdint>

#include "qv_math/fixed.h"

namespace qv {

struct UnitDef;
struct World;

namespace mission {

// A seat's starting sensor arrays, depots, turrets, heavy defences and jump gates, and its flying
// platforms, stand on a ring round its start point. Turn k of the ring lies (5k + 1) sixteenths
// of a full turn round, kRingBase + kRingStep x (k mod 3) out, so consecutive turns stand well
// apart; the turns repeat after kRingTurns.
inline constexpr Fixed kRingBase = Fixed::from_int(3200);
inline constexpr Fixed kRingStep = Fixed::from_int(700);
inline constexpr std::uint64_t kRingTurns = 48;
bool stands_on_ring(const UnitDef& d);
Vec2 ring_spot(Vec2 start, std::uint64_t turn);
// Whether a ring platform of definition `d` may stand at `at` of `system`: a fixed sensor, depot,
// turret or heavy defence only where the placement rules allow one in open space; a gate or a
// flying platform wherever its turn falls.
bool ring_spot_allowed(const World& world, std::uint16_t system, const UnitDef& d, Vec2 at);

}  // namespace mission
}  // namespace qv

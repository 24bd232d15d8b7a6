// Jump gates and the wormhole mouths they stand at: every distance the rules measure round a
// mouth, written once, with the relations the rules lean on checked by the compiler.
#pragma once

#include "qv_math/fixed.h"

namespace qv {

// The map moves a new lane end away from the other lane ends of its system that lie closer than
// this; it gives up after twelve moves, so a crowded system could keep two ends closer.
inline constexpr Fixed kLaneEndSpacing = Fixed::from_int(5000);

// A jump gate stands this far inside its mouth, toward the star (placement::gate_spot): where a
// gate is built and where a twin opens.
inline constexpr Fixed kGateInset = Fixed::from_int(600);

// A gate wanted at a point takes the gate spot of the nearest mouth lying within this of it.
inline constexpr Fixed kGateSiteReach = Fixed::from_int(4000);

// A new gate keeps this far from every other gate, finished or not, whoever owns it. Measured
// between gates, not from a mouth: it refuses a second gate at one mouth and never a gate at
// another mouth of the system.
inline constexpr Fixed kGateSpacing = Fixed::from_int(1500);
static_assert(kGateSpacing < kLaneEndSpacing - kGateInset * 2);

// A jump gate guards a wormhole mouth it stands this close to: it carries its allies' supply over
// the lane, holds the lane shut for its enemies, can be fired on from the lane's other mouth, and
// no twin opens and no computer player builds at that mouth. It takes in the gate on that mouth's
// spot but not one on the spot of another mouth of the system.
inline constexpr Fixed kGateGuardReach = Fixed::from_int(1500);
static_assert(kGateInset < kGateGuardReach);
static_assert(kLaneEndSpacing - kGateInset > kGateGuardReach);

// A gate belongs to the lane of a mouth it stands this close to: the lane its twin is looked for
// across, opened across and lost with. Which lane a gate belongs to is another question than
// which mouth it guards, and this reach is the wider one, so a gate that guards a mouth always
// has that mouth's lane for its own. For a gate on its spot, with the system's other mouths
// spaced as the map spaces them, the two never part. Only a gate set down elsewhere, between the
// two reaches of a mouth, pairs with a twin across a lane it does not guard; one reach for both
// would change which gates those are, so each keeps its own.
inline constexpr Fixed kGateLaneReach = Fixed::from_int(2000);
static_assert(kGateGuardReach <= kGateLaneReach);
static_assert(kLaneEndSpacing - kGateInset > kGateLaneReach);

// A shooter this close to a mouth may fire on the gate guarding the lane's other mouth.
inline constexpr Fixed kShooterMouthReach = Fixed::from_int(2500);

}  // namespace qv

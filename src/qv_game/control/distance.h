// Exact distance tests on simulation points for the play screen's targeting rules.
//
// Cursor points come from floating-point rays and may be far outside any system, so these use
// the wide forms, which cannot wrap.
#pragma once

#include "qv_math/fixed.h"

namespace qv::control {

// Squared distance with 32 fractional bits; saturates (beyond any game distance) instead of
// wrapping.
inline U128 dist2(Vec2 a, Vec2 b) { return distance_squared_wide(a, b); }

// a lies within r of b, the edge included. Not the simulation's `within`: a cursor point may lie
// far outside every system, where a wrapping difference would put it close again.
inline bool cursor_within(Vec2 a, Vec2 b, Fixed r) { return within_wide(a, b, r); }

}  // namespace qv::control

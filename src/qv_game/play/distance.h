// Exact distance tests on simulation points for the play screen's placement and targeting rules.
//
// Cursor points come from floating-point rays and may be far outside any system, so differences
// are formed in 128 bits; nothing here can wrap.
#pragma once

#include "qv_math/fixed.h"

namespace qv::play {

// Squared distance with 32 fractional bits; saturates (beyond any game distance) instead of
// wrapping.
inline U128 dist2(Vec2 a, Vec2 b) {
  constexpr U128 kCap = U128{1} << 62;  // per axis: keeps the sum below 2^125
  auto axis = [](std::int64_t p, std::int64_t q) {
    const I128 d = static_cast<I128>(p) - q;
    U128 m = static_cast<U128>(d < 0 ? -d : d);
    if (m > kCap) m = kCap;
    return m * m;
  };
  return axis(a.x.raw, b.x.raw) + axis(a.y.raw, b.y.raw);
}

// Squared metres of a non-negative radius, comparable with dist2.
inline U128 radius_squared(Fixed r) {
  const I128 v = r.raw < 0 ? 0 : r.raw;
  return static_cast<U128>(v) * static_cast<U128>(v);
}

// a lies within r of b, the edge included. Not the simulation's `within`: a cursor point may lie
// far outside every system, where a wrapping difference would put it close again.
inline bool cursor_within(Vec2 a, Vec2 b, Fixed r) { return dist2(a, b) <= radius_squared(r); }

}  // namespace qv::play

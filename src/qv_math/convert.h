// The one way a floating-point value becomes an integer anywhere in the game.
//
// A plain cast of NaN or of an out-of-range double is undefined behaviour in C++; content,
// presentation code and peers' data must never be able to reach it. Everything goes through here:
// NaN gives 0 and values beyond the target's range give its nearest bound.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "qv_math/fixed.h"

namespace qv {

// Truncates toward zero, saturating at T's bounds; NaN gives 0.
template <std::integral T>
inline T saturate_cast(double v) {
  if (std::isnan(v)) return 0;
  // The bounds as doubles: min is a power of two (exact); max + 1 is too, so compare with >=.
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi_excl = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi_excl) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Nearest whole number, halves away from zero, saturated into T.
template <std::integral T>
T nearest(double v) {
  return saturate_cast<T>(std::round(v));
}

// The two ways between Fixed and floating point; nothing else converts either way.
//
// Floating point to Fixed (content, cursor points): the whole number nearest to v * 65536.
inline Fixed fixed_from_float(double v) {
  return Fixed::from_raw(nearest<std::int64_t>(v * 65536.0));
}

// Fixed to floating point (presentation, observations): exact in double, rounded once to float.
template <std::floating_point T = float>
constexpr T float_from_fixed(Fixed v) {
  return static_cast<T>(static_cast<double>(v.raw) / 65536.0);
}

}  // namespace qv

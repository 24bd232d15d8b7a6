// Fixed-point arithmetic, square roots, the sine table and the CORDIC arctangent.
#include "qv_math/fixed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "qv_math/convert.h"

namespace qv {

namespace {
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// Saturated "infinity" of a's sign, for divisions by zero that only hostile data can produce.
constexpr std::int64_t saturate_by_sign(std::int64_t a) { return a > 0 ? kI64Max : (a < 0 ? kI64Min : 0); }

constexpr std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// (a << 16) / b truncated toward zero, low word kept; b != 0. Values of the game's size fit a
// 64-bit division, which gives the same quotient as the 128-bit one at a fraction of its cost.
std::int64_t div_shifted(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kFits = std::int64_t{1} << (63 - Fixed::kFracBits);
  if (a > -kFits && a < kFits) return (a * Fixed::kOne) / b;
  return low64((static_cast<I128>(a) * Fixed::kOne) / b);
}
}  // namespace

std::int64_t div_trunc(std::int64_t a, std::int64_t b) {
  if (b == 0) return saturate_by_sign(a);
  if (a == kI64Min && b == -1) return kI64Max;
  return a / b;
}

Fixed operator/(Fixed a, Fixed b) {
  if (b.raw == 0) return Fixed{saturate_by_sign(a.raw)};
  // |a << 16| < 2^79, so the 128-bit quotient itself can never overflow; only its low word is kept.
  return Fixed{div_shifted(a.raw, b.raw)};
}

Fixed operator/(Fixed a, std::int64_t n) { return Fixed{div_trunc(a.raw, n)}; }

Vec2 operator/(Vec2 v, std::int64_t count) { return {v.x / count, v.y / count}; }

Fixed Fixed::sqrt(Fixed v) {
  if (v.raw <= 0) return Fixed{0};
  return Fixed{low64(static_cast<I128>(fixed::isqrt(static_cast<U128>(v.raw) << kFracBits)))};
}

// Exact decimal rounding (ties to even), so the text never depends on a float formatter.
std::string Fixed::to_string() const {
  const U128 scaled = static_cast<U128>(magnitude(raw)) * 10000;
  U128 q = scaled >> kFracBits;
  const U128 rem = scaled & (kOne - 1);
  constexpr U128 half = kOne / 2;
  if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  const auto whole = static_cast<std::uint64_t>(q / 10000);
  const auto frac = static_cast<std::uint64_t>(q % 10000);
  std::string digits = std::to_string(frac);
  digits.insert(0, 4 - digits.size(), '0');
  return (raw < 0 ? "-" : "") + std::to_string(whole) + "." + digits;
}

U128 Vec2::length_squared() const {
  const I128 xx = static_cast<I128>(x.raw) * x.raw;
  const I128 yy = static_cast<I128>(y.raw) * y.raw;
  return static_cast<U128>(xx) + static_cast<U128>(yy);
}

Fixed Vec2::length() const {
  const U128 n = length_squared();
  if (n < 2) return Fixed{static_cast<std::int64_t>(n)};
  return Fixed{low64(static_cast<I128>(fixed::isqrt(n)))};
}

Vec2 Vec2::normalized() const {
  const Fixed len = length();
  if (len.raw == 0) return {};
  return {Fixed{div_shifted(x.raw, len.raw)}, Fixed{div_shifted(y.raw, len.raw)}};
}

Vec2 Vec2::scaled_to(Fixed max) const {
  // Most vectors are short enough, and that needs no root: floor(sqrt(n)) <= m when n < (m + 1)^2.
  if (max.raw >= 0) {
    const U128 bound = static_cast<U128>(max.raw) + 1;
    if (length_squared() < bound * bound) return *this;
  }
  const Fixed len = length();
  if (len <= max || len.raw <= 0) return *this;
  const Fixed ratio{div_shifted(max.raw, len.raw)};
  return {x * ratio, y * ratio};
}

U128 distance_squared(Vec2 a, Vec2 b) { return (a - b).length_squared(); }

U128 distance_squared_wide(Vec2 a, Vec2 b) {
  constexpr U128 kCap = U128{1} << 62;  // per axis: keeps the sum below 2^125
  auto axis = [](std::int64_t p, std::int64_t q) {
    const I128 d = static_cast<I128>(p) - q;
    U128 m = static_cast<U128>(d < 0 ? -d : d);
    if (m > kCap) m = kCap;
    return m * m;
  };
  return axis(a.x.raw, b.x.raw) + axis(a.y.raw, b.y.raw);
}

bool within_wide(Vec2 a, Vec2 b, Fixed r) {
  const U128 v = r.raw < 0 ? 0 : static_cast<U128>(r.raw);
  return distance_squared_wide(a, b) <= v * v;
}

namespace fixed {

// Ten Taylor terms of sin at 32 fractional bits, in 128-bit integers with truncating divisions.
void build_sin_table(std::int32_t* out) {
  constexpr I128 kPiQ32 = 13493037705;  // pi * 2^32, rounded to nearest
  constexpr I128 kOneQ32 = I128{1} << 32;
  constexpr std::array<I128, 9> kFactorPairs = {6, 20, 42, 72, 110, 156, 210, 272, 342};
  for (std::size_t i = 0; i < kSinTableSize; ++i) {
    const I128 x = (static_cast<I128>(i) * kPiQ32) / 32768;
    const I128 minus_x2 = -((x * x) / kOneQ32);
    I128 term = x;
    I128 sum = x;
    for (const I128 d : kFactorPairs) {
      term = (term * minus_x2) / (d * kOneQ32);
      sum += term;
    }
    out[i] = static_cast<std::int32_t>((sum + 32768) >> 16);
  }
}

std::span<const std::int32_t> sin_table() {
  // A function-local static is initialised exactly once, with concurrent callers waiting for it.
  static const std::array<std::int32_t, kSinTableSize> table = [] {
    std::array<std::int32_t, kSinTableSize> t{};
    build_sin_table(t.data());
    return t;
  }();
  return table;
}

namespace {
Fixed quarter_wave(unsigned quadrant, unsigned index) {
  const auto table = sin_table();
  switch (quadrant) {
    case 0: return Fixed{table[index]};
    case 1: return Fixed{table[16384 - index]};
    case 2: return Fixed{-std::int64_t{table[index]}};
    default: return Fixed{-std::int64_t{table[16384 - index]}};
  }
}
}  // namespace

Fixed sin(Angle16 a) { return quarter_wave(a >> 14, a & 0x3FFF); }

Fixed cos(Angle16 a) { return quarter_wave(angle_add(a, 0x4000) >> 14, a & 0x3FFF); }

namespace {
// atan(2^-i) / 2pi * 2^32, rounded to nearest.
constexpr std::array<std::uint32_t, 24> kAtanSteps = {
    0x20000000, 0x12E4051E, 0x09FB385B, 0x051111D4, 0x028B0D43, 0x0145D7E1, 0x00A2F61E, 0x00517C55,
    0x0028BE53, 0x00145F2F, 0x000A2F98, 0x000517CC, 0x00028BE6, 0x000145F3, 0x0000A2FA, 0x0000517D,
    0x000028BE, 0x0000145F, 0x00000A30, 0x00000518, 0x0000028C, 0x00000146, 0x000000A3, 0x00000051,
};
}  // namespace

Angle16 atan2(Fixed x, Fixed y) {
  if (x.raw == 0 && y.raw == 0) return 0;
  // Normalise so the larger magnitude has its top bit at bit 39: the same precision at any scale.
  const std::uint64_t m = std::max(magnitude(x.raw), magnitude(y.raw));
  const int c = std::countl_zero(m);
  // Below 2^41 in magnitude through every step below, so 64 bits hold them exactly.
  std::int64_t X = x.raw;
  std::int64_t Y = y.raw;
  if (c > 24) {
    X *= std::int64_t{1} << (c - 24);
    Y *= std::int64_t{1} << (c - 24);
  } else if (c < 24) {
    X >>= 24 - c;
    Y >>= 24 - c;
  }
  std::uint32_t acc = 0;  // 2^32 per turn; wraps naturally
  if (X < 0) {
    if (Y >= 0) {
      const std::int64_t t = X;
      X = Y;
      Y = -t;
      acc = 0x40000000u;
    } else {
      const std::int64_t t = X;
      X = -Y;
      Y = t;
      acc = 0xC0000000u;
    }
  }
  // Each step rotates toward the x axis, clockwise while Y > 0. The direction is applied as a sign
  // mask instead of a branch: the branch follows the data and mispredicts about half the time.
  for (int i = 0; i < 24; ++i) {
    const std::int64_t flip = -static_cast<std::int64_t>(Y <= 0);  // 0 or all ones
    const auto flip32 = static_cast<std::uint32_t>(flip);
    const std::int64_t old_x = X;
    X += ((Y >> i) ^ flip) - flip;
    Y -= ((old_x >> i) ^ flip) - flip;
    acc += (kAtanSteps[i] ^ flip32) - flip32;
  }
  return static_cast<Angle16>((acc + 0x8000u) >> 16);
}

Angle16 atan2_alt(Fixed y, Fixed x) { return atan2(x, y); }

U128 isqrt(U128 n) {
  if (n == 0) return 0;
  if (static_cast<std::uint64_t>(n >> 64) == 0) {
    // Squared distances below 65 km take this path. The hardware square root only guesses; the
    // integer steps settle on the one exact answer whatever the guess's rounding was.
    const auto m = static_cast<std::uint64_t>(n);
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(m)));
    while (static_cast<U128>(r) * r > m) --r;
    while (static_cast<U128>(r + 1) * (r + 1) <= m) ++r;
    return r;
  }
  const int high = static_cast<std::uint64_t>(n >> 64) != 0
                       ? 128 - std::countl_zero(static_cast<std::uint64_t>(n >> 64))
                       : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
  U128 r = U128{1} << ((high + 1) / 2);  // never below sqrt(n)
  while (true) {
    const U128 s = (r + n / r) / 2;
    if (s >= r) break;
    r = s;
  }
  while (r * r > n) --r;
  return r;
}

Angle16 angle_fraction(std::int64_t num, std::int64_t den) {
  return static_cast<Angle16>(div_trunc(wrap_mul(num, 65536), den));
}

Angle16 angle_from_degrees(double degrees) {
  return static_cast<Angle16>(nearest<std::int64_t>(degrees / 360.0 * 65536.0));
}

Vec2 polar(Angle16 a, Fixed d) { return {cos(a) * d, sin(a) * d}; }

}  // namespace fixed
}  // namespace qv

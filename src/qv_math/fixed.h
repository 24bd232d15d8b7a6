// Deterministic fixed-point scalar, vector and angle maths: the only arithmetic the simulation uses.
//
// Every result here is defined to the last bit, because every peer, replay and saved command log
// must compute identical states. Signed overflow wraps (two's complement) instead of being undefined:
// sums and products are done in unsigned types and cast back. Divisions that the game never makes
// (by zero, or INT64_MIN by -1) saturate instead of trapping, so hostile data cannot crash us.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

using I128 = __int128;
using U128 = unsigned __int128;

// Wrapping two's-complement helpers: the well-defined spelling of "overflow is not detected".
constexpr std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
constexpr std::int64_t low64(I128 v) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(v)); }

// 64-bit division truncating toward zero; x / 0 gives the bound of x's sign (0 for 0) and
// INT64_MIN / -1 gives INT64_MAX, where the hardware would trap.
std::int64_t div_trunc(std::int64_t a, std::int64_t b);

// Signed fixed-point number with 16 fractional bits: raw value v stands for v / 65536.
struct Fixed {
  std::int64_t raw = 0;

  static constexpr int kFracBits = 16;
  static constexpr std::int64_t kOne = std::int64_t{1} << kFracBits;

  static constexpr Fixed from_raw(std::int64_t v) { return Fixed{v}; }
  static constexpr Fixed from_int(std::int64_t n) { return Fixed{wrap_mul(n, kOne)}; }
  static constexpr Fixed zero() { return Fixed{0}; }
  static constexpr Fixed one() { return Fixed{kOne}; }

  // Whole part, rounding toward minus infinity.
  constexpr std::int64_t whole() const { return raw >> kFracBits; }

  // Square root rounded down; 0 for v <= 0.
  static Fixed sqrt(Fixed v);
  Fixed sqrt() const { return sqrt(*this); }

  // Decimal text with exactly four digits after the point ("1.5000").
  std::string to_string() const;

  friend constexpr bool operator==(Fixed, Fixed) = default;
  friend constexpr auto operator<=>(Fixed, Fixed) = default;
};

constexpr Fixed operator+(Fixed a, Fixed b) { return Fixed{wrap_add(a.raw, b.raw)}; }
constexpr Fixed operator-(Fixed a, Fixed b) { return Fixed{wrap_sub(a.raw, b.raw)}; }
constexpr Fixed operator-(Fixed a) { return Fixed{wrap_sub(0, a.raw)}; }
constexpr Fixed& operator+=(Fixed& a, Fixed b) { return a = a + b; }
constexpr Fixed& operator-=(Fixed& a, Fixed b) { return a = a - b; }

// Fixed x Fixed: exact 128-bit product shifted right arithmetically (rounds toward minus infinity).
constexpr Fixed operator*(Fixed a, Fixed b) {
  return Fixed{low64((static_cast<I128>(a.raw) * b.raw) >> Fixed::kFracBits)};
}
// Fixed x plain integer (a count or a literal): no shift.
constexpr Fixed operator*(Fixed a, std::int64_t n) { return Fixed{wrap_mul(a.raw, n)}; }
constexpr Fixed operator*(std::int64_t n, Fixed a) { return a * n; }
constexpr Fixed& operator*=(Fixed& a, Fixed b) { return a = a * b; }

// Fixed / Fixed: (a << 16) / b in 128 bits, truncating toward zero. b = 0 saturates.
Fixed operator/(Fixed a, Fixed b);
// Fixed / plain integer count: 64-bit truncating division (saturating as div_trunc).
Fixed operator/(Fixed a, std::int64_t n);

// Unsigned 16-bit turn fraction: 65536 per turn, 0 along +x, growing toward +y. Wraps modulo a turn.
using Angle16 = std::uint16_t;

constexpr Angle16 angle_add(Angle16 a, std::int64_t offset) {
  return static_cast<Angle16>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(offset));
}

// A pair of Fixed: metres, or metres per tick for velocities.
struct Vec2 {
  Fixed x;
  Fixed y;

  static constexpr Vec2 zero() { return {}; }
  static constexpr Vec2 from_raw(std::int64_t x, std::int64_t y) { return {Fixed{x}, Fixed{y}}; }
  static constexpr Vec2 from_int(std::int64_t x, std::int64_t y) {
    return {Fixed::from_int(x), Fixed::from_int(y)};
  }

  // x*x + y*y with 32 fractional bits, exact in 128 bits.
  U128 length_squared() const;
  // Length rounded down.
  Fixed length() const;
  // Unit vector in the same direction; (0, 0) for a zero vector.
  Vec2 normalized() const;
  // This vector, shortened to `max` when longer; never lengthened.
  Vec2 scaled_to(Fixed max) const;

  friend constexpr bool operator==(Vec2, Vec2) = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
constexpr Vec2& operator+=(Vec2& a, Vec2 b) { return a = a + b; }
constexpr Vec2& operator-=(Vec2& a, Vec2 b) { return a = a - b; }
constexpr Vec2 operator*(Vec2 v, Fixed s) { return {v.x * s, v.y * s}; }
constexpr Vec2 operator*(Vec2 v, std::int64_t n) { return {v.x * n, v.y * n}; }
// Per-component 64-bit truncating division by a count (callers never pass 0; it saturates).
Vec2 operator/(Vec2 v, std::int64_t count);

// Squared distance between two points, exact, for "within R" tests as d^2 <= R^2.
U128 distance_squared(Vec2 a, Vec2 b);

// A radius squared (32 fractional bits), exact in 128 bits: the other side of d^2 <= r^2.
constexpr U128 squared(Fixed r) {
  const I128 v = r.raw;
  return static_cast<U128>(v * v);
}

// Whether b lies within r of a, boundary included: d^2 <= r^2, exact. Every range, reach and
// radius rule of the game asks this one question.
inline bool within(Vec2 a, Vec2 b, Fixed r) { return distance_squared(a, b) <= squared(r); }

// The same two questions for points that may lie anywhere in the 64-bit range (a cursor far
// beyond every system, the point of a hostile command), where the wrapping difference above could
// bring a far point close again: the difference is formed in 128 bits and each axis saturates
// beyond any game distance. A negative radius holds only the point itself.
U128 distance_squared_wide(Vec2 a, Vec2 b);
bool within_wide(Vec2 a, Vec2 b, Fixed r);

namespace fixed {

inline constexpr std::size_t kSinTableSize = 16385;

// Quarter-wave sine table: entry i is sin(i/16384 of a quarter turn) in Fixed. Built on first use.
std::span<const std::int32_t> sin_table();
// The exact table-building procedure (exposed for tests and the one-time initialiser).
void build_sin_table(std::int32_t* out);

Fixed sin(Angle16 a);
Fixed cos(Angle16 a);

// Direction of (x, y) by CORDIC, rounded to the nearest Angle16; 0 for (0, 0).
Angle16 atan2(Fixed x, Fixed y);
// The same with the arguments in (y, x) order.
Angle16 atan2_alt(Fixed y, Fixed x);

// Largest r with r*r <= n, for n >= 1 (0 for 0).
U128 isqrt(U128 n);

// num/den of a turn: (num * 65536) / den truncated toward zero, low 16 bits. den = 0 saturates.
Angle16 angle_fraction(std::int64_t num, std::int64_t den);
// Degrees to the nearest Angle16 (halves away from zero); NaN gives 0. Presentation only.
Angle16 angle_from_degrees(double degrees);

// d metres along direction a: (cos a * d, sin a * d) as Fixed products.
Vec2 polar(Angle16 a, Fixed d);

}  // namespace fixed
}  // namespace qv

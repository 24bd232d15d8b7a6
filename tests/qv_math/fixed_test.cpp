// Bit-exact checks of the fixed-point maths: every value here is one a replay depends on.
#include "qv_math/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_math/convert.h"

namespace qv {
namespace {

// Pins the results of the fixed-point maths bit for bit. A Fixed holds a 64-bit raw value with 16
// fraction bits, so 65536 is 1.0, and an angle is a 16-bit number with 65536 steps to the turn, so
// it wraps by itself. The tests go from plain arithmetic to the sine table, then to the arctangent
// and vectors, and end with conversions from floating point. Most expected values are raw
// integers, because a change in rounding direction would hide behind a tolerance.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

Fixed raw(std::int64_t v) { return Fixed::from_raw(v); }

TEST(Fixed, ProductRoundsDownQuotientTruncates) {
  // The raw product is -32768, and dropping 16 bits with a floor gives -1, where truncation would
  // give 0.
  EXPECT_EQ((raw(-1) * raw(32768)).raw, -1);  // -1/65536 * 0.5 rounds toward minus infinity
  EXPECT_EQ((raw(-1) / raw(131072)).raw, 0);  // ... while the quotient truncates toward zero
  EXPECT_EQ((Fixed::from_int(3) * Fixed::from_int(4)).raw, Fixed::from_int(12).raw);
  EXPECT_EQ((Fixed::from_int(7) / Fixed::from_int(2)).raw, 229376);  // 3.5
  EXPECT_EQ((raw(100) * std::int64_t{3}).raw, 300);                   // plain integer: no shift
  // whole() floors as well, so the smallest negative value belongs to -1 and not to 0.
  EXPECT_EQ(raw(-1).whole(), -1);
  EXPECT_EQ(raw(98304).whole(), 1);
}

TEST(Fixed, OverflowWrapsAndBadDivisionsSaturate) {
  EXPECT_EQ((raw(kMax) + raw(1)).raw, kMin);
  // The positive counterpart of kMin does not fit in 64 bits, so negation wraps back to kMin.
  EXPECT_EQ((-raw(kMin)).raw, kMin);
  // Division by zero takes the sign of the numerator: the largest value, the smallest, or zero for
  // 0 / 0.
  EXPECT_EQ((raw(5) / Fixed::zero()).raw, kMax);
  EXPECT_EQ((raw(-5) / Fixed::zero()).raw, kMin);
  EXPECT_EQ((Fixed::zero() / Fixed::zero()).raw, 0);
  // The true quotient is 2^63, one past kMax; the plain integer division would be undefined in
  // C++.
  EXPECT_EQ((raw(kMin) / std::int64_t{-1}).raw, kMax);
  EXPECT_EQ((raw(9) / std::int64_t{0}).raw, kMax);
  EXPECT_EQ(div_trunc(-7, 2), -3);
  // The saturated quotient is cut to its low 16 bits, so the angle is 65535.
  EXPECT_EQ(fixed::angle_fraction(1, 0), static_cast<Angle16>(kMax));
}

TEST(Fixed, TextForm) {
  // Ties go to the even digit: 2048 is 0.03125 and prints 0.0312, while 6144 is 0.09375 and prints
  // 0.0938. The sign stays even when all printed digits are zero.
  const struct {
    std::int64_t raw;
    const char* text;
  } cases[] = {
      {65536, "1.0000"}, {-32768, "-0.5000"}, {98304, "1.5000"}, {1, "0.0000"},
      {-1, "-0.0000"},   {2048, "0.0312"},    {6144, "0.0938"},  {kMin, "-140737488355328.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(raw(c.raw).to_string(), c.text) << c.raw;
}

TEST(SinTable, HeadTailAndKnownEntries) {
  // The table covers a quarter turn with both ends included, hence 16384 steps and one more entry,
  // the last being exactly 1.0.
  const auto t = fixed::sin_table();
  ASSERT_EQ(t.size(), 16385u);
  const std::int32_t head[] = {0, 6, 13, 19, 25, 31, 38, 44};
  for (std::size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(t[i], head[i]) << i;
  for (std::size_t i = 16381; i <= 16384; ++i) EXPECT_EQ(t[i], 65536) << i;
  EXPECT_EQ(t[4096], 25080);
  EXPECT_EQ(t[8192], 46341);
  // Every entry is within one unit of the correctly rounded sine.
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double exact = std::round(65536.0 * std::sin(static_cast<double>(i) / 16384.0 * M_PI / 2.0));
    ASSERT_LE(std::abs(t[i] - exact), 1.0) << i;
  }
  EXPECT_EQ(t.data(), fixed::sin_table().data());  // built once
}

TEST(SinTable, QuadrantsAndCosine) {
  EXPECT_EQ(fixed::sin(0).raw, 0);
  EXPECT_EQ(fixed::sin(16384).raw, 65536);
  EXPECT_EQ(fixed::sin(32768).raw, 0);
  EXPECT_EQ(fixed::sin(49152).raw, -65536);
  EXPECT_EQ(fixed::cos(0).raw, 65536);
  EXPECT_EQ(fixed::cos(32768).raw, -65536);
  // The step 257 gives 256 angles from 0 to 65535, with every value of the low and of the high
  // byte.
  for (unsigned a = 0; a < 65536; a += 257) {
    const auto angle = static_cast<Angle16>(a);
    // The sum must wrap: for 65535 the quarter turn ahead is 16383. Equality is exact because both
    // sides should reach the same table entry.
    EXPECT_EQ(fixed::cos(angle), fixed::sin(angle_add(angle, 16384))) << a;
    EXPECT_EQ(fixed::sin(angle_add(angle, 32768)), -fixed::sin(angle)) << a;
  }
}

TEST(Atan2, KnownDirections) {
  // The extreme rows guard against overflow inside the function; kMin in particular has no
  // positive counterpart to take as a magnitude.
  const struct {
    std::int64_t x, y;
    Angle16 expected;
  } cases[] = {
      {0, 0, 0},          {1, 0, 0},           {0, 1, 16384},          {-1, 0, 32768},
      {0, -1, 49152},     {1, 1, 8192},        {-1, -1, 40960},        {-65536, 65536, 24576},
      {3, 4, 9672},       {-5, 1, 30709},      {65536, 0, 0},          {std::int64_t{1} << 40, 1, 0},
      {-(std::int64_t{1} << 62), 0, 32768},    {kMin, 0, 32768},       {kMax, kMax, 8192},
  };
  for (const auto& c : cases) {
    // atan2 takes x first, unlike std::atan2, and atan2_alt takes y first. Swapping them mirrors
    // the angle about the diagonal, which the (1, 1) row would not show.
    EXPECT_EQ(fixed::atan2(raw(c.x), raw(c.y)), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(fixed::atan2_alt(raw(c.y), raw(c.x)), c.expected) << c.x << "," << c.y;
  }
}

TEST(Atan2, InvertsTheSineTable) {
  // Around the circle the arctangent of (cos a, sin a) lands within a unit or two of a.
  for (unsigned a = 0; a < 65536; a += 97) {
    const auto angle = static_cast<Angle16>(a);
    const Vec2 p = fixed::polar(angle, Fixed::from_int(1000));
    const auto back = fixed::atan2(p.x, p.y);
    // The difference wraps to 16 bits and is then read as signed, so 65535 against 0 counts as -1
    // and not as almost a full turn.
    const int diff = static_cast<std::int16_t>(static_cast<Angle16>(back - angle));
    EXPECT_LE(std::abs(diff), 2) << a;
  }
}

TEST(Sqrt, IntegerAndFixed) {
  EXPECT_EQ(fixed::isqrt(1), 1u);
  EXPECT_EQ(fixed::isqrt(15), 3u);
  EXPECT_EQ(fixed::isqrt(16), 4u);
  const U128 all_ones = ~U128{0};
  EXPECT_EQ(fixed::isqrt(all_ones), U128{0xFFFFFFFFFFFFFFFFull});
  // Floor property over a spread of magnitudes.
  U128 n = 3;
  // The sequence passes 2^128 after about 80 steps and wraps, which simply supplies more large
  // values.
  for (int i = 0; i < 120; ++i, n = n * 3 + 1) {
    const U128 r = fixed::isqrt(n);
    ASSERT_LE(r * r, n);
    // This bound works only while r + 1 squared fits in 128 bits; for the all-ones input it would
    // wrap to 0, so that root is compared directly above.
    ASSERT_GT((r + 1) * (r + 1), n);
  }
  // Around perfect squares where a rounded floating-point guess would be off by one.
  for (const std::uint64_t k : {3037000499ull, 4294967295ull, 94906265ull, 67108865ull}) {
    const U128 square = U128{k} * k;
    // The first value has root k - 1. The other three have root k, the last being the largest that
    // does, since (k + 1) squared is square + 2k + 1.
    for (const U128 m : {square - 1, square, square + 1, square + 2 * k}) {
      const U128 r = fixed::isqrt(m);
      ASSERT_LE(r * r, m);
      ASSERT_GT((r + 1) * (r + 1), m);
    }
  }
  EXPECT_EQ(fixed::isqrt(U128{~0ull}), U128{0xFFFFFFFFull});
  EXPECT_EQ(Fixed::sqrt(Fixed::from_int(4)).raw, 131072);
  // The root is taken of the raw value shifted up by 16 bits and rounded down: 92681.9 becomes
  // 92681.
  EXPECT_EQ(Fixed::sqrt(Fixed::from_int(2)).raw, 92681);
  EXPECT_EQ(Fixed::sqrt(raw(-1)).raw, 0);
  EXPECT_EQ(Fixed::sqrt(raw(kMin)).raw, 0);
}

TEST(Vec2, LengthNormalizedScaledTo) {
  const Vec2 v345 = Vec2::from_raw(196608, 262144);
  EXPECT_EQ(v345.length().raw, 327680);
  EXPECT_EQ(Vec2::from_raw(1, 0).length().raw, 1);
  EXPECT_EQ(Vec2::from_raw(1, 1).length().raw, 1);
  EXPECT_EQ(Vec2::from_raw(kMin, 0).length().raw, kMin);  // 2^63 does not fit: the low word wraps

  EXPECT_EQ(Vec2{}.normalized(), Vec2{});
  // 0.6 and 0.8 are 39321.6 and 52428.8 in raw units, and both are cut, not rounded.
  EXPECT_EQ(v345.normalized(), Vec2::from_raw(39321, 52428));

  const Fixed five = Fixed::from_int(5);
  EXPECT_EQ(v345.scaled_to(five), v345);
  // scaled_to only shortens: a limit equal to or above the length returns the vector unchanged.
  EXPECT_EQ(v345.scaled_to(Fixed::from_int(6)), v345);
  EXPECT_EQ(Vec2{}.scaled_to(Fixed::zero()), Vec2{});
  const Vec2 shorter = v345.scaled_to(Fixed::from_int(1));
  EXPECT_EQ(shorter, Vec2::from_raw(39321, 52428));  // ratio 13107, then Fixed products
  // Rounding down in the ratio and in the products keeps the result from exceeding the limit.
  EXPECT_LE(shorter.length().raw, 65536);

  EXPECT_EQ(Vec2::from_int(6, -9) / 3, Vec2::from_int(2, -3));
  // Raw differences are multiplied without a shift back, so the square carries 32 fraction bits.
  EXPECT_EQ(distance_squared(Vec2::from_int(1, 1), Vec2::from_int(4, 5)), U128{25} << 32);
}

TEST(Angles, FractionsAndDegrees) {
  EXPECT_EQ(fixed::angle_fraction(1, 4), 16384);
  EXPECT_EQ(fixed::angle_fraction(1, 3), 21845);
  EXPECT_EQ(fixed::angle_fraction(-1, 4), 49152);
  EXPECT_EQ(fixed::angle_fraction(5, 5), 0);
  EXPECT_EQ(fixed::angle_from_degrees(90.0), 16384);
  EXPECT_EQ(fixed::angle_from_degrees(-90.0), 49152);
  EXPECT_EQ(fixed::angle_from_degrees(360.0), 0);
  EXPECT_EQ(fixed::angle_from_degrees(std::nan("")), 0);
  // The value first saturates to 64 bits and then loses its upper bits, leaving 65535 here and 0
  // for the negative case.
  EXPECT_EQ(fixed::angle_from_degrees(1e300), static_cast<Angle16>(kMax));
  EXPECT_EQ(fixed::angle_from_degrees(-1e300), static_cast<Angle16>(kMin));
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so these results have
// to come from explicit checks. In-range values are truncated, as with 255.9.
TEST(Convert, SaturatingFloatToInteger) {
  EXPECT_EQ(saturate_cast<std::int32_t>(std::nan("")), 0);
  EXPECT_EQ(saturate_cast<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturate_cast<std::int32_t>(-3e9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturate_cast<std::uint32_t>(-1.5), 0u);
  EXPECT_EQ(saturate_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(saturate_cast<std::int64_t>(9.3e18), kMax);
  EXPECT_EQ(saturate_cast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturate_cast<std::int64_t>(INFINITY), kMax);
  // Halves go away from zero; rounding to even would give 262.
  EXPECT_EQ(nearest<std::int64_t>(262.5), 263);
  EXPECT_EQ(nearest<std::int64_t>(-262.5), -263);
  EXPECT_EQ(fixed_from_float(3.125).raw, 204800);
  // 39321.6 rounds to nearest here, unlike the truncated 0.6 in the Vec2 test.
  EXPECT_EQ(fixed_from_float(0.6).raw, 39322);
}

}  // namespace
}  // namespace qv

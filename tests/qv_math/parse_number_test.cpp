// The one number syntax of command lines and settings files.
#include "qv_math/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace qv {
namespace {

// Pins which texts count as numbers and what they yield, for unsigned, signed and decimal input.
// Each test runs a table of texts through one parser and compares optionals, so a refused text
// stays distinct from a parsed zero. The whole text must be a number: one leading sign is allowed
// where the type can hold it, but blanks and leftover characters refuse it. The parsers differ
// past their range: whole numbers are refused, while decimals become infinity or zero.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

TEST(ParseNumber, WholeNumbers) {
  // The bound is inclusive, so 4294967295 passes with that same maximum. A minus is refused even
  // for zero, whereas the signed parser accepts "-0".
  const struct {
    std::string_view text;
    std::uint64_t max;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {"0", kU64Max, 0},
      {"42", kU64Max, 42},
      {"+42", kU64Max, 42},
      {"007", kU64Max, 7},
      {"18446744073709551615", kU64Max, kU64Max},
      {"18446744073709551616", kU64Max, std::nullopt},  // one past the type
      {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu, std::nullopt},  // one past the caller's bound
      {"+4294967296", 0xFFFFFFFFu, std::nullopt},
      {"", kU64Max, std::nullopt},
      {"+", kU64Max, std::nullopt},
      {"++1", kU64Max, std::nullopt},
      {"+-1", kU64Max, std::nullopt},
      {"-1", kU64Max, std::nullopt},
      {"-0", kU64Max, std::nullopt},
      {" 1", kU64Max, std::nullopt},
      {"1 ", kU64Max, std::nullopt},
      {"1x", kU64Max, std::nullopt},
      {"0x10", kU64Max, std::nullopt},
      {"1.0", kU64Max, std::nullopt},
      {"1e3", kU64Max, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_uint(c.text, c.max), c.expected) << c.text;
}

TEST(ParseNumber, SignedWholeNumbers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The negative range reaches one further than the positive, so a parser that reads the digits as
  // a positive int64 and then negates would lose kMin.
  const struct {
    std::string_view text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-5", -5},
      {"-0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.expected) << c.text;
}

TEST(ParseNumber, Decimals) {
  const float inf = INFINITY;
  // A digit on either side of the point is enough, but an exponent must have digits of its own.
  // The very long exponent has to end as infinity without overflowing the exponent counter on the
  // way.
  const struct {
    std::string_view text;
    std::optional<float> expected;
  } cases[] = {
      {"300", 300.0f},
      {"+2.5", 2.5f},
      {"-2.5", -2.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1e3", 1000.0f},
      {"1E+3", 1000.0f},
      {"+25e-1", 2.5f},
      {"0.1", 0.1f},                       // nearest float, as the compiler rounds it
      {"3.4028235e38", 3.4028235e38f},     // the largest float
      {"1e39", inf},                       // beyond the range: infinity
      {"-1e39", -inf},
      {"1000000000000000000000000000000000000000", inf},
      {"1e-40", 1e-40f},                   // subnormal, kept
      {"1e-50", 0.0f},                     // below the range: zero
      {"0.00000000000000000000000000000000000000000000000001", 0.0f},
      {"10e-50", 0.0f},
      {"1e999999999999999999999", inf},
      {"inf", inf},
      {"+Infinity", inf},
      {"-INF", -inf},
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"0x1p3", std::nullopt},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1..2", std::nullopt},
  };
  // Equality cannot tell -0 from 0, and NaN never equals itself, so those results need the
  // separate checks below.
  for (const auto& c : cases) EXPECT_EQ(parse_float(c.text), c.expected) << c.text;
  // Signs survive on zeros and NaN reads as NaN in any case.
  EXPECT_TRUE(std::signbit(*parse_float("-0")));
  // Underflow to zero still keeps the minus. The dereference relies on the text being accepted; an
  // absent result would be undefined behaviour.
  EXPECT_TRUE(std::signbit(*parse_float("-1e-50")));
  EXPECT_TRUE(std::isnan(*parse_float("NaN")));
  EXPECT_TRUE(std::isnan(*parse_float("-nan")));
}

}  // namespace
}  // namespace qv

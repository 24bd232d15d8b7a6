// Strict decimal parsing on std::from_chars (no locale, no allocation).
#include "qv_math/parse_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_folded(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
         });
}

// Digits from `i` on; returns how many.
std::size_t digits(std::string_view t, std::size_t i) {
  std::size_t n = 0;
  while (i + n < t.size() && is_digit(t[i + n])) ++n;
  return n;
}

// Unsigned decimal: digits, an optional fraction, an optional exponent; at least one digit.
bool is_plain_decimal(std::string_view t) {
  std::size_t i = 0;
  const std::size_t whole = digits(t, i);
  i += whole;
  std::size_t fraction = 0;
  if (i < t.size() && t[i] == '.') {
    fraction = digits(t, i + 1);
    i += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t exponent = digits(t, i);
    if (exponent == 0) return false;
    i += exponent;
  }
  return i == t.size();
}

// For plain decimal text out of float's range: whether it is below 1 in magnitude (too small
// rather than too large). The decimal exponent of the first significant digit decides.
bool below_one(std::string_view t) {
  const std::size_t e = std::min(t.find_first_of("eE"), t.size());
  const std::string_view mantissa = t.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;  // all zeros
  // Power of ten of the first significant digit, and the exponent, both saturated.
  const std::int64_t lead = first < point ? static_cast<std::int64_t>(point - first) - 1
                                          : -static_cast<std::int64_t>(first - point);
  std::int64_t exponent = 0;
  if (e < t.size()) {
    std::size_t i = e + 1;
    const bool negative = t[i] == '-';
    if (t[i] == '+' || t[i] == '-') ++i;
    for (; i < t.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (t[i] - '0'), 1'000'000);
    if (negative) exponent = -exponent;
  }
  return lead + exponent < 0;
}

}  // namespace

std::optional<std::uint64_t> parse_uint(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // from_chars would take neither a sign nor spaces for an unsigned type; check anyway, cheaply.
  if (text.empty() || !is_digit(text.front())) return std::nullopt;
  std::uint64_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc{} || end != last || value > max) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  // from_chars takes a "-" but not a "+", and nothing may follow the sign but digits.
  const bool sign = text.starts_with('+') || text.starts_with('-');
  const std::string_view digits = sign ? text.substr(1) : text;
  if (digits.empty() || !is_digit(digits.front())) return std::nullopt;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc{} || end != last) return std::nullopt;
  return value;
}

std::optional<float> parse_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const float sign = negative ? -1.0f : 1.0f;
  if (equals_folded(text, "inf") || equals_folded(text, "infinity")) return sign * INFINITY;
  if (equals_folded(text, "nan")) return sign * NAN;
  if (!is_plain_decimal(text)) return std::nullopt;
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return sign * (below_one(text) ? 0.0f : INFINITY);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

}  // namespace qv

// Number parsing for command lines and settings files: one strict syntax everywhere, so a value
// means the same on the command line, in a config file and in a developer tool.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace qv {

// An optional single "+" and then only ASCII digits, at most `max`; nothing else, not even
// surrounding spaces.
std::optional<std::uint64_t> parse_uint(std::string_view text,
                                        std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

// An optional single sign ("+" or "-") and then only ASCII digits, within the range of int64;
// nothing else.
std::optional<std::int64_t> parse_int(std::string_view text);

// Decimal notation with an optional sign ("+" or "-"), fraction and exponent, or inf / infinity /
// nan in any letter case; nothing else, not even surrounding spaces. Rounded to the nearest
// float: beyond its range to an infinity, below it to a zero of the same sign.
std::optional<float> parse_float(std::string_view text);

}  // namespace qv

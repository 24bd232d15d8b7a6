// Command-line parsing shared by the developer tools: "--flag value" pairs of bounded numbers.
#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv::cli {

// Whole-string decimal parse into T within [0, max]; nothing else is accepted.
template <typename T>
bool parse(std::string_view text, T max, T& out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return false;
  out = value;
  return true;
}

// Whether a command-line word is meant as a flag ("--help", "-h", "--units"), so that a tool
// does not take a flag it does not know for a file name.
inline bool looks_like_flag(std::string_view word) { return word.starts_with('-'); }

struct NumberFlag {
  std::string_view name;  // "--seed"
  std::uint64_t max;
  std::uint64_t* value;
};

// Reads every "--flag value" pair of argv into the matching flag; false on anything else.
// A flag given twice keeps its last value.
inline bool parse_flags(int argc, char** argv, std::span<const NumberFlag> flags) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    const std::string_view name = argv[i];
    bool known = false;
    for (const NumberFlag& f : flags) {
      if (f.name != name) continue;
      if (!parse(argv[i + 1], f.max, *f.value)) return false;
      known = true;
    }
    if (!known) return false;
  }
  return true;
}

}  // namespace qv::cli

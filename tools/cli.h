// Command-line parsing shared by the developer tools: "--flag value" pairs of bounded whole
// numbers, in the syntax of qv_math/parse_number.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qv_math/parse_number.h"

namespace qv::cli {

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
      const std::optional<std::uint64_t> value = parse_uint(argv[i + 1], f.max);
      if (!value) return false;
      *f.value = *value;
      known = true;
    }
    if (!known) return false;
  }
  return true;
}

}  // namespace qv::cli

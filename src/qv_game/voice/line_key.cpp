// FNV-1a voiced-line keys.
#include "qv_game/voice/line_key.h"

#include <fmt/format.h>

namespace qv::audio {

// Folds in bytes one at a time, XOR before multiply; chaining the hash through speaker, bar and
// line avoids building a joined string.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string voiced_line_key(std::string_view speaker, std::string_view line) {
  return fmt::format("{:016x}", fnv1a64(line, fnv1a64("|", fnv1a64(speaker))));
}

}  // namespace qv::audio

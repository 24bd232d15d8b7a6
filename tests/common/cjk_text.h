// Text of many distinct characters that neither interface font has, as replay labels, chat or
// player names from elsewhere may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::test {

// `count` consecutive code points from `first`, each a three-byte UTF-8 character (`first` from
// U+0800; the run must stay clear of the surrogates, as the CJK blocks do).
inline std::string three_byte_characters(std::uint32_t first, std::size_t count) {
  std::string s;
  s.reserve(3 * count);
  for (std::uint32_t cp = first; cp < first + count; ++cp) {
    s += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return s;
}

}  // namespace qv::test

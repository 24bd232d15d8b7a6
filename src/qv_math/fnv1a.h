// 64-bit FNV-1a: the hash behind the world's state hash, map digests, voiced-line keys and cache
// keys. Stable across builds and machines, so its values may be stored and compared between peers.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr std::uint64_t kFnv1aOffset = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnv1aPrime = 0x100000001b3ULL;

// FNV-1a of the bytes, continuing from `hash`.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1aOffset) {
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= kFnv1aPrime;
  }
  return hash;
}

// FNV-1a fed value by value: a u64 goes in as its eight little-endian bytes.
struct Fnv1a {
  std::uint64_t hash = kFnv1aOffset;

  constexpr void byte(std::uint8_t b) {
    hash ^= b;
    hash *= kFnv1aPrime;
  }
  constexpr void word(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

}  // namespace qv

// Pcg32: the simulation's only source of randomness (PCG32, XSH-RR output, 64-bit state).
//
// The draw sequence is part of the game's contract: every peer, replay and map generator must pull
// the same numbers in the same order, so the step, the seeding and `below` are fixed to the bit.
// It is a plain value: copying it copies the stream, and the copy advances on its own (the state
// hash peeks at the next output of a copy).
#pragma once

#include <cstdint>

namespace qv {

struct Pcg32 {
  static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
  // XORed into the seed to make the reference initial state; the seed itself picks the stream.
  static constexpr std::uint64_t kSeedMix = 0x9e3779b97f4a7c15ULL;

  std::uint64_t state = 0;
  std::uint64_t inc = 1;  // stream increment, always odd

  // The reference seeding pcg32_srandom_r(initstate = seed ^ kSeedMix, initseq = seed):
  // inc = 2 seed + 1, one step from state 0, add the initial state, one more step.
  static constexpr Pcg32 from_seed(std::uint64_t seed) {
    Pcg32 g;
    g.inc = (seed << 1) | 1U;
    g.state = (g.inc + (seed ^ kSeedMix)) * kMultiplier + g.inc;
    return g;
  }

  // Next 32-bit output: the XSH-RR permutation of the old state; advances by one step.
  constexpr std::uint32_t next_u32() {
    const std::uint64_t old = state;
    state = old * kMultiplier + inc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<std::uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
  }

  // A value in 0 .. n-1 as the high half of output x n: one draw, no rejection (the slight bias
  // is accepted: changing it would change every map). below(0) is 0 and draws nothing, and
  // below(2^k) is the top k bits of the output, so a random Angle16 is below(65536).
  constexpr std::uint32_t below(std::uint32_t n) {
    if (n == 0) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next_u32()) * n) >> 32);
  }

  friend constexpr bool operator==(const Pcg32&, const Pcg32&) = default;
};

}  // namespace qv

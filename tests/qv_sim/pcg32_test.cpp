// Pcg32 against an independent transcription of the reference PCG32 (srandom_r / random_r).
#include "qv_sim/pcg32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The textbook reference, written out separately from the production code on purpose.
struct RefPcg {
  std::uint64_t state;
  // ref_srandom sets the low bit, so this is odd; the step needs an odd increment to reach its
  // full period of 2^64.
  std::uint64_t inc;
};

// Builds the output from the state as it was before the step, so the first number after seeding
// comes from the seeded state itself.
std::uint32_t ref_random(RefPcg& rng) {
  const std::uint64_t oldstate = rng.state;
  rng.state = oldstate * 6364136223846793005ULL + rng.inc;
  const std::uint32_t xorshifted = static_cast<std::uint32_t>(((oldstate >> 18u) ^ oldstate) >> 27u);
  const std::uint32_t rot = static_cast<std::uint32_t>(oldstate >> 59u);
  // A rotate right by rot. Masking the negated count keeps the left shift in 0..31: for rot 0 it
  // is 0 rather than an undefined shift by 32, and both halves equal xorshifted.
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

// Two discarded steps surround the addition of initstate: the first takes the zero state to inc,
// the second mixes the sum. Stream 1 gives inc 3, stream 54 gives 109.
RefPcg ref_srandom(std::uint64_t initstate, std::uint64_t initseq) {
  RefPcg rng{0U, (initseq << 1u) | 1u};
  ref_random(rng);
  rng.state += initstate;
  ref_random(rng);
  return rng;
}

TEST(Pcg32, MatchesReferenceSeedingAndStream) {
  for (const std::uint64_t seed : {0ULL, 1ULL, 42ULL, 12345678901ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    // from_seed has a single number for both inputs: xored with a constant for the state,
    // unchanged for the stream.
    RefPcg ref = ref_srandom(seed ^ 0x9e3779b97f4a7c15ULL, seed);
    qv::Pcg32 g = qv::Pcg32::from_seed(seed);
    EXPECT_EQ(g.state, ref.state) << seed;
    EXPECT_EQ(g.inc, ref.inc) << seed;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(g.next_u32(), ref_random(ref)) << seed << " " << i;
  }
}

// The published output of the reference demo, seeded with initstate 42, initseq 54.
TEST(Pcg32, ReferenceDemoStream) {
  const RefPcg ref = ref_srandom(42, 54);
  // The fields are set by hand because from_seed derives both inputs from one seed and cannot take
  // 42 and 54 separately.
  qv::Pcg32 g;
  g.state = ref.state;
  g.inc = ref.inc;
  for (const std::uint32_t want :
       {0xa15c02b7U, 0x7b47f409U, 0xba1d3330U, 0x83d2f293U, 0xbfa4784bU, 0xcbed606eU}) {
    EXPECT_EQ(g.next_u32(), want);
  }
}

// Values computed independently (arbitrary-precision arithmetic outside this code base).
TEST(Pcg32, KnownValuesOfFromSeed) {
  qv::Pcg32 g = qv::Pcg32::from_seed(1);
  EXPECT_EQ(g.inc, 3U);
  EXPECT_EQ(g.state, 0xc9895afd610a390eULL);
  EXPECT_EQ(g.next_u32(), 0x9689f318U);
  EXPECT_EQ(g.next_u32(), 0x8c5a2c8fU);
  EXPECT_EQ(g.next_u32(), 0xdf7475c6U);

  qv::Pcg32 h = qv::Pcg32::from_seed(0);
  EXPECT_EQ(h.inc, 1U);
  EXPECT_EQ(h.state, 0x713766d01474b9dfULL);
  EXPECT_EQ(h.next_u32(), 0x4ee49bbdU);
}

TEST(Pcg32, FromSeedIsConstexpr) {
  constexpr qv::Pcg32 g = qv::Pcg32::from_seed(1);
  static_assert(g.inc == 3);
  static_assert(g.state == 0xc9895afd610a390eULL);
}

TEST(Pcg32, BelowZeroDrawsNothing) {
  qv::Pcg32 g = qv::Pcg32::from_seed(7);
  const qv::Pcg32 before = g;
  EXPECT_EQ(g.below(0), 0U);
  EXPECT_EQ(g, before);
}

TEST(Pcg32, BelowIsHighHalfOfProduct) {
  qv::Pcg32 g = qv::Pcg32::from_seed(1);
  EXPECT_EQ(g.below(6), 3U);  // 2525623064 * 6 >> 32
  EXPECT_EQ(g.below(65536), 35930U);  // the top 16 bits of 0x8c5a2c8f

  for (const std::uint32_t n : {1U, 2U, 3U, 1200U, 65536U, 0x80000000U, 0xFFFFFFFFU}) {
    qv::Pcg32 a = qv::Pcg32::from_seed(n);
    qv::Pcg32 b = a;
    for (int i = 0; i < 200; ++i) {
      const std::uint32_t raw = b.next_u32();
      const std::uint32_t v = a.below(n);
      ASSERT_LT(v, n);
      ASSERT_EQ(v, static_cast<std::uint32_t>((std::uint64_t{raw} * n) >> 32));
      ASSERT_EQ(a, b);  // exactly one draw
    }
  }
}

TEST(Pcg32, BelowPowerOfTwoIsTopBits) {
  qv::Pcg32 a = qv::Pcg32::from_seed(99);
  qv::Pcg32 b = a;
  for (int i = 0; i < 100; ++i) {
    // Multiplying by 65536 and dropping the low 32 bits is a shift right by 16; for 4 = 2^2 it is
    // a shift by 30.
    EXPECT_EQ(a.below(65536), b.next_u32() >> 16);
    EXPECT_EQ(a.below(4), b.next_u32() >> 30);
  }
}

TEST(Pcg32, CopyIsAnIndependentStream) {
  qv::Pcg32 g = qv::Pcg32::from_seed(5);
  qv::Pcg32 copy = g;
  const std::uint32_t peek = copy.next_u32();
  EXPECT_NE(copy, g);
  EXPECT_EQ(g.next_u32(), peek);
  EXPECT_EQ(copy, g);
}

}  // namespace

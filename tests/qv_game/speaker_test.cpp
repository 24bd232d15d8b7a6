// Speaker identities: the seeded draw, the faction naming styles and the named cast.
#include <gtest/gtest.h>

#include "qv_game/campaign/speaker.h"

namespace qv::portrait {
namespace {

// Checks how speakers get their identities. A seed and a channel hash to a fraction, a faction key
// with a seed and two flags gives a name and a portrait, and a known name is looked up directly.
// The tests share only this colour, passed in as the faction colour, and loop over many seeds
// because a rule must hold for every draw, not just one.
constexpr Rgb kRed{0.9f, 0.2f, 0.2f};

TEST(SeededDraw, MatchesTheHashByHand) {
  // seed 1, channel 0: x = 0x9e3779b9; y ^= y >> 15; y *= 0x2c1b3c6d; y ^= y >> 12.
  std::uint32_t y = 0x9e3779b9u;
  y ^= y >> 15;
  y *= 0x2c1b3c6du;
  y ^= y >> 12;
  // The remainder is at most 9999, so the quotient stops at 0.9999 and never reaches 1.
  EXPECT_FLOAT_EQ(seeded(1, 0), static_cast<float>(y % 10000u) / 10000.0f);
  // Shifts, xors and multiplications all keep 0 at 0, so the result is exact and needs no
  // tolerance.
  EXPECT_EQ(seeded(0, 0), 0.0f);
  for (std::uint32_t s = 0; s < 500; ++s) {
    EXPECT_GE(seeded(s, 3), 0.0f);
    EXPECT_LT(seeded(s, 3), 1.0f);
    EXPECT_LT(seeded_pick(s, 3, 8), 8u);
  }
}

TEST(SpeakerPortrait, SameInputsSamePerson) {
  for (const char* f : {"compact", "syndicate", "directorate", "kesh", "synod", "brood", "lattice", "x"}) {
    for (std::uint32_t seed : {0u, 7u, 123456u, 0xffffffffu}) {
      const auto a = speaker_portrait(f, seed, true, false, kRed);
      const auto b = speaker_portrait(f, seed, true, false, kRed);
      EXPECT_EQ(a.portrait, b.portrait);
      EXPECT_EQ(a.name, b.name);
      EXPECT_FALSE(a.name.empty());
    }
  }
}

TEST(SpeakerPortrait, FactionNamingStyles) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    const auto station = speaker_portrait("compact", seed, true, false, kRed);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(station.name.rfind("Station chief ", 0), 0u) << station.name;
    EXPECT_EQ(station.portrait.headwear, 1);
    const auto line = speaker_portrait("compact", seed, false, false, kRed);
    EXPECT_EQ(line.name.rfind("Captain ", 0), 0u);
    // With both flags off the headwear varies with the seed, but only between these two values.
    EXPECT_TRUE(line.portrait.headwear == 4 || line.portrait.headwear == 0);
    EXPECT_EQ(speaker_portrait("compact", seed, false, true, kRed).portrait.headwear, 1);

    EXPECT_EQ(speaker_portrait("directorate", seed, true, false, kRed).name.rfind("Overseer ", 0), 0u);
    const auto synod = speaker_portrait("synod", seed, false, false, kRed);
    // Comparing the two booleans checks both directions: a man called Sister fails, and so does a
    // woman without the title.
    EXPECT_EQ(synod.name.rfind("Sister ", 0) == 0, synod.portrait.female) << synod.name;

    const auto lattice = speaker_portrait("lattice", seed, false, false, kRed);
    EXPECT_EQ(lattice.portrait.species, kLattice);
    const char digit = lattice.name.back();
    EXPECT_TRUE(digit >= '1' && digit <= '9') << lattice.name;
    // The character before the final digit, so a name ends like "-7".
    EXPECT_EQ(lattice.name[lattice.name.size() - 2], '-');

    const auto syn = speaker_portrait("syndicate", seed, false, false, kRed);
    EXPECT_EQ(std::count(syn.name.begin(), syn.name.end(), '\''), 2) << syn.name;
    const auto brood = speaker_portrait("brood", seed, false, false, kRed);
    EXPECT_EQ(brood.name.rfind("Brood-mind ", 0), 0u);
    EXPECT_EQ(brood.portrait.species, kBrood);
    EXPECT_NE(speaker_portrait("kesh", seed, false, false, kRed).name.find(" of Clan "),
              std::string::npos);
  }
}

TEST(SpeakerPortrait, UnknownFactionIsAGenericHuman) {
  // The capitalised key shows that the match is case-sensitive.
  for (const char* key : {"Compact", "pirates", ""}) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
      const auto sp = speaker_portrait(key, seed, seed % 2 == 0, false, kRed);
      const std::string rank = seed % 2 == 0 ? "Station chief " : "Captain ";
      ASSERT_EQ(sp.name.rfind(rank, 0), 0u) << sp.name;
      // The rank includes its trailing space, so for "Captain " the search starts at index 8, the
      // first letter of the name.
      EXPECT_EQ(sp.name.find(' ', rank.size()), std::string::npos) << "rank and first name only";
      EXPECT_EQ(sp.portrait.clothing, (Rgb{0.2f, 0.24f, 0.32f}));
      EXPECT_EQ(sp.portrait.accent, kRed);
      EXPECT_EQ(sp.portrait.backdrop, kRed);
      EXPECT_EQ(sp.portrait.species, kHuman);
      EXPECT_LT(sp.portrait.age, 0.8f);
      if (sp.portrait.female) {
        EXPECT_EQ(sp.portrait.beard, 0);
      }
    }
  }
}

TEST(NamedPortrait, ExactNamesOnly) {
  const auto okonkwo = named_portrait("Admiral Okonkwo");
  // Must stop here on a miss, since the lines below dereference the result.
  ASSERT_TRUE(okonkwo);
  EXPECT_EQ(okonkwo->seed, 11u);
  EXPECT_EQ(okonkwo->headwear, 1);
  EXPECT_EQ(okonkwo->beard, 2);
  EXPECT_FLOAT_EQ(okonkwo->age, 0.75f);
  EXPECT_EQ(named_portrait("The Lattice")->species, kLattice);
  EXPECT_TRUE(named_portrait("Pip Vance")->female);
  for (const char* wrong : {"admiral okonkwo", "Okonkwo", "", "Admiral Okonkwo "})
    EXPECT_FALSE(named_portrait(wrong)) << wrong;
  // Every named character has its own seed, 11 to 24, so no two blink in step.
  std::uint32_t want = 11;
  // The order of the list matters: each name must carry the seed one above the previous name's.
  for (const auto name : named_speakers()) EXPECT_EQ(named_portrait(name)->seed, want++);
  // Ending at 25 proves that 14 names were visited, so an empty or shortened list fails.
  EXPECT_EQ(want, 25u);
}

}  // namespace
}  // namespace qv::portrait

// Tests of the cast table, voiced-line keys, the voiced-line list's adding rules and line moods.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "qv_data/cast.h"

namespace qv::cast {
namespace {

// Checks the cast data and the functions that key, collect and mood spoken lines against literal
// expected values, so a changed row, name or phrase fails here until its literal is changed too.
// The tests share no state: each builds its own table, list or cases and can run alone. Speaker
// names tie them together, since lookup, adding and mood all match a name exactly, case included.
TEST(Cast, TableOrderAndRows) {
  const std::vector<CastMember> cast = cast_table();
  const std::vector<std::string_view> names = {
      "Professor Kade", "Admiral Okonkwo",  "Captain Vance",   "Corwin Dray",
      "Foreman Vasquez", "Director Halvorsen", "The Lattice",  "The Cantor",
      "Elder Tamsin",   "Sefa Quietwater",  "Orrin Needle",    "Iris Quell",
      "Hierophant Aurel", "Pip Vance"};
  // Stops the test on a wrong size, because the loop and the fixed indices below would otherwise
  // read past the end.
  ASSERT_EQ(cast.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(cast[i].name, names[i]) << i;

  // Index 6 is the seventh name above, so these field checks also depend on the table's order.
  const CastMember& lattice = cast[6];
  EXPECT_EQ(lattice.title, "Halcyon Lattice");
  EXPECT_EQ(lattice.voice, "af_bella,bm_fable");
  EXPECT_EQ(lattice.effect, "chorus");
  // Exact equality works only with the f suffix: 0.86 as a double is a slightly different number.
  EXPECT_EQ(lattice.speed, 0.86f);
  EXPECT_EQ(lattice.portrait, 3u);
  EXPECT_EQ(lattice.color, (std::array<float, 3>{0.5f, 1.0f, 0.95f}));
  EXPECT_EQ(cast[7].title, "Survivor of Outpost Nine. Speaks for the Brood");
  EXPECT_EQ(cast[7].voice, "parler:cantor");
  EXPECT_EQ(cast[0].effect, "vault");
  EXPECT_EQ(cast[5].effect, "cold");
  for (const CastMember& member : cast) EXPECT_LE(member.portrait, 8u) << member.name;
}

TEST(Cast, FindIsExactAndTellsSharedVoicesApart) {
  const auto kade = find_cast("Professor Kade");
  ASSERT_TRUE(kade);
  EXPECT_EQ(kade->title, "Recorded in the Vault, Meridian Archive");
  // Each near miss rules out one looser match: a part of the name, another case, a space at either
  // end, a cut-off name, nothing at all, and a speaker outside the table.
  for (std::string_view miss : {"Kade", "professor kade", "Professor Kade ", " Professor Kade",
                                "Professor Kad", "", "Commander"}) {
    EXPECT_FALSE(find_cast(miss)) << '"' << miss << '"';
  }
  const auto sefa = find_cast("Sefa Quietwater");
  const auto pip = find_cast("Pip Vance");
  ASSERT_TRUE(sefa && pip);
  // The voice alone does not identify a member; these two differ in their effect.
  EXPECT_EQ(sefa->voice, pip->voice);
  EXPECT_EQ(sefa->effect, "radio");
  EXPECT_EQ(pip->effect, "clean");
  EXPECT_EQ(pip->speed, 1.06f);
}

// The key is the hash as 16 lowercase hex digits. The bar is hashed even when both parts are
// empty, so that case differs from the bare offset basis, cbf29ce484222325.
TEST(VoiceLineKey, Fnv1aOverSpeakerBarAndText) {
  struct Case {
    std::string_view speaker, text, key;
  };
  // Worked out independently of this code, with the published 64-bit offset basis and prime.
  const Case cases[] = {
      {"a|b", "c", "e689323f6a5f21c7"},
      {"Admiral Okonkwo", "Mara.", "7c6edef897ac2728"},
      {"Admiral Okonkwo", "Mara", "fcca0e820af11816"},
      {"Captain Vance", "Kestrel Flight, form on me. We hold here.", "3b074eae1d3d1098"},
      {"Professor Kade", "", "842c0505187034a3"},
      {"", "", "af63f14c8602103b"},
      {"Pip Vance", "Hello 31100", "00b41ff032a7c1a0"},  // leading zeros kept
  };
  for (const Case& c : cases) EXPECT_EQ(voice_line_key(c.speaker, c.text), c.key) << c.text;
}

// A repeat means the same speaker and the same text together, so of the six calls the first,
// second and last are kept, in call order.
TEST(VoicedLines, AddingSkipsStrangersAndRepeats) {
  std::vector<VoicedLine> lines;
  add_voiced_line(lines, "Captain Vance", "Kestrel, on me.");
  add_voiced_line(lines, "Pip Vance", "Kestrel, on me.");
  add_voiced_line(lines, "Captain Vance", "Kestrel, on me.");   // a repeat
  add_voiced_line(lines, "Commander", "Understood.");           // not a cast member
  add_voiced_line(lines, "captain vance", "Kestrel, on me.");   // names are case-sensitive
  add_voiced_line(lines, "Captain Vance", "Kestrel, on me. ");  // a different text
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].speaker, "Captain Vance");
  EXPECT_EQ(lines[1].speaker, "Pip Vance");
  EXPECT_EQ(lines[2].text, "Kestrel, on me. ");
  // The speaker is part of the key, so the same words from two speakers get two keys.
  EXPECT_NE(voice_line_key(lines[0].speaker, lines[0].text),
            voice_line_key(lines[1].speaker, lines[1].text));
}

// The order of the phrase rows decides, not the position in the text: "Mara. Sir." gives "wry"
// although "Mara." stands first.
TEST(LineMood, PhrasesInOrderThenSpeakersThenCalm) {
  struct Case {
    std::string_view speaker, text, mood;
  };
  // "Hello." matches no phrase, so those cases show the speaker's own mood, or "calm" for a name
  // without one.
  const Case cases[] = {
      // Row 3 ("Sir.") comes before row 24 ("Mara.").
      {"Admiral Okonkwo", "Mara. Sir.", "wry"},
      {"Admiral Okonkwo", "Mara.", "grief"},
      {"Admiral Okonkwo", "Yes, captain. Go.", "calm"},  // "Captain." is case-sensitive
      {"Admiral Okonkwo", "Well done, Captain.", "wry"},
      {"Professor Kade", "Perhaps the old man is wrong about this.", "awe"},
      {"Captain Vance", "Raiders inbound, weapons free!", "urgent"},
      {"Nobody", "A lot.", "fear"},                 // the speaker does not matter
      {"Iris Quell", "Keep the change.", "wry"},    // a phrase beats the speaker's manner
      {"I've brought you a gift", "Hello.", "calm"},  // only the text is searched
      {"Pip Vance", "Hello.", "warm"},
      {"Captain Vance", "Hello.", "warm"},
      {"Foreman Vasquez", "Hello.", "warm"},
      {"Corwin Dray", "Hello.", "wry"},
      {"Orrin Needle", "Hello.", "determined"},
      {"Director Halvorsen", "Hello.", "cold"},
      {"Iris Quell", "Hello.", "cold"},
      {"The Cantor", "Hello.", "calm"},
      {"Commander", "Hello.", "calm"},
      {"pip vance", "Hello.", "calm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_mood(c.speaker, c.text), c.mood) << c.speaker << ": " << c.text;
  }
}

}  // namespace
}  // namespace qv::cast

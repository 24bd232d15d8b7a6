// Lip sync: key tokens, mouth.txt lines with garbage, and the shape at a time.
#include "qv_game/audio/mouth.h"

#include <gtest/gtest.h>

#include "audio_fixtures.h"

namespace {

using qv::MouthKey;
using qv::audio::parse_mouth_file;
using qv::audio::parse_mouth_key;

TEST(Mouth, KeyTokens) {
  struct Case {
    const char* token;
    // Empty means the token must be rejected.
    std::optional<std::pair<char32_t, std::uint32_t>> key;
  };
  // A key is one character, at most one plus sign, then digits to the end of the token; leading
  // zeros are fine. The largest time is 2^32 - 1. The literals with byte escapes are split because
  // a hex escape would otherwise swallow the digits after it.
  const Case cases[] = {
      {"A120", {{U'A', 120}}},
      {"E0", {{U'E', 0}}},
      {"B+250", {{U'B', 250}}},
      {"O007", {{U'O', 7}}},
      {"X4294967295", {{U'X', 4294967295u}}},
      {"\xC3\x89"
       "12",
       {{U'\u00C9', 12}}},            // the shape is a whole character
      {"X4294967296", std::nullopt},  // too large for 32 bits
      {"A-5", std::nullopt},
      {"A", std::nullopt},
      {"A+", std::nullopt},
      {"A++5", std::nullopt},
      {"A12x", std::nullopt},
      {"junk", std::nullopt},
      {"", std::nullopt},
      {"\xFF"
       "12",
       std::nullopt},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const std::optional<MouthKey> key = parse_mouth_key(c.token);
    // Ends the test on a mismatch, so c.key can be read below whenever key is set.
    ASSERT_EQ(key.has_value(), c.key.has_value());
    if (key) {
      EXPECT_EQ(key->shape, c.key->first);
      EXPECT_EQ(key->time, c.key->second);
    }
  }
}

TEST(Mouth, FileLinesWithGarbage) {
  // Bad tokens are skipped one by one: the kesh line loses A-3 and keeps A10 and E20. A line left
  // without keys makes no entry.
  const std::string text =
      "compact_move_1 A0 junk B250\r\n"
      "compact_move_2\r\n"
      "\r\n"
      "   \t  \n"
      "  kesh_ready_0\tA10 A-3 E20  \n"
      "only_junk x y z\n"
      "wide\xE3\x80\x80"
      "A5\xE3\x80\x80"
      "B9\n"                // ideographic spaces separate tokens too
      "compact_move_1 C0";  // a later line replaces; no final line feed
  // The parser keeps both compact_move_1 lines, hence four entries; the table later merges them
  // into three.
  const qv::MouthEntries entries = parse_mouth_file(text, "barks");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, "barks/compact_move_1");
  EXPECT_EQ(entries[0].second.size(), 2u);
  EXPECT_EQ(entries[1].first, "barks/kesh_ready_0");
  EXPECT_EQ(entries[1].second.size(), 2u);
  EXPECT_EQ(entries[2].first, "barks/wide");
  EXPECT_EQ(entries[2].second.size(), 2u);

  qv::MouthTable table;
  table.store(entries);
  // The first line would give A at time 0, so C shows that the later entry replaced it.
  EXPECT_EQ(table.shape_at("barks/compact_move_1", 0.0f), U'C');
  EXPECT_EQ(table.shape_at("barks/compact_move_2", 1.0f), std::nullopt);  // no entry, not X
  EXPECT_EQ(table.size(), 3u);

  // Plain line feeds parse the same as Windows line ends; junk bytes give nothing.
  std::string unix_text = text;
  std::erase(unix_text, '\r');
  EXPECT_EQ(parse_mouth_file(unix_text, "barks").size(), entries.size());
  // A1 and B2 are valid keys, yet they do not save a line that holds bytes which are not UTF-8.
  EXPECT_TRUE(parse_mouth_file("abc A1 \xC0\xAF B2", "voice").empty());
}

TEST(Mouth, ShapeAtTime) {
  qv::MouthTable table;
  // Key times are milliseconds and queries are seconds.
  table.store({{"voice/line", {{120, U'A'}, {300, U'E'}}}, {"voice/silent", {}}});
  struct Case {
    float seconds;
    char32_t shape;
  };
  // The last key at or before the time wins, and before the first key the shape is X: 0.2 s is
  // 200, between 120 and 300, so A. Negative and NaN times count as before the first key. 1e12 s
  // is beyond 32 bits in milliseconds and still gives the last shape.
  for (const Case c : {Case{0.1f, U'X'}, Case{0.12f, U'A'}, Case{0.2f, U'A'}, Case{0.3f, U'E'},
                       Case{5.0f, U'E'}, Case{-1.0f, U'X'}, Case{NAN, U'X'}, Case{1e12f, U'E'}}) {
    EXPECT_EQ(table.shape_at("voice/line", c.seconds), c.shape) << c.seconds;
  }
  // A stored line without keys is a closed X throughout, while an unknown line has no shape.
  EXPECT_EQ(table.shape_at("voice/silent", 1.0f), U'X');
  EXPECT_EQ(table.shape_at("announcer/compact_victory", 1.0f), std::nullopt);
}

TEST(Mouth, LoadsBothFilesUnderTheirPrefixes) {
  qv::test::ScratchDir dir;
  qv::test::write_file(dir / "audio/voice/mouth.txt", "0123456789abcdef A0 O400\n");
  // Binary junk adds no entry and does not disturb the voice file's.
  qv::test::write_file(dir / "audio/barks/mouth.txt", "\x89PNG\r\n\x1a\n\xff\xfe binary junk");
  qv::MouthTable table;
  qv::audio::load_mouth_tracks(table, dir.path());
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.shape_at("voice/0123456789abcdef", 0.5f), U'O');

  qv::MouthTable empty;
  // A folder that does not exist leaves the table empty.
  qv::audio::load_mouth_tracks(empty, dir / "nowhere");
  EXPECT_EQ(empty.size(), 0u);
}

}  // namespace

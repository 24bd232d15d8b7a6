// Text to phonemes: lexicon rules, number words, endings, the files and the token cap.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/scratch_dir.h"
#include "qv_game/voice/phonemes.h"

namespace {

using qv::voice_engine::Lexicon;

// Phonemes that show which entry a lookup found.
Lexicon test_lexicon() {
  // No inflected word from the ending cases is a key here, so "cats" or "baked" can only be found
  // through a stem. The number words are just those that 42 and 105 need.
  return {{"hello", "h\u0259lo\u028A"}, {"world", "w\u025Dld"}, {"cat", "k\u00E6t"},
          {"dog", "d\u0254\u0261"},     {"box", "b\u0251ks"},   {"go", "\u0261o\u028A"},
          {"bake", "be\u026Ak"},        {"well", "w\u025Bl"},   {"known", "no\u028An"},
          {"forty", "f\u0254\u0279ti"}, {"two", "tu"},          {"one", "w\u028Cn"},
          {"hundred", "h\u028Cnd\u0279\u0259d"}, {"and", "\u00E6nd"}, {"five", "fa\u026Av"},
          {"NASA", "n\u00E6s\u0259"},   {"hum", ""}};
}

// Plain digits from 0 to 999 have words; a sign, a suffix or an empty string gives no result.
// 4294967296 is 2^32, which would wrap to 0 in a 32-bit integer and come out as "zero" if overflow
// went unnoticed.
TEST(Phonemes, NumberWords) {
  const struct {
    const char* text;
    const char* words;  // nullptr: no result
  } cases[] = {{"0", "zero"},       {"000", "zero"},         {"19", "nineteen"},
               {"40", "forty"},     {"42", "forty two"},     {"300", "three hundred"},
               {"105", "one hundred and five"},              {"999", "nine hundred and ninety nine"},
               {"1000", nullptr},   {"4294967296", nullptr}, {"", nullptr},
               {"-5", nullptr},     {"3rd", nullptr}};
  for (const auto& c : cases) {
    const auto words = qv::voice_engine::number_to_words(c.text);
    if (c.words) {
      EXPECT_EQ(words, c.words) << c.text;
    } else {
      EXPECT_EQ(words, std::nullopt) << c.text;
    }
  }
}

TEST(Phonemes, LookupRules) {
  const Lexicon lex = test_lexicon();
  const struct {
    const char* word;
    const char* phonemes;  // nullptr: no result
  } cases[] = {
      {"Hello", "h\u0259lo\u028A"},  // through the lower-case key
      {"NASA", "n\u00E6s\u0259"},    // a key only in upper case, written that way
      {"42", "f\u0254\u0279ti tu"},
      {"105", "w\u028Cn h\u028Cnd\u0279\u0259d \u00E6nd fa\u026Av"},
      {"1000", nullptr},
      {"well-known", "w\u025Bl no\u028An"},
      {"--", ""},
      {"well-xyzzy", nullptr},
      {"cats", "k\u00E6ts"},
      {"dogs", "d\u0254\u0261z"},
      {"boxes", "b\u0251ks\u026Az"},
      {"goes", "\u0261o\u028Az"},
      {"cat's", "k\u00E6ts"},
      {"hums", "z"},  // an empty stem takes z
      {"baked", "be\u026Akd"},
      {"baking", "be\u026Ak\u026A\u014B"},
      {"xyzzy", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = qv::voice_engine::lexicon_lookup(lex, c.word);
    if (c.phonemes) {
      EXPECT_EQ(got, c.phonemes) << c.word;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.word;
    }
  }
  // Numbers need their words in the lexicon; with an empty one nothing is found.
  EXPECT_EQ(qv::voice_engine::lexicon_lookup({}, "cats"), std::nullopt);
  EXPECT_EQ(qv::voice_engine::lexicon_lookup({}, "7"), std::nullopt);
}

TEST(Phonemes, WholeLines) {
  const Lexicon lex = test_lexicon();
  // Punctuation sticks to the word before it, with one space before the next word.
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "Hello, world!"),
            "h\u0259lo\u028A, w\u025Dld!");
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "  \"Hello\"  (world)  "),
            "h\u0259lo\u028A w\u025Dld");
  EXPECT_EQ(qv::voice_engine::phonemize(lex, ""), "");
  // A line with nothing to speak is a success with empty text, unlike an unknown word, which gives
  // no result.
  EXPECT_EQ(qv::voice_engine::phonemize(lex, " \" # "), "");
  // The first dot joins the word and the later ones are set apart by spaces.
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "Hello ... world?"),
            "h\u0259lo\u028A. . . w\u025Dld?");
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "Hello xyzzy world"), std::nullopt);
  // The byte 0xFF can't occur in UTF-8, so the whole line fails although "Hello" is known.
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "Hello \xFF"), std::nullopt);
  // A typographic apostrophe splits the word, the ASCII one does not.
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "cat's"), "k\u00E6ts");
  EXPECT_EQ(qv::voice_engine::phonemize(lex, "cat\u2019s"), std::nullopt);
}

TEST(Phonemes, FilesAndTokens) {
  qv::test::ScratchDir dir;
  {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. The line without a tab is skipped, an empty key is kept, and the later "hello"
    // replaces the first.
    std::ofstream(dir / "lex.txt") << "hello\th\u0259lo\u028A \r\nno tab here\n\tempty key\n"
                                      "hello\tagain";
    // The first character of the key counts, so "ab" becomes a. Values must be whole signed 64-bit
    // numbers: "5 ", "x", "+-1" and 2^63 are dropped, while -2^63 just fits. A carriage return at
    // the line end does no harm.
    std::ofstream(dir / "vocab.txt") << "ab\t7\nc\t-3\nd\t+4\ne\t5 \nf\t\n\t9\ng\tx\n"
                                        "h\t9223372036854775808\ni\t-9223372036854775808\n"
                                        "j\t+-1\n\u0259\t12\r\n";
    // 0xC3 must be followed by a continuation byte and 0x28 isn't one, so the load fails despite
    // the good first line.
    std::ofstream(dir / "bad.txt") << "a\t1\n\xC3\x28\n";
  }
  const auto lex = qv::voice_engine::load_lexicon(dir / "lex.txt");
  ASSERT_EQ(lex.index(), 0u);
  const Lexicon& l = std::get<0>(lex);
  EXPECT_EQ(l.size(), 2u);
  EXPECT_EQ(l.at("hello"), "again");
  EXPECT_EQ(l.at(""), "empty key");

  const auto vocab = qv::voice_engine::load_vocabulary(dir / "vocab.txt");
  ASSERT_EQ(vocab.index(), 0u);
  const auto& v = std::get<0>(vocab);
  const qv::voice_engine::Vocabulary expected = {
      {U'a', 7}, {U'c', -3}, {U'd', 4}, {U'i', INT64_MIN}, {U'\u0259', 12}};
  EXPECT_EQ(v, expected);

  const auto missing = qv::voice_engine::load_lexicon(dir / "missing.txt");
  ASSERT_EQ(missing.index(), 1u);
  EXPECT_EQ(std::get<1>(missing).message,
            (dir / "missing.txt").string() + ": No such file or directory");
  EXPECT_EQ(qv::voice_engine::load_vocabulary(dir / "bad.txt").index(), 1u);
  EXPECT_EQ(qv::voice_engine::load_vocabulary(dir.path()).index(), 1u);

  // Unknown characters are dropped; the list stops at 508 ids.
  EXPECT_EQ(qv::voice_engine::token_ids(v, "a\u0259zc"), (std::vector<std::int64_t>{7, 12, -3}));
  EXPECT_EQ(qv::voice_engine::token_ids(v, std::string(600, 'a')).size(), 508u);
}

}  // namespace

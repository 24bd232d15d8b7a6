// UTF-8 validation, decoding and repair: every malformed shape against the strict definition.
#include "qv_base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

const std::string R = "\uFFFD";

// One table for all three views of a byte string: whether it is valid, its repaired text (one
// U+FFFD per maximal malformed piece) and the code points a reader steps through.
TEST(Utf8, ValidityRepairAndDecodingAgree) {
  const struct {
    std::string in;
    bool valid;
    std::string repaired;
    std::vector<char32_t> code_points;
  } cases[] = {
      {"", true, "", {}},
      {"plain ASCII", true, "plain ASCII", {'p', 'l', 'a', 'i', 'n', ' ', 'A', 'S', 'C', 'I', 'I'}},
      {std::string("\0x", 2), true, std::string("\0x", 2), {0, 'x'}},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", true, "caf\u00E9 \u20AC \U0001F680",
       {'c', 'a', 'f', 0xE9, ' ', 0x20AC, ' ', 0x1F680}},
      {"\xC2\x80\xDF\xBF", true, "\u0080\u07FF", {0x80, 0x7FF}},           // 2-byte bounds
      {"\xE0\xA0\x80\xEF\xBF\xBF", true, "\u0800\uFFFF", {0x800, 0xFFFF}},  // 3-byte bounds
      {"\xED\x9F\xBF\xEE\x80\x80", true, "\uD7FF\uE000", {0xD7FF, 0xE000}},  // around surrogates
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true, "\U00010000\U0010FFFF", {0x10000, 0x10FFFF}},
      {"\xFF", false, R, {0xFFFD}},
      {"\xC0\xAF", false, R + R, {0xFFFD, 0xFFFD}},                          // overlong "/"
      {"\xC1\xBF", false, R + R, {0xFFFD, 0xFFFD}},                          // overlong 2-byte
      {"\xE0\x80\x80", false, R + R + R, {0xFFFD, 0xFFFD, 0xFFFD}},          // overlong 3-byte
      {"\xF0\x8F\xBF\xBF", false, R + R + R + R, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // overlong 4
      {"\xED\xA0\x80", false, R + R + R, {0xFFFD, 0xFFFD, 0xFFFD}},          // high surrogate
      {"\xED\xBF\xBF", false, R + R + R, {0xFFFD, 0xFFFD, 0xFFFD}},          // low surrogate
      {"\xF4\x90\x80\x80", false, R + R + R + R, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // > U+10FFFF
      {"\xF5\x80\x80\x80", false, R + R + R + R, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\x80\xBF", false, R + R, {0xFFFD, 0xFFFD}},                          // lone continuations
      {"a\xE2\x82" "b", false, "a" + R + "b", {'a', 0xFFFD, 'b'}},           // truncated 3-byte
      {"\xE2\x82", false, R, {0xFFFD}},                                      // ... at the end
      {"\xF0\x9F\x9A", false, R, {0xFFFD}},                                  // truncated 4-byte
      {"\xC3", false, R, {0xFFFD}},                                          // lead byte alone
      {"\xC3" "A", false, R + "A", {0xFFFD, 'A'}},  // the breaking byte starts afresh
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << testing::PrintToString(c.in);
    EXPECT_EQ(utf8_lossy(c.in), c.repaired) << testing::PrintToString(c.in);
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.in)));
    std::vector<char32_t> read;
    for (std::size_t at = 0; at < c.in.size();) read.push_back(next_code_point(c.in, at));
    EXPECT_EQ(read, c.code_points) << testing::PrintToString(c.in);
  }
}

// Text from other people loses every control character (C1 ones, the bidirectional formatting
// controls and the line and paragraph separators included) and keeps everything a person can see,
// whatever script it is in, right-to-left ones too.
TEST(Utf8, ControlCharactersDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {"Ada", "Ada"},
      {std::string("A\0d\x01" "a", 5), "Ada"},
      {"line\r\nbreak\ttab\x1B[2J", "linebreaktab[2J"},
      {"del\x7F c1\xC2\x80\xC2\x9F", "del c1"},
      {"\xC2\xA0nbsp caf\xC3\xA9 \xF0\x9F\x9A\x80", "\u00A0nbsp caf\u00E9 \U0001F680"},
      {"bad\xFF\x1F", "bad" + R},
      // Every bidirectional control and both separators, each between two letters, then the
      // neighbours of those ranges, which stay.
      {"a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j\u2067k\u2068l\u2069m"
       "\u2028n\u2029o",
       "abcdefghijklmno"},
      {"\u061B\u061D\u200D\u2010\u2027\u202F\u2065\u206A", "\u061B\u061D\u200D\u2010\u2027\u202F\u2065\u206A"},
      {"gg \u202Eolleh\u202C", "gg olleh"},
      {"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627", "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(without_controls(in), out) << testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace qv

// UTF-8: validation, decoding one character at a time, and repair of malformed text.
//
// Everything here follows the strict definition: no overlong forms, no surrogates, nothing past
// U+10FFFF. A malformed sequence decodes as U+FFFD covering its longest valid-looking prefix (the
// "maximal subpart" rule), so repairing and decoding agree on where each replacement goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character of text: its code point and byte length, or, where the bytes are malformed,
// U+FFFD with the length of the malformed piece (at least 1).
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

// The character starting at byte `at` (`at` < text.size()).
Utf8Char decode_utf8(std::string_view text, std::size_t at);

// The character starting at byte `at`; `at` moves past it (U+FFFD for a malformed piece).
char32_t next_code_point(std::string_view text, std::size_t& at);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Valid UTF-8 copied unchanged; each malformed piece becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether a code point is a control that text from other people (names, chat, a relay's words)
// must not carry to a screen: a C0 or C1 control character (U+0000-U+001F, U+007F-U+009F), a
// bidirectional formatting control (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) or a
// line or paragraph separator (U+2028, U+2029). They draw as nothing or as boxes, and can make
// one line pass for two or turn the rest of a line around, so that "P3: gg" reads as something
// P3 never wrote.
bool is_control_character(char32_t c);

// The text repaired as by utf8_lossy, with every control character dropped: what any text that
// came over the network goes through before it reaches a screen.
std::string without_controls(std::string_view bytes);

}  // namespace qv

// UTF-8 text helpers for the small text files the sound system reads (mouth.txt, settings.cfg).
#pragma once

#include <string_view>
#include <vector>

namespace qv::audio {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Whether a code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The code point that starts at byte `at` of valid UTF-8 text; `at` moves past it.
char32_t next_code_point(std::string_view text, std::size_t& at);

// The text without leading and trailing Unicode white space; `text` must be valid UTF-8.
std::string_view trim_space(std::string_view text);

// The pieces between runs of Unicode white space, none of them empty; `text` must be valid UTF-8.
std::vector<std::string_view> split_space(std::string_view text);

// Lines split at line feeds, each without one carriage return that ends it. A line feed at the
// very end does not start another (empty) line, so rewriting the lines joined by line feeds
// never grows the file by a blank line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace qv::audio

// Plain-text helpers for the small files the game reads (settings.cfg, mouth.txt, word lists):
// Unicode white space, trimming and line splitting over the shared UTF-8 decoding.
#pragma once

#include <string_view>
#include <vector>

#include "qv_base/utf8.h"

namespace qv {

// Whether a code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Whether a code point is ASCII white space: space, tab, line feed, vertical tab, form feed or
// carriage return, what C's isspace takes in the "C" locale.
bool is_ascii_space(char32_t c);

// The text without leading and trailing white space, Unicode's unless `is_space` names another.
// A malformed piece of UTF-8 is no space (it reads as U+FFFD) and never takes an ASCII byte in,
// so any bytes may be trimmed.
std::string_view trim_space(std::string_view text, bool (*is_space)(char32_t) = is_unicode_space);

// The pieces between runs of Unicode white space, none of them empty; `text` must be valid UTF-8.
std::vector<std::string_view> split_space(std::string_view text);

// The text without a leading UTF-8 byte-order mark, which some editors put at the start of a file
// they save.
std::string_view without_bom(std::string_view text);

// Lines split at line feeds, each without one carriage return that ends it. A line feed at the
// very end does not start another (empty) line, so rewriting the lines joined by line feeds
// never grows the file by a blank line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace qv

// Plain-text helpers for the small files the game reads (settings.cfg, mouth.txt, word lists):
// Unicode white space, trimming and line splitting over the shared UTF-8 decoding.
#pragma once

#include <string_view>
#include <vector>

#include "qv_base/utf8.h"

namespace qv {

// Whether a code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The text without leading and trailing Unicode white space; `text` must be valid UTF-8.
std::string_view trim_space(std::string_view text);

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

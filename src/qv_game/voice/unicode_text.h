// Unicode character classes and full lower-casing for the words the voice tools read (ICU).
#pragma once

#include <string>
#include <string_view>

namespace qv::voice_engine {

// Alphabetic, or a number of category Nd, Nl or No: the characters that make up a spoken word.
bool is_alphanumeric(char32_t c);

// Full Unicode lower-casing of UTF-8 text, final sigma included; invalid UTF-8 comes back with
// replacement characters.
std::string lower_full(std::string_view utf8);

}  // namespace qv::voice_engine

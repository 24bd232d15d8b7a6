// UTF-8 validation, Unicode white space, trimming and line splitting.
#include "qv_game/audio/text_utf8.h"

#include <cstdint>

namespace qv::audio {
namespace {

// Checks UTF-8 and cuts text into trimmed views, words and lines. is_valid_utf8 is the gate:
// next_code_point decodes without checking, and trim_space and split_space step through the text
// with it, so they need input that has passed. split_lines looks only at bytes and takes any
// input. The pieces are views into the caller's text, which must outlive them. byte_at makes bytes
// unsigned, because a signed char would turn values from 0x80 up negative and break the range
// tests.
std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t b = byte_at(s, i);
    std::size_t len = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const std::uint8_t c = byte_at(s, i + k);
      if (!is_continuation(c)) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;  // overlong
    // Lead F4 can still run past the limit: F4 90 80 80 decodes to 0x110000.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t next_code_point(std::string_view s, std::size_t& at) {
  const std::uint8_t b = byte_at(s, at);
  // The lead byte alone decides the length, and `at` must be below s.size().
  std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (len > s.size() - at) len = s.size() - at;  // only reachable with invalid input
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte_at(s, at + k) & 0x3F);
  at += len;
  return cp;
}

std::string_view trim_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_unicode_space(next_code_point(s, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < s.size();) {
    // Scans forwards, as code points vary in length, and moves end past each non-space. For " a b
    // " begin is 1 and end goes to 2, then 4, leaving "a b". All-space text leaves begin and end
    // equal, so the result is empty.
    if (!is_unicode_space(next_code_point(s, at))) end = at;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t here = at;
    const bool space = is_unicode_space(next_code_point(s, at));
    if (space && in_piece) pieces.push_back(s.substr(start, here - start));
    if (!space && !in_piece) start = here;
    in_piece = !space;
  }
  // A piece is closed by the space after it, so one that reaches the end of the text is added
  // here.
  if (in_piece) pieces.push_back(s.substr(start));
  return pieces;
}

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const std::size_t lf = s.find('\n');
    // Without a line feed, lf is npos and substr takes the whole rest. "a\r\n\nb\n" gives "a", an
    // empty line and "b".
    std::string_view line = s.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    s.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace qv::audio

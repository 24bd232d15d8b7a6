// Unicode white space, trimming and line splitting.
#include "qv_base/text.h"

namespace qv {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Narrower than is_unicode_space: a no-break space (0xA0) does not count here.
bool is_ascii_space(char32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Both passes decode forward from a code point's start, so no character is cut. The result is a
// view into `s`, empty when everything is space.
std::string_view trim_space(std::string_view s, bool (*is_space)(char32_t)) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_space(next_code_point(s, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  // `end` moves only past non-spaces: in "  a b " it goes to 3, then 5, giving "a b".
  for (std::size_t at = begin; at < s.size();) {
    if (!is_space(next_code_point(s, at))) end = at;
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
    // `here` is the offset before decoding, so a space of several bytes stays out of the piece; a
    // run of spaces adds no empty pieces.
    if (space && in_piece) pieces.push_back(s.substr(start, here - start));
    if (!space && !in_piece) start = here;
    in_piece = !space;
  }
  // A piece that reaches the end of the text has no space to close it.
  if (in_piece) pieces.push_back(s.substr(start));
  return pieces;
}

std::string_view without_bom(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

// Empty lines are kept, but a final line feed adds none: "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const std::size_t lf = s.find('\n');
    std::string_view line = s.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0 and the loop would never end.
    if (lf == std::string_view::npos) break;
    s.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace qv

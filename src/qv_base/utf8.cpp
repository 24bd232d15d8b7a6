// UTF-8 decoding by the maximal-subpart rule.
#include "qv_base/utf8.h"

#include <cstdint>

namespace qv {

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b = byte(at);
  if (b < 0x80) return {b, 1, true};
  // Sequence length and the allowed range of the second byte, which rules out overlong forms,
  // surrogates and code points above U+10FFFF; later bytes are plain continuations.
  std::size_t len = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b == 0xE0) {
    len = 3, lo = 0xA0;
  } else if (b == 0xED) {
    len = 3, hi = 0x9F;
  } else if (b >= 0xE1 && b <= 0xEF) {
    len = 3;
  } else if (b == 0xF0) {
    len = 4, lo = 0x90;
  } else if (b == 0xF4) {
    len = 4, hi = 0x8F;
  } else if (b >= 0xF1 && b <= 0xF3) {
    len = 4;
  }
  if (len == 0) return {kReplacementCharacter, 1, false};
  char32_t cp = b & (0x7Fu >> len);
  std::size_t good = 1;  // bytes of a valid prefix so far
  while (good < len && at + good < text.size()) {
    const std::uint8_t c = byte(at + good);
    const bool ok = good == 1 ? (c >= lo && c <= hi) : (c & 0xC0) == 0x80;
    if (!ok) break;
    cp = (cp << 6) | (c & 0x3Fu);
    ++good;
  }
  if (good < len) return {kReplacementCharacter, good, false};
  return {cp, len, true};
}

char32_t next_code_point(std::string_view text, std::size_t& at) {
  const Utf8Char c = decode_utf8(text, at);
  at += c.length;
  return c.code_point;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = decode_utf8(text, at);
    if (!c.valid) return false;
    at += c.length;
  }
  return true;
}

namespace {

// Valid characters copied, malformed pieces made U+FFFD, control characters dropped if asked.
std::string repaired(std::string_view bytes, bool drop_controls) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, at);
    if (!c.valid) {
      out.append(kReplacement);
    } else if (!drop_controls || !is_control_character(c.code_point)) {
      out.append(bytes.substr(at, c.length));
    }
    at += c.length;
  }
  return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) { return repaired(bytes, false); }

bool is_control_character(char32_t c) {
  const bool c0_or_c1 = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                    (c >= 0x2066 && c <= 0x2069);
  const bool separator = c == 0x2028 || c == 0x2029;
  return c0_or_c1 || bidi || separator;
}

std::string without_controls(std::string_view bytes) { return repaired(bytes, true); }

}  // namespace qv

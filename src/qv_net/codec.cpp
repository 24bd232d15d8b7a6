// Codec primitives: little-endian writers, the bounds-guarded Reader and lossy UTF-8 decoding.
#include "qv_net/codec.h"

#include <algorithm>

namespace qv {

namespace {

// Little-endian value of `size` bytes at `pos`, or absent (pos untouched) when they are not all
// there. Comparing against the remaining length avoids pos + size overflowing.
template <typename T>
std::optional<T> read_le(std::span<const std::uint8_t> data, std::size_t& pos) {
  constexpr std::size_t size = sizeof(T);
  if (pos > data.size() || data.size() - pos < size) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{data[pos + i]} << (8 * i);
  pos += size;
  return static_cast<T>(v);
}

template <typename T>
void write_le(codec::Bytes& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
}

bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

void append_utf8(std::string& out, std::span<const std::uint8_t> bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::optional<std::uint8_t> Reader::u8() { return read_le<std::uint8_t>(data, pos); }

std::optional<bool> Reader::boolean() {
  const auto b = u8();
  if (!b) return std::nullopt;
  return *b != 0;
}

std::optional<std::uint16_t> Reader::u16() { return read_le<std::uint16_t>(data, pos); }
std::optional<std::uint32_t> Reader::u32() { return read_le<std::uint32_t>(data, pos); }
std::optional<std::uint64_t> Reader::u64() { return read_le<std::uint64_t>(data, pos); }

std::optional<std::string> Reader::string() {
  const auto n = u16();
  if (!n || remaining() < *n) return std::nullopt;
  const auto bytes = data.subspan(pos, *n);
  pos += *n;
  return codec::utf8_lossy(bytes);
}

namespace codec {

void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, std::uint16_t v) { write_le(out, v); }
void put_u32(Bytes& out, std::uint32_t v) { write_le(out, v); }
void put_u64(Bytes& out, std::uint64_t v) { write_le(out, v); }

void put_str(Bytes& out, std::string_view text) {
  const std::size_t n = std::min(text.size(), kMaxStringBytes);
  put_u16(out, static_cast<std::uint16_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// The "maximal subpart" rule of Unicode (chapter 3, U+FFFD substitution): a lead byte followed by
// a valid but unfinished prefix is one replacement; the byte that broke it starts afresh.
std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Sequence length and the allowed range of the second byte, which excludes overlong forms,
    // surrogates and code points above U+10FFFF.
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
    std::size_t good = len == 0 ? 0 : 1;  // bytes of a valid prefix so far
    while (good > 0 && good < len && i + good < bytes.size()) {
      const std::uint8_t c = bytes[i + good];
      const bool ok = good == 1 ? (c >= lo && c <= hi) : continuation(c);
      if (!ok) break;
      ++good;
    }
    if (len != 0 && good == len) {
      append_utf8(out, bytes.subspan(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      i += std::max<std::size_t>(good, 1);
    }
  }
  return out;
}

}  // namespace codec
}  // namespace qv

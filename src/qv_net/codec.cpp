// Codec primitives: little-endian writers and the bounds-guarded Reader.
#include "qv_net/codec.h"

#include <algorithm>

#include "qv_base/utf8.h"

namespace qv {

namespace {

// Little-endian value of `size` bytes at `pos`, or absent (pos untouched) when they are not all
// there. Comparing against the remaining length avoids pos + size overflowing.
template <typename T>
std::optional<T> read_le(std::span<const std::uint8_t> data, std::size_t& pos) {
  constexpr std::size_t size = sizeof(T);
  if (pos > data.size() || data.size() - pos < size) return std::nullopt;
  std::uint64_t v = 0;
  // Each byte is widened to 64 bits before it is shifted, because the last byte of a u64 moves up
  // by 56, far beyond an int. The bytes 34 12 become 0x34 | 0x12 << 8 = 0x1234.
  for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{data[pos + i]} << (8 * i);
  pos += size;
  return static_cast<T>(v);
}

// The mirror of read_le: the lowest byte goes first whatever the host's own byte order, so 0x1234
// leaves as 34 12.
template <typename T>
void write_le(codec::Bytes& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
}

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
  // The count is already consumed here, so a body that is too short leaves `pos` two bytes further
  // on. A count of 0 passes and gives an empty string, which is distinct from absent.
  if (!n || remaining() < *n) return std::nullopt;
  const auto bytes = data.subspan(pos, *n);
  pos += *n;
  return utf8_lossy({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

namespace codec {

void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, std::uint16_t v) { write_le(out, v); }
void put_u32(Bytes& out, std::uint32_t v) { write_le(out, v); }
void put_u64(Bytes& out, std::uint64_t v) { write_le(out, v); }

void put_str(Bytes& out, std::string_view text) {
  // The cut comes before the count is written, so the count matches the bytes that follow and fits
  // a u16.
  const std::size_t n = std::min(text.size(), kMaxStringBytes);
  put_u16(out, static_cast<std::uint16_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace codec
}  // namespace qv

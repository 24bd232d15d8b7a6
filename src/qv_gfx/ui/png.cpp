// PNG encoding without a compression library: the image data goes into stored deflate blocks.
#include "qv_gfx/ui/png.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::png {
namespace {

// The reflected CRC of PNG and zlib (polynomial 0xEDB88320), one table entry per byte value.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// A stored block holds at most 65535 bytes: LEN is a u16.
constexpr std::size_t kMaxStored = 65535;

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::uint32_t crc_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFFU] ^ (crc >> 8);
  return crc;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return ~crc_update(~crc, bytes);
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kMod = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits before reducing.
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 5552);
    for (std::uint8_t byte : bytes.first(n)) {
      a += byte;
      b += a;
    }
    a %= kMod;
    b %= kMod;
    bytes = bytes.subspan(n);
  }
  return (b << 16) | a;
}

void write_png_chunk(std::vector<std::uint8_t>& out, std::string_view type,
                     std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 4> tag{};
  std::memcpy(tag.data(), type.data(), std::min<std::size_t>(type.size(), 4));
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), tag.begin(), tag.end());
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, ~crc_update(crc_update(0xFFFFFFFFU, tag), data));
}

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height) {
  // Raw image data: every row behind a filter byte 0 (None).
  const std::size_t row_bytes = std::size_t{width} * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve(std::size_t{height} * (1 + row_bytes));
  for (std::size_t y = 0; y < height; ++y) {
    raw.push_back(0);
    const std::size_t start = std::min(y * row_bytes, pixels.size());
    const std::size_t have = std::min(row_bytes, pixels.size() - start);
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(start),
               pixels.begin() + static_cast<std::ptrdiff_t>(start + have));
    raw.resize(raw.size() + (row_bytes - have), 0);
  }

  // zlib stream: header 78 01, stored blocks, Adler-32. Empty data still gets one final
  // (empty) block so that the stream stays valid.
  const std::size_t blocks = std::max<std::size_t>(1, (raw.size() + kMaxStored - 1) / kMaxStored);
  std::vector<std::uint8_t> zlib;
  zlib.reserve(2 + raw.size() + 5 * blocks + 4);
  zlib.push_back(0x78);
  zlib.push_back(0x01);
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::size_t begin = i * kMaxStored;
    const std::size_t len = std::min(kMaxStored, raw.size() - begin);
    zlib.push_back(i + 1 == blocks ? 0x01 : 0x00);
    put_le16(zlib, static_cast<std::uint16_t>(len));
    put_le16(zlib, static_cast<std::uint16_t>(~len));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(begin),
                raw.begin() + static_cast<std::ptrdiff_t>(begin + len));
  }
  put_be32(zlib, adler32(raw));

  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  // Bit depth 8, colour type 6 (RGBA), compression 0, filter 0, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});

  std::vector<std::uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  out.reserve(8 + 25 + 12 + zlib.size() + 12);
  write_png_chunk(out, "IHDR", header);
  write_png_chunk(out, "IDAT", zlib);
  write_png_chunk(out, "IEND", {});
  return out;
}

}  // namespace qv::png

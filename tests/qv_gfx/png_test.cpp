// PNG encoder: the exact bytes of a tiny image, the file size, block splitting, and a decoder
// written here from the file-format rules that reads every file back to its pixels.
#include "qv_gfx/ui/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace png = qv::png;

// Joins four bytes with the most significant first, the order PNG uses for chunk lengths, sizes
// and CRCs. There is no bounds check, so the caller must already know that at + 3 lies inside b.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Bit-by-bit CRC-32, independent of the encoder's table.
std::uint32_t slow_crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0U - (c & 1U) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in just when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320U & (0U - (c & 1U)));
  }
  return ~c;
}

// A stored block adds one entry to both block vectors, in file order, so the same index in either
// means the same block. The pixels are rows of four bytes each with the filter bytes already
// removed.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  Bytes pixels;
  std::vector<std::uint8_t> block_headers;
  std::vector<std::size_t> block_lengths;
};

// Reads a file made of IHDR, IDAT..., IEND with stored deflate blocks and filter None; any
// departure from the format (bad CRC, LEN/NLEN mismatch, wrong checksum) fails the test.
std::optional<Decoded> decode(const Bytes& file) {
  const Bytes sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(sig.begin(), sig.end(), file.begin())) return std::nullopt;
  Decoded d;
  Bytes idat;
  std::vector<std::string> types;
  std::size_t at = 8;
  // The 12 bytes are a chunk's length, type and CRC fields. A shorter tail ends the loop and then
  // fails the comparison of at with the file size.
  while (at + 12 <= file.size()) {
    const std::uint32_t len = be32(file, at);
    if (at + 12 + len > file.size()) return std::nullopt;
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const std::uint8_t* data = file.data() + at + 8;
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the count of len + 4.
    if (slow_crc(file.data() + at + 4, len + 4) != be32(file, at + 8 + len)) {
      ADD_FAILURE() << "bad CRC on " << type;
      return std::nullopt;
    }
    types.push_back(type);
    if (type == "IHDR") {
      if (len != 13) return std::nullopt;
      d.width = be32(file, at + 8);
      d.height = be32(file, at + 12);
      EXPECT_EQ(Bytes(data + 8, data + 13), (Bytes{8, 6, 0, 0, 0}));
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + len);
    }
    at += 12 + len;
  }
  EXPECT_EQ(at, file.size());
  // The loop above would join several IDAT chunks, but this comparison accepts exactly one.
  // EXPECT_EQ marks the test failed without leaving, so decoding still goes on.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  // zlib: header, stored blocks up to the final one, Adler-32 of everything inflated.
  if (idat.size() < 6 || (idat[0] * 256 + idat[1]) % 31 != 0 || (idat[0] & 0x0F) != 8) {
    return std::nullopt;
  }
  Bytes raw;
  std::size_t p = 2;
  for (;;) {
    if (p + 5 > idat.size()) return std::nullopt;
    const std::uint8_t head = idat[p];
    // Deflate stores LEN and NLEN low byte first, unlike the big-endian chunk fields. NLEN is the
    // complement of LEN: 5 goes with 0xFFFA, written FA FF.
    const std::size_t len = idat[p + 1] | (idat[p + 2] << 8);
    const std::size_t nlen = idat[p + 3] | (idat[p + 4] << 8);
    if ((head & 0x06) != 0 || (len ^ 0xFFFF) != nlen || p + 5 + len > idat.size()) {
      return std::nullopt;
    }
    d.block_headers.push_back(head);
    d.block_lengths.push_back(len);
    raw.insert(raw.end(), idat.begin() + p + 5, idat.begin() + p + 5 + len);
    p += 5 + len;
    if (head & 1) break;
  }
  // Exactly the four checksum bytes must remain, which also keeps the be32 read at p inside the
  // data.
  if (p + 4 != idat.size()) return std::nullopt;
  std::uint64_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  if (be32(idat, p) != ((b << 16) | a)) return std::nullopt;

  const std::size_t row = std::size_t{d.width} * 4;
  if (raw.size() != d.height * (row + 1)) return std::nullopt;
  for (std::size_t y = 0; y < d.height; ++y) {
    if (raw[y * (row + 1)] != 0) return std::nullopt;
    auto start = raw.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1);
    d.pixels.insert(d.pixels.end(), start, start + static_cast<std::ptrdiff_t>(row));
  }
  return d;
}

Bytes pattern(std::uint32_t w, std::uint32_t h) {
  Bytes px(std::size_t{w} * h * 4);
  // i * 7 alone would repeat every 256 bytes, or 64 pixels. The slow i / 13 term breaks that: byte
  // 0 is 0 and byte 256 is 19, so data moved by a whole period still shows.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  return px;
}

TEST(Png, OneRedPixelIsTheKnownFile) {
  // The raw data is five bytes, 00 FF 00 00 FF, so IDAT holds 2 + 5 + 5 + 4 = 16 bytes (0x10). The
  // Adler sums end at a = 511 and b = 1280, giving 05 00 01 FF.
  const Bytes expected = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
      0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x05,
      0x00, 0xFA, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x05, 0x00, 0x01, 0xFF, 0xFA, 0x5C, 0x88,
      0xD1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  const Bytes red = {255, 0, 0, 255};
  EXPECT_EQ(png::encode_png(red, 1, 1), expected);
}

TEST(Png, ChecksumsMatchTheirStandardCheckValues) {
  const std::string digits = "123456789";
  const std::string word = "Wikipedia";
  EXPECT_EQ(png::crc32({reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()}),
            0xCBF43926U);
  EXPECT_EQ(png::adler32({reinterpret_cast<const std::uint8_t*>(word.data()), word.size()}),
            0x11E60398U);
  // Long runs of 0xFF push the running sums as high as they go.
  const Bytes ff(1'000'000, 0xFF);
  // Reducing after every byte keeps both reference sums below 65521 however long the input is.
  std::uint64_t a = 1, b = 0;
  for (std::uint8_t byte : ff) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(png::adler32(ff), (b << 16) | a);
}

TEST(Png, SizeAndBlockSplitFollowTheRawDataLength) {
  struct Case {
    std::uint32_t w, h;
    std::vector<std::size_t> blocks;  // stored block lengths, in order
  };
  // 3 rows of 1 + 4 x 5461 bytes are exactly 65535 (one final block); 13108 rows of 5 bytes are
  // 65540 (a full block and a final one of 5); 1600 x 900 needs 88 blocks.
  std::vector<std::size_t> big(87, 65535);
  // 900 rows of 1 + 6400 bytes are 5,760,900, which leaves 59,355 bytes for the last block.
  big.push_back(5'760'900 - 87 * 65535);
  const Case cases[] = {
      {1, 1, {5}}, {5461, 3, {65535}}, {1, 13108, {65535, 5}}, {1600, 900, big}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const Bytes px = pattern(c.w, c.h);
    const Bytes file = png::encode_png(px, c.w, c.h);
    const std::size_t r = std::size_t{c.h} * (1 + 4 * std::size_t{c.w});
    // In order: signature, IHDR chunk, IDAT framing, zlib header, raw rows, five header bytes per
    // block, Adler-32 and IEND. For 1600 x 900 that is 63 + 5,760,900 + 440 = 5,761,403.
    EXPECT_EQ(file.size(), 8 + 25 + 12 + 2 + r + 5 * c.blocks.size() + 4 + 12);
    if (c.w == 1600) {
      EXPECT_EQ(file.size(), 5'761'403U);
    }
    const auto d = decode(file);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->block_lengths, c.blocks);
    std::vector<std::uint8_t> headers(c.blocks.size(), 0);
    headers.back() = 1;
    EXPECT_EQ(d->block_headers, headers);
    EXPECT_EQ(d->width, c.w);
    EXPECT_EQ(d->height, c.h);
    EXPECT_TRUE(d->pixels == px);
  }
}

TEST(Png, ShortPixelDataIsPaddedAndEmptyImagesStayWellFormed) {
  const Bytes three = {1, 2, 3};
  const auto d = decode(png::encode_png(three, 1, 2));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->pixels, (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));

  // A zlib stream needs a final block even when there is nothing to store, so the empty image
  // still carries one block header.
  const auto empty = decode(png::encode_png({}, 0, 0));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->pixels.empty());
  EXPECT_EQ(empty->block_headers, (std::vector<std::uint8_t>{1}));
}

}  // namespace

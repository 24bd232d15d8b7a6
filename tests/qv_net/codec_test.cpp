// Codec primitives: exact little-endian bytes, the Reader's bounds guard and string cutting/repair.
#include "qv_net/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using codec::Bytes;

Reader reader_of(const Bytes& b) { return Reader{b, 0}; }

TEST(CodecPrimitives, WritesLittleEndianBitPatterns) {
  Bytes b;
  codec::put_u16(b, 0x1234);
  EXPECT_EQ(b, (Bytes{0x34, 0x12}));
  b.clear();
  codec::put_u32(b, static_cast<std::uint32_t>(std::int32_t{-1}));
  EXPECT_EQ(b, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  b.clear();
  codec::put_u64(b, static_cast<std::uint64_t>(Fixed::one().raw));
  EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
  b.clear();
  codec::put_u64(b, 0x0102030405060708ULL);
  EXPECT_EQ(b, (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(CodecPrimitives, ReadsBackWhatWasWritten) {
  Bytes b;
  codec::put_u8(b, 0xAB);
  codec::put_u16(b, 0xFFFE);
  codec::put_u32(b, 0x80000001u);
  codec::put_u64(b, 0xFEDCBA9876543210ULL);
  Reader r = reader_of(b);
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_EQ(r.u16(), 0xFFFE);
  EXPECT_EQ(r.u32(), 0x80000001u);
  EXPECT_EQ(r.u64(), 0xFEDCBA9876543210ULL);
  EXPECT_EQ(r.pos, b.size());
  EXPECT_FALSE(r.u8());
}

TEST(CodecPrimitives, AnyNonZeroByteIsTrue) {
  const Bytes b{0, 1, 2, 255};
  Reader r = reader_of(b);
  EXPECT_EQ(r.boolean(), false);
  EXPECT_EQ(r.boolean(), true);
  EXPECT_EQ(r.boolean(), true);
  EXPECT_EQ(r.boolean(), true);
  EXPECT_FALSE(r.boolean());
}

// A short read is absent and consumes nothing, so the bytes are still there for a smaller read.
TEST(CodecPrimitives, ShortReadLeavesPositionUnchanged) {
  const Bytes one{0x42};
  Reader r = reader_of(one);
  EXPECT_FALSE(r.u16());
  EXPECT_EQ(r.pos, 0u);
  EXPECT_EQ(r.u8(), 0x42);

  const Bytes b{1, 2, 3, 4, 5, 6, 7};
  for (std::size_t len = 0; len < 8; ++len) {
    Reader s{std::span(b).first(std::min(len, b.size())), 0};
    EXPECT_EQ(s.u64().has_value(), false) << len;
    EXPECT_EQ(s.u32().has_value(), len >= 4) << len;
  }
  Reader empty{};
  EXPECT_FALSE(empty.u8());
  EXPECT_FALSE(empty.boolean());
  EXPECT_FALSE(empty.string());
}

TEST(CodecStrings, EmptyStringIsTwoZeroBytes) {
  Bytes b;
  codec::put_str(b, "");
  EXPECT_EQ(b, (Bytes{0, 0}));
  Reader r = reader_of(b);
  EXPECT_EQ(r.string(), "");
}

TEST(CodecStrings, CutAtExactlyOneThousandBytes) {
  for (std::size_t len : {999u, 1000u, 1001u, 70000u}) {
    Bytes b;
    codec::put_str(b, std::string(len, 'q'));
    const std::size_t n = std::min<std::size_t>(len, 1000);
    ASSERT_EQ(b.size(), 2 + n) << len;
    EXPECT_EQ(b[0] | (b[1] << 8), static_cast<int>(n)) << len;
    Reader r = reader_of(b);
    EXPECT_EQ(r.string(), std::string(n, 'q'));
  }
  Bytes b;
  codec::put_str(b, std::string(1001, 'x'));
  EXPECT_EQ(b[0], 0xE8);
  EXPECT_EQ(b[1], 0x03);
}

// The cut may split a character; the reader turns the broken tail into U+FFFD.
TEST(CodecStrings, CutInsideACharacterReadsAsReplacement) {
  const std::string text = std::string(999, 'a') + "\xC3\xA9";  // 999 letters and an e-acute
  Bytes b;
  codec::put_str(b, text);
  ASSERT_EQ(b.size(), 1002u);
  Reader r = reader_of(b);
  EXPECT_EQ(r.string(), std::string(999, 'a') + "\uFFFD");
}

TEST(CodecStrings, LongCountsAreAcceptedOnReading) {
  Bytes b;
  codec::put_u16(b, 65535);
  b.insert(b.end(), 65535, 'z');
  Reader r = reader_of(b);
  EXPECT_EQ(r.string(), std::string(65535, 'z'));
}

TEST(CodecStrings, CountBeyondTheDataIsAbsent) {
  Bytes b{10, 0};
  b.insert(b.end(), 9, 'x');
  Reader r = reader_of(b);
  EXPECT_FALSE(r.string());
  const Bytes half{5};
  Reader h = reader_of(half);
  EXPECT_FALSE(h.string());  // not even the count
}

// Strings arrive repaired: each malformed piece of a peer's bytes becomes one U+FFFD (the whole
// table of malformed shapes is the UTF-8 helper's own test).
TEST(CodecStrings, InvalidUtf8IsRepaired) {
  const Bytes b{6, 0, 'a', 0xE2, 0x82, 'b', 0xC0, 0xAF};
  Reader r = reader_of(b);
  EXPECT_EQ(r.string(), "a\uFFFDb\uFFFD\uFFFD");
}

}  // namespace
}  // namespace qv

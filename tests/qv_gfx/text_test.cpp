// The text system (atlas, glyph cache, shelf packing and reset) and the text calls: placement on
// the baseline, alignment, measuring, UTF-8 and word wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "common/cjk_text.h"
#include "qv_gfx/ui/ui.h"
#include "qv_math/convert.h"

namespace {

using qv::Glyph;
using qv::GlyphBitmap;
using qv::TextSystem;
using qv::UiBatch;
using qv::UiVertex;
using Rgba = std::array<float, 4>;
namespace ui = qv::ui;

constexpr Rgba kInk{0.9f, 0.8f, 0.7f, 1.0f};
constexpr float kTexel = 1.0f / 1024.0f;

GlyphBitmap solid_bitmap(std::uint32_t w, std::uint32_t h, std::uint8_t value = 0x80) {
  GlyphBitmap b;
  b.width = w;
  b.height = h;
  b.advance = 7.5f;
  b.coverage.assign(std::size_t{w} * h, value);
  return b;
}

std::size_t lit_texels(const TextSystem& ts, std::uint32_t from_row) {
  return static_cast<std::size_t>(std::count_if(ts.atlas.begin() + std::ptrdiff_t{from_row} * 1024,
                                                ts.atlas.end(), [](std::uint8_t t) { return t; }));
}

TEST(TextSystem, StartsWithTheFullCoverageBlockAndAnEmptyFirstShelf) {
  const TextSystem ts;
  ASSERT_EQ(ts.atlas.size(), 1024U * 1024U);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(ts.atlas[y * 1024 + x], 255) << x << "," << y;
  }
  EXPECT_EQ(lit_texels(ts, 0), 16U);
  EXPECT_EQ(ts.cursor_x, 6U);
  EXPECT_EQ(ts.cursor_y, 0U);
  EXPECT_EQ(ts.shelf_height, 6U);
  EXPECT_TRUE(ts.dirty);
  EXPECT_TRUE(ts.glyphs.empty());
}

TEST(TextSystem, ABatchCanBeReplacedByAnother) {
  // Replacing a batch (and so its loaded fonts) must free the old faces before their library.
  UiBatch batch;
  ui::draw_text(batch, 0, 0, 14, kInk, "Before");
  batch = UiBatch{};
  EXPECT_TRUE(batch.vertices.empty());
  EXPECT_GT(ui::draw_text(batch, 0, 0, 14, kInk, "After"), 0.0f);
}

TEST(TextSystem, PixelSizeRoundsHalvesAwayWithAFloorOfSix) {
  const std::pair<float, std::uint32_t> cases[] = {{3.0f, 6},    {5.4f, 6},   {6.0f, 6},  {6.5f, 7},
                                                   {10.49f, 10}, {17.5f, 18}, {-4.0f, 6}, {NAN, 6}};
  for (const auto& [size, px] : cases) EXPECT_EQ(qv::text_px(size), px) << size;
}

TEST(TextSystem, GlyphsAreRasterisedOnceAndPackedLeftToRight) {
  TextSystem ts;
  ts.dirty = false;
  const Glyph a = ts.glyph('A', 20, 0);
  ASSERT_GT(a.width, 0.0f);
  EXPECT_EQ(a.uv_left, 6 * kTexel);
  EXPECT_EQ(a.uv_top, 0.0f);
  EXPECT_EQ(a.uv_right, (6 + a.width) * kTexel);
  EXPECT_EQ(a.uv_bottom, a.height * kTexel);
  EXPECT_GT(a.advance, a.width * 0.5f);
  EXPECT_TRUE(ts.dirty);
  const auto w = qv::nearest<std::uint32_t>(a.width);
  EXPECT_EQ(ts.cursor_x, 6 + w + 2);
  EXPECT_GT(lit_texels(ts, 0), 16U);

  // Served from the cache: same record, nothing packed, atlas left clean.
  ts.dirty = false;
  const Glyph again = ts.glyph('A', 20, 0);
  EXPECT_EQ(again.uv_left, a.uv_left);
  EXPECT_EQ(again.advance, a.advance);
  EXPECT_EQ(ts.cursor_x, 6 + w + 2);
  EXPECT_FALSE(ts.dirty);

  // Another font or size is another glyph, placed after the first with a 2-texel gap.
  const Glyph chakra = ts.glyph('A', 20, 1);
  EXPECT_EQ(chakra.uv_left, (6 + w + 2) * kTexel);
  EXPECT_NE(chakra.advance, a.advance);
  ts.glyph('A', 21, 0);
  EXPECT_EQ(ts.glyphs.size(), 3U);

  // A space is blank but cached; it draws nothing, so it takes no cell.
  const std::uint32_t before = ts.cursor_x;
  const Glyph space = ts.glyph(' ', 20, 0);
  EXPECT_EQ(space.width, 0.0f);
  EXPECT_GT(space.advance, 0.0f);
  EXPECT_EQ(ts.cursor_x, before);
  EXPECT_EQ(ts.glyphs.size(), 4U);
}

TEST(TextSystem, AMissingCharacterUsesTheFontsMissingGlyph) {
  TextSystem ts;
  const Glyph han = ts.glyph(0x4E2D, 20, 0);
  const Glyph other = ts.glyph(0x4E2E, 20, 0);
  EXPECT_GT(han.width, 0.0f);
  EXPECT_EQ(han.width, other.width);
  EXPECT_EQ(han.height, other.height);
  EXPECT_EQ(han.advance, other.advance);
}

TEST(TextSystem, ShelvesWrapAndTheFirstShelfIsAtLeastSixRowsTall) {
  TextSystem ts;
  const Glyph low = ts.pack(solid_bitmap(1000, 3)).value();
  EXPECT_EQ(low.uv_left, 6 * kTexel);
  EXPECT_EQ(ts.cursor_x, 1008U);
  // 1008 + 20 + 2 > 1024: a new shelf two rows below the first one's six.
  const Glyph next = ts.pack(solid_bitmap(20, 30)).value();
  EXPECT_EQ(next.uv_left, 0.0f);
  EXPECT_EQ(next.uv_top, 8 * kTexel);
  EXPECT_EQ(next.uv_bottom, 38 * kTexel);
  ts.pack(solid_bitmap(1010, 5));
  EXPECT_EQ(ts.cursor_y, 40U);  // below the 30-row glyph, not the 5-row one
  // The copy lands exactly in the glyph's rectangle: row 8 col 19 is lit, col 20 is the gap.
  EXPECT_EQ(ts.atlas[8 * 1024 + 19], 0x80);
  EXPECT_EQ(ts.atlas[8 * 1024 + 20], 0);
  EXPECT_EQ(ts.atlas[38 * 1024 + 0], 0);
}

TEST(TextSystem, AFullAtlasResetsBelowRowEightAndDropsTheCacheOnceTheFrameIsDrawn) {
  TextSystem ts;
  ts.glyph('A', 20, 0);
  ts.glyph('W', 40, 0);
  const std::vector<std::uint8_t> top_rows(ts.atlas.begin(), ts.atlas.begin() + 8 * 1024);
  int packed = 0;
  while (ts.pack(solid_bitmap(1000, 100)) && packed < 20) ++packed;
  ASSERT_EQ(packed, 9);  // nine 100-row shelves fit below the first; the tenth does not
  EXPECT_TRUE(ts.reset_pending);
  EXPECT_EQ(ts.glyphs.size(), 2U) << "the frame's glyphs stay where they are";
  EXPECT_TRUE(ts.pack(solid_bitmap(10, 10))) << "what still fits the last shelf is placed";
  const Glyph blank = ts.glyph('W', 120, 0);
  EXPECT_EQ(blank.width, 0.0f) << "no room this frame";
  EXPECT_GT(blank.advance, 20.0f);
  EXPECT_EQ(ts.glyphs.size(), 2U);

  // Until the renderer has uploaded the atlas the frame goes on; after it, the next glyph finds
  // the atlas emptied below row 8 and is placed first.
  ts.glyph('A', 20, 0);
  EXPECT_TRUE(ts.reset_pending);
  ts.dirty = false;
  const Glyph w = ts.glyph('W', 40, 0);
  EXPECT_FALSE(ts.reset_pending);
  EXPECT_TRUE(std::equal(top_rows.begin(), top_rows.end(), ts.atlas.begin()));
  EXPECT_EQ(w.uv_left, 6 * kTexel);
  EXPECT_EQ(w.uv_top, 8 * kTexel);
  EXPECT_EQ(ts.glyphs.size(), 1U);
  EXPECT_EQ(lit_texels(ts, 8 + qv::nearest<std::uint32_t>(w.height)), 0U)
      << "only the glyph just placed";
  EXPECT_EQ(ts.cursor_y, 8U);
  EXPECT_TRUE(ts.dirty);
}

TEST(TextSystem, BitmapsTooLargeForAnEmptyShelfAreCachedBlank) {
  TextSystem ts;
  const std::vector<std::uint8_t> untouched = ts.atlas;
  for (const auto& [w, h] : {std::pair{1017U, 1U}, std::pair{1U, 1015U}, std::pair{1200U, 1200U}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const Glyph g = ts.pack(solid_bitmap(w, h)).value();
    EXPECT_EQ(g.width, 0.0f);
    EXPECT_EQ(g.height, 0.0f);
    EXPECT_EQ(g.advance, 7.5f);
    EXPECT_EQ(ts.atlas, untouched);
  }

  // A 1020-wide bitmap fits a fresh shelf at x = 0, but when it then needs a reset the shelf
  // restarts at x = 6 and it would run past the row: it is kept blank rather than spilled.
  ts.cursor_x = 0;
  ts.cursor_y = 900;
  ts.shelf_height = 0;
  EXPECT_EQ(ts.pack(solid_bitmap(1020, 200)).value().width, 0.0f);
  EXPECT_EQ(ts.atlas, untouched);

  // Right after a reset, the largest bitmap that is always kept fills the atlas to its last
  // usable texel.
  ts.cursor_x = 6;
  ts.cursor_y = 8;
  const Glyph big = ts.pack(solid_bitmap(1016, 1014, 0xFF)).value();
  EXPECT_EQ(big.uv_left, 6 * kTexel);
  EXPECT_EQ(big.uv_top, 8 * kTexel);
  EXPECT_EQ(big.uv_right, 1022 * kTexel);
  EXPECT_EQ(big.uv_bottom, 1022 * kTexel);
  EXPECT_EQ(ts.atlas[1021 * 1024 + 1021], 0xFF);
  EXPECT_EQ(ts.atlas[1021 * 1024 + 1022], 0);
  EXPECT_EQ(lit_texels(ts, 8), 1016U * 1014U);

  // Through the font: a huge W is blank but keeps its advance; a size the engine refuses is
  // blank with none.
  TextSystem fresh;
  const std::vector<std::uint8_t> clean = fresh.atlas;
  const Glyph huge = fresh.glyph('W', 1500, 0);
  EXPECT_EQ(huge.width, 0.0f);
  EXPECT_GT(huge.advance, 1000.0f);
  const Glyph refused = fresh.glyph('W', 70000, 0);
  EXPECT_EQ(refused.width, 0.0f);
  EXPECT_EQ(refused.advance, 0.0f);
  EXPECT_EQ(fresh.atlas, clean);
}

// One frame drawing more glyphs than the atlas holds: every quad drawn must still show its own
// glyph when the frame is presented. The atlas used to be reset mid-frame, under the quads drawn
// before, so a page full of outside text showed its heading and buttons with other glyphs.
TEST(TextSystem, NoQuadOfAFramePointsAtACellReusedInThatFrame) {
  UiBatch batch;
  struct Drawn {
    std::uint32_t codepoint, px;
    std::size_t first_vertex;
  };
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += {c, static_cast<char>(c - 'A' + 'a')};
  const auto draw_frame = [&] {
    batch.vertices.clear();
    std::vector<Drawn> drawn;
    for (std::uint32_t px = 100; px <= 200; px += 25) {
      for (const char c : letters) {
        const std::size_t before = batch.vertices.size();
        ui::draw_text(batch, 0, 0, static_cast<float>(px), kInk, std::string(1, c));
        if (batch.vertices.size() > before) drawn.push_back({static_cast<std::uint32_t>(c), px, before});
      }
    }
    return drawn;
  };
  // The quad's texels against a fresh rasterisation of its glyph.
  const auto shows_its_glyph = [&](const Drawn& d) {
    const qv::FontFace& face = batch.text.fonts[0];
    const GlyphBitmap want = face.rasterize(face.glyph_index(d.codepoint), static_cast<float>(d.px));
    const UiVertex& top_left = batch.vertices[d.first_vertex];
    const UiVertex& bottom_right = batch.vertices[d.first_vertex + 2];
    const auto x0 = qv::nearest<std::uint32_t>(top_left.uv[0] * 1024);
    const auto y0 = qv::nearest<std::uint32_t>(top_left.uv[1] * 1024);
    if (qv::nearest<std::uint32_t>(bottom_right.uv[0] * 1024) - x0 != want.width) return false;
    for (std::uint32_t y = 0; y < want.height; ++y) {
      if (!std::equal(want.coverage.begin() + std::ptrdiff_t{y} * want.width,
                      want.coverage.begin() + std::ptrdiff_t{y + 1} * want.width,
                      batch.text.atlas.begin() + std::ptrdiff_t{y0 + y} * 1024 + x0)) {
        return false;
      }
    }
    return true;
  };

  const std::vector<Drawn> first = draw_frame();
  ASSERT_TRUE(batch.text.reset_pending) << "the frame must overfill the atlas";
  ASSERT_LT(first.size(), 5 * letters.size()) << "what did not fit is blank this frame";
  for (const Drawn& d : first) EXPECT_TRUE(shows_its_glyph(d)) << char(d.codepoint) << d.px;

  // The renderer draws and uploads; the next frame starts on an empty atlas and draws again.
  batch.text.dirty = false;
  const std::vector<Drawn> second = draw_frame();
  ASSERT_FALSE(second.empty());
  for (const Drawn& d : second) EXPECT_TRUE(shows_its_glyph(d)) << char(d.codepoint) << d.px;
}

// Characters no font has are all drawn with the font's missing-glyph shape: one cell per font
// and size, however many distinct ones a text holds.
TEST(TextSystem, CharactersTheFontsLackShareOneCell) {
  UiBatch batch;
  const std::string cjk = qv::test::three_byte_characters(0x4E00, 3000);
  const float one = batch.text.glyph(0x4E00, 16, 0).advance;
  EXPECT_NEAR(ui::measure_text(batch, cjk, 16, 0), 3000 * one, 0.01f * 3000 * one);
  for (const std::uint8_t font : {0, 1}) ui::draw_text_font(batch, 0, 0, 16, kInk, cjk, font);
  EXPECT_EQ(batch.text.glyphs.size(), 2U);
  EXPECT_TRUE(batch.text.glyphs.contains({qv::kMissingGlyph, 16, 0}));
  EXPECT_FALSE(batch.text.reset_pending);
  ASSERT_EQ(batch.vertices.size(), 2U * 3000U * 6U);
  std::set<std::array<float, 2>> corners;
  for (std::size_t q = 0; q < batch.vertices.size(); q += 6) corners.insert(batch.vertices[q].uv);
  EXPECT_EQ(corners.size(), 2U);
}

// --- drawing and measuring ------------------------------------------------------------------

class UiText : public ::testing::Test {
 protected:
  UiBatch batch;
  const std::vector<UiVertex>& v() const { return batch.vertices; }
  Glyph glyph(std::uint32_t c, std::uint32_t px, std::uint8_t font = 0) {
    return batch.text.glyph(c, px, font);
  }
  // Checks the glyph quad at vertices [first, first + 6).
  void expect_glyph_quad(std::size_t first, const Glyph& g, float left, float top) {
    ASSERT_GE(v().size(), first + 6);
    EXPECT_FLOAT_EQ(v()[first].pos[0], left);
    EXPECT_FLOAT_EQ(v()[first].pos[1], top);
    EXPECT_FLOAT_EQ(v()[first + 2].pos[0], left + g.width);
    EXPECT_FLOAT_EQ(v()[first + 2].pos[1], top + g.height);
    EXPECT_EQ(v()[first].uv, (std::array<float, 2>{g.uv_left, g.uv_top}));
    EXPECT_EQ(v()[first + 2].uv, (std::array<float, 2>{g.uv_right, g.uv_bottom}));
    EXPECT_EQ(v()[first + 5].uv, (std::array<float, 2>{g.uv_left, g.uv_bottom}));
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(v()[first + i].color, kInk);
  }
};

TEST_F(UiText, EmptyTextDrawsNothingAndReturnsTheRoundingOfX) {
  EXPECT_FLOAT_EQ(ui::draw_text(batch, 10.3f, 5, 20, kInk, ""), 10.0f - 10.3f);
  EXPECT_TRUE(v().empty());
  EXPECT_EQ(ui::measure_text(batch, "", 20, 0), 0.0f);
}

TEST_F(UiText, GlyphsSitOnTheBaselineFromARoundedStart) {
  const float ret = ui::draw_text(batch, 10.3f, 20, 20, kInk, "A A");
  const Glyph a = glyph('A', 20);
  const Glyph space = glyph(' ', 20);
  ASSERT_EQ(v().size(), 12U);  // the space moves the pen but draws nothing
  const float top = std::round(20 + 0.82f * 20 - a.height - a.ymin);
  expect_glyph_quad(0, a, 10 + a.xmin, top);
  // Only the start is rounded: the second A lands on a fractional pen.
  expect_glyph_quad(6, a, 10 + a.advance + space.advance + a.xmin, top);
  EXPECT_FLOAT_EQ(ret, 10 + a.advance + space.advance + a.advance - 10.3f);
}

TEST_F(UiText, SmallSizesRasteriseAtSixButKeepTheirOwnBaseline) {
  for (const float size : {3.0f, 5.4f}) {
    SCOPED_TRACE(size);
    batch.vertices.clear();
    ui::draw_text(batch, 0, 100, size, kInk, "H");
    const Glyph h = glyph('H', 6);
    expect_glyph_quad(0, h, h.xmin, std::round(100 + 0.82f * size - h.height - h.ymin));
    EXPECT_NEAR(ui::wrapped_text_height(batch, 1000, size, "H"), 1.2f * size, 1e-5f);
  }
  for (const auto& [key, g] : batch.text.glyphs) EXPECT_EQ(key.px, 6U);
}

TEST_F(UiText, RightAlignedAndCentredTextStartWhereTheMeasuredWidthSays) {
  const float w0 = ui::measure_text(batch, "Hello", 20, 0);
  const Glyph h0 = glyph('H', 20, 0);
  EXPECT_FLOAT_EQ(w0, ((((h0.advance + glyph('e', 20).advance) + glyph('l', 20).advance) +
                        glyph('l', 20).advance) +
                       glyph('o', 20).advance));
  const float ret = ui::draw_text_right(batch, 100.3f, 0, 20, kInk, "Hello");
  const float start = 100.3f - w0;
  EXPECT_FLOAT_EQ(v()[0].pos[0], std::round(start) + h0.xmin);
  EXPECT_NEAR(ret, std::round(start) + w0 - start, 1e-4f);

  batch.vertices.clear();
  const float w1 = ui::measure_text(batch, "Hello", 20, 1);
  EXPECT_NE(w1, w0);
  ui::draw_text_centered(batch, 100.3f, 0, 20, kInk, "Hello", 1);
  EXPECT_FLOAT_EQ(v()[0].pos[0], std::round(100.3f - w1 / 2) + glyph('H', 20, 1).xmin);
  EXPECT_EQ(v()[0].uv[0], glyph('H', 20, 1).uv_left);
}

TEST_F(UiText, TextIsReadAsUtf8WithBadBytesShownAsReplacements) {
  struct Case {
    const char* bytes;
    std::vector<std::uint32_t> codepoints;
  };
  const Case cases[] = {
      {"\xC3\xA9", {0xE9}},             // é
      {"\xE4\xB8\xAD", {0x4E2D}},       // a three-byte character
      {"\xF0\x9F\x98\x80", {0x1F600}},  // a four-byte character
      {"\xFF"
       "a",
       {0xFFFD, 'a'}},           // not a lead byte
      {"a\xC3", {'a', 0xFFFD}},  // cut short at the end
      {"\xC3"
       "a",
       {0xFFFD, 'a'}},                             // lead byte without its continuation
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xE2\x82"
       "a",
       {0xFFFD, 'a'}},  // a three-byte character cut short: one piece, as repairing counts it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    batch.text.glyphs.clear();
    const float w = ui::measure_text(batch, c.bytes, 20, 0);
    float want = 0.0f;
    std::set<std::uint32_t> keys;
    for (const std::uint32_t cp : c.codepoints) {
      want += glyph(cp, 20).advance;
      // What the font lacks is cached as its missing glyph.
      keys.insert(batch.text.fonts[0].glyph_index(cp) == 0 ? qv::kMissingGlyph : cp);
    }
    EXPECT_FLOAT_EQ(w, want);
    std::set<std::uint32_t> cached;
    for (const auto& [key, g] : batch.text.glyphs) cached.insert(key.codepoint);
    EXPECT_EQ(cached, keys);
  }
}

// Every letter advances 6 pixels and draws a 4 x 4 quad whose uv_left names it; a space advances
// 6 and draws nothing. At size 10 a line is 12 pixels and its glyphs' tops sit at 12 k + 4.
class WrappedText : public UiText {
 protected:
  void SetUp() override {
    for (std::uint32_t c = 'a'; c <= 'z'; ++c) {
      batch.text.glyphs[{c, 10, 0}] = Glyph{c * kTexel, 0, (c + 1) * kTexel, kTexel, 4, 4, 0, 0, 6};
    }
    batch.text.glyphs[{' ', 10, 0}] = Glyph{0, 0, 0, 0, 0, 0, 0, 0, 6};
  }
  // The drawn lines read back from the quads; spaces show as gaps.
  std::vector<std::string> drawn_lines(std::size_t count) const {
    std::vector<std::string> lines(count);
    for (std::size_t q = 0; q < v().size(); q += 6) {
      const auto row = qv::nearest<std::size_t>((v()[q].pos[1] - 4) / 12);
      const auto col = qv::nearest<std::size_t>(v()[q].pos[0] / 6);
      if (row >= count) {
        ADD_FAILURE() << "a glyph on line " << row;
        continue;
      }
      if (lines[row].size() <= col) lines[row].resize(col + 1, ' ');
      lines[row][col] = qv::nearest<char>(v()[q].uv[0] * 1024);
    }
    return lines;
  }
};

TEST_F(WrappedText, BreaksAtSpacesAndLineFeeds) {
  struct Case {
    float max;
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {40, "ab cd ef", {"ab cd", "ef"}},  // "ab cd" measures 30; with " ef" 48
      {30, "ab cd", {"ab cd"}},           // exactly the maximum still fits
      {100, "ab  cd", {"ab  cd"}},        // spaces inside a line stay as typed
      {100, " ab", {"ab"}},               // a leading space is dropped
      {15, "ab  cd", {"ab", "cd"}},       // so is the empty word that starts a new line
      {10, "abcdefgh", {"abcdefgh"}},     // a word wider than the maximum stands alone
      {20, "ab abcdefgh xy", {"ab", "abcdefgh", "xy"}},
      {100, "ab\n", {"ab", ""}},  // a trailing line feed adds an empty line
      {100, "ab\n\ncd", {"ab", "", "cd"}},
      {100, "", {""}},  // an empty text is one empty line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.max);
    batch.vertices.clear();
    const float height = ui::draw_wrapped_text(batch, 0, 0, c.max, 10, kInk, c.text);
    EXPECT_EQ(drawn_lines(c.lines.size()), c.lines);
    const float want = static_cast<float>(c.lines.size()) * 12.0f;
    EXPECT_NEAR(height, want, 1e-4f);
    const std::size_t drawn = v().size();
    EXPECT_NEAR(ui::wrapped_text_height(batch, c.max, 10, c.text), want, 1e-4f);
    EXPECT_EQ(v().size(), drawn);
  }
}

}  // namespace

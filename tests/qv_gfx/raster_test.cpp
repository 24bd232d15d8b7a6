// CPU rasteriser: coverage by sub-samples, atlas sampling, blending order, sRGB resolve and
// clipping, on hand-built vertex lists.
#include "qv_gfx/ui/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qv_gfx/ui/ui.h"

namespace {

using qv::UiVertex;
using Rgba = std::array<float, 4>;
using Pixel = std::array<int, 4>;

// An atlas as the text system starts it: empty but for the 4 x 4 block of full coverage.
std::vector<std::uint8_t> fresh_atlas() {
  std::vector<std::uint8_t> atlas(1024 * 1024, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) atlas[y * 1024 + x] = 255;
  }
  return atlas;
}

void tri(std::vector<UiVertex>& out, std::array<float, 2> a, std::array<float, 2> b,
         std::array<float, 2> c, const Rgba& color, std::array<float, 2> uv = qv::kSolidUv) {
  for (const auto& p : {a, b, c}) out.push_back({p, uv, color});
}

void rect(std::vector<UiVertex>& out, float x, float y, float w, float h, const Rgba& color,
          std::array<float, 2> uv = qv::kSolidUv) {
  tri(out, {x, y}, {x + w, y}, {x + w, y + h}, color, uv);
  tri(out, {x, y}, {x + w, y + h}, {x, y + h}, color, uv);
}

// One triangle over all of pixel (0, 0) (and part of pixel (1, 0)). A rectangle's two triangles
// would both blend the sub-samples on their shared diagonal, which matters for translucent colours.
void cover(std::vector<UiVertex>& out, const Rgba& color, std::array<float, 2> uv = qv::kSolidUv) {
  tri(out, {0, 0}, {2, 0}, {0, 2}, color, uv);
}

Pixel pixel(const std::vector<std::uint8_t>& img, std::uint32_t width, std::uint32_t x,
            std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {img[at], img[at + 1], img[at + 2], img[at + 3]};
}

TEST(Rasterize, SolidSquareFillsWholePixelsAndNothingElse) {
  std::vector<UiVertex> v;
  rect(v, 1, 1, 2, 2, {1, 1, 1, 1});
  const auto img = qv::ui::rasterize_batch(v, fresh_atlas(), 4, 4);
  ASSERT_EQ(img.size(), 4U * 4 * 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(pixel(img, 4, x, y), inside ? (Pixel{255, 255, 255, 255}) : (Pixel{0, 0, 0, 0}))
          << x << "," << y;
    }
  }
}

TEST(Rasterize, ColourCasesOfOnePixel) {
  struct Case {
    std::string name;
    std::vector<UiVertex> vertices;
    Pixel expected;  // pixel (0, 0) of a 2 x 1 bitmap
  };
  std::vector<Case> cases;
  auto add = [&](std::string name, Pixel expected, auto draw) {
    Case c{std::move(name), {}, expected};
    draw(c.vertices);
    cases.push_back(std::move(c));
  };
  add("mid grey is sRGB-encoded", {188, 188, 188, 255},
      [](auto& v) { rect(v, 0, 0, 1, 1, {0.5f, 0.5f, 0.5f, 1}); });
  add("near black uses the linear segment", {7, 0, 0, 255},
      [](auto& v) { rect(v, 0, 0, 1, 1, {0.002f, 0, 0, 1}); });
  // The right edge at x = 0.55 (0.5 at the bottom row) takes sub-sample columns 0 and 1 only.
  add("half coverage is un-premultiplied", {255, 0, 0, 128},
      [](auto& v) { tri(v, {0, -10}, {0, 10}, {0.55f, 0}, {1, 0, 0, 1}); });
  add("half transparent blue over red", {156, 0, 213, 191}, [](auto& v) {
    cover(v, {1, 0, 0, 0.5f});
    cover(v, {0, 0, 1, 0.5f});
  });
  add("half transparent red over blue", {213, 0, 156, 191}, [](auto& v) {
    cover(v, {0, 0, 1, 0.5f});
    cover(v, {1, 0, 0, 0.5f});
  });
  // Sub-samples on the shared diagonal of a rectangle are blended by both of its triangles.
  add("translucent rectangle diagonal counts twice", {255, 255, 255, 61},
      [](auto& v) { rect(v, 0, 0, 1, 1, {1, 1, 1, 0.2f}); });
  // Black to white across the 2-pixel-wide bitmap: pixel 0 averages 0.25, encoded as 137.
  add("colours interpolate across the triangle", {137, 137, 137, 255}, [](auto& v) {
    const Rgba black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
    v.push_back({{0, 0}, qv::kSolidUv, black});
    v.push_back({{2, 0}, qv::kSolidUv, white});
    v.push_back({{2, 1}, qv::kSolidUv, white});
    v.push_back({{0, 0}, qv::kSolidUv, black});
    v.push_back({{2, 1}, qv::kSolidUv, white});
    v.push_back({{0, 1}, qv::kSolidUv, black});
  });
  add("opaque paints over", {0, 255, 0, 255}, [](auto& v) {
    rect(v, 0, 0, 1, 1, {1, 0, 0, 1});
    rect(v, 0, 0, 1, 1, {0, 1, 0, 1});
  });
  add("icon atlas quad draws nothing", {0, 0, 0, 0},
      [](auto& v) { rect(v, 0, 0, 1, 1, {1, 1, 1, 1}, {2.0f, 0.0f}); });
  add("portrait quad draws nothing", {0, 0, 0, 0},
      [](auto& v) { rect(v, 0, 0, 1, 1, {1, 1, 1, 1}, {4.5f, 0.0f}); });
  add("an empty atlas texel covers nothing", {0, 0, 0, 0},
      [](auto& v) { rect(v, 0, 0, 1, 1, {1, 1, 1, 1}, {0.5f, 0.5f}); });
  // Texel (100, 200) holds 51 = 20 % coverage; colour stays white after un-premultiplying.
  add("glyph texel coverage", {255, 255, 255, 51},
      [](auto& v) { cover(v, {1, 1, 1, 1}, {100.5f / 1024, 200.5f / 1024}); });
  // Negative uv clamps to texel (0, 0), inside the full block.
  add("negative uv reads the first texel", {255, 255, 255, 255},
      [](auto& v) { rect(v, 0, 0, 1, 1, {1, 1, 1, 1}, {-0.3f, -2.0f}); });
  add("degenerate triangle draws nothing", {0, 0, 0, 0},
      [](auto& v) { tri(v, {0, 0}, {1, 1}, {2, 2}, {1, 1, 1, 1}); });
  add("a trailing pair is ignored", {0, 0, 0, 0}, [](auto& v) {
    tri(v, {0, 0}, {1, 0}, {0, 1}, {1, 1, 1, 1});
    v.erase(v.begin() + 2);
  });
  add("both windings draw", {255, 255, 255, 255},
      [](auto& v) { tri(v, {0, 0}, {0, 2}, {2, 0}, {1, 1, 1, 1}); });
  add("huge triangle with negative corners is clipped", {0, 0, 255, 255},
      [](auto& v) { tri(v, {-500, -500}, {900, -500}, {-500, 900}, {0, 0, 1, 1}); });

  auto atlas = fresh_atlas();
  atlas[200 * 1024 + 100] = 51;
  for (const Case& c : cases) {
    const auto img = qv::ui::rasterize_batch(c.vertices, atlas, 2, 1);
    ASSERT_EQ(img.size(), 8U) << c.name;
    EXPECT_EQ(pixel(img, 2, 0, 0), c.expected) << c.name;
  }
}

TEST(Rasterize, TrianglesOutsideTheBitmapAndEmptyBitmaps) {
  std::vector<UiVertex> v;
  tri(v, {10, 10}, {20, 10}, {10, 20}, {1, 1, 1, 1});
  tri(v, {-20, -20}, {-10, -20}, {-20, -10}, {1, 1, 1, 1});
  tri(v, {-20, 1}, {-1, 1}, {-20, 3}, {1, 1, 1, 1});
  // Straddling the bottom-right corner: only the part inside lands.
  rect(v, 3, 3, 5, 5, {1, 1, 1, 1});
  const auto atlas = fresh_atlas();
  const auto img = qv::ui::rasterize_batch(v, atlas, 4, 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(pixel(img, 4, x, y)[3], x == 3 && y == 3 ? 255 : 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(qv::ui::rasterize_batch(v, atlas, 0, 4).empty());
  EXPECT_TRUE(qv::ui::rasterize_batch(v, atlas, 4, 0).empty());
  // Corners that are infinite or not numbers neither crash nor draw.
  std::vector<UiVertex> bad;
  tri(bad, {0, 0}, {std::nanf(""), 0}, {0, 4}, {1, 1, 1, 1});
  tri(bad, {0, 0}, {INFINITY, 0}, {0, 4}, {1, 1, 1, 1});
  tri(bad, {0, -INFINITY}, {4, 4}, {0, 4}, {1, 1, 1, 1});
  const auto blank = qv::ui::rasterize_batch(bad, atlas, 4, 4);
  EXPECT_EQ(blank, std::vector<std::uint8_t>(64, 0));
}

// Text drawn through the batch samples the glyphs its text system packed: partial coverage at
// the glyph edges, solid stems, nothing outside the line.
TEST(Rasterize, BatchTextComesFromTheTextAtlas) {
  qv::UiBatch batch;
  const float advance = qv::ui::draw_text(batch, 4, 2, 20, {1, 1, 1, 1}, "HIM");
  qv::ui::fill_rect(batch, 0, 28, 8, 4, {0, 1, 0, 1});
  const std::uint32_t w = 64, h = 32;
  const auto img = qv::ui::rasterize_batch(batch.vertices, batch.text.atlas, w, h);
  int solid = 0, partial = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Pixel p = pixel(img, w, x, y);
      if (y >= 28) {
        EXPECT_EQ(p, x < 8 ? (Pixel{0, 255, 0, 255}) : (Pixel{0, 0, 0, 0}));
        continue;
      }
      if (p[3] == 0) continue;
      EXPECT_EQ(p[0], 255) << x << "," << y;  // white however faint
      EXPECT_GE(x, 4U);
      EXPECT_LE(x, 4 + advance);
      EXPECT_GE(y, 2U);
      EXPECT_LE(y, 2 + 20.0f);
      (p[3] == 255 ? solid : partial) += 1;
    }
  }
  EXPECT_GT(solid, 20);
  EXPECT_GT(partial, 5);
}

}  // namespace

// Research emblems and level pips: dimming, the Boarding fallback, minimum stroke widths and the
// geometry of the pip row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hud_fixtures.h"
#include "qv_game/view/research_emblem.h"

namespace qv {
namespace {

UiBatch emblem(std::uint8_t kind, float size, bool disabled) {
  UiBatch ui;
  view::draw_class_icon(ui, kind, 100, 100, size, disabled);
  return ui;
}

TEST(ResearchEmblem, DisabledScalesEveryColourButKeepsTheShape) {
  UiBatch gallery;  // every emblem, bright above and disabled below, with pips
  for (std::uint8_t kind = 0; kind < 7; ++kind) {
    const float x = 40 + 70 * static_cast<float>(kind);
    view::draw_class_icon(gallery, kind, x, 40, 28, false);
    view::draw_class_icon(gallery, kind, x, 110, 28, true);
    view::draw_pips(gallery, x, 146, kind % 4, 3, 1.5f, kind);
  }
  test::save_picture(gallery, 500, 160, "research_emblems");
  for (std::uint8_t kind = 0; kind < 7; ++kind) {
    const UiBatch on = emblem(kind, 20, false);
    const UiBatch off = emblem(kind, 20, true);
    ASSERT_EQ(on.vertices.size(), off.vertices.size()) << int(kind);
    ASSERT_FALSE(on.vertices.empty());
    for (std::size_t i = 0; i < on.vertices.size(); ++i) {
      const UiVertex& a = on.vertices[i];
      const UiVertex& b = off.vertices[i];
      EXPECT_EQ(a.pos, b.pos);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.color[c], a.color[c] * 0.45f, 1e-5f) << int(kind);
      EXPECT_EQ(a.color[3], b.color[3]);
    }
  }
}

TEST(ResearchEmblem, LinesBeyondSixDrawTheBoardingAnchorInViolet) {
  const UiBatch boarding = emblem(6, 20, false);
  for (const std::uint8_t kind : {7, 200, 255}) {
    const UiBatch other = emblem(kind, 20, false);
    ASSERT_EQ(other.vertices.size(), boarding.vertices.size());
    for (std::size_t i = 0; i < other.vertices.size(); ++i) {
      EXPECT_EQ(other.vertices[i].pos, boarding.vertices[i].pos);
      EXPECT_EQ(other.vertices[i].color, boarding.vertices[i].color);
    }
  }
  EXPECT_TRUE(test::colour_in(boarding, {0.62f, 0.35f, 1.0f, 1.0f}, 0, 0, 200, 200));
  // Every line has its own colour in the accent parts.
  EXPECT_TRUE(test::colour_in(emblem(0, 20, false), {1.0f, 0.18f, 0.1f, 1}, 0, 0, 200, 200));
  EXPECT_TRUE(test::colour_in(emblem(5, 20, false), {0.15f, 0.85f, 0.45f, 1}, 0, 0, 200, 200));
}

// The badge ring's band, measured from its vertices' distances to the centre.
float ring_width(const UiBatch& ui, const Rgba& ring) {
  float lo = 1e9f, hi = 0;
  for (const UiVertex& v : ui.vertices) {
    if (!test::same_colour(v.color, ring)) continue;
    const float r = std::hypot(v.pos[0] - 100, v.pos[1] - 100);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return hi - lo;
}

TEST(ResearchEmblem, SmallEmblemsKeepStrokesVisible) {
  const auto c = view::research_colour(1);
  const Rgba ring{0.5f * c[0], 0.5f * c[1], 0.5f * c[2], 0.8f};
  // 0.45 x max(0.13 x 4, 1.4) = 0.63 would be thinner than a pixel: the ring stays 1 px wide.
  EXPECT_NEAR(ring_width(emblem(1, 4, false), ring), 1.0f, 1e-3f);
  // Large: 0.45 x 0.13 x 40.
  EXPECT_NEAR(ring_width(emblem(1, 40, false), ring), 0.45f * 0.13f * 40, 1e-3f);
  // The seam, drawn last, is 0.8 t wide with t at least 1.4 px: its quad's shortest side is
  // 1.12 px however small the emblem.
  const UiBatch tiny = emblem(1, 2, false);
  ASSERT_GE(tiny.vertices.size(), 6u);
  float shortest = 1e9f;
  const auto end = tiny.vertices.end();
  for (auto a = end - 6; a != end; ++a) {
    for (auto b = end - 6; b != end; ++b) {
      const float d = std::hypot(a->pos[0] - b->pos[0], a->pos[1] - b->pos[1]);
      if (d > 1e-4f) shortest = std::min(shortest, d);
    }
  }
  EXPECT_NEAR(shortest, 1.12f, 1e-3f);
}

struct PipCase {
  std::uint8_t filled, count;
  float scale;
  int lit, dark;  // pips of each look
};

TEST(ResearchPips, RowsOfLitAndDarkPips) {
  const PipCase cases[] = {{0, 0, 1, 0, 0}, {1, 3, 1, 1, 2}, {3, 3, 1, 3, 0},
                           {9, 4, 2, 4, 0}, {0, 5, 1, 0, 5}};
  const auto c = view::research_colour(2);
  const Rgba lit{c[0], c[1], c[2], 1};
  const Rgba top{0.5f * c[0], 0.5f * c[1], 0.5f * c[2], 0.9f};
  for (const PipCase& pc : cases) {
    UiBatch ui;
    view::draw_pips(ui, 100, 50, pc.filled, pc.count, pc.scale, 2);
    int lit_quads = 0, top_lines = 0;
    for (std::size_t i = 0; i < ui.vertices.size(); i += 6) {
      if (test::same_colour(ui.vertices[i].color, lit)) ++lit_quads;
      if (test::same_colour(ui.vertices[i].color, top)) ++top_lines;
    }
    EXPECT_EQ(lit_quads, pc.lit) << int(pc.filled) << "/" << int(pc.count);
    EXPECT_EQ(top_lines, pc.dark) << int(pc.filled) << "/" << int(pc.count);
    EXPECT_EQ(ui.vertices.size(), static_cast<std::size_t>(6 * (pc.lit + 2 * pc.dark)));
  }
}

TEST(ResearchPips, ThreePipsSpanTwentySevenPixelsCentred) {
  UiBatch ui;
  view::draw_pips(ui, 100, 50, 1, 3, 1, 0);
  float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const UiVertex& v : ui.vertices) {
    lo = std::min(lo, v.pos[0]);
    hi = std::max(hi, v.pos[0]);
    top = std::min(top, v.pos[1]);
    bottom = std::max(bottom, v.pos[1]);
  }
  EXPECT_FLOAT_EQ(lo, 86.5f);
  EXPECT_FLOAT_EQ(hi, 113.5f);
  EXPECT_FLOAT_EQ(top, 50);
  EXPECT_FLOAT_EQ(bottom, 54);
}

}  // namespace
}  // namespace qv

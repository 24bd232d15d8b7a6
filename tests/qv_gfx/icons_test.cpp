// Vector icons: the primitive list of every symbol (by vertex count), named points, colours,
// the stroke-width floor and independence from the drawing position.
#include "qv_gfx/ui/icons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using qv::Icon;
using qv::UiBatch;
using qv::UiVertex;
using Rgba = std::array<float, 4>;

constexpr Rgba kWhite = {1, 1, 1, 1};

std::vector<UiVertex> draw(Icon icon, float cx, float cy, float size, const Rgba& color = kWhite) {
  UiBatch batch;
  qv::ui::draw_vector_icon(batch, icon, cx, cy, size, color);
  return batch.vertices;
}

bool has_vertex(const std::vector<UiVertex>& vs, float x, float y, float tol = 1e-3f) {
  for (const UiVertex& v : vs) {
    if (std::abs(v.pos[0] - x) <= tol && std::abs(v.pos[1] - y) <= tol) return true;
  }
  return false;
}

TEST(VectorIcon, EverySymbolDrawsItsPrimitives) {
  // Vertices per primitive: line or rectangle 6, circle 24 x 6, disc 16 x 3, triangle 3,
  // fill of n points (n - 2) x 3, outline of n points n x 6; each Salvage arc has 19 segments.
  const std::array<std::size_t, qv::kIconCount> expected = {
      24,  144, 57,  24,  216, 18,  36,  192,  // Ore .. Escort
      12,  30,  240, 12,  156, 24,  12,  156,  // Ability .. Lost
      48,  30,  18,  3,   3,   198, 156, 30,   // Supply .. Pointer
      36,  156, 480, 162, 9,   21,  48,  282,  // Move .. Salvage
  };
  std::set<std::string> names;
  for (std::size_t i = 0; i < qv::kIconCount; ++i) {
    const Icon icon = static_cast<Icon>(i);
    const auto vs = draw(icon, 50, 40, 10);
    EXPECT_EQ(vs.size(), expected[i]) << qv::ui::icon_name(icon);
    names.insert(std::string(qv::ui::icon_name(icon)));
  }
  EXPECT_EQ(names.size(), qv::kIconCount);
  EXPECT_EQ(qv::ui::icon_name(Icon::Ore), "Ore");
  EXPECT_EQ(qv::ui::icon_name(Icon::AttackMove), "AttackMove");
  EXPECT_EQ(qv::ui::icon_name(Icon::Pointer), "Pointer");
  EXPECT_EQ(qv::ui::icon_name(Icon::Salvage), "Salvage");
  EXPECT_EQ(qv::ui::icon_name(static_cast<Icon>(32)), "");
  EXPECT_TRUE(draw(static_cast<Icon>(200), 0, 0, 10).empty());
}

TEST(VectorIcon, NamedPointsOfTheGeometry) {
  const float s = 100;
  const auto hex = qv::ui::hexagon_points(0, 0, s);
  EXPECT_NEAR(hex[0][0], 78.1f, 0.1f);
  EXPECT_NEAR(hex[0][1], 44.7f, 0.1f);
  EXPECT_NEAR(hex[2][0], -77.8f, 0.1f);
  EXPECT_NEAR(hex[2][1], 45.3f, 0.1f);
  for (const auto& p : hex) EXPECT_NEAR(std::hypot(p[0], p[1]), 90.0f, 1e-3f);

  // The star's top tip and first notch.
  const auto star = draw(Icon::Admiral, 0, 0, s);
  EXPECT_TRUE(has_vertex(star, 0, -95));
  EXPECT_TRUE(has_vertex(star, 24.69f, -33.98f, 0.01f));
  const auto same = draw(Icon::Star, 0, 0, s);
  ASSERT_EQ(star.size(), same.size());
  for (std::size_t i = 0; i < star.size(); ++i) {
    EXPECT_EQ(star[i].pos, same[i].pos);
    EXPECT_EQ(star[i].color, same[i].color);
  }

  // Salvage's arrowheads: tip, outer and inner corners, the second turned by half a turn.
  const auto salvage = draw(Icon::Salvage, 0, 0, s);
  for (const float sign : {1.0f, -1.0f}) {
    EXPECT_TRUE(has_vertex(salvage, sign * -68.53f, sign * -6.92f, 0.01f));
    EXPECT_TRUE(has_vertex(salvage, sign * -79.38f, sign * 28.97f, 0.01f));
    EXPECT_TRUE(has_vertex(salvage, sign * -37.11f, sign * 13.54f, 0.01f));
  }

  // Pointer: tip exactly on the centre, shadow reaching 0.08 s left and 0.1 s up of it.
  const auto pointer = draw(Icon::Pointer, 37.5f, 12.25f, 20);
  EXPECT_TRUE(has_vertex(pointer, 37.5f, 12.25f, 0.0f));
  float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
  for (const UiVertex& v : pointer) {
    min_x = std::min(min_x, v.pos[0]);
    min_y = std::min(min_y, v.pos[1]);
    max_x = std::max(max_x, v.pos[0]);
    max_y = std::max(max_y, v.pos[1]);
  }
  EXPECT_NEAR(min_x, 37.5f - 1.6f, 1e-4f);
  EXPECT_NEAR(min_y, 12.25f - 2.0f, 1e-4f);
  EXPECT_NEAR(max_x, 37.5f + 20.0f, 1e-4f);
  EXPECT_NEAR(max_y, 12.25f + 31.0f, 1e-4f);
}

TEST(VectorIcon, ColoursOfShadowsFacetsAndRings) {
  const Rgba c = {0.9f, 0.5f, 0.2f, 0.8f};
  const auto pointer = draw(Icon::Pointer, 0, 0, 10, c);
  ASSERT_EQ(pointer.size(), 30U);
  EXPECT_EQ(pointer.front().color, (Rgba{0.02f, 0.03f, 0.05f, 0.8f}));  // shadow first
  EXPECT_EQ(pointer.back().color, c);

  const auto ore = draw(Icon::Ore, 0, 0, 10, c);
  EXPECT_EQ(ore[0].color, c);
  EXPECT_EQ(ore.back().color, (Rgba{0, 0, 0, 0.35f}));

  // Rings at alphas 0.8, 0.6 and 0.4, then the dot at 0.8.
  const auto jump = draw(Icon::Jump, 0, 0, 10, c);
  ASSERT_EQ(jump.size(), 480U);
  EXPECT_FLOAT_EQ(jump[0].color[3], 0.8f);
  EXPECT_FLOAT_EQ(jump[144].color[3], 0.6f);
  EXPECT_FLOAT_EQ(jump[288].color[3], 0.4f);
  EXPECT_FLOAT_EQ(jump[432].color[3], 0.8f);
  EXPECT_EQ(jump[144].color[0], c[0]);
}

TEST(VectorIcon, StrokeWidthHasAFloorWhileTheGeometryShrinks) {
  // Cancel's first stroke: 1.4 w thick, its ends at (-0.65 s, -0.65 s) and (0.65 s, 0.65 s).
  struct Case {
    float size, thickness;
  };
  for (const Case c : {Case{4, 1.4f * 1.2f}, Case{6, 1.4f * 1.2f}, Case{20, 1.4f * 3.6f}}) {
    const auto vs = draw(Icon::Cancel, 0, 0, c.size);
    const auto& a = vs[0].pos;  // p0 + n
    const auto& d = vs[5].pos;  // p0 - n
    EXPECT_NEAR(std::hypot(a[0] - d[0], a[1] - d[1]), c.thickness, 1e-4f) << c.size;
    EXPECT_NEAR((a[0] + d[0]) / 2, -0.65f * c.size, 1e-4f) << c.size;
  }
}

TEST(VectorIcon, PositionOnlyMovesTheSymbolAndSizeBoundsIt) {
  for (std::size_t i = 0; i < qv::kIconCount; ++i) {
    const Icon icon = static_cast<Icon>(i);
    SCOPED_TRACE(std::string(qv::ui::icon_name(icon)));
    const float s = 24;
    const float w = 0.18f * s;
    const auto at_origin = draw(icon, 0, 0, s);
    const auto moved = draw(icon, 313.25f, -71.5f, s);
    ASSERT_EQ(at_origin.size(), moved.size());
    for (std::size_t k = 0; k < moved.size(); ++k) {
      EXPECT_NEAR(moved[k].pos[0], at_origin[k].pos[0] + 313.25f, 1e-3f);
      EXPECT_NEAR(moved[k].pos[1], at_origin[k].pos[1] - 71.5f, 1e-3f);
      EXPECT_EQ(moved[k].uv, qv::kSolidUv);
      // Within the half-extent give or take a stroke; Pointer hangs down and right of its tip.
      const float lo = -1.05f * s - w;
      const float hi = icon == Icon::Pointer ? 1.55f * s : 1.05f * s + w;
      EXPECT_GE(at_origin[k].pos[0], lo);
      EXPECT_LE(at_origin[k].pos[0], hi);
      EXPECT_GE(at_origin[k].pos[1], lo);
      EXPECT_LE(at_origin[k].pos[1], hi);
    }
  }
}

}  // namespace

// Style blocks, pods and struts: the shape switch, the size-derived counts and the draws.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "unit_fixtures.h"

namespace {

using qv::BodyContext;
using qv::Material;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

constexpr Material kBlock{{0.3f, 0.6f, 0.9f}, qv::paint::kHull};
using qv::test::kStyles;

Mesh module_of(BodyContext& ctx, Vec3f h, bool details) {
  Mesh m;
  meshgen::style_module(m, ctx, {0.5f, 0.2f, -0.3f}, h, kBlock, details);
  return m;
}

std::size_t paint_count(const Mesh& m, float paint) {
  return qv::test::count_vertices(m, [&](const MeshVertex& v) { return v.paint == paint; });
}

TEST(StyleModule, EveryStyleIsSoundAndDrawsOnlyForItsDetails) {
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    BodyContext plain = qv::test::ship_context(style, 12), detailed = plain;
    const Mesh a = module_of(plain, {0.6f, 0.25f, 0.4f}, false);
    const Mesh b = module_of(detailed, {0.6f, 0.25f, 0.4f}, true);
    qv::test::expect_sound_mesh(a, "plain");
    qv::test::expect_sound_mesh(b, "detailed");
    EXPECT_EQ(plain.rng, 12345U);
    // The crystal block has no details to add.
    const bool crystal = std::string(style) == "crystal";
    EXPECT_EQ(detailed.rng == 12345U, crystal);
    EXPECT_EQ(qv::test::same_bytes(a, b), crystal);
  }
}

TEST(StyleModule, SizeDerivedCounts) {
  Mesh box;
  meshgen::bevel_box(box, {0, 0, 0}, {1, 1, 1}, 0.0f, kBlock);  // a plain rib: 24 vertices
  // Industrial ribs: n + 1 with n = floor(2 hx / 1.4 hy) held to 1..8.
  const std::pair<float, std::size_t> ribs[] = {{0.7f, 2}, {1.4f, 3}, {7.0f, 9}, {20.0f, 9}};
  for (const auto& [hx, count] : ribs) {
    BodyContext ctx = qv::test::ship_context("industrial", 12);
    const Mesh m = module_of(ctx, {hx * 0.1f, 0.1f, 0.2f}, false);
    EXPECT_EQ(paint_count(m, qv::paint::kMetal), count * box.vertices.size()) << hx;
    // The hazard plate only on blocks more than twice as long as high.
    EXPECT_EQ(paint_count(m, qv::paint::kHazard) > 0, hx > 2.0f) << hx;
  }

  // A tiny spire block still has one spike and one window each side.
  BodyContext spire = qv::test::ship_context("spire", 12);
  const Mesh tiny = module_of(spire, {0.05f, 0.1f, 0.1f}, true);
  EXPECT_EQ(qv::test::draws_between(12345, spire.rng), 2);
  EXPECT_EQ(paint_count(tiny, qv::paint::kLight), 8U);

  // An organic block of no area still grows four nodules (two draws each).
  BodyContext organic = qv::test::ship_context("organic", 12);
  module_of(organic, {0.0f, 0.1f, 0.3f}, true);
  EXPECT_EQ(qv::test::draws_between(12345, organic.rng), 8);

  // Sleek and ark lights: sat(area x 300) + 6 and sat(area x 260) + 6 panels, three draws each.
  BodyContext sleek = qv::test::ship_context("sleek", 12);
  module_of(sleek, {0.5f, 0.2f, 0.1f}, true);  // 0.05 x 300 = 15
  EXPECT_EQ(qv::test::draws_between(12345, sleek.rng), 3 * 21);
  BodyContext ark = qv::test::ship_context("ark", 12);
  module_of(ark, {0.5f, 0.2f, 0.1f}, true);  // 0.05 x 260 = 13
  EXPECT_EQ(qv::test::draws_between(12345, ark.rng), 3 * 19);
}

TEST(StyleModule, ArkBlocksAreCapsulesOnlyWhenLongerThanAQuarterOverRound) {
  // hx = 1.25 min(hy, hz) exactly is a dome (its band turns about y); a hair longer a capsule.
  for (float hx : {0.25f, 0.2501f}) {
    BodyContext ctx = qv::test::ship_context("ark", 12);
    const Mesh m = module_of(ctx, {hx, 0.2f, 0.3f}, false);
    Mesh dome;
    meshgen::ellipsoid(dome, {0, 0, 0}, {1, 1, 1}, 18, kBlock);
    const std::size_t body = qv::test::count_vertices(
        m, [](const MeshVertex& v) { return qv::test::same_material(v, kBlock); });
    EXPECT_EQ(body == dome.vertices.size(), hx == 0.25f) << hx;
  }
}

TEST(StylePod, MatchesTheStyleKeyItselfAndFallsBackToAPlainBlock) {
  const Vec3f c{1, 0, 0}, h{0.3f, 0.1f, 0.2f};
  Mesh plain;
  meshgen::bevel_box(plain, c, h, 0.25f * 0.1f, kBlock);
  for (const char* style : {"naval", "industrial", "", "Spire", "cathedral"}) {
    Mesh m;
    meshgen::style_pod(m, qv::test::ship_context(style, 7), c, h, kBlock);
    EXPECT_TRUE(qv::test::same_bytes(m, plain)) << style;
  }
  for (const char* style : {"sleek", "ark", "organic", "crystal", "spire"}) {
    Mesh m;
    meshgen::style_pod(m, qv::test::ship_context(style, 7), c, h, kBlock);
    qv::test::expect_sound_mesh(m, style);
    EXPECT_FALSE(qv::test::same_bytes(m, plain)) << style;
  }
  // While the block switch sends unknown keys to the spire block.
  BodyContext odd = qv::test::ship_context("cathedral", 12), spire = odd;
  spire.style = "spire";
  EXPECT_TRUE(qv::test::same_bytes(module_of(odd, h, true), module_of(spire, h, true)));
}

TEST(StyleStrut, EveryStyleSpansTheTwoPoints) {
  const Vec3f a{0, 0, 0}, b{0, 1, 1};
  for (const char* style : kStyles) {
    Mesh m;
    meshgen::style_strut(m, qv::test::ship_context(style, 12), a, b, 0.05f);
    qv::test::expect_sound_mesh(m, style);
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& v : m.vertices) {
      const float t = dot(v.pos - a, b - a) / dot(b - a, b - a);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    EXPECT_NEAR(lo, 0.0f, 0.05f) << style;
    EXPECT_NEAR(hi, 1.0f, 0.05f) << style;
  }
}

}  // namespace

// Hull fittings: turret barrels, girder bays, capsules, light panels and scattered lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "unit_fixtures.h"

namespace {

using qv::Material;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

const qv::Palette kPalette = meshgen::style_palette("naval");
constexpr Material kLight{{1.0f, 0.9f, 0.6f}, qv::paint::kLight};

// z of the barrel-end discs' centre vertices: on the muzzle plane, facing forward.
std::set<float> barrel_ends(const Mesh& m, float tip_x, float y) {
  std::set<float> zs;
  for (const MeshVertex& v : m.vertices) {
    if (std::fabs(v.pos.x - tip_x) < 1e-4f && std::fabs(v.pos.y - y) < 1e-4f &&
        v.normal.x > 0.99f) {
      zs.insert(std::round(v.pos.z * 1e4f) / 1e4f);
    }
  }
  return zs;
}

TEST(Turret, BarrelsSpreadAcrossHalfTheWidthFromTheFront) {
  const Vec3f base{1.0f, 2.0f, 3.0f};
  const float s = 2.0f, k = 1.8f;
  Mesh two, three;
  meshgen::turret(two, base, s, 2, k, kPalette);
  meshgen::turret(three, base, s, 3, k, kPalette);
  qv::test::expect_sound_mesh(two, "two");
  const float tip = base.x + 0.5f * s + k * s, y = base.y + 0.48f * s;
  const auto r4 = [](float z) { return std::round(z * 1e4f) / 1e4f; };
  EXPECT_EQ(barrel_ends(two, tip, y),
            (std::set<float>{r4(base.z - 0.275f * s), r4(base.z + 0.275f * s)}));
  EXPECT_EQ(barrel_ends(three, tip, y),
            (std::set<float>{r4(base.z - 0.275f * s), r4(base.z), r4(base.z + 0.275f * s)}));
  EXPECT_GT(three.vertices.size(), two.vertices.size());

  // Nothing reaches further forward than the muzzles.
  float front = -1e9f;
  for (const MeshVertex& v : two.vertices) front = std::max(front, v.pos.x);
  EXPECT_NEAR(front, tip, 1e-4f);

  // One barrel (no caller asks for it) sits on the centre line instead of dividing by zero.
  Mesh one;
  meshgen::turret(one, base, s, 1, k, kPalette);
  qv::test::expect_sound_mesh(one, "one");
}

TEST(Truss, OneBayPerTwoHalfWidthsRoundedUp) {
  // Every rail and brace is an open four-sided tube of 16 vertices.
  const std::pair<float, int> cases[] = {{0.5f, 1}, {2.0f, 1}, {2.01f, 2}, {5.0f, 3}, {8.0f, 4}};
  const float w = 1.0f;
  for (const auto& [len, bays] : cases) {
    Mesh m;
    meshgen::truss(m, {0, 0, 0}, {0, 0, len * w}, w, kPalette);
    EXPECT_EQ(m.vertices.size(), 16U * (4 + 4 * bays)) << len;
  }
  // A girder of no width does not try to fill itself with infinitely many bays.
  Mesh thin;
  meshgen::truss(thin, {0, 0, 0}, {3, 0, 0}, 0.0f, kPalette);
  EXPECT_LE(thin.vertices.size(), 16U * (4 + 4 * 1024));
}

TEST(Capsule, ShortCapsulesKeepAllNineRings) {
  for (float len : {4.0f, 1.0f}) {  // the second is shorter than twice the radius
    Mesh m;
    meshgen::capsule(m, {0, 0, 0}, {len, 0, 0}, 1.0f, kLight);
    std::size_t body = qv::test::count_vertices(
        m, [](const MeshVertex& v) { return qv::test::same_material(v, kLight); });
    EXPECT_EQ(body, 9U * 13U) << len;
    EXPECT_EQ(m.vertices.size() - body, 2U * 12U * 8U * 4U);  // two banding rings
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& v : m.vertices) {
      if (!qv::test::same_material(v, kLight)) continue;
      lo = std::min(lo, v.pos.x);
      hi = std::max(hi, v.pos.x);
    }
    EXPECT_NEAR(lo, 0.0f, 1e-5f);
    EXPECT_NEAR(hi, len, 1e-5f);
  }
}

TEST(LightPanel, StandsOffTheSurfaceWithItsOwnSeed) {
  Mesh m;
  m.stamp = 0.5f;
  meshgen::light_panel(m, {1, 1, 1}, {0, 0, 0}, 0.1f, kLight, 7.0f);
  EXPECT_TRUE(m.vertices.empty());

  // On a horizontal surface the 2s side runs along z and the 1.4s side along x.
  meshgen::light_panel(m, {1, 1, 1}, {0, 3, 0}, 0.1f, kLight, 7.0f);
  ASSERT_EQ(m.vertices.size(), 4U);
  EXPECT_EQ(m.stamp, 0.5f);
  Vec3f lo{9, 9, 9}, hi{-9, -9, -9};
  for (const MeshVertex& v : m.vertices) {
    EXPECT_EQ(v.seed, 7.0f);
    EXPECT_EQ(v.normal, (Vec3f{0, 1, 0}));
    lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
    hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
  }
  EXPECT_NEAR(hi.z - lo.z, 0.2f, 1e-6f);
  EXPECT_NEAR(hi.x - lo.x, 0.14f, 1e-6f);
  EXPECT_NEAR(lo.y, 1.008f, 1e-6f);
  EXPECT_NEAR(hi.y, 1.008f, 1e-6f);
}

TEST(ScatterLights, ThreeDrawsPerPanelOnTheUpperEllipsoid) {
  qv::BodyContext ctx = qv::test::ship_context("sleek", 5);
  const std::uint32_t start = ctx.rng;
  Mesh none;
  meshgen::scatter_lights(none, ctx, {0, 0, 0}, {1, 1, 1}, 0, 0.02f);
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_EQ(ctx.rng, start);

  Mesh m;
  m.stamp = 0.25f;
  const Vec3f c{1, 2, 3}, r{2, 1, 0.5f};
  meshgen::scatter_lights(m, ctx, c, r, 40, 0.02f);
  EXPECT_EQ(qv::test::draws_between(start, ctx.rng), 120);
  EXPECT_EQ(m.vertices.size(), 160U);
  EXPECT_EQ(m.stamp, 0.25f);
  std::uint32_t replay = start;
  for (std::size_t p = 0; p < 40; ++p) {
    meshgen::draw(replay);
    meshgen::draw(replay);
    const float seed = meshgen::draw(replay);
    const Vec3f mid = (m.vertices[4 * p].pos + m.vertices[4 * p + 2].pos) * 0.5f;
    const Vec3f e{(mid.x - c.x) / r.x, (mid.y - c.y) / r.y, (mid.z - c.z) / r.z};
    // Just outside the surface, never low on it.
    EXPECT_NEAR(length(e), 1.003f, 0.03f);
    EXPECT_GE(e.y, -0.26f * 1.003f - 0.03f);
    EXPECT_EQ(m.vertices[4 * p].seed, seed);
  }

  // A flat ellipsoid still gives every panel a usable normal.
  qv::BodyContext a = qv::test::ship_context("ark", 5), b = a;
  Mesh flat_a, flat_b;
  meshgen::scatter_lights(flat_a, a, c, {1, 0, 1}, 25, 0.02f);
  meshgen::scatter_lights(flat_b, b, c, {1, 0, 1}, 25, 0.02f);
  EXPECT_EQ(flat_a.vertices.size(), 100U);
  qv::test::expect_sound_mesh(flat_a, "flat");
  EXPECT_TRUE(qv::test::same_bytes(flat_a, flat_b));
  EXPECT_EQ(a.rng, b.rng);
}

TEST(EngineNozzle, ExhaustPointsAft) {
  Mesh m;
  meshgen::engine_nozzle(m, {0, 0, 0}, 1.0f, kPalette);
  qv::test::expect_sound_mesh(m, "engine");
  float lo = 0.0f, hi = 0.0f;
  for (const MeshVertex& v : m.vertices) {
    lo = std::min(lo, v.pos.x);
    hi = std::max(hi, v.pos.x);
    if (v.paint == qv::paint::kGlow) {
      EXPECT_LE(v.pos.x, 0.0f);
      EXPECT_GE(v.pos.x, -1.47f - 1e-5f);
    }
  }
  EXPECT_NEAR(hi, 0.5f, 1e-5f);
  EXPECT_NEAR(lo, -1.55f, 1e-5f);  // the rim's back face
}

}  // namespace

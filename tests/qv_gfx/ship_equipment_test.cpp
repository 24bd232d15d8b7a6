// Ship role equipment and armament: which categories get what, mirror images, stamps and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "unit_fixtures.h"

namespace {

using qv::BodyContext;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

// The three measures differ, so a position that follows the wrong one misses its expected value:
// 0.7 kH is 0.105, while 0.7 kW would be 0.14.
constexpr float kW = 0.2f, kH = 0.15f, kD = 0.17f;

// The context is taken by reference because callers read `ctx.rng` afterwards to count the draws.
Mesh equipment(BodyContext& ctx, float deck = kD) {
  Mesh m;
  m.stamp = 0.5f;
  meshgen::role_equipment(m, ctx, kW, kH, deck);
  return m;
}

// The 0.5 stamp is set before the build, so a seed other than 0.5 marks a vertex stamped during
// it; the capital window test relies on this.
Mesh armament(BodyContext& ctx, float deck = kD) {
  Mesh m;
  m.stamp = 0.5f;
  meshgen::ship_armament(m, ctx, kW, kH, deck);
  return m;
}

// Midpoint of one diagonal, so the four vertices from `first` must run around the quad's edge.
Vec3f quad_centre(const Mesh& m, std::size_t first) {
  return (m.vertices[first].pos + m.vertices[first + 2].pos) * 0.5f;
}

TEST(RoleEquipment, OnlyTheUtilityScoutCaptureAndUniqueCategoriesGetAny) {
  for (int cat = 0; cat < 256; ++cat) {
    // A fresh context per category, since the draw count below is measured from seed 12345.
    BodyContext ctx = qv::test::ship_context("sleek", static_cast<std::uint8_t>(cat), 2.0f);
    const Mesh m = equipment(ctx);
    const bool has = cat <= 3 || cat == 6 || cat == 9;
    EXPECT_EQ(!m.vertices.empty(), has) << cat;
    if (has) qv::test::expect_sound_mesh(m, std::to_string(cat));
    // Only the harvester draws.
    EXPECT_EQ(qv::test::draws_between(12345, ctx.rng), cat == 1 ? 3 : 0) << cat;
  }
}

TEST(RoleEquipment, BuilderArmsAreMirrorImagesPortFirst) {
  BodyContext ctx = qv::test::ship_context("naval", 0, 2.0f);
  const Mesh m = equipment(ctx);
  // Each arm is two beams and two joints; the port arm comes first and the starboard one is its
  // mirror in z.
  Mesh one_arm;
  // Only the vertex counts of this box and the ball below are used, so unit sizes and an empty
  // material will do.
  meshgen::bevel_box(one_arm, {}, {1, 1, 1}, 0.1f, {});
  const std::size_t box = one_arm.vertices.size();
  Mesh ball;
  meshgen::ellipsoid(ball, {}, {1, 1, 1}, 8, {});
  const std::size_t arm = 2 * box + 2 * ball.vertices.size();
  // At least, not exactly: other equipment may follow the two arms.
  ASSERT_GE(m.vertices.size(), 2 * arm);
  // Beams turned through the axis frame list their corners in another order on the mirrored
  // side, so compare the two arms as point sets.
  const auto key = [](Vec3f p) {
    // Rounding to a 1e-4 grid gives integers that sort and compare exactly: 0.12342 becomes 1234,
    // and float noise from mirroring disappears.
    return std::array<long, 3>{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                               std::lround(p.z * 1e4f)};
  };
  std::vector<std::array<long, 3>> port, starboard;
  for (std::size_t i = 0; i < arm; ++i) {
    const Vec3f p = m.vertices[i].pos, s = m.vertices[arm + i].pos;
    // Each vertex of the first arm must lie to port, because a symmetric pair in either order
    // would pass the comparison below.
    ASSERT_LT(p.z, 0.0f) << i;
    port.push_back(key({p.x, p.y, -p.z}));
    starboard.push_back(key(s));
  }
  std::sort(port.begin(), port.end());
  std::sort(starboard.begin(), starboard.end());
  // Duplicates survive the sort, so each point must also occur equally often on both sides.
  EXPECT_EQ(port, starboard);
}

TEST(RoleEquipment, HarvesterBinsLeaveTheLastSeedStamped) {
  // `b` is copied before either build, so both start from the same generator state.
  BodyContext a = qv::test::ship_context("industrial", 1, 2.0f), b = a;
  const Mesh first = equipment(a), second = equipment(b);
  EXPECT_TRUE(qv::test::same_bytes(first, second));
  std::uint32_t replay = 12345;
  // Each call advances `replay`, so the order of these declarators is the order of the bins'
  // seeds.
  const float d1 = meshgen::draw(replay), d2 = meshgen::draw(replay), d3 = meshgen::draw(replay);
  EXPECT_EQ(first.stamp, d3);
  EXPECT_EQ(first.vertices.front().seed, d1);
  EXPECT_EQ(first.vertices.back().seed, d3);  // the scoop and lip follow the last bin
  // Bins one and two have equally many vertices; the third seed is left out because the scoop and
  // lip share it.
  EXPECT_EQ(qv::test::count_vertices(first, [&](const MeshVertex& v) { return v.seed == d2; }),
            qv::test::count_vertices(first, [&](const MeshVertex& v) { return v.seed == d1; }));
}

TEST(RoleEquipment, TanksClawsAndConesIgnoreTheDeck) {
  // With the second loop this covers all six categories that get equipment, each built at deck
  // heights 0 and 1.
  for (std::uint8_t cat : {2, 6}) {
    BodyContext a = qv::test::ship_context("ark", cat, 2.0f), b = a;
    EXPECT_TRUE(qv::test::same_bytes(equipment(a, 0.0f), equipment(b, 1.0f))) << int{cat};
  }
  for (std::uint8_t cat : {0, 1, 3, 9}) {
    BodyContext a = qv::test::ship_context("ark", cat, 2.0f), b = a;
    EXPECT_FALSE(qv::test::same_bytes(equipment(a, 0.0f), equipment(b, 1.0f))) << int{cat};
  }
}

TEST(ShipArmament, OnlyTheCombatClassesGetAny) {
  for (int cat = 0; cat < 256; ++cat) {
    BodyContext ctx = qv::test::ship_context("crystal", static_cast<std::uint8_t>(cat), 2.0f);
    const Mesh m = armament(ctx);
    const bool has = cat == 3 || cat == 4 || cat == 5 || cat == 7 || cat == 8;
    EXPECT_EQ(!m.vertices.empty(), has) << cat;
    if (has) qv::test::expect_sound_mesh(m, std::to_string(cat));
    // Only the capital's window rows draw: 12 on the bow, 3 x 6 per hangar side.
    EXPECT_EQ(qv::test::draws_between(12345, ctx.rng), cat == 8 ? 48 : 0) << cat;
  }
}

TEST(ShipArmament, LineMissilePodsReplaceTheKeelGun) {
  // The two contexts differ only in the last argument, the missile flag.
  BodyContext gun = qv::test::ship_context("naval", 5, 2.0f, 1, false);
  BodyContext pods = qv::test::ship_context("naval", 5, 2.0f, 1, true);
  const Mesh g = armament(gun), p = armament(pods);
  const auto glow = [](const MeshVertex& v) { return v.paint == qv::paint::kGlow; };
  const auto keel = [](const MeshVertex& v) { return v.pos.y < -0.7f * kH; };
  // The gun's nonzero counts show that both predicates can match, which gives the zeros for the
  // pods their meaning.
  EXPECT_GT(qv::test::count_vertices(g, glow), 0U);
  EXPECT_GT(qv::test::count_vertices(g, keel), 0U);
  EXPECT_EQ(qv::test::count_vertices(p, glow), 0U);
  EXPECT_EQ(qv::test::count_vertices(p, keel), 0U);
  // Pods on both flanks, outboard of the hull.
  float port = 0.0f, starboard = 0.0f;
  for (const MeshVertex& v : p.vertices) {
    port = std::min(port, v.pos.z);
    starboard = std::max(starboard, v.pos.z);
  }
  EXPECT_NEAR(port, -starboard, 1e-5f);
  EXPECT_GT(starboard, 1.3f * kW);
}

TEST(ShipArmament, HeavyNavalHullsCarryOnlyTheSensorTower) {
  Mesh tower;
  meshgen::bevel_box(tower, {}, {1, 1, 1}, 0.1f, {});
  meshgen::dish(tower, {}, {0.4f, 1.0f, 0.0f}, 1.0f, meshgen::style_palette("naval"));
  BodyContext naval = qv::test::ship_context("naval", 7, 2.0f);
  // Tower and hull are compared by vertex count alone, so sizes and positions in the reference
  // meshes are arbitrary.
  EXPECT_EQ(armament(naval).vertices.size(), tower.vertices.size());

  Mesh turret;
  meshgen::turret(turret, {}, 1.0f, 2, 1.8f, meshgen::style_palette("naval"));
  for (const char* style : {"sleek", "industrial", "ark", "organic", "crystal", "spire", "x"}) {
    BodyContext ctx = qv::test::ship_context(style, 7, 2.0f);
    Mesh pod;
    // Built per style with that style's context, while one turret serves all styles: four pods,
    // each with a turret, join the tower.
    meshgen::style_pod(pod, ctx, {}, {1, 1, 1}, {});
    EXPECT_EQ(armament(ctx).vertices.size(),
              tower.vertices.size() + 4 * (pod.vertices.size() + turret.vertices.size()))
        << style;
  }
}

TEST(ShipArmament, CapitalWindowRowsAndEngines) {
  BodyContext ctx = qv::test::ship_context("sleek", 8, 2.0f);
  const float S = 2.0f;
  const Mesh m = armament(ctx);
  // The window rows are the only paint-3 quads in the palette's light colour.
  std::vector<Vec3f> windows;
  for (std::size_t i = 0; i + 3 < m.vertices.size(); ++i) {
    // Equal normals on the first and fourth vertex indicate a flat quad. A seed below 1 that is
    // not the initial 0.5 leaves the quads stamped by a draw.
    if (m.vertices[i].color == ctx.palette.light && m.vertices[i].paint == qv::paint::kLight &&
        m.vertices[i].normal == m.vertices[i + 3].normal && m.vertices[i].seed < 1.0f &&
        m.vertices[i].seed != 0.5f) {
      windows.push_back(quad_centre(m, i));
      // Together with the loop's own increment this skips the whole quad; without a match the scan
      // moves one vertex, as quads need not start at a multiple of four.
      i += 3;
    }
  }
  // Fatal on a mismatch, since the checks below index by build order: 0 to 11 are the bow, and the
  // port hangar starts at 12.
  ASSERT_EQ(windows.size(), 12U + 36U);
  // Bow row across the bulkhead's face, first at -1.2 W, last at +1.0 W.
  EXPECT_NEAR(windows.front().z, -1.2f * kW, 1e-5f);
  EXPECT_NEAR(windows[11].z, 1.0f * kW, 1e-5f);
  EXPECT_NEAR(windows.front().x, 0.451f * S + 0.004f, 1e-5f);
  // Hangar rows stand 0.005 outboard of the door plates' centre planes (plus the 0.004 lift).
  EXPECT_NEAR(windows[12].z, -(2.02f * kW + 0.005f) - 0.004f, 1e-5f);
  // With kW = 0.2 this is 0.404 + 0.005 + 0.004 = 0.413, the mirror of window 12.
  EXPECT_NEAR(windows.back().z, 2.02f * kW + 0.005f + 0.004f, 1e-5f);
  EXPECT_NEAR(windows[12].x, -0.24f * S - 0.06f * S, 1e-5f);
}

TEST(ShipArmament, CapitalEngineRadiusFollowsTheSmallerMeasure) {
  // The exhaust's widest ring (1.06 r) sits 1.47 r behind the nozzle.
  const auto exhaust_radius = [](float W, float H) {
    BodyContext ctx = qv::test::ship_context("naval", 8, 2.0f);
    Mesh m;
    meshgen::ship_armament(m, ctx, W, H, H);
    float widest = 0.0f;
    for (const MeshVertex& v : m.vertices) {
      // Keeps the starboard engine's glow; the distance is then taken in the y-z plane from its
      // axis at y = -0.05 H, z = 1.62 W.
      if (v.paint != qv::paint::kGlow || v.pos.z < 0.0f) continue;
      const float dy = v.pos.y + 0.05f * H, dz = v.pos.z - 1.62f * W;
      widest = std::max(widest, std::sqrt(dy * dy + dz * dz));
    }
    // Dividing the widest ring by 1.06 recovers r; with no glow at all the result is 0 and the
    // checks fail.
    return widest / 1.06f;
  };
  // Both results are 0.325 H: 0.325 x 0.2 = 0.065, and halving H halves the radius although W
  // grows from 0.3 to 0.5.
  EXPECT_NEAR(exhaust_radius(0.3f, 0.2f), 0.065f, 1e-5f);
  EXPECT_NEAR(exhaust_radius(0.5f, 0.1f), 0.0325f, 1e-5f);
}

}  // namespace

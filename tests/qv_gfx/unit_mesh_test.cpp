// Unit meshes: every definition's mesh, the body context read from a definition, the generator
// and the final clean-up pass.
#include "qv_gfx/meshgen/unit_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "mesh_checks.h"
#include "qv_data/data.h"
#include "qv_sim/defs.h"
#include "unit_fixtures.h"

namespace {

using qv::BodyContext;
using qv::Mesh;
using qv::MeshVertex;
using qv::UnitDef;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

// Built on first use and kept until the program ends, so references into it stay valid across
// tests. Tests that change a definition work on a copy.
const qv::Defs& defs() {
  static const qv::Defs d = qv::data::build_defs();
  return d;
}

// An unknown key makes value() throw, so a misspelt key fails the test at once.
const UnitDef& def_of(const std::string& key) {
  return defs().unit(defs().def_by_key(key).value());
}

// Sets only the projectile kind and leaves the other fields at their defaults.
qv::WeaponDef weapon(qv::ProjectileKind kind) {
  qv::WeaponDef w;
  w.projectile = static_cast<std::uint8_t>(kind);
  return w;
}

// Runs the generator over the real definitions, not samples, so a new ship or faction is checked
// as soon as it is added to the data; the two totals at the end then need updating.
TEST(UnitMesh, EveryShipOfEveryFactionIsSoundRepeatableAndShipLength) {
  std::set<std::string> styles;
  int ships = 0;
  for (const UnitDef& def : defs().units) {
    if (def.is_platform()) continue;
    SCOPED_TRACE(def.key);
    ++ships;
    styles.insert(def.style);
    const Mesh m = meshgen::unit_mesh(def);
    qv::test::expect_sound_mesh(m, def.key);
    ASSERT_GT(m.triangle_count(), 500U);
    // Building the mesh a second time must give the same bytes, so the generator may not carry
    // random state over from one call to the next.
    EXPECT_TRUE(qv::test::same_bytes(m, meshgen::unit_mesh(def)));

    // About 2.8 radii long, bow toward +x, nothing flung far off the hull.
    const float S = meshgen::body_context(def).size;
    // The extremes start beyond any expected coordinate so that the first vertex replaces them;
    // reach is the greatest distance from the x axis along y or z.
    float lo = 1e9f, hi = -1e9f, reach = 0.0f;
    for (const MeshVertex& v : m.vertices) {
      lo = std::min(lo, v.pos.x);
      hi = std::max(hi, v.pos.x);
      reach = std::max({reach, std::fabs(v.pos.y), std::fabs(v.pos.z)});
    }
    EXPECT_GT(hi - lo, 0.95f * S);
    EXPECT_LT(hi - lo, 1.45f * S);
    // The hull must extend well to both sides of the origin, which keeps the mesh roughly centred
    // on its unit.
    EXPECT_GT(hi, 0.4f * S);
    EXPECT_LT(lo, -0.45f * S);
    EXPECT_LT(reach, 0.75f * S);
  }
  EXPECT_EQ(styles.size(), 7U);
  EXPECT_EQ(ships, 7 * 10 + 1);  // ten ship classes per faction and the Kesh drone
}

TEST(UnitMesh, PlatformsGetABodyToo) {
  for (const UnitDef& def : defs().units) {
    if (!def.is_platform()) continue;
    const Mesh m = meshgen::unit_mesh(def);
    qv::test::expect_sound_mesh(m, def.key);
    EXPECT_FALSE(m.vertices.empty()) << def.key;
  }
}

TEST(BodyContext, ClassAndWidthFollowTheCategory) {
  struct Case {
    std::uint8_t category;
    std::uint64_t size_class;
    float width_factor;
  };
  // Categories 0 to 9 have their own entries; the higher ones tried here, up to 200, get class 2
  // and factor 1, so an unexpected category still yields a usable context.
  const Case cases[] = {{0, 1, 1.25f}, {1, 1, 1.25f}, {2, 2, 1.25f}, {3, 0, 0.62f}, {4, 1, 1.18f},
                        {5, 2, 0.8f},  {6, 2, 1.05f}, {7, 3, 1.0f},  {8, 4, 1.08f}, {9, 3, 0.92f},
                        {10, 2, 1.0f}, {21, 2, 1.0f}, {22, 2, 1.0f}, {200, 2, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.category));
    EXPECT_EQ(meshgen::size_class(c.category), c.size_class);
    EXPECT_EQ(meshgen::width_factor(c.category), c.width_factor);
  }
}

TEST(BodyContext, StyleWidthsMatchStyleKeysExactly) {
  const std::pair<const char*, float> cases[] = {
      {"naval", 0.115f},   {"sleek", 0.13f},   {"industrial", 0.125f}, {"ark", 0.088f},
      {"organic", 0.115f}, {"crystal", 0.11f}, {"spire", 0.1f},        {"", 0.1f},
      {"Naval", 0.1f},     {"naval ", 0.1f}};
  // Keys match by exact spelling, including case and trailing spaces. Anything else gets 0.1, the
  // same width as spire.
  for (const auto& [style, w] : cases) EXPECT_EQ(meshgen::style_width(style), w) << style;

  BodyContext ctx = qv::test::ship_context("ark", 8, 2.0f);
  // The half width is the product of style width, category factor and size: 0.088 x 1.08 x 2 =
  // 0.19008.
  EXPECT_FLOAT_EQ(meshgen::hull_half_width(ctx), 0.088f * 1.08f * 2.0f);
}

TEST(BodyContext, ReadsSizeSeedMissilesAndStyleFromTheDefinition) {
  UnitDef def = def_of("compact_line");
  // Fixed holds 16 fraction bits, so 90 x 65536 = 5898240.
  def.radius = qv::Fixed::from_raw(5898240);  // 90 m
  def.seed = 0;
  def.weapons = {weapon(qv::ProjectileKind::Missile), weapon(qv::ProjectileKind::Bolt)};
  BodyContext ctx = meshgen::body_context(def);
  // Metres become mesh units at 100 to 1, then radii become length: 90 / 100 x 2.8 = 2.52. The
  // steps are written out in order because the comparison is exact and another order could round
  // differently.
  EXPECT_EQ(ctx.size, 5898240.0f / 65536.0f / 100.0f * 2.8f);
  // Seed 0 must not reach the generator as it is: xorshift maps 0 to 0, and every draw would then
  // be the same.
  EXPECT_EQ(ctx.rng, 1U);
  EXPECT_TRUE(ctx.missiles);
  EXPECT_EQ(ctx.style, "naval");
  EXPECT_EQ(ctx.category, 5);
  EXPECT_EQ(ctx.size_class, 2U);
  EXPECT_EQ(ctx.palette.hull, meshgen::style_palette("naval").hull);

  // Only the first weapon counts.
  def.weapons = {weapon(qv::ProjectileKind::Bolt), weapon(qv::ProjectileKind::Missile)};
  EXPECT_FALSE(meshgen::body_context(def).missiles);
  def.weapons.clear();
  EXPECT_FALSE(meshgen::body_context(def).missiles);

  def.seed = 0x80000000u;
  // Setting the lowest bit is what keeps the state from being zero, so 0x80000000 becomes
  // 0x80000001 and the high bits survive.
  EXPECT_EQ(meshgen::body_context(def).rng, 0x80000001u);

  // Platforms measure 1.25 radii across.
  def.category = 10;
  EXPECT_EQ(meshgen::body_context(def).size, 5898240.0f / 65536.0f / 100.0f * 1.25f);
}

TEST(Draw, IsXorshift32ReducedToFourDecimals) {
  std::uint32_t s = 1;
  // 1 -> 8193 -> 8193 -> 270369 after the 13, 17 and 5 shifts.
  EXPECT_EQ(meshgen::draw(s), 369.0f / 10000.0f);
  EXPECT_EQ(s, 270369U);
  std::uint32_t t = 0xdeadbeefU;
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t before = t;
    // The expected state is worked out here step by step. The shifts, their order and the unsigned
    // 32-bit wrap all matter, since a different sequence would change the shape of every seeded
    // mesh.
    std::uint32_t expect = before;
    expect ^= expect << 13;
    expect ^= expect >> 17;
    expect ^= expect << 5;
    const float v = meshgen::draw(t);
    ASSERT_EQ(t, expect);
    ASSERT_GE(v, 0.0f);
    // The largest remainder is 9999, so a draw never reaches 1.
    ASSERT_LE(v, 0.9999f);
    ASSERT_EQ(v, static_cast<float>(expect % 10000U) / 10000.0f);
  }
}

TEST(UnitMesh, DependsOnlyOnCategoryRadiusStyleSeedAndFirstProjectile) {
  const UnitDef& line = def_of("syndicate_line");
  UnitDef other = line;
  // Each field changed here must have no effect on the mesh; the extra weapon goes to the end of
  // the list, where its kind is not read.
  other.key = "x";
  other.name = "Another";
  other.hull = qv::Fixed::from_raw(1);
  other.speed = qv::Fixed::from_raw(99);
  other.faction = 5;
  other.weapons.push_back(weapon(qv::ProjectileKind::Spit));
  EXPECT_TRUE(qv::test::same_bytes(meshgen::unit_mesh(line), meshgen::unit_mesh(other)));

  // Seeds 0 and 1 start the generator in the same state.
  UnitDef s0 = line, s1 = line;
  s0.seed = 0;
  s1.seed = 1;
  EXPECT_TRUE(qv::test::same_bytes(meshgen::unit_mesh(s0), meshgen::unit_mesh(s1)));
  // With the lowest bit set, seed 2 starts at state 3, while 0 and 1 both start at 1.
  s1.seed = 2;
  EXPECT_FALSE(qv::test::same_bytes(meshgen::unit_mesh(s0), meshgen::unit_mesh(s1)));
}

TEST(UnitMesh, UnknownStyleKeysBuildTheSpirePlan) {
  UnitDef def = def_of("synod_scout");
  const Mesh spire = meshgen::unit_mesh(def);
  for (const char* style : {"", "Spire", "NAVAL", "naval2", "unknown"}) {
    def.style = style;
    EXPECT_TRUE(qv::test::same_bytes(meshgen::unit_mesh(def), spire)) << '"' << style << '"';
  }
  // Armament pods match the key "spire" itself: an unknown key gets the spire hull with plain
  // pods.
  UnitDef heavy = def_of("synod_heavy");
  const Mesh spire_heavy = meshgen::unit_mesh(heavy);
  heavy.style = "cathedral";
  const Mesh odd_heavy = meshgen::unit_mesh(heavy);
  // The two meshes must differ, because only the exact key brings the spire's own pods.
  EXPECT_FALSE(qv::test::same_bytes(odd_heavy, spire_heavy));
  ASSERT_GT(odd_heavy.vertices.size(), 1000U);
  for (std::size_t i = 0; i < 1000; ++i) {
    // Hull vertices come before the pods in the mesh, so the start of the list has to agree. Only
    // positions are compared.
    ASSERT_EQ(odd_heavy.vertices[i].pos, spire_heavy.vertices[i].pos) << i;
  }
}

TEST(UnitMesh, ZeroRadiusGivesADegenerateButFiniteMesh) {
  for (const char* style : {"naval", "sleek", "industrial", "ark", "organic", "crystal", "spire"}) {
    for (std::uint8_t category : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 22}) {
      for (bool missiles : {false, true}) {
        UnitDef def;
        def.style = style;
        def.category = category;
        def.seed = 77;
        // The missile weapon is added to cover the launcher parts as well, which depend on the
        // first weapon.
        if (missiles) def.weapons = {weapon(qv::ProjectileKind::Missile)};
        const Mesh m = meshgen::unit_mesh(def);
        const std::string what = std::string(style) + " " + std::to_string(category);
        qv::test::expect_sound_mesh(m, what);
        // Only the parts of absolute size (window rows, vents, launch tubes) keep any extent.
        for (const MeshVertex& v : m.vertices) {
          // With no size, many triangles have no area and so no direction of their own; the
          // clean-up pass must still leave each vertex a normal of usable length.
          ASSERT_GE(length(v.normal), 1e-4f) << what;
          ASSERT_LT(length(v.pos), 0.5f) << what;
        }
      }
    }
  }
}

TEST(FinishUnitMesh, RepairsNormalsBeforePositionsThenBakes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mesh m;
  const auto push = [&](Vec3f pos, Vec3f normal) {
    m.vertices.push_back(qv::MeshVertex{pos, normal, {1, 1, 1}, 0.0f, 1.0f, 0.0f});
  };
  push({1, 2, 3}, {0, 0, 1});        // kept
  push({1, 2, 3}, {nan, 0, 0});      // NaN normal
  push({1, 2, 3}, {0, inf, 0});      // infinite normal
  // The threshold works on the squared length: 9e-5 squared is 8.1e-9, below 1e-8, while 1.1e-4
  // squared is 1.21e-8 and passes.
  push({1, 2, 3}, {0, 9e-5f, 0});    // squared length below 1e-8
  push({1, 2, 3}, {0, 0, 1.1e-4f});  // just long enough to keep
  push({nan, 2, 3}, {0, 0, 1});      // broken position, sound normal
  push({1, -inf, 3}, {nan, 1, 0});   // both broken
  // Vertex 6 belongs to no triangle, yet it must be repaired too: the pass goes over the vertices,
  // not the indices.
  m.indices = {0, 1, 2, 3, 4, 5};
  qv::meshgen::finish_unit_mesh(m);

  const Vec3f up{0, 1, 0};
  EXPECT_EQ(m.vertices[0].normal, (Vec3f{0, 0, 1}));
  EXPECT_EQ(m.vertices[1].normal, up);
  EXPECT_EQ(m.vertices[2].normal, up);
  EXPECT_EQ(m.vertices[3].normal, up);
  // A normal that passes the test is kept as it is and not scaled to unit length.
  EXPECT_EQ(m.vertices[4].normal, (Vec3f{0, 0, 1.1e-4f}));
  // One broken component resets the whole position to the origin, and the sound normal of that
  // vertex is left alone.
  EXPECT_EQ(m.vertices[5].pos, (Vec3f{}));
  EXPECT_EQ(m.vertices[5].normal, (Vec3f{0, 0, 1}));
  EXPECT_EQ(m.vertices[6].pos, (Vec3f{}));
  EXPECT_EQ(m.vertices[6].normal, up);
  EXPECT_EQ(m.vertices[0].pos, (Vec3f{1, 2, 3}));
  for (const MeshVertex& v : m.vertices) {
    // The bake runs last, on repaired data, so occlusion stays within 0.2 to 1 even for the
    // vertices that came in broken.
    EXPECT_GE(v.ao, 0.2f);
    EXPECT_LE(v.ao, 1.0f);
  }
}

}  // namespace

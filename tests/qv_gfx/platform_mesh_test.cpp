// Platform bodies: style towers, station rings and tanks, the stamp and style finish of every
// platform, the shipyard, depot, hub and defence plans, and platforms of no size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mesh_checks.h"
#include "platform_fixtures.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"
#include "unit_fixtures.h"

namespace {

using qv::BodyContext;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

using qv::test::kStyles;
constexpr std::uint32_t kSeed = 12345;
// The stamp of the test meshes: far from any drawn seed, so lit panels stand out.
constexpr float kStamp = 7.0f;
constexpr float kPi = std::numbers::pi_v<float>;

BodyContext context(const std::string& style, std::uint8_t category, float size = 1.0f,
                    std::uint32_t rng = kSeed) {
  return qv::test::ship_context(style, category, size, rng);
}

Mesh stamped() {
  Mesh m;
  m.stamp = kStamp;
  return m;
}

int draws_taken(const BodyContext& ctx, std::uint32_t from = kSeed) {
  return qv::test::draws_between(from, ctx.rng);
}

std::size_t vertices_of(const Mesh& m, Vec3f colour) {
  return qv::test::count_vertices(m, [&](const MeshVertex& v) { return v.color == colour; });
}

float max_y_of(const Mesh& m, float paint) {
  float top = -1e9f;
  for (const MeshVertex& v : m.vertices) {
    if (v.paint == paint) top = std::max(top, v.pos.y);
  }
  return top;
}

std::size_t ellipsoid_vertices(std::uint32_t segments) {
  Mesh probe;
  meshgen::ellipsoid(probe, {}, {1, 1, 1}, segments, {});
  return probe.vertices.size();
}

// --- Style towers -----------------------------------------------------------------------------

TEST(StyleTower, ReturnsTheTopAndTakesItsStylesDraws) {
  // Naval at H = 0.8: window rows at 0.16, 0.27 and 0.38 (0.49 is above 0.6 H), eight panels
  // each; ark: 18 scattered lights of three draws; spire: eight windows.
  const std::pair<const char*, int> cases[] = {{"naval", 24},   {"sleek", 0},   {"industrial", 0},
                                               {"ark", 54},     {"crystal", 0}, {"spire", 8},
                                               {"cathedral", 8}};
  const Vec3f base{0.3f, -0.2f, 0.1f};
  for (const auto& [style, draws] : cases) {
    SCOPED_TRACE(style);
    BodyContext ctx = context(style, 11);
    Mesh m = stamped();
    EXPECT_EQ(meshgen::style_tower(m, ctx, base, 0.8f, 0.1f), (base + Vec3f{0.0f, 0.8f, 0.0f}));
    EXPECT_EQ(draws_taken(ctx), draws);
    EXPECT_FALSE(m.vertices.empty());
  }
}

TEST(StyleTower, NavalWindowRowsKeepTheirSpacingUpToTheBridge) {
  std::vector<float> tall;  // H = 2: rows from 0.4 by 0.11 up to 1.2, well under the cap of 14
  for (int r = 0; r < 8; ++r) tall.push_back(0.4f + 0.11f * static_cast<float>(r));
  const std::pair<float, std::vector<float>> cases[] = {{0.5f, {0.1f, 0.21f}}, {2.0f, tall}};
  for (const auto& [height, rows] : cases) {
    SCOPED_TRACE(height);
    BodyContext ctx = context("naval", 11);
    Mesh m = stamped();
    meshgen::style_tower(m, ctx, {}, height, 0.1f);
    const std::vector<Vec3f> panels = qv::test::lit_panels(m, kStamp);
    ASSERT_EQ(panels.size(), 8 * rows.size());
    for (std::size_t i = 0; i < panels.size(); ++i) EXPECT_NEAR(panels[i].y, rows[i / 8], 1e-5f);
  }
}

TEST(StyleTower, OrganicStalkLeansTowardItsTwoDraws) {
  const Vec3f base{1.0f, 2.0f, 3.0f};
  constexpr std::uint32_t kHalfAndHalf = 3255717993u;  // its next two draws are both 0.5
  std::uint32_t probe = kHalfAndHalf;
  ASSERT_EQ(meshgen::draw(probe), 0.5f);
  ASSERT_EQ(meshgen::draw(probe), 0.5f);
  BodyContext straight = context("organic", 11, 1.0f, kHalfAndHalf);
  Mesh a = stamped();
  const Vec3f top = meshgen::style_tower(a, straight, base, 0.8f, 0.1f);
  EXPECT_NEAR(top.x, base.x, 1e-6f);
  EXPECT_NEAR(top.y, base.y + 0.8f, 1e-5f);
  EXPECT_NEAR(top.z, base.z, 1e-6f);
  EXPECT_EQ(draws_taken(straight, kHalfAndHalf), 2);

  BodyContext bent = context("organic", 11);
  std::uint32_t s = kSeed;
  const float lean_x = 0.6f * meshgen::draw(s) - 0.3f, lean_z = 0.6f * meshgen::draw(s) - 0.3f;
  Mesh b = stamped();
  const Vec3f tip = meshgen::style_tower(b, bent, base, 0.8f, 0.1f);
  const Vec3f rise = tip - base;
  EXPECT_EQ(draws_taken(bent), 2);
  // Five segments of 0.2 H, starting straight up and curling toward the drawn lean.
  EXPECT_LT(length(rise), 0.8f);
  EXPECT_GT(rise.y, 0.6f);
  EXPECT_GT(rise.x * lean_x, 0.0f);
  EXPECT_GT(rise.z * lean_z, 0.0f);
  // The glowing bulb crowns the returned tip.
  const Vec3f bulb = qv::test::box_centre_where(
      b, [](const MeshVertex& v) { return v.paint == qv::paint::kGlow; });
  EXPECT_NEAR(length(bulb - tip), 0.0f, 1e-5f);
}

// --- Station rings, tanks ---------------------------------------------------------------------

TEST(StationRing, LitStylesPlaceOneLightPairPerSpacingAroundTheAxis) {
  struct Case {
    const char* style;
    float radius, thickness;
    std::size_t pairs;  // floor(2 pi R / 0.09)
  };
  const Case cases[] = {{"naval", 0.68f, 0.1f, 47},
                        {"sleek", 1.36f, 0.1f, 94},
                        {"industrial", 0.78f, 0.09f, 54},
                        {"ark", 0.68f, 0.1f, 47},
                        {"spire", 0.0f, 0.0f, 0}};
  const Vec3f c{0.2f, 0.5f, -0.1f};
  const Vec3f axis{0.0f, 1.0f, 0.3f};  // the habitat's tilt, not normalised
  const Vec3f a = qv::normalise_or_zero(axis);
  // The ring frame of that axis, the one lathe_ring turns its rings in.
  const Vec3f U{0.0f, -0.2873479f, 0.9578263f}, V{1.0f, 0.0f, 0.0f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    BodyContext ctx = context(k.style, 12);
    Mesh m = stamped();
    meshgen::station_ring(m, ctx, c, axis, k.radius, k.thickness);
    EXPECT_EQ(draws_taken(ctx), static_cast<int>(k.pairs));
    const std::vector<Vec3f> panels = qv::test::lit_panels(m, kStamp);
    ASSERT_EQ(panels.size(), 2 * k.pairs);
    // A pair straddles the rim, -0.28 t then +0.28 t along the axis, lifted 0.08 x 0.018 off it.
    for (std::size_t i = 0; i < panels.size(); ++i) {
      const Vec3f q = panels[i] - c;
      const float along = dot(q, a);
      EXPECT_NEAR(along, (i % 2 == 0 ? -0.28f : 0.28f) * k.thickness, 1e-5f);
      EXPECT_NEAR(length(q - a * along), k.radius + k.thickness + 0.08f * 0.018f, 1e-5f);
      const float theta =
          (static_cast<float>(i / 2) + 0.5f) / static_cast<float>(k.pairs) * 2.0f * kPi;
      const Vec3f d = U * std::cos(theta) + V * std::sin(theta);
      EXPECT_NEAR(length(qv::normalise_or_zero(q - a * along) - d), 0.0f, 1e-5f) << i;
    }
    // Panels keep their size whatever the ring's.
    const auto first = std::find_if(m.vertices.begin(), m.vertices.end(), [](const MeshVertex& v) {
      return qv::test::lit_panel_vertex(v, kStamp);
    });
    if (k.pairs > 0) {
      EXPECT_NEAR(length(first[1].pos - first[0].pos), 2.0f * 0.018f, 1e-6f);
    }
  }
}

TEST(StationRing, OrganicBeadsAndCrystalShardsTakeNoDraws) {
  // R / t = 6.8: floor(14.96) + 6 = 20 beads; every third swollen, every fourth in trim.
  BodyContext organic = context("organic", 12);
  Mesh beads = stamped();
  meshgen::station_ring(beads, organic, {}, {1.0f, 0.0f, 0.0f}, 0.68f, 0.1f);
  EXPECT_EQ(organic.rng, kSeed);
  const std::size_t per = ellipsoid_vertices(8);
  ASSERT_EQ(beads.vertices.size(), 20 * per);
  const qv::PaletteMaterials pm = meshgen::materials(organic.palette);
  for (std::size_t j = 0; j < 20; ++j) {
    SCOPED_TRACE(j);
    float lo = 1e9f, hi = -1e9f;  // the ring lies in the yz plane, so x spans one bead
    for (std::size_t i = j * per; i < (j + 1) * per; ++i) {
      lo = std::min(lo, beads.vertices[i].pos.x);
      hi = std::max(hi, beads.vertices[i].pos.x);
    }
    EXPECT_NEAR((hi - lo) / 2.0f, j % 3 == 0 ? 0.125f : 0.095f, 1e-6f);
    EXPECT_TRUE(qv::test::same_material(beads.vertices[j * per], j % 4 == 0 ? pm.trim : pm.hull));
  }

  BodyContext crystal = context("crystal", 12);
  Mesh shards = stamped();
  meshgen::station_ring(shards, crystal, {}, {0.0f, 1.0f, 0.0f}, 0.68f, 0.1f);
  EXPECT_EQ(crystal.rng, kSeed);
  EXPECT_TRUE(qv::test::lit_panels(shards, kStamp).empty());
  // Six shards point 3 t out past the ring.
  float reach = 0.0f;
  for (const MeshVertex& v : shards.vertices) reach = std::max(reach, std::hypot(v.pos.x, v.pos.z));
  EXPECT_NEAR(reach, 0.68f + 0.3f, 1e-5f);
}

TEST(StyleTank, OnlyIndustrialAndArkTanksUseTheLength) {
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    const BodyContext ctx = context(style, 11);
    Mesh shorter = stamped(), longer = stamped();
    meshgen::style_tank(shorter, ctx, {0.1f, 0.2f, 0.3f}, 0.2f, 0.4f);
    meshgen::style_tank(longer, ctx, {0.1f, 0.2f, 0.3f}, 0.2f, 0.9f);
    const std::string s = style;
    EXPECT_EQ(qv::test::same_bytes(shorter, longer), s != "industrial" && s != "ark");
  }
}

// --- Every platform ---------------------------------------------------------------------------

TEST(StructureBody, EveryKindIsStampedAsAPlatformSaveItsLights) {
  for (const char* style : kStyles) {
    for (std::uint8_t category = 10; category <= 21; ++category) {
      SCOPED_TRACE(std::string(style) + " " + std::to_string(category));
      BodyContext ctx = context(style, category, 1.3f);
      Mesh m;
      meshgen::structure_body(m, ctx);
      EXPECT_EQ(m.stamp, 0.31f);
      ASSERT_GT(m.triangle_count(), 200U);
      EXPECT_TRUE(m.well_formed());
      // Only lights differ: blinking ones at 200, lit panels and windows at their drawn seeds.
      const std::size_t odd = qv::test::count_vertices(m, [](const MeshVertex& v) {
        const bool lit =
            v.paint == qv::paint::kLight && (v.seed == 200.0f || (v.seed >= 0.0f && v.seed < 1.0f));
        return v.seed != 0.31f && !lit;
      });
      EXPECT_EQ(odd, 0U);
    }
  }
}

TEST(StructureBody, StyleFinishFollowsThePlan) {
  const float S = 1.2f;
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    BodyContext with_finish = context(style, 11, S), plan_only = with_finish;
    Mesh body, plan;
    meshgen::structure_body(body, with_finish);
    plan.stamp = 0.31f;
    meshgen::refinery_body(plan, plan_only);
    const std::size_t n = plan.vertices.size();
    ASSERT_GE(body.vertices.size(), n);
    const std::vector<MeshVertex> tail(body.vertices.begin() + static_cast<std::ptrdiff_t>(n),
                                       body.vertices.end());
    Mesh head;  // what the body holds of the plan
    head.vertices.assign(body.vertices.begin(),
                         body.vertices.begin() + static_cast<std::ptrdiff_t>(n));
    head.indices.assign(body.indices.begin(),
                        body.indices.begin() + static_cast<std::ptrdiff_t>(plan.indices.size()));
    const qv::PaletteMaterials pm = meshgen::materials(with_finish.palette);
    const std::string s = style;

    if (s == "ark") {
      // Two booms and two solar panels, out at |z| from 0.55 S to 0.94 S on both sides.
      EXPECT_TRUE(qv::test::same_bytes(head, plan));
      ASSERT_FALSE(tail.empty());
      bool port = false, starboard = false;
      for (const MeshVertex& v : tail) {
        EXPECT_GE(std::fabs(v.pos.z), 0.55f * S - 1e-5f);
        EXPECT_TRUE(qv::test::same_material(v, pm.metal) ||
                    qv::test::same_material(v, meshgen::kPanelBlue) ||
                    qv::test::same_material(v, pm.trim));
        port |= v.pos.z < 0.0f;
        starboard |= v.pos.z > 0.0f;
      }
      EXPECT_TRUE(port && starboard);
    } else if (s == "organic") {
      // Everything before the tentacles is kneaded by noise of amplitude 0.05 S; the tentacles
      // hang below the body untouched.
      EXPECT_EQ(qv::test::draws_between(plan_only.rng, with_finish.rng), 1);
      std::size_t moved = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const Vec3f d = body.vertices[i].pos - plan.vertices[i].pos;
        ASSERT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 0.05f * S);
        moved += d == Vec3f{} ? 0 : 1;
      }
      EXPECT_GT(moved, 9 * n / 10);
      ASSERT_FALSE(tail.empty());
      for (const MeshVertex& v : tail) {
        EXPECT_TRUE(qv::test::same_material(v, pm.trim));
        EXPECT_LT(v.pos.y, 0.0f);
      }
    } else if (s == "crystal") {
      EXPECT_TRUE(qv::test::same_bytes(head, plan));
      ASSERT_FALSE(tail.empty());
      for (const MeshVertex& v : tail) {
        EXPECT_TRUE(qv::test::same_material(v, pm.glass));
        EXPECT_LT(v.pos.y, -0.05f * S);
      }
    } else {
      EXPECT_TRUE(qv::test::same_bytes(body, plan));
    }
  }
}

TEST(StructureBody, NoSizeGivesADegenerateButSoundMesh) {
  for (const char* style : kStyles) {
    for (std::uint8_t category = 10; category <= 21; ++category) {
      qv::UnitDef def;
      def.style = style;
      def.category = category;
      def.seed = 77;
      const Mesh m = meshgen::unit_mesh(def);
      const std::string what = std::string(style) + " " + std::to_string(category);
      qv::test::expect_sound_mesh(m, what);
      // Only parts of absolute size (lit panels, window rows) keep any extent.
      for (const MeshVertex& v : m.vertices) ASSERT_LT(length(v.pos), 0.5f) << what;
    }
  }
}

// --- Economic plans ---------------------------------------------------------------------------

TEST(Shipyard, GantriesLightsAndMastByVariant) {
  struct Case {
    std::uint8_t category;
    int gantries;
    float L, W, H;
    bool mast;
  };
  const Case cases[] = {{13, 3, 0.95f, 0.42f, 0.45f, false}, {14, 5, 1.2f, 0.5f, 0.55f, true}};
  const Vec3f beacon_red{1.0f, 0.2f, 0.15f};  // the antenna mast's tip
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.category));
    // Crystal pieces draw nothing, which leaves the yard's own eight spark draws.
    BodyContext ctx = context("crystal", k.category);
    Mesh m;
    meshgen::structure_body(m, ctx);
    EXPECT_EQ(draws_taken(ctx), 8);
    EXPECT_EQ(vertices_of(m, beacon_red) > 0, k.mast);
    const std::vector<Vec3f> lights = qv::test::blinking_lights(m, meshgen::kAmberLight.color);
    ASSERT_EQ(lights.size(), static_cast<std::size_t>(2 * k.gantries));
    for (int i = 0; i < k.gantries; ++i) {
      const float x =
          -0.8f * k.L + static_cast<float>(i) * 1.6f * k.L / static_cast<float>(k.gantries - 1);
      for (int side = 0; side < 2; ++side) {
        const Vec3f c = lights[static_cast<std::size_t>(2 * i + side)];
        EXPECT_NEAR(c.x, x, 1e-5f);
        EXPECT_NEAR(c.y, k.H + 0.03f, 1e-5f);
        EXPECT_NEAR(c.z, side == 0 ? -k.W : k.W, 1e-5f);
      }
    }
    // Four welding sparks (the only glow here) at the plating's aft edge, starboard then port.
    const float Lh = 0.75f * k.L, Wh = 0.55f * k.W, Hh = 0.28f * k.H, yc = 0.42f * k.H;
    const std::vector<Vec3f> sparks = qv::test::ellipsoid_centres(
        m, 5, [](const MeshVertex& v) { return v.paint == qv::paint::kGlow; });
    ASSERT_EQ(sparks.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(sparks[i].z, (i % 2 == 0 ? 0.95f : -0.95f) * Wh, 1e-5f);
      EXPECT_LE(std::fabs(sparks[i].x + 0.1f * Lh), 0.05f);
      EXPECT_GE(sparks[i].y, yc - 0.5f * Hh - 1e-5f);
      EXPECT_LT(sparks[i].y, yc + 0.6f * Hh);
    }
  }
}

TEST(Depot, TwentyEightContainersTakeTwentyEightDraws) {
  // Crystal containers are tanks with a glowing core and ignore their drawn colour, but the draw
  // is taken all the same; nothing else in a crystal depot draws or glows.
  BodyContext crystal = context("crystal", 17);
  Mesh m;
  meshgen::structure_body(m, crystal);
  EXPECT_EQ(draws_taken(crystal), 28);
  EXPECT_EQ(
      qv::test::count_vertices(m, [](const MeshVertex& v) { return v.paint == qv::paint::kGlow; }),
      28 * ellipsoid_vertices(6));
  // Two green blinking lights over the end docks.
  const std::vector<Vec3f> docks = qv::test::blinking_lights(m, meshgen::kGreenLight.color);
  ASSERT_EQ(docks.size(), 2U);
  EXPECT_NEAR(docks[0].x, -1.08f, 1e-5f);
  EXPECT_NEAR(docks[1].x, 1.08f, 1e-5f);
}

// --- Command hubs -----------------------------------------------------------------------------

TEST(HubBody, SideArmsOnEveryHubButTheOrganic) {
  const float S = 1.5f;
  for (const char* style : kStyles) {
    SCOPED_TRACE(style);
    BodyContext ctx = context(style, 10, S);
    Mesh m = stamped();
    meshgen::hub_body(m, ctx);
    const std::vector<Vec3f> lights = qv::test::blinking_lights(m, {1.0f, 0.85f, 0.5f});
    if (std::string(style) == "organic") {
      EXPECT_TRUE(lights.empty());
      continue;
    }
    ASSERT_EQ(lights.size(), 4U);
    const Vec3f expect[] = {{-1.26f, 0.13f, -0.18f},
                            {-1.26f, 0.13f, 0.18f},
                            {1.26f, 0.13f, -0.18f},
                            {1.26f, 0.13f, 0.18f}};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(length(lights[i] - expect[i] * S), 0.0f, 1e-5f) << i;
  }
}

TEST(HubBody, CrystalCrownAndOrganicLumpsDrawAsPlanned) {
  const float S = 1.5f;
  // Six crystals round a central one of 1.35 S standing on 0.3 S; one draw each for their length.
  BodyContext crystal = context("crystal", 10, S);
  Mesh c = stamped();
  meshgen::hub_body(c, crystal);
  EXPECT_EQ(draws_taken(crystal), 6);
  EXPECT_NEAR(max_y_of(c, qv::paint::kGlass), 0.3f * S + 1.35f * S, 1e-5f);

  // Three draws per lump and two per spire tower.
  BodyContext organic = context("organic", 10, S);
  Mesh o = stamped();
  meshgen::hub_body(o, organic);
  EXPECT_EQ(draws_taken(organic), 9 * 3 + 3 * 2);
}

TEST(HubBody, SleekShuttleIsGreyWhateverThePalette) {
  const Vec3f grey{0.5f, 0.53f, 0.57f};
  BodyContext own = context("sleek", 10), other = own;
  other.palette = meshgen::style_palette("organic");
  Mesh a = stamped(), b = stamped();
  meshgen::hub_body(a, own);
  meshgen::hub_body(b, other);
  EXPECT_GT(vertices_of(a, grey), 0U);
  EXPECT_EQ(vertices_of(a, grey), vertices_of(b, grey));
  EXPECT_FALSE(qv::test::same_bytes(a, b));
}

TEST(HubBody, ArkPodsLieOnTheirEllipse) {
  const float S = 1.4f;
  BodyContext ctx = context("ark", 10, S);
  Mesh m = stamped();
  meshgen::hub_body(m, ctx);
  const std::vector<Vec3f> lights = qv::test::blinking_lights(m, {1.0f, 0.65f, 0.3f});
  ASSERT_EQ(lights.size(), 6U);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const Vec3f p = lights[static_cast<std::size_t>(k)];
    const float u = p.x / (0.975f * S), v = p.z / (0.663f * S);
    EXPECT_NEAR(std::hypot(u, v), 1.0f, 1e-5f);
    const float expected = 0.26f + static_cast<float>(k) * 2.0f * kPi / 6.0f;
    EXPECT_NEAR(std::remainder(std::atan2(v, u) - expected, 2.0f * kPi), 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.2f * S, 1e-6f);
  }
}

// --- Defence and support ----------------------------------------------------------------------

TEST(DefencePlatforms, ShroudOrbRidesTheTowerTop) {
  const float S = 1.2f;
  const Vec3f dark{0.05f, 0.04f, 0.08f};
  for (const char* style : {"naval", "organic"}) {
    SCOPED_TRACE(style);
    BodyContext ctx = context(style, 21, S), replay = ctx;
    Mesh m = stamped();
    meshgen::shroud_body(m, ctx);
    ASSERT_GT(vertices_of(m, dark), 0U);
    const Vec3f orb =
        qv::test::box_centre_where(m, [&](const MeshVertex& v) { return v.color == dark; });
    // Where the tower ends after the base block's draws: on the axis for naval, leaning away
    // from it for the organic stalk.
    Mesh scratch;
    meshgen::style_module(scratch, replay, {}, {0.42f * S, 0.1f * S, 0.42f * S},
                          meshgen::materials(replay.palette).hull, true);
    const Vec3f top =
        meshgen::style_tower(scratch, replay, {0.0f, 0.08f * S, 0.0f}, 0.55f * S, 0.09f * S);
    EXPECT_NEAR(length(orb - (top + Vec3f{0.0f, 0.22f * S, 0.0f})), 0.0f, 1e-5f);
    EXPECT_EQ(std::hypot(top.x, top.z) > 1e-3f, std::string(style) == "organic");
  }
}

TEST(DefencePlatforms, ResearchLabDomeOnlyWhereTheStyleHasGlassDomes) {
  // The glass dome tops out at 0.46 S (less a facet's sag); organic and crystal labs carry a style
  // tank instead (the crystal one an upright crystal up to 0.734 S).
  const float S = 1.0f;
  const std::pair<const char*, float> cases[] = {{"naval", 0.46f},      {"sleek", 0.46f},
                                                 {"industrial", 0.46f}, {"ark", 0.46f},
                                                 {"spire", 0.46f},      {"crystal", 0.734f}};
  for (const auto& [style, top] : cases) {
    BodyContext ctx = context(style, 15, S);
    Mesh m = stamped();
    meshgen::research_lab_body(m, ctx);
    EXPECT_NEAR(max_y_of(m, qv::paint::kGlass), top * S, 0.005f * S) << style;
  }
  BodyContext organic = context("organic", 15, S);
  Mesh m = stamped();
  meshgen::research_lab_body(m, organic);
  EXPECT_EQ(
      qv::test::count_vertices(m, [](const MeshVertex& v) { return v.paint == qv::paint::kGlass; }),
      0U);
}

}  // namespace

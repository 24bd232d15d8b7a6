// The seven ship plans: generator bookkeeping, engines, navigation lights, guns and the missile
// variant, and the shapes each plan varies by class or seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_math/convert.h"
#include "unit_fixtures.h"

namespace {

using qv::BodyContext;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

using qv::test::kStyles;
const std::uint8_t kShipCategories[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 22};

Mesh plan(BodyContext& ctx) {
  Mesh m;
  meshgen::ship_body(m, ctx);
  return m;
}

Mesh plan_of(const std::string& style, std::uint8_t category, bool missiles = false, float S = 1.0f,
             std::uint32_t seed = 12345) {
  BodyContext ctx = qv::test::ship_context(style, category, S, seed, missiles);
  return plan(ctx);
}

struct Box {
  Vec3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  void add(Vec3f p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  Vec3f centre() const { return (lo + hi) * 0.5f; }
};

template <typename Pred>
Box box_of(const Mesh& m, Pred pred) {
  Box b;
  for (const MeshVertex& v : m.vertices) {
    if (pred(v)) b.add(v.pos);
  }
  return b;
}

// Windows of the fixed flank size along a box of half length hx.
int flank_count(float hx) {
  return qv::saturate_cast<int>(std::max(std::floor((2.0f * hx - 0.075f) / 0.075f), 1.0f));
}

// The draws a plan takes, counted from the plan descriptions: its own windows, panels, modules,
// wheels, segments or shards, then what the shared equipment takes.
int expected_draws(const std::string& style, std::uint8_t cat, float S) {
  const int cls = static_cast<int>(meshgen::size_class(cat));
  const int equipment = (cat == 1 ? 3 : 0) + (cat == 8 ? 12 + 36 : 0);
  if (style == "naval") {
    return 4 + flank_count(0.11f * S) * 4 + flank_count(0.075f * S) * 2 + (cls == 4 ? 18 : 0) +
           equipment;
  }
  if (style == "sleek") return 2 + equipment + 12;
  if (style == "industrial") {
    return flank_count(0.12f * S) * 4 + (cls == 0 ? 2 : cls == 1 ? 3 : 4) + equipment;
  }
  if (style == "ark") return 40 * (cls <= 1 ? 1 : cls <= 3 ? 2 : 3) + equipment;
  // No role equipment here: only the armament's draws.
  if (style == "organic") return (cls + 3) + (cat == 8 ? 48 : 0) + 1;
  if (style == "crystal") return 2 * (cls + 2) + equipment;
  return 2 * (cls + 3) + equipment;
}

TEST(ShipPlans, EachPlanDrawsExactlyItsOwnSequence) {
  for (const char* style : kStyles) {
    for (std::uint8_t cat : kShipCategories) {
      for (float S : {1.0f, 3.7f}) {
        for (bool missiles : {false, true}) {
          BodyContext ctx = qv::test::ship_context(style, cat, S, 4242, missiles);
          const Mesh m = plan(ctx);
          EXPECT_EQ(qv::test::draws_between(4242, ctx.rng), expected_draws(style, cat, S))
              << style << " " << int{cat} << " S=" << S << " missiles=" << missiles;
        }
      }
    }
  }
}

struct EngineCase {
  const char* style;
  std::uint8_t category;
  int engines;
  float radius_in_w;  // of a lone engine; 0 when there are several
};

TEST(ShipPlans, EnginesByClass) {
  const EngineCase cases[] = {
      {"naval", 3, 1, 0.62f},
      {"naval", 2, 2, 0},
      {"naval", 7, 3, 0},
      {"naval", 8, 4, 0},
      {"sleek", 3, 2, 0},
      {"sleek", 8, 2, 0},
      {"industrial", 3, 1, 0.44f},
      {"industrial", 2, 2, 0},
      {"industrial", 7, 3, 0},
      {"industrial", 8, 4, 0},
      {"ark", 3, 1, 0.7f},
      {"ark", 1, 1, 0.7f},
      {"ark", 2, 3, 0},
      {"ark", 8, 4, 0},
      {"crystal", 3, 3, 0},
      {"crystal", 8, 3, 0},
      {"spire", 3, 1, 0.3f},
      {"spire", 4, 2, 0},
      {"spire", 8, 3, 0},
      {"cathedral", 2, 3, 0},
  };
  const float S = 2.0f;
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.category));
    BodyContext ctx = qv::test::ship_context(c.style, c.category, S);
    const float W = meshgen::hull_half_width(ctx);
    const Mesh m = plan(ctx);
    // Every exhaust cone is 3 rings of 15 vertices, and the only glow behind 0.4 S inboard of
    // a capital's hangar engines.
    std::vector<Vec3f> exhaust;
    for (const MeshVertex& v : m.vertices) {
      if (v.paint == qv::paint::kGlow && v.pos.x < -0.4f * S && std::fabs(v.pos.z) < 1.2f * W) {
        exhaust.push_back(v.pos);
      }
    }
    EXPECT_EQ(exhaust.size(), 45U * c.engines);
    if (c.radius_in_w > 0.0f && !exhaust.empty()) {
      Box b;
      for (Vec3f p : exhaust) b.add(p);
      EXPECT_NEAR(b.centre().z, 0.0f, 1e-5f);
      // The exhaust opens 1.06 r wide at the bell's mouth (a seam vertex points straight up).
      EXPECT_NEAR((b.hi.y - b.lo.y) / 2.0f / 1.06f, c.radius_in_w * W, 1e-5f);
    }
  }
}

TEST(ShipPlans, NavigationLightsRedToPortGreenToStarboardAndOnlyTheyBlink) {
  struct Case {
    const char* style;
    float x_in_s, y_in_w, z_in_w;  // the starboard light
    float radius_in_w;
  };
  const Case cases[] = {{"naval", 0.05f, 0.62f, 1.0f, 0.05f},
                        {"sleek", -0.2f, 0.0f, 2.0f, 0.05f},
                        {"industrial", 0.3f, 0.4f, 1.0f, 0.05f},
                        {"ark", 0.3f, 0.0f, 1.0f, 0.08f},
                        {"spire", 0.2f, 0.0f, 1.0f, 0.05f},
                        {"organic", 0, 0, 0, 0},
                        {"crystal", 0, 0, 0, 0}};
  const float S = 2.0f;
  for (const Case& c : cases) {
    for (std::uint8_t cat : {1, 5, 8}) {
      SCOPED_TRACE(std::string(c.style) + " " + std::to_string(cat));
      BodyContext ctx = qv::test::ship_context(c.style, cat, S);
      const float W = meshgen::hull_half_width(ctx);
      const Mesh m = plan(ctx);
      EXPECT_NE(m.stamp, qv::kBlinkStamp);
      const auto red = [](const MeshVertex& v) { return qv::test::same_material(v, qv::kNavRed); };
      const auto green = [](const MeshVertex& v) {
        return qv::test::same_material(v, qv::kNavGreen);
      };
      const auto blinking = [](const MeshVertex& v) { return v.seed == qv::kBlinkStamp; };
      const std::size_t lights = qv::test::count_vertices(m, blinking);
      EXPECT_EQ(qv::test::count_vertices(
                    m, [&](const MeshVertex& v) { return blinking(v) && (red(v) || green(v)); }),
                lights);
      if (c.radius_in_w == 0.0f) {
        EXPECT_EQ(lights, 0U);
        continue;
      }
      EXPECT_EQ(lights, 2U * 28U);  // two ellipsoids of four 7-vertex rings
      const Vec3f expect{c.x_in_s * S, c.y_in_w * W, c.z_in_w * W};
      const Box port = box_of(m, red), starboard = box_of(m, green);
      for (const auto& [box, sign] : {std::pair{port, -1.0f}, std::pair{starboard, 1.0f}}) {
        EXPECT_NEAR(box.centre().x, expect.x, 1e-5f);
        EXPECT_NEAR(box.centre().y, expect.y, 1e-5f);
        EXPECT_NEAR(box.centre().z, sign * expect.z, 1e-5f);
        EXPECT_NEAR(box.hi.x - box.lo.x, 2.0f * c.radius_in_w * W, 1e-5f);  // pole to pole
      }
    }
  }
}

TEST(ShipPlans, MissilesSwapOnlyTheMountsThatHaveALauncherVariant) {
  const qv::Palette p = meshgen::style_palette("naval");
  const auto count = [](auto build) {
    Mesh m;
    build(m);
    return static_cast<long>(m.vertices.size());
  };
  const long block = count([&](Mesh& m) { meshgen::missile_block(m, {}, 1.0f, p); });
  const long turret2 = count([&](Mesh& m) { meshgen::turret(m, {}, 1.0f, 2, 2.0f, p); });
  const long turret3 = count([&](Mesh& m) { meshgen::turret(m, {}, 1.0f, 3, 2.0f, p); });
  const long rack = count([&](Mesh& m) {
    meshgen::bevel_box(m, {}, {1, 1, 1}, 0.1f, {});
    for (int i = 0; i < 6; ++i) meshgen::tube(m, {}, {1, 0, 0}, 1, 1, 6, {}, true, false);
  });
  const auto difference = [](const std::string& style, std::uint8_t cat) {
    return static_cast<long>(plan_of(style, cat, true).vertices.size()) -
           static_cast<long>(plan_of(style, cat, false).vertices.size());
  };
  // Four deck mounts become blocks; the six sponson guns stay guns.
  EXPECT_EQ(difference("naval", 8), 4 * (block - turret3));
  EXPECT_EQ(difference("naval", 4), block - turret2);
  // Dorsal and ventral mounts: eight blocks on a capital.
  EXPECT_EQ(difference("ark", 8), 8 * (block - turret2));
  EXPECT_EQ(difference("sleek", 7), block - turret2);
  EXPECT_EQ(difference("sleek", 6), block - turret2);
  EXPECT_EQ(difference("naval", 6), 0);
  EXPECT_EQ(difference("ark", 6), 0);
  // Industrial guns stay; only a light ship gains its flank racks.
  EXPECT_EQ(difference("industrial", 4), 2 * rack);
  for (std::uint8_t cat : {7, 8, 22}) EXPECT_EQ(difference("industrial", cat), 0) << int{cat};

  // Plans without a launcher variant, and unarmed hulls, ignore the flag entirely.
  for (const char* style : {"organic", "crystal", "spire", "cathedral"}) {
    for (std::uint8_t cat : {0, 3, 4, 7, 8, 9, 22}) {
      EXPECT_TRUE(qv::test::same_bytes(plan_of(style, cat, true), plan_of(style, cat, false)))
          << style << " " << int{cat};
    }
  }
  // Unarmed hulls; the sleek plan arms capture ships too.
  for (const char* style : {"naval", "sleek", "ark"}) {
    for (std::uint8_t cat : {0, 1, 2, 3}) {
      EXPECT_TRUE(qv::test::same_bytes(plan_of(style, cat, true), plan_of(style, cat, false)))
          << style << " " << int{cat};
    }
  }
}

TEST(ShipPlans, CaptureShipsAreUnarmedWhereDronesOfTheSameClassCarryGuns) {
  // Same size class, so every count but the guns and the capture gear matches.
  struct Case {
    const char* style;
    long turrets;
    std::uint32_t barrels;
  };
  const Case cases[] = {{"naval", 2, 2}, {"ark", 2, 2}, {"spire", 4, 2}, {"industrial", 1, 2}};
  for (const Case& c : cases) {
    BodyContext capture = qv::test::ship_context(c.style, 6, 2.0f);
    Mesh gear, gun;
    meshgen::role_equipment(gear, capture, 0.1f, 0.1f, 0.1f);
    meshgen::turret(gun, {}, 1.0f, c.barrels, 2.0f, capture.palette);
    long expected = static_cast<long>(plan_of(c.style, 6, false, 2.0f).vertices.size()) -
                    static_cast<long>(gear.vertices.size()) +
                    c.turrets * static_cast<long>(gun.vertices.size());
    if (std::string(c.style) == "industrial") {
      // Drones also carry the flank racks.
      Mesh rack;
      meshgen::bevel_box(rack, {}, {1, 1, 1}, 0.1f, {});
      for (int i = 0; i < 6; ++i) meshgen::tube(rack, {}, {1, 0, 0}, 1, 1, 6, {}, true, false);
      expected += 2 * static_cast<long>(rack.vertices.size());
    }
    EXPECT_EQ(static_cast<long>(plan_of(c.style, 22, false, 2.0f).vertices.size()), expected)
        << c.style;
  }
}

TEST(NavalPlan, SuperstructureMastAndBulbByCategory) {
  struct Case {
    std::uint8_t category;
    float bridge_x_in_s;  // bx + 0.062 S
    bool mast;
    bool bulb;
  };
  const Case cases[] = {{3, -0.058f, false, false},
                        {0, -0.138f, true, false},
                        {2, -0.138f, true, true},
                        {6, -0.058f, true, true},
                        {7, -0.058f, true, true}};
  const qv::Material beacon{{1.0f, 0.2f, 0.15f}, qv::paint::kLight};
  const float S = 2.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.category});
    BodyContext ctx = qv::test::ship_context("naval", c.category, S);
    const float H = 0.62f * meshgen::hull_half_width(ctx);
    const Mesh m = plan(ctx);
    // The bridge glass is the plan's only glass.
    const Box glass = box_of(m, [](const MeshVertex& v) { return v.paint == qv::paint::kGlass; });
    EXPECT_NEAR(glass.centre().x, c.bridge_x_in_s * S, 1e-5f);
    EXPECT_EQ(qv::test::count_vertices(
                  m, [&](const MeshVertex& v) { return qv::test::same_material(v, beacon); }) > 0,
              c.mast);
    // The bow bulb is the only part reaching below 0.85 H up front.
    const Box keel = box_of(m, [&](const MeshVertex& v) { return v.pos.x > 0.32f * S; });
    EXPECT_EQ(keel.lo.y < -1.1f * H, c.bulb);
  }
}

TEST(SleekPlan, TheSeedSweepsTheWingsAndShortensOnlyThePortOne) {
  BodyContext ctx = qv::test::ship_context("sleek", 3, 2.0f);
  const float W = meshgen::hull_half_width(ctx);
  const Mesh a = plan_of("sleek", 3, false, 2.0f, 11), b = plan_of("sleek", 3, false, 2.0f, 999);
  const Box ba = box_of(a, [](const MeshVertex&) { return true; });
  const Box bb = box_of(b, [](const MeshVertex&) { return true; });
  EXPECT_FLOAT_EQ(ba.hi.z, bb.hi.z);
  EXPECT_NE(ba.lo.z, bb.lo.z);
  EXPECT_LE(-ba.lo.z, ba.hi.z);
  // The starboard wing stripe (team trim far out on the wing) moves aft with the sweep only.
  const auto stripe = [&](const MeshVertex& v) {
    return v.paint == qv::paint::kTeam && v.pos.z > 0.8f * W;
  };
  const Box sa = box_of(a, stripe), sb = box_of(b, stripe);
  EXPECT_NE(sa.centre().x, sb.centre().x);
  EXPECT_FLOAT_EQ(sa.centre().z, sb.centre().z);
  // Starboard span 1.7 W for a scout, beyond the 0.75 W root.
  EXPECT_NEAR(sa.centre().z, 0.75f * W + 0.55f * 1.7f * W, 1e-5f);
}

TEST(ArkPlan, ScoutsHaveNoSolarWings) {
  for (std::uint8_t cat : {3, 2}) {
    BodyContext ctx = qv::test::ship_context("ark", cat, 2.0f);
    const float W = meshgen::hull_half_width(ctx);
    const Box b = box_of(plan(ctx), [](const MeshVertex&) { return true; });
    // The habitat wheel reaches 2.525 W; the wings 4.2 W.
    if (cat == 3) {
      EXPECT_LT(b.hi.z, 2.6f * W);
    } else {
      EXPECT_GE(b.hi.z, 4.2f * W);
      EXPECT_NEAR(b.lo.z, -b.hi.z, 1e-5f);
    }
  }
}

TEST(OrganicPlan, TheMiddleSegmentCarriesTheTeamColour) {
  // Four segments (class 1): the middle one is index 2, at x = (0.8 x 0.625 - 0.42) S.
  // Categories whose armament paints nothing in team trim.
  for (std::uint8_t cat : {0, 2, 9}) {
    BodyContext ctx = qv::test::ship_context("organic", cat, 2.0f);
    const std::uint64_t n = ctx.size_class + 3;
    const float u = (static_cast<float>(n / 2) + 0.5f) / static_cast<float>(n);
    const Mesh m = plan(ctx);
    const auto team = [](const MeshVertex& v) { return v.paint == qv::paint::kTeam; };
    const Box b = box_of(m, team);
    ASSERT_GT(qv::test::count_vertices(m, team), 0U);
    EXPECT_NEAR(b.centre().x, (0.8f * u - 0.42f) * 2.0f, 0.02f) << int{cat};
  }
}

TEST(SpirePlan, TheTallestSpireStandsWhereTheClassTablePutsIt) {
  struct Case {
    std::uint8_t category;
    float x_in_s;
    float height_in_h;
  };
  // (A scout's whiskers outreach its one short spire.)
  const Case cases[] = {{0, -0.15f, 2.0f}, {6, -0.2f, 2.4f}, {7, -0.25f, 2.8f}, {8, -0.22f, 3.4f}};
  for (const Case& c : cases) {
    BodyContext ctx = qv::test::ship_context("spire", c.category, 2.0f);
    const float H = 1.05f * meshgen::hull_half_width(ctx);
    const Mesh m = plan(ctx);
    const MeshVertex* top = &m.vertices.front();
    for (const MeshVertex& v : m.vertices) {
      if (v.pos.y > top->pos.y) top = &v;
    }
    EXPECT_NEAR(top->pos.x, c.x_in_s * 2.0f, 1e-5f) << int{c.category};
    EXPECT_NEAR(top->pos.y, (0.8f + c.height_in_h) * H, 1e-5f) << int{c.category};
  }
}

}  // namespace

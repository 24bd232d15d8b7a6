// The world scene's values: interpolation, bobbing, selection rings, fires, ring pieces, fog
// layer, dashed paths and marker scale.
#include <gtest/gtest.h>

#include <cmath>

#include "qv_game/view/view.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/meshgen/styles.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::game_defs;
using test::metres;

constexpr float kPi = 3.14159265358979f;

Angle16 angle_of_degrees(float degrees) {
  return static_cast<Angle16>(static_cast<std::int32_t>(std::lround(degrees / 360.0f * 65536.0f)));
}

// A one-system session with one light ship of player 0 in view, fog off.
struct ShipScene {
  Session s;
  EntityId ship;
  std::uint32_t slot = 0;
};

ShipScene ship_scene() {
  World w = test::small_world();
  const EntityId ship = w.spawn(test::kLight, 0, 0, metres(1000), metres(2000));
  Session s = test::session_on(std::move(w));
  s.fog_enabled = false;
  s.refresh_fog();
  return {std::move(s), ship, ship.index};
}

// Whether the scene rings the ground point (x, z) at this radius in this colour, however the ring
// is made: one ring sprite round the point, or pieces of line lying on its circle.
bool rings(const SceneFrame& f, float x, float z, float radius, const Vec4f& colour) {
  const auto same = [](const Vec4f& a, const Vec4f& b) {
    for (int i = 0; i < 4; ++i) {
      if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
    }
    return true;
  };
  const auto on_circle = [&](float px, float pz) {
    return std::fabs(std::hypot(px - x, pz - z) - radius) < 0.02f * radius + 1e-3f;
  };
  for (const SpriteInstance& sp : f.sprites) {
    if (sp.prm[0] == sprite_kind::kRing && same(sp.color, colour) &&
        std::hypot(sp.pos[0] - x, sp.pos[2] - z) < 1e-3f &&
        std::fabs(sp.pos[3] - radius) < 1e-3f * std::max(radius, 1.0f)) {
      return true;
    }
  }
  std::size_t pieces = 0;
  for (const LineInstance& l : f.lines) {
    if (same(l.color, colour) && on_circle(l.a[0], l.a[2]) && on_circle(l.b[0], l.b[2])) ++pieces;
  }
  return pieces >= 3;
}

TEST(ViewTest, PoseInterpolatesBetweenSnapshotAndNowButNeverSlidesAfterAJump) {
  ShipScene sc = ship_scene();
  Entity& e = *sc.s.world.entity_mut(sc.ship);
  sc.s.poses.resize(sc.s.world.entities.size());
  // Snapshot at 179 degrees, now at -179: the short way round is 2 degrees, not 358.
  sc.s.poses[sc.slot] = Pose{metres(0), metres(2000), angle_of_degrees(179.0f), 0};
  e.facing = angle_of_degrees(-179.0f);

  const view::DrawnPose at0 = view::drawn_pose(sc.s, sc.slot, 0.0f);
  const view::DrawnPose at1 = view::drawn_pose(sc.s, sc.slot, 1.0f);
  const view::DrawnPose half = view::drawn_pose(sc.s, sc.slot, 0.5f);
  EXPECT_NEAR(at0.pos.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at1.pos.x, 10.0f, 1e-4f);
  EXPECT_NEAR(half.pos.x, 5.0f, 1e-4f);
  EXPECT_NEAR(half.angle, kPi, 1e-3f);  // through 180 degrees

  // 2000 m or more away: drawn where it is now, whatever alpha says.
  sc.s.poses[sc.slot].x = metres(1000 - 2000);
  EXPECT_NEAR(view::drawn_pose(sc.s, sc.slot, 0.0f).pos.x, 10.0f, 1e-4f);
  sc.s.poses[sc.slot].x = metres(1000 - 1999);
  EXPECT_LT(view::drawn_pose(sc.s, sc.slot, 0.0f).pos.x, 10.0f);
  // A snapshot in another system does not count either.
  sc.s.poses[sc.slot] = Pose{metres(0), metres(2000), 0, 1};
  EXPECT_NEAR(view::drawn_pose(sc.s, sc.slot, 0.0f).pos.x, 10.0f, 1e-4f);
}

TEST(ViewTest, ShipsBobAndPlatformsSitOnTheGround) {
  EXPECT_EQ(view::unit_height(true, 7, 3.0f), 0.0f);
  EXPECT_NEAR(view::unit_height(false, 0, 0.0f), 0.6f, 1e-6f);
  EXPECT_NEAR(view::unit_height(false, 2, 1.0f), 0.6f + 0.08f * std::sin(2.0f + 1.3f), 1e-6f);
}

TEST(ViewTest, FirePointsFollowTheHullFraction) {
  const std::pair<float, std::uint32_t> cases[] = {
      {1.0f, 0}, {0.7f, 0}, {0.65f, 0}, {0.6f, 1}, {0.39f, 2}, {0.2f, 4}, {0.0f, 5}, {-1.0f, 5}};
  for (const auto& [fraction, points] : cases) {
    EXPECT_EQ(view::fire_points(fraction), points) << fraction;
  }
}

TEST(ViewTest, BurningShipDrawsTwoGlowsAndTwoPuffsPerPoint) {
  ShipScene sc = ship_scene();
  Entity& e = *sc.s.world.entity_mut(sc.ship);
  const std::size_t calm = view::build_world_scene(sc.s, 1.0f, 1.6f).sprites.size();
  e.hull = Fixed::from_raw(0);  // five burning points
  EXPECT_EQ(view::build_world_scene(sc.s, 1.0f, 1.6f).sprites.size(), calm + 5 * 4);
  // Still under construction: no fires.
  e.progress = Fixed::from_raw(Fixed::one().raw / 2);
  EXPECT_EQ(view::build_world_scene(sc.s, 1.0f, 1.6f).sprites.size(), calm);
}

TEST(ViewTest, UnitItemCarriesSelectionHitAndBuildState) {
  ShipScene sc = ship_scene();
  Entity& e = *sc.s.world.entity_mut(sc.ship);
  const float r = static_cast<float>(sc.s.world.def_of(e).radius.raw) / 65536.0f * 0.01f;
  sc.s.selection = {sc.ship};
  e.last_hit = sc.s.world.tick;
  e.progress = Fixed::from_raw(Fixed::one().raw / 2);
  SceneFrame f = view::build_world_scene(sc.s, 1.0f, 1.6f);
  ASSERT_EQ(f.units.size(), 1u);
  EXPECT_EQ(f.units[0].instance.extra, (Vec4f{1.0f, 0.35f, 0.5f, 0.0f}));
  const auto ring = std::find_if(f.sprites.begin(), f.sprites.end(), [](const SpriteInstance& s) {
    return s.prm[0] == sprite_kind::kRing && s.pos[1] == 0.05f;
  });
  ASSERT_NE(ring, f.sprites.end());
  EXPECT_NEAR(ring->pos[3], 1.5f * r + 0.3f, 1e-5f);
  EXPECT_EQ(ring->color, (Vec4f{0.3f, 1.0f, 0.5f, 0.9f}));  // own: green
  EXPECT_EQ(ring->prm[2], 0.07f);

  // Hovered and not selected: the grey ring; cloaked: 0.3 whatever the progress.
  sc.s.selection.clear();
  e.cloaked = true;
  f = view::build_world_scene(sc.s, 1.0f, 1.6f, nullptr, sc.ship);
  EXPECT_EQ(f.units[0].instance.extra[2], 0.3f);
  const auto grey = std::find_if(f.sprites.begin(), f.sprites.end(), [](const SpriteInstance& s) {
    return s.prm[0] == sprite_kind::kRing && s.prm[2] == 0.06f;
  });
  ASSERT_NE(grey, f.sprites.end());
  EXPECT_EQ(grey->color, (Vec4f{0.8f, 0.8f, 0.8f, 0.5f}));
}

TEST(ViewTest, OrbitArcOfOneSlotOnTwelveHasFourPiecesAndTwoEndWalls) {
  World w = test::small_world();
  Body body;
  body.pos = Vec2::from_int(5000, 0);
  body.radius = metres(1000);
  body.slots = 12;
  w.map.systems[0].bodies.push_back(body);
  Session s = test::session_on(std::move(w));
  // The first platform of faction 0 that takes one slot.
  std::uint16_t def = 0;
  while (!(game_defs()->unit(def).is_platform() && game_defs()->unit(def).slot_width == 1)) ++def;
  SceneFrame f;
  view::orbit_slot_arc(s, f, def, 0, 3, {1, 1, 1, 1}, {0, 0, 1, 0}, 0);
  ASSERT_EQ(f.units.size(), 6u);
  const auto base = static_cast<std::uint32_t>(meshgen::ring_piece_id(
      game_defs()->units.size(), meshgen::style_index(game_defs()->unit(def).style), 0));
  EXPECT_EQ(f.units[4].mesh_id, base + 3);
  EXPECT_EQ(f.units[5].mesh_id, base + 3);
  // The middle pieces lie under the platform; the outer ones alternate 1 and 2.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(f.units[i].mesh_id, base + 3);
  EXPECT_NE(f.units[0].mesh_id, base);
  // An index beyond the bodies draws nothing.
  SceneFrame none;
  view::orbit_slot_arc(s, none, def, 1, 0, {1, 1, 1, 1}, {0, 0, 1, 0}, 0);
  EXPECT_TRUE(none.units.empty());
}

TEST(ViewTest, FogOnlyWhereNothingIsInSight) {
  ShipScene sc = ship_scene();
  sc.s.fog_enabled = true;
  sc.s.refresh_fog();
  const SceneFrame f = view::build_world_scene(sc.s, 1.0f, 1.6f);
  const FogGrid& grid = sc.s.fog[0];
  // The layer's cells are the grid's: darker where never explored, none in sight or far out.
  const float e = grid.half_extent, cell = 2 * e / 48, radius = 20000.0f;
  ASSERT_EQ(f.fog.side, 48u);
  ASSERT_EQ(f.fog.cells.size(), kFogCells);
  EXPECT_FLOAT_EQ(f.fog.half_extent, e * 0.01f);
  std::size_t fogged = 0;
  for (std::size_t i = 0; i < kFogCells; ++i) {
    const float cx = (static_cast<float>(i % 48) + 0.5f) * cell - e;
    const float cy = (static_cast<float>(i / 48) + 0.5f) * cell - e;
    const float fade =
        std::clamp(1 - (std::hypot(cx, cy) - 0.92f * radius) / (0.16f * radius), 0.0f, 1.0f);
    const float expected =
        grid.in_sight[i] == 0 && fade > 0 ? fade * (grid.explored[i] != 0 ? 0.2f : 0.48f) : 0.0f;
    EXPECT_NEAR(f.fog.cells[i].alpha, expected, 1e-3f) << i;
    if (expected > 0) {
      ++fogged;
      // Each disc reaches 1.2 to 1.9 cells from its centre.
      EXPECT_GE(f.fog.cells[i].radius, 1.2f * cell * 0.01f) << i;
      EXPECT_LE(f.fog.cells[i].radius, 1.9f * cell * 0.01f) << i;
    }
  }
  EXPECT_GT(fogged, 0u);
  EXPECT_TRUE(std::none_of(f.clouds.begin(), f.clouds.end(),
                           [](const SpriteInstance& c) { return c.pos[1] == 0.4f; }));

  sc.s.fog_enabled = false;
  const SceneFrame clear = view::build_world_scene(sc.s, 1.0f, 1.6f);
  EXPECT_EQ(clear.fog.side, 0u);
}

TEST(ViewTest, DashedPathCountsDashesByLengthAndWidth) {
  SceneFrame f;
  view::draw_path(f, {0, 0, 0}, {0.005f, 0, 0}, {1, 1, 1, 1}, 0.024f, 0.0f);
  EXPECT_TRUE(f.lines.empty());
  view::draw_path(f, {0, 0, 0}, {1000, 0, 0}, {1, 1, 1, 1}, 0.024f, 0.0f);
  EXPECT_EQ(f.lines.size(), 200u);  // 400 slots, the even ones drawn
  f.lines.clear();
  view::draw_path(f, {0, 0, 0}, {0.3f, 0, 0}, {1, 1, 1, 1}, 0.024f, 0.0f);
  EXPECT_EQ(f.lines.size(), 1u);  // shorter than a dash: still one
  f.lines.clear();
  view::draw_path(f, {0, 0, 0}, {11, 0, 0}, {1, 1, 1, 1}, 0.06f, 0.0f);
  EXPECT_EQ(f.lines.size(), 5u);  // dashes twice as long at twice the width: 10 slots
}

TEST(ViewTest, MarkerScaleGrowsWithDistanceBetweenOneAndEight) {
  EXPECT_EQ(view::marker_scale(10.0f), 1.0f);
  EXPECT_EQ(view::marker_scale(120.0f), 3.0f);
  EXPECT_EQ(view::marker_scale(1000.0f), 8.0f);
}

TEST(ViewTest, LoneMoveShowsOnlyItsRingAndAQueuedMoveAddsTwoLegs) {
  ShipScene sc = ship_scene();
  Entity& e = *sc.s.world.entity_mut(sc.ship);
  sc.s.selection = {sc.ship};
  e.order = order::Move{false, 0, metres(5000), metres(2000)};
  SceneFrame f = view::build_world_scene(sc.s, 1.0f, 1.6f);
  EXPECT_TRUE(f.lines.empty());
  const auto order_rings = [](const SceneFrame& frame) {
    return std::count_if(frame.sprites.begin(), frame.sprites.end(),
                         [](const SpriteInstance& s) { return s.pos[1] == 0.04f; });
  };
  EXPECT_EQ(order_rings(f), 1);
  e.order_queue.push_back(order::Move{false, 0, metres(5000), metres(6000)});
  f = view::build_world_scene(sc.s, 1.0f, 1.6f);
  EXPECT_EQ(order_rings(f), 2);
  EXPECT_GT(f.lines.size(), 2u);
}

TEST(ViewTest, SelectionRingIsGreenForOwnAndAlliedUnitsAndRedForOthers) {
  World w = test::small_world({.players = {{0, 0}, {1, 0}, {4, 1}}});
  const EntityId own = w.spawn(test::kLight, 0, 0, metres(1000), metres(2000));
  const EntityId ally = w.spawn(test::kLight, 1, 0, metres(3000), metres(2000));
  const EntityId enemy = w.spawn(test::kLight, 2, 0, metres(5000), metres(2000));
  Session s = test::session_on(std::move(w));
  s.fog_enabled = false;
  s.refresh_fog();
  s.selection = {own, ally, enemy};
  const float r = static_cast<float>(s.world.defs->unit(test::kLight).radius.raw) / 65536.0f * 0.01f;
  const SceneFrame f = view::build_world_scene(s, 1.0f, 1.6f);
  const Vec4f green{0.3f, 1.0f, 0.5f, 0.9f}, red{1.0f, 0.35f, 0.3f, 0.9f};
  struct Case {
    EntityId id;
    bool friendly;
  };
  for (const Case c : {Case{own, true}, {ally, true}, {enemy, false}}) {
    const Entity& e = *s.world.entity(c.id);
    const float x = session::to_render(e.pos.x), z = session::to_render(e.pos.y);
    EXPECT_EQ(rings(f, x, z, 1.5f * r + 0.3f, green), c.friendly) << "player " << int(e.owner);
    EXPECT_EQ(rings(f, x, z, 1.5f * r + 0.3f, red), !c.friendly) << "player " << int(e.owner);
  }
}

TEST(ViewTest, PowerAimDrawsItsCirclesOnlyForTheStrikeAndThePulse) {
  ShipScene sc = ship_scene();
  std::vector<PowerSlot>& powers = sc.s.world.players[0].powers;
  powers = {{0, 2, static_cast<std::uint8_t>(PowerKind::OrbitalStrike)},
            {0, 1, static_cast<std::uint8_t>(PowerKind::EmpPulse)},
            {0, 2, static_cast<std::uint8_t>(PowerKind::EmergencyWarp)}};
  sc.s.clock = 0.0f;  // the inner circle breathes with the clock: at 0 it is 0.85 of the outer
  struct Case {
    std::uint8_t power;
    std::optional<float> radius;  // render units; none: no aim circle
    Vec4f colour;
  };
  const Case cases[] = {
      {0, (1200.0f + 400.0f) * 0.01f, {1.0f, 0.3f, 0.2f, 0.9f}},
      {1, (1500.0f + 300.0f) * 0.01f, {0.4f, 0.75f, 1.2f, 0.9f}},
      {2, std::nullopt, {}},  // the warp shows no circle
      {3, std::nullopt, {}},  // a power the player does not have
  };
  const float x = 30.0f, z = -12.0f;
  for (const Case& c : cases) {
    sc.s.power_aim = PowerAim{c.power, metres(3000), metres(-1200)};
    const SceneFrame aimed = view::build_world_scene(sc.s, 1.0f, 1.6f);
    sc.s.power_aim.reset();
    const SceneFrame plain = view::build_world_scene(sc.s, 1.0f, 1.6f);
    if (!c.radius) {
      EXPECT_EQ(aimed.sprites.size(), plain.sprites.size()) << int(c.power);
      EXPECT_EQ(aimed.lines.size(), plain.lines.size()) << int(c.power);
      continue;
    }
    Vec4f faint = c.colour;
    faint[3] = 0.35f;
    EXPECT_TRUE(rings(aimed, x, z, *c.radius, c.colour)) << int(c.power);
    EXPECT_TRUE(rings(aimed, x, z, 0.85f * *c.radius, faint)) << int(c.power);
    EXPECT_FALSE(rings(plain, x, z, *c.radius, c.colour)) << int(c.power);
  }
}

TEST(ViewTest, RememberedPlatformStaysAsAHologramUntilItsSlotIsSeenAgain) {
  ShipScene sc = ship_scene();
  Session& s = sc.s;
  const EntityId refinery = s.world.spawn(test::kRefinery, 1, 0, metres(8000), metres(-3000));
  const SeenPlatform seen{metres(7000), metres(-2500), test::kRefinery, 0, 0, 1, 0, 0, 0};
  s.seen_platforms[refinery] = seen;
  const auto remembered = [&](const SceneFrame& f) {
    return std::count_if(f.units.begin(), f.units.end(), [&](const UnitInstance& u) {
      return u.mesh_id == test::kRefinery && u.instance.extra == Vec4f{0.0f, 0.0f, 0.35f, 0.0f} &&
             std::fabs(u.instance.m3[0] - 70.0f) < 1e-4f && std::fabs(u.instance.m3[2] + 25.0f) < 1e-4f;
    });
  };
  // Out of sight: drawn where it was last seen, in the owner's colour washed towards grey.
  s.visible.assign(s.world.entities.size(), 1);
  s.visible[refinery.index] = 0;
  SceneFrame f = view::build_world_scene(s, 1.0f, 1.6f);
  ASSERT_EQ(remembered(f), 1);
  const auto& c = s.world.players[1].colour;
  const auto it = std::find_if(f.units.begin(), f.units.end(), [](const UnitInstance& u) {
    return u.instance.extra[2] == 0.35f;
  });
  EXPECT_EQ(it->instance.team,
            (Vec4f{0.5f * c[0] + 0.2f, 0.5f * c[1] + 0.2f, 0.5f * c[2] + 0.2f, 1.0f}));
  // A slot beyond the visibility list counts as unseen too.
  s.visible.resize(refinery.index);
  EXPECT_EQ(remembered(view::build_world_scene(s, 1.0f, 1.6f)), 1);
  // Seen again: the live platform is drawn, not the memory, though the map still holds it.
  s.visible.assign(s.world.entities.size(), 1);
  EXPECT_EQ(remembered(view::build_world_scene(s, 1.0f, 1.6f)), 0);
  // Another system's memories are not drawn here.
  s.visible[refinery.index] = 0;
  s.seen_platforms[refinery].system = 1;
  EXPECT_EQ(remembered(view::build_world_scene(s, 1.0f, 1.6f)), 0);
}

}  // namespace
}  // namespace qv

// Where platforms may stand: the site each kind takes for a wanted point, and which Build
// commands name such a site.
#include "qv_sim/placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <variant>

#include "fixtures.h"

namespace qv {
namespace {

using namespace test;
using placement::Site;
using C = UnitCategory;

// One system of radius 20 km with a planet of radius 1000 m at (8000, 0) and the mouth of a lane
// to a second system at (0, 15000).
World placement_world() {
  Scene scene;
  scene.systems = {empty_system(), empty_system()};
  scene.systems[0].bodies = {planet(8000, 0, 1000)};
  scene.lanes = {lane(0, Vec2::from_int(0, 15000), 1, Vec2::from_int(0, -15000))};
  return world_of(scene);
}

Site site(const World& w, C category, std::int64_t x, std::int64_t y) {
  return placement::site_for(w, 0, fixture_def(category), Vec2::from_int(x, y));
}

TEST(Placement, EachKindHasItsSite) {
  const World w = placement_world();
  constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() >> 16;
  const struct {
    const char* name;
    C category;
    std::int64_t x, y;
    bool allowed;
  } cases[] = {
      {"open space exactly 2600 m from the star", C::Sensor, 2600, 0, false},
      {"open space just beyond the star's reach", C::Depot, 0, 2601, true},
      {"open space on the system's edge", C::Turret, 0, 20000, true},
      {"open space beyond the edge", C::HeavyDefense, 0, 20001, false},
      {"open space at body radius + 300 m", C::Sensor, 8000 - 1300, 0, false},
      {"open space just clear of the body", C::Sensor, 8000 - 1301, 0, true},
      {"a point at the far end of the number range", C::Sensor, kFar, -kFar, false},
      {"gate exactly 4000 m from the mouth", C::Gate, 0, 11000, false},
      {"orbit beyond body radius + 3000 m", C::Refinery, 8000 + 4001, 0, false},
      {"orbit with no body near", C::Refinery, -8000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Site s = site(w, c.category, c.x, c.y);
    EXPECT_EQ(s.allowed, c.allowed);
    EXPECT_FALSE(s.in_orbit);
    EXPECT_EQ(s.pos, Vec2::from_int(c.x, c.y));
  }
  // Nothing stands in a system or as a definition the world does not have.
  EXPECT_FALSE(placement::site_for(w, 2, fixture_def(C::Sensor), Vec2::from_int(0, 9000)).allowed);
  EXPECT_FALSE(placement::site_for(w, 0, 9999, Vec2::from_int(0, 9000)).allowed);
}

TEST(Placement, GatesSnapInsideTheMouthAndKeepApart) {
  World w = placement_world();
  const Site g = site(w, C::Gate, 500, 13000);
  EXPECT_TRUE(g.allowed);
  EXPECT_EQ(g.pos, Vec2::from_int(0, 15000 - 600));
  // Another gate, of any owner, at exactly 1500 m from the spot blocks it.
  put(w, C::Gate, 1, 0, 14400 - 1500);
  const Site blocked = site(w, C::Gate, 500, 13000);
  EXPECT_FALSE(blocked.allowed);
  EXPECT_EQ(blocked.pos, g.pos);
}

TEST(Placement, OrbitPlatformsTakeTheNearestFreeRun) {
  World w = placement_world();
  const std::uint16_t refinery = fixture_def(C::Refinery);
  const std::uint8_t width = w.defs->slot_width(refinery);
  const Site first = site(w, C::Refinery, 8000 + 2250, 0);
  ASSERT_TRUE(first.allowed);
  ASSERT_TRUE(first.in_orbit);
  EXPECT_EQ(first.body, 0);
  EXPECT_EQ(first.pos, w.orbit_slot_position(0, 0, first.slot, width));

  // A platform on that run moves the site to another free run.
  const EntityId taken = put(w, C::Refinery, 1, 0, 0);
  w.entity_mut(taken)->orbit = OrbitPlace{0, first.slot};
  const Site next = site(w, C::Refinery, 8000 + 2250, 0);
  EXPECT_TRUE(next.allowed);
  EXPECT_NE(next.slot, first.slot);
  EXPECT_FALSE(w.orbit_slots_free(0, 0, first.slot, width));

  // A hub needs four slots: a body with three has no run for it.
  w.map.systems[0].bodies[0].slots = 3;
  EXPECT_FALSE(site(w, C::Hub, 8000 + 2250, 0).allowed);
}

TEST(Placement, BuildCommandsMustNameTheSiteTheRulesGive) {
  const World w = placement_world();
  const std::uint16_t refinery = fixture_def(C::Refinery);
  const Vec2 slot0 = w.orbit_slot_position(0, 0, 0, w.defs->slot_width(refinery));
  const Vec2 gate_spot = Vec2::from_int(0, 14400);
  auto build = [](bool orbit, std::uint8_t body, std::uint8_t slot, std::uint16_t def,
                  std::uint16_t system,
                  Vec2 p) { return cmd::Build{orbit, body, slot, false, def, system, p.x, p.y}; };
  const struct {
    const char* name;
    cmd::Build build;
    bool allowed;
  } cases[] = {
      {"orbit run at its own position", build(true, 0, 0, refinery, 0, slot0), true},
      {"orbit platform in open space", build(false, 0, 0, refinery, 0, slot0), false},
      {"orbit run named by another slot", build(true, 0, 1, refinery, 0, slot0), false},
      {"orbit run off its position", build(true, 0, 0, refinery, 0, slot0 + Vec2::from_raw(1, 0)),
       false},
      {"orbit run of a body that does not exist", build(true, 7, 0, refinery, 0, slot0), false},
      {"gate on its spot", build(false, 0, 0, fixture_def(C::Gate), 0, gate_spot), true},
      {"gate beside its spot",
       build(false, 0, 0, fixture_def(C::Gate), 0, Vec2::from_int(0, 14000)), false},
      {"sensor in open space",
       build(false, 0, 0, fixture_def(C::Sensor), 0, Vec2::from_int(0, 9000)), true},
      {"sensor flagged in orbit",
       build(true, 0, 0, fixture_def(C::Sensor), 0, Vec2::from_int(0, 9000)), false},
      {"sensor at the star", build(false, 0, 0, fixture_def(C::Sensor), 0, Vec2{}), false},
      {"sensor in a system that does not exist",
       build(false, 0, 0, fixture_def(C::Sensor), 5, Vec2::from_int(0, 9000)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placement::allows(w, c.build), c.allowed);
  }
}

// A builder of player 0 beside the planet, whose first orbit run an own refinery already holds.
struct BuildScene {
  World world = placement_world();
  EntityId builder;
  std::uint8_t width = 0;
};

BuildScene build_scene() {
  BuildScene s;
  World& w = s.world;
  s.width = w.defs->slot_width(fixture_def(C::Refinery));
  Entity& held = *w.entity_mut(put(w, C::Refinery, 0, 0, 0));
  held.orbit = OrbitPlace{0, 0};
  held.pos = w.orbit_slot_position(0, 0, 0, s.width);
  s.builder = put(w, C::Builder, 0, 3000, 3000);
  return s;
}

bool told_cant_build(const World& w) {
  for (const Event& e : w.events) {
    const auto* m = std::get_if<event::PlayerMessage>(&e);
    if (m != nullptr && m->player == 0 && m->text == "Can't build there") return true;
  }
  return false;
}

std::size_t count_of(const World& w, std::uint16_t def) {
  std::size_t n = 0;
  for (const Entity& e : w.entities) n += e.alive && e.def == def ? 1 : 0;
  return n;
}

// A Build command off the rules is refused when the tick applies it: the player is told, and the
// world goes on exactly as if it had never been sent (no order, no site, nothing paid). A legal
// one beside them shows the same run would have built.
TEST(Placement, BuildCommandsOffTheRulesAreRefusedWhenApplied) {
  const std::uint16_t refinery = fixture_def(C::Refinery);
  const std::uint16_t sensor = fixture_def(C::Sensor);
  const std::uint8_t width = build_scene().width;
  // A run that shares its first slot with the held one's last.
  const auto overlap = static_cast<std::uint8_t>(width - 1);
  const Vec2 overlap_at = build_scene().world.orbit_slot_position(0, 0, overlap, width);
  const struct {
    const char* name;
    cmd::Build build;
    bool allowed;
  } cases[] = {
      {"a sensor at the star's centre", {false, 0, 0, false, sensor, 0, {}, {}}, false},
      {"a refinery in open space",
       {false, 0, 0, false, refinery, 0, metres(-8000), metres(0)}, false},
      {"a depot outside the system",
       {false, 0, 0, false, fixture_def(C::Depot), 0, metres(0), metres(20001)}, false},
      {"a refinery on a run overlapping an occupied one",
       {true, 0, overlap, false, refinery, 0, overlap_at.x, overlap_at.y}, false},
      {"a sensor in open space", {false, 0, 0, false, sensor, 0, metres(0), metres(5000)}, true},
  };
  constexpr int kTicks = 600;  // long enough for the builder to reach any of the sites
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildScene sent = build_scene();
    BuildScene unsent = build_scene();
    World& w = sent.world;
    const Player before = w.players[0];
    const std::size_t sites = count_of(w, c.build.def);
    w.tick_once({Command{{sent.builder}, c.build, 0}});
    unsent.world.tick_once({});
    EXPECT_EQ(told_cant_build(w), !c.allowed);
    for (int t = 0; t < kTicks; ++t) {
      w.tick_once({});
      unsent.world.tick_once({});
    }
    if (c.allowed) {
      EXPECT_EQ(count_of(w, c.build.def), sites + 1);
      EXPECT_LT(w.players[0].ore, before.ore);
    } else {
      EXPECT_EQ(count_of(w, c.build.def), sites);
      EXPECT_EQ(w.players[0].ore, before.ore);
      EXPECT_EQ(w.players[0].gas, before.gas);
      EXPECT_EQ(w.state_hash(), unsent.world.state_hash());
    }
  }
}

}  // namespace
}  // namespace qv

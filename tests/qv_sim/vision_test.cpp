// Vision: the sight circles of a side, cloak, shrouds, sensor sweeps and static nebulae.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_sim/fixtures.h"
#include "qv_sim/vision.h"
#include "qv_sim/world.h"

namespace qv::vision_cases {
namespace {

using test::metres;
using test::shared_defs;

constexpr std::uint16_t kScout = 3;  // sees 9000 m
constexpr std::uint16_t kLight = 4;  // radius 70 m
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kSensor = 16;
constexpr std::uint16_t kShroud = 21;

// Two systems. Player 0 views; player 2 is its ally; players 1 and 3 are enemies of it and of
// each other. System 0 holds a Static nebula of 3000 m at (-10000, 0) and an Ion one beyond it.
World vision_world(std::shared_ptr<const Defs> defs = test::fixture_defs()) {
  // The two nebulae share a radius and an x but lie 10000 m apart, so with 3000 m each they do not
  // overlap and a point can be in one at most.
  test::Scene scene;
  scene.defs = std::move(defs);
  scene.systems = test::empty_systems(2);
  Nebula ion;
  ion.pos = Vec2::from_int(-10000, 10000);
  ion.radius = metres(3000);
  ion.kind = NebulaKind::Ion;
  // Copied from the Ion nebula to inherit its radius; position and kind are then replaced. The Ion
  // one goes first in the list, so a lookup has to pass over it to find the Static one.
  Nebula still = ion;
  still.pos = Vec2::from_int(-10000, 0);
  still.kind = NebulaKind::Static;
  scene.systems[0].nebulae = {ion, still};
  scene.players = test::allies_and_enemy();
  // Must come before world_of builds the world. Team 2 makes this fourth player hostile to both
  // the viewer's side and player 1.
  scene.players.push_back({"Di", false, 0, 2});
  return test::world_of(scene);
}

// Gives back the whole id, since its index serves both the entity list and the visibility array.
EntityId put(World& w, std::uint16_t def, std::uint8_t owner, Fixed x, Fixed y,
             std::uint16_t system = 0) {
  return w.spawn(def, owner, system, x, y);
}

// Visibility holds one byte per slot, 1 for seen. Using at() turns a list that is too short into
// an exception instead of a read past its end.
std::uint8_t seen(const Visibility& v, EntityId id) { return v.visible.at(id.index); }

// Each unit tests one rule. The range edge counts, one raw unit more does not, and sight stays
// inside its system. Own and allied ships are seen wherever they are, cloaked or not. Death
// overrides all of this: even the viewer's own dead ship, 10 m from the scout, reads 0.
TEST(Vision, OwnAndAlliedUnitsAreAlwaysSeenOthersOnlyInsideAnEye) {
  World w = vision_world();
  const EntityId scout = put(w, kScout, 0, metres(0), metres(0));
  const Fixed range = w.defs->unit(kScout).sensor_range;
  const EntityId edge = put(w, kLight, 1, range, metres(0));
  const EntityId beyond = put(w, kLight, 1, metres(0), -range - Fixed::from_raw(1));
  const EntityId other_system = put(w, kLight, 1, metres(0), metres(0), 1);
  // This ship and the ally below also look into system 1. They stand 15000 m or more from the
  // enemy at its centre, so that their eyes do not reveal it.
  const EntityId own_cloaked = put(w, kLight, 0, metres(15000), metres(0), 1);
  w.entities[own_cloaked.index].cloaked = true;
  const EntityId allied = put(w, kLight, 2, metres(-15000), metres(15000), 1);
  const EntityId dead = put(w, kLight, 1, metres(10), metres(0));
  w.entities[dead.index].alive = false;
  const EntityId dead_own = put(w, kLight, 0, metres(10), metres(0));
  w.entities[dead_own.index].alive = false;

  const Visibility v = vision::compute(w, 0);
  // Dead slots keep their place in the array, so an entity's index can be used on it directly.
  ASSERT_EQ(v.visible.size(), w.entities.size());
  EXPECT_EQ(seen(v, scout), 1);
  EXPECT_EQ(seen(v, edge), 1);
  EXPECT_EQ(seen(v, beyond), 0);
  EXPECT_EQ(seen(v, other_system), 0);
  EXPECT_EQ(seen(v, own_cloaked), 1);
  EXPECT_EQ(seen(v, allied), 1);
  EXPECT_EQ(seen(v, dead), 0);
  EXPECT_EQ(seen(v, dead_own), 0);
  // The ally's eyes are the viewer's too, in slot order.
  ASSERT_EQ(v.eyes.size(), 3u);
  EXPECT_EQ(v.eyes[0], (Eye{metres(0), metres(0), 0, range}));
  EXPECT_EQ(v.eyes[2].system, 1);
  EXPECT_EQ(v.eyes[2].x, metres(-15000));
}

// At 5000 m the ship is well inside the scout's 9000 m sight, so only the cloak can hide it. Being
// in sight and being detected are separate conditions.
TEST(Vision, CloakedEnemiesNeedAnAllyWithin1500MetresOrASweep) {
  World w = vision_world();
  put(w, kScout, 0, metres(0), metres(0));
  const EntityId cloaked = put(w, kLight, 1, metres(5000), metres(0));
  w.entities[cloaked.index].cloaked = true;
  EXPECT_EQ(seen(vision::compute(w, 0), cloaked), 0);

  // An ally's ship close enough detects it for the whole side.
  const EntityId picket = put(w, kLight, 2, metres(6500), metres(0));
  EXPECT_EQ(seen(vision::compute(w, 0), cloaked), 1);
  w.entities[picket.index].alive = false;

  // An allied sweep sees it even where no eye reaches; an enemy's sweep does not help.
  w.entities[cloaked.index].pos = Vec2::from_int(15000, 0);
  w.area_effects.push_back(AreaEffect{metres(15000), metres(2000), metres(2000), 500, 0, 1});
  EXPECT_EQ(seen(vision::compute(w, 0), cloaked), 0);
  w.area_effects.push_back(AreaEffect{metres(15000), metres(2000), metres(2000), 500, 0, 2});
  EXPECT_EQ(seen(vision::compute(w, 0), cloaked), 1);
  // Only the allied sweep is moved, to the other system; the enemy's stays over the ship and still
  // gives player 0 nothing.
  w.area_effects.back().system = 1;
  EXPECT_EQ(seen(vision::compute(w, 0), cloaked), 0);
}

// All four units are within the scout's 9000 m, so without the shroud each would be seen, as the
// unfinished row confirms. A finished shroud hides its side's units, itself included, but not
// player 3's ship 1000 m away from it.
TEST(Vision, FinishedShroudsHideTheirSideUnlessAnEyeIsClose) {
  struct Case {
    const char* what;
    Fixed shroud_progress;
    bool swept;
    std::uint8_t ship, shroud, close_ship, third_party;
  };
  // 30000 raw is about 0.46, a shroud still being built, which hides nothing yet.
  const Fixed site = Fixed::from_raw(30000);
  const Case cases[] = {
      {"finished shroud", Fixed::one(), false, 0, 0, 1, 1},
      {"unfinished shroud", site, false, 1, 1, 1, 1},
      {"swept", Fixed::one(), true, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    World w = vision_world();
    put(w, kScout, 0, metres(0), metres(0));
    const EntityId shroud = put(w, kShroud, 1, metres(7000), metres(0));
    w.entities[shroud.index].progress = c.shroud_progress;
    const EntityId ship = put(w, kLight, 1, metres(2000), metres(0));       // 5000 m from it
    // 1270 m is the ship's 70 m radius plus 1200 m, the furthest an eye still sees through a
    // shroud. The plain ship at 2000 m is past that limit.
    const EntityId close_ship = put(w, kLight, 1, metres(1270), metres(0));  // radius + 1200
    const EntityId third_party = put(w, kLight, 3, metres(6000), metres(0));
    if (c.swept) {
      // Centred on the shroud with a radius of 6000 m, the sweep spans x from 1000 to 13000 and so
      // covers all four units, the nearest at 1270.
      w.area_effects.push_back(AreaEffect{metres(7000), metres(0), metres(6000), 99, 0, 0});
    }
    const Visibility v = vision::compute(w, 0);
    EXPECT_EQ(seen(v, ship), c.ship) << c.what;
    EXPECT_EQ(seen(v, shroud), c.shroud) << c.what;
    EXPECT_EQ(seen(v, close_ship), c.close_ship) << c.what;
    EXPECT_EQ(seen(v, third_party), c.third_party) << c.what << ": not the shroud's ally";
  }
}

TEST(Vision, EyeRadiusBySensorsStaticNebulaConstructionAndTransit) {
  // A private copy with a round 8000 m range, so the quartered and boosted radii below are easy to
  // follow and other tests keep the shared numbers.
  auto defs = std::make_shared<Defs>(*shared_defs());
  defs->units[kSensor].sensor_range = metres(8000);
  World w = vision_world(defs);
  // Research belongs to the ally alone. Its platform must use its own owner's levels, not the
  // viewer's, though the eye serves the whole side.
  w.players[2].research[static_cast<std::size_t>(ResearchKind::Sensors)] = 2;
  const Fixed x = metres(-10000);
  const Fixed static_edge = metres(3000);
  put(w, kSensor, 0, x, metres(0));      // inside the Static nebula
  put(w, kSensor, 2, x, static_edge);    // an ally's, on its boundary
  put(w, kSensor, 0, x, metres(10000));  // inside the Ion nebula
  const EntityId site = put(w, kHub, 0, x, metres(0));
  w.entities[site.index].progress = Fixed::from_raw(500);
  // A ship in transit gives no eye, so its slot is skipped and the eyes after it move up by one:
  // the last platform is eyes[4], not eyes[5].
  const EntityId jumping = put(w, kScout, 0, metres(0), metres(0));
  w.entities[jumping.index].jump_timer = 4;
  const EntityId outside = put(w, kSensor, 0, x, static_edge + Fixed::from_raw(1));

  const Visibility v = vision::compute(w, 0);
  ASSERT_EQ(v.eyes.size(), 5u) << "the ship in transit gives none";
  // A Static nebula quarters the range: 8000 / 4 = 2000 m.
  EXPECT_EQ(v.eyes[0].radius, metres(2000));
  // The nebula's boundary still counts as inside. 8000 m x 1.2 is 8000 x 78643 raw, and a quarter
  // of that is 157286000 raw, just under 2400 m.
  EXPECT_EQ(v.eyes[1].radius, Fixed::from_raw(157286000));
  EXPECT_EQ(v.eyes[2].radius, metres(8000));
  // The construction site is given 1500 m here although it too stands in the Static nebula.
  EXPECT_EQ(v.eyes[3].radius, metres(1500));
  EXPECT_EQ(v.eyes[4].radius, metres(8000));
  // The radius alone would not tell this eye from the one in the Ion nebula, so the position ties
  // it to the platform one raw unit outside the Static edge.
  EXPECT_EQ(v.eyes[4].y, w.entities[outside.index].pos.y);
}

// With the eye at x = 100 and a radius of 500, x = 600 is the last point covered. The same spot in
// another system is not covered, and an empty list covers nothing.
TEST(Vision, CoversOnlyPointsOfTheEyesSystemWithinItsRadius) {
  const std::vector<Eye> eyes = {{metres(100), metres(200), 1, metres(500)}};
  EXPECT_TRUE(vision::covers(eyes, 1, metres(600), metres(200)));
  EXPECT_FALSE(vision::covers(eyes, 1, metres(600) + Fixed::from_raw(1), metres(200)));
  EXPECT_FALSE(vision::covers(eyes, 0, metres(100), metres(200)));
  EXPECT_FALSE(vision::covers({}, 1, metres(100), metres(200)));
}

}  // namespace
}  // namespace qv::vision_cases

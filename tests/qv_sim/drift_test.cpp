// Mobile bases: which body a parked base grazes, where a base is sent to graze, when the computer
// player moves one; drones: leash, orders, launches and orphans.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "../common/entity_at.h"
#include "qv_sim/drift.h"
#include "qv_sim/fixtures.h"
#include "qv_sim/world.h"

namespace qv::mobile_base_cases {
namespace {

using test::at;
using test::metres;
using test::shared_defs;

constexpr std::uint8_t kKesh = 3;
constexpr std::uint16_t kKeshBuilder = 66;  // unarmed
constexpr std::uint16_t kKeshLight = 70;    // armed
constexpr std::uint16_t kCarrier = 73;      // Hive Carrier, four drones
constexpr std::uint16_t kMobileHub = 76;
constexpr std::uint16_t kMobileRefinery = 77;
constexpr std::uint16_t kMobileHabitat = 78;
constexpr std::uint16_t kDrone = 88;

Body body(std::int64_t x, std::int64_t y, std::int64_t radius, std::int64_t ore = 1000,
          std::int64_t gas = 1000, std::int64_t crew = 1000) {
  Body b;
  b.pos = Vec2::from_int(x, y);
  b.radius = metres(radius);
  b.ore = b.ore_max = metres(ore);
  b.gas = b.gas_max = metres(gas);
  b.crew = b.crew_max = metres(crew);
  b.slots = 12;
  return b;
}

// Systems 0 and 1 joined by a lane; player 0 and 1 are Kesh enemies, player 2 allied with 0.
World kesh_world(std::vector<Body> system0, std::vector<Body> system1 = {},
                 std::shared_ptr<const Defs> defs = shared_defs()) {
  test::Scene scene;
  scene.defs = std::move(defs);  // the Kesh's own flying platforms
  scene.systems = test::empty_systems(2);
  scene.systems[0].bodies = std::move(system0);
  scene.systems[1].bodies = std::move(system1);
  scene.lanes = {test::lane(0, Vec2::from_int(9000, 0), 1, Vec2::from_int(-9000, 0))};
  scene.players = {{"Ada", false, kKesh, 0}, {"Bo", false, kKesh, 1}, {"Cy", false, kKesh, 0}};
  return test::world_of(scene);
}

EntityId put(World& w, std::uint16_t def, std::uint8_t owner, Vec2 pos, std::uint16_t system = 0) {
  return w.spawn(def, owner, system, pos.x, pos.y);
}

Vec2 xy(std::int64_t x, std::int64_t y) { return Vec2::from_int(x, y); }

TEST(GrazeTarget, BandSpeedOrderAndTies) {
  // Bodies of radius 2000 at (+-4000, 0): the band reaches 4200 m from either centre, so the
  // star is in both bands at the same distance.
  const Fixed edge = metres(4000 + 2000 + 2200);
  const Fixed three = metres(3);
  const Fixed just_over_three = Fixed::from_raw(three.raw + 656);  // 3.01 m per tick
  struct Case {
    const char* what;
    Vec2 pos;
    Vec2 vel;
    Order order;
    std::optional<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"on the band's edge", Vec2{edge, Fixed::zero()}, {}, order::Idle{}, 0},
      {"one raw unit beyond", Vec2{edge + Fixed::from_raw(1), Fixed::zero()}, {}, order::Idle{},
       std::nullopt},
      {"nearer body wins", xy(-100, 0), {}, order::Idle{}, 1},
      {"equal distance: earlier body", xy(0, 0), {}, order::Idle{}, 0},
      {"drifting at exactly 3 m per tick", xy(5000, 0), Vec2{Fixed::zero(), three},
       order::Hold{}, 0},
      {"drifting at 3.01 m per tick", xy(5000, 0), Vec2{Fixed::zero(), just_over_three},
       order::Idle{}, std::nullopt},
      {"standing still under a Move order", xy(5000, 0), {},
       order::Move{false, 0, metres(5000), metres(0)}, std::nullopt},
      {"escorting", xy(5000, 0), {}, order::Escort{}, std::nullopt},
  };
  for (const Case& c : cases) {
    World w = kesh_world({body(4000, 0, 2000), body(-4000, 0, 2000)});
    const EntityId base = put(w, kMobileRefinery, 0, c.pos);
    at(w, base).vel = c.vel;
    at(w, base).order = c.order;
    EXPECT_EQ(drift::graze_target(w, base.index), c.expected) << c.what;
  }

  World w = kesh_world({body(4000, 0, 2000)});
  const EntityId site = put(w, kMobileRefinery, 0, xy(5000, 0));
  at(w, site).progress = Fixed::from_raw(60000);
  const EntityId fixed_refinery = put(w, 11, 0, xy(5000, 0));
  const EntityId in_transit = put(w, kMobileRefinery, 0, xy(5000, 0));
  at(w, in_transit).jump_timer = 3;
  EXPECT_EQ(drift::graze_target(w, site.index), std::nullopt) << "unfinished";
  EXPECT_EQ(drift::graze_target(w, fixed_refinery.index), std::nullopt) << "not mobile";
  EXPECT_EQ(drift::graze_target(w, in_transit.index), std::nullopt) << "in transit";
}

TEST(ChooseGrazeBody, ArmedEnemiesExcludeABodyUnarmedOnesDoNot) {
  // Body 0 is nearer the base; body 1 is the fallback.
  struct Case {
    const char* what;
    std::uint16_t enemy_def;
    std::uint8_t enemy_owner;
    Fixed enemy_x;  // from body 0's centre at (-8000, 0), along the axis away from the base
    Vec2 expected;
  };
  const Fixed exclusion = metres(4500);
  const Case cases[] = {
      {"armed enemy at 4500 m", kKeshLight, 1, exclusion, xy(5400, 0)},
      {"armed enemy one raw unit farther", kKeshLight, 1, exclusion + Fixed::from_raw(1),
       xy(-5400, 0)},
      {"unarmed enemy on the body", kKeshBuilder, 1, Fixed::zero(), xy(-5400, 0)},
      {"armed ally on the body", kKeshLight, 2, Fixed::zero(), xy(-5400, 0)},
  };
  for (const Case& c : cases) {
    World w = kesh_world({body(-8000, 0, 1000), body(8000, 0, 1000)});
    const EntityId base = put(w, kMobileRefinery, 0, xy(-1000, 0));
    put(w, c.enemy_def, c.enemy_owner, Vec2{metres(-8000) - c.enemy_x, Fixed::zero()});
    EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 0), c.expected)
        << c.what;
  }
}

TEST(ChooseGrazeBody, ResourceTestDependsOnTheBasesKind) {
  // A single body holding 200 ore, 51 gas and 151 crew (402 in all).
  struct Case {
    std::uint16_t def;
    Body b;
    bool chosen;
  };
  const Case cases[] = {
      {kMobileRefinery, body(8000, 0, 1000, 200, 51, 0), true},   // ore + gas 251
      {kMobileRefinery, body(8000, 0, 1000, 200, 50, 999), false},  // 250; crew does not count
      {kMobileHub, body(8000, 0, 1000, 200, 50, 51), true},       // all three 301
      {kMobileHub, body(8000, 0, 1000, 200, 50, 50), false},
      {kMobileHabitat, body(8000, 0, 1000, 0, 0, 151), true},
      {kMobileHabitat, body(8000, 0, 1000, 999, 999, 150), false},
  };
  for (const Case& c : cases) {
    World w = kesh_world({c.b});
    const EntityId base = put(w, c.def, 0, xy(0, 0));
    EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 0).has_value(),
              c.chosen)
        << "def " << c.def << " ore " << c.b.ore.whole() << " gas " << c.b.gas.whole()
        << " crew " << c.b.crew.whole();
  }
}

TEST(ChooseGrazeBody, ABodyASiblingGrazesIsALastResort) {
  // The base sits on body 0's parking circle (cost 0) beside a sibling already grazing it; the
  // taken body then costs (16384 m)^2. Body 1's nearest parking point is 14800 m away (cheaper)
  // in the first case and 23800 m (dearer) in the second.
  struct Case {
    const char* what;
    Body other;
    Vec2 expected;
  };
  const Case cases[] = {
      {"free body nearer than 16384 m", body(10000, 0, 1000), xy(7400, 0)},
      {"free body beyond 16384 m", body(19000, 0, 1000), xy(-7400, 0)},
      {"free body too poor", body(10000, 0, 1000, 100, 100, 0), xy(-7400, 0)},
  };
  for (const Case& c : cases) {
    World w = kesh_world({body(-10000, 0, 1000), c.other});
    put(w, kMobileRefinery, 0, xy(-8000, 0));  // grazes body 0
    const EntityId base = put(w, kMobileRefinery, 0, xy(-7400, 0));
    EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 0), c.expected)
        << c.what;
  }

  // A sibling of another kind, or another player's refinery, does not take the body.
  World w = kesh_world({body(-10000, 0, 1000), body(10000, 0, 1000)});
  put(w, kMobileHub, 0, xy(-8000, 0));
  put(w, kMobileRefinery, 2, xy(-8000, 0));
  const EntityId base = put(w, kMobileRefinery, 0, xy(-7400, 0));
  EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 0), xy(-7400, 0));
  EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation + 1, 0), std::nullopt)
      << "stale generation";
  EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 7), std::nullopt)
      << "no such system";
}

TEST(ChooseGrazeBody, FromAnotherSystemTheParkingPointFacesTheStar) {
  World w = kesh_world({body(10000, 0, 1000), body(0, -6000, 1000)}, {});
  const EntityId base = put(w, kMobileRefinery, 0, xy(-15000, 0), 1);
  // Body 1's star-side point (0, -3400) is nearer the star than body 0's (7400, 0).
  EXPECT_EQ(drift::choose_graze_body(w, 0, base.index, base.generation, 0), xy(0, -3400));
}

TEST(MoveMobileBases, LeavesABaseWhileItsBodyHoldsMoreThan60) {
  for (const std::int64_t left : {61, 60}) {
    World w = kesh_world({body(-8000, 0, 1000, left - 40, 20, 20), body(8000, 0, 1000)});
    const EntityId base = put(w, kMobileRefinery, 0, xy(-6400, 0));
    ai::move_mobile_bases(w, 0, 0);
    if (left == 61) {
      EXPECT_EQ(at(w, base).order, Order(order::Idle{}));
    } else {
      EXPECT_EQ(at(w, base).order, Order(order::Move{false, 0, metres(5400), metres(0)}));
    }
  }
}

TEST(MoveMobileBases, TriesItsSystemThenHomeThenSuppliedNeighbours) {
  // Nothing worth grazing in system 0; system 1 only counts once the player supplies it.
  for (const bool supplied : {false, true}) {
    World w = kesh_world({body(-8000, 0, 1000, 10, 10, 10)}, {body(5000, 0, 1000)});
    w.players[0].supplied[1] = supplied;
    const EntityId base = put(w, kMobileRefinery, 0, xy(-6400, 0));
    const EntityId busy = put(w, kMobileRefinery, 0, xy(-6400, 100));
    at(w, busy).order = order::Hold{};
    const EntityId site = put(w, kMobileRefinery, 0, xy(-6400, 200));
    at(w, site).progress = Fixed::from_raw(100);
    ai::move_mobile_bases(w, 0, 0);
    if (supplied) {
      EXPECT_EQ(at(w, base).order, Order(order::Move{false, 1, metres(2400), metres(0)}));
    } else {
      EXPECT_EQ(at(w, base).order, Order(order::Idle{}));
    }
    EXPECT_EQ(at(w, busy).order, Order(order::Hold{}));
    EXPECT_EQ(at(w, site).order, Order(order::Idle{}));
  }
}

// Drones: the carrier stands at the star; launches are kept out of the way unless tested.
struct DroneWorld {
  World w = kesh_world({});
  EntityId carrier = put(w, kCarrier, 0, xy(0, 0));

  DroneWorld() { at(w, carrier).next_drone = 1'000'000; }
  EntityId drone(Vec2 pos, std::uint16_t system = 0) {
    const EntityId id = put(w, kDrone, 0, pos, system);
    at(w, id).parent = carrier;
    return id;
  }
  void pass(std::uint64_t tick) {
    w.tick = tick;
    drift::update_drones(w);
  }
};

TEST(Drones, LeashKeepsThemWithin11400MetresOfTheCarrierInItsSystem) {
  DroneWorld d;
  const EntityId on_leash = d.drone(xy(11400, 0));
  const EntityId beyond = d.drone(Vec2{metres(11400) + Fixed::from_raw(1), Fixed::zero()});
  const EntityId elsewhere = d.drone(xy(0, 0), 1);
  d.pass(5);
  EXPECT_NE(d.w.entity(on_leash), nullptr);
  EXPECT_EQ(d.w.entity(beyond), nullptr);
  EXPECT_EQ(d.w.entity(elsewhere), nullptr);
  EXPECT_EQ(d.w.free_slots, (std::vector<std::uint32_t>{beyond.index, elsewhere.index}));
  EXPECT_TRUE(d.w.events.empty()) << "vanishing raises no event";

  // A carrier in a jump loses every drone.
  at(d.w, d.carrier).jump_timer = 1;
  d.pass(10);
  EXPECT_EQ(d.w.entity(on_leash), nullptr);
}

TEST(Drones, IdleDronesCircleTheCarrierOnARingPerSlot) {
  DroneWorld d;
  at(d.w, d.carrier).pos = xy(1000, -2000);
  std::vector<EntityId> drones;
  for (int i = 0; i < 5; ++i) drones.push_back(d.drone(xy(1000, -2000)));  // slots 1 to 5
  // (37 x 1 + 12251) x 300 is a quarter turn modulo 65536: slot 1 sits straight "above".
  d.pass(12251 * 5);
  for (const EntityId id : drones) {
    const auto* move = std::get_if<order::Move>(&at(d.w, id).order);
    ASSERT_NE(move, nullptr) << "slot " << id.index;
    EXPECT_EQ(move->system, 0);
    EXPECT_FALSE(move->attack_move);
    const Vec2 offset = Vec2{move->x, move->y} - xy(1000, -2000);
    const std::int64_t ring = 800 + 250 * (id.index % 3);
    EXPECT_NEAR(offset.length().raw, metres(ring).raw, 65536) << "slot " << id.index;
  }
  const auto& first = std::get<order::Move>(at(d.w, drones[0]).order);
  const Vec2 first_point{first.x, first.y};
  EXPECT_EQ(first_point, xy(1000, -2000 + 1050));
  EXPECT_EQ(drones[4].index, 5u);  // the ring of slot 5 is 1300 m, checked above
}

TEST(Drones, AttackTheCarriersTargetOrTheNearestVisibleEnemyInReach) {
  DroneWorld d;
  const EntityId drone = d.drone(xy(-500, 0));
  put(d.w, kKeshLight, 1, xy(-3801, 0));  // nearest to the drone, but out of the carrier's reach
  const EntityId cloaked = put(d.w, kKeshLight, 1, xy(-3700, 0));
  at(d.w, cloaked).cloaked = true;
  put(d.w, kKeshLight, 2, xy(-600, 0));  // an ally
  const EntityId in_transit = put(d.w, kKeshBuilder, 1, xy(-400, 0));
  at(d.w, in_transit).jump_timer = 7;
  const EntityId far_enemy = put(d.w, kKeshBuilder, 1, xy(3800, 0));
  const EntityId near_enemy = put(d.w, kKeshBuilder, 1, xy(0, 3000));
  d.pass(5);
  EXPECT_EQ(at(d.w, drone).order, Order(order::Attack{near_enemy}));
  EXPECT_EQ(at(d.w, drone).target, near_enemy);

  at(d.w, d.carrier).target = far_enemy;
  d.pass(10);
  EXPECT_EQ(at(d.w, drone).order, Order(order::Attack{far_enemy}));
}

TEST(Drones, LaunchesAtTThenTPlus20ThenEvery160) {
  auto defs = std::make_shared<Defs>(*shared_defs());
  defs->units[kCarrier].drone_count = 3;
  World w = kesh_world({}, {}, defs);
  const EntityId carrier = put(w, kCarrier, 0, xy(2000, 0));
  std::vector<std::uint64_t> launches;
  std::size_t seen = 0;
  for (std::uint64_t t = 5; t <= 600; t += 5) {
    w.tick = t;
    drift::update_drones(w);
    std::size_t n = 0;
    for (const Entity& e : w.entities) n += e.alive && e.parent == carrier;
    if (n > seen) launches.push_back(t);
    seen = n;
  }
  EXPECT_EQ(launches, (std::vector<std::uint64_t>{5, 25, 185}));
  const Entity& first = w.entities[carrier.index + 1];
  EXPECT_EQ(first.def, kDrone);
  EXPECT_EQ(first.owner, 0);
  EXPECT_EQ(first.pos, xy(2400, 0));  // 400 m out at angle 0

  // A lost drone is replaced once the carrier's next launch tick comes.
  w.entities[carrier.index + 2].hull = Fixed::zero();
  w.tick_once({});  // tick 601: the death pass removes it
  ASSERT_FALSE(w.entities[carrier.index + 2].alive);
  const std::uint64_t next = w.entities[carrier.index].next_drone;
  EXPECT_EQ(next, 185u + 160u);
  for (std::uint64_t t = 605; t <= 650; t += 5) {
    w.tick = t;
    drift::update_drones(w);
  }
  std::size_t n = 0;
  for (const Entity& e : w.entities) n += e.alive && e.parent == carrier;
  EXPECT_EQ(n, 3u);
}

TEST(Drones, ADroneOfADeadCarrierIsDestroyedOnTheNextDronePass) {
  DroneWorld d;
  const EntityId drone = d.drone(xy(500, 0));
  Entity& carrier = at(d.w, d.carrier);
  carrier.alive = false;
  d.w.free_slots.push_back(d.carrier.index);
  d.w.tick = 4;
  d.w.tick_once({});  // tick 5: a drone pass
  EXPECT_FALSE(at(d.w, drone).alive);
  EXPECT_LE(at(d.w, drone).hull, Fixed::zero());
  std::size_t destroyed = 0;
  for (const Event& e : d.w.events) {
    if (const auto* x = std::get_if<event::Destroyed>(&e)) {
      ++destroyed;
      EXPECT_EQ(x->def, kDrone);
    }
  }
  EXPECT_EQ(destroyed, 1u);
}

}  // namespace
}  // namespace qv::mobile_base_cases

// The movement phase: goals and arrival radii, stand-off, lane jumps and guarded lanes,
// separation, asteroid fields, stun and transit, facing and the system edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "../common/entity_at.h"
#include "qv_sim/fixtures.h"
#include "qv_sim/movement.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

using test::at;
using test::metres;
using test::shared_defs;

constexpr std::uint16_t kBuilder = 0;
constexpr std::uint16_t kHarvester = 1;
constexpr std::uint16_t kLight = 4;  // two 1750 m weapons, 50 m per tick
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kRefinery = 11;
constexpr std::uint16_t kLightYard = 13;
constexpr std::uint16_t kGate = 20;

const Vec2 kHomeMouth = Vec2::from_int(10000, 0);  // the lane's end in system 0
const Vec2 kFarMouth = Vec2::from_int(-10000, 0);  // and in system 1

// Two systems of radius 16 km, joined by one lane unless `lane` is false. System 0 holds a body
// at (8000, 0) and an ore field at (-8000, 0). Players 0 and 2 are allies, player 1 the enemy.
World two_systems(bool lane = true) {
  test::Scene scene;
  scene.defs = shared_defs();  // the speeds, turn rates and sizes of the shipped classes
  scene.systems = test::empty_systems(2, 16000);
  scene.systems[0].name = "Home";
  scene.systems[1].name = "Far";
  scene.systems[0].bodies.push_back(test::planet(8000, 0, 900));
  AsteroidField f;
  f.pos = Vec2::from_int(-8000, 0);
  f.radius = metres(1500);
  scene.systems[0].fields.push_back(f);
  if (lane) scene.lanes.push_back(test::lane(0, kHomeMouth, 1, kFarMouth));
  scene.players = test::allies_and_enemy();
  scene.rules.seed = 7;
  return test::world_of(scene);
}

EntityId spawn(World& w, std::uint16_t def, std::uint8_t owner, Vec2 at, std::uint16_t sys = 0) {
  return w.spawn(def, owner, sys, at.x, at.y);
}

void run(World& w, int ticks) {
  for (int i = 0; i < ticks; ++i) movement::run(w);
}

Fixed distance(Vec2 a, Vec2 b) { return (a - b).length(); }

// Signed difference of two headings, in Angle16 units.
int angle_gap(Angle16 a, Angle16 b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

Angle16 heading(Vec2 v) { return fixed::atan2(v.x, v.y); }

TEST(Movement, ArmedUnitClosesToItsStandOffAndCoastsToAStop) {
  World w = two_systems();
  const Fixed range = w.defs->unit(kLight).max_weapon_range();
  const Fixed stand_off = Fixed::from_raw((range.raw * 55706) >> 16);  // 0.85 of it
  const EntityId hunter = spawn(w, kLight, 0, Vec2::from_int(3000, 5000));
  const EntityId prey = spawn(w, kLight, 1, Vec2::from_int(6500, 5000));
  at(w, hunter).target = prey;
  run(w, 300);
  const Entity& h = at(w, hunter);
  EXPECT_EQ(h.vel, Vec2::zero());
  const Fixed gap = distance(h.pos, at(w, prey).pos);
  EXPECT_LE(gap, stand_off);
  EXPECT_GT(gap, stand_off - metres(400));  // it braked instead of ramming
  EXPECT_EQ(at(w, prey).pos, Vec2::from_int(6500, 5000));

  // Already inside the stand-off it brakes by its acceleration (3.125 m per tick per tick).
  at(w, hunter).pos = Vec2::from_int(5500, 5000);
  at(w, hunter).vel = Vec2::from_int(20, 0);
  movement::run(w);
  EXPECT_EQ(at(w, hunter).vel, (Vec2{Fixed::from_raw(1105920), Fixed::zero()}));  // 16.875
  EXPECT_EQ(at(w, hunter).pos, (Vec2{metres(5500) + Fixed::from_raw(1105920), metres(5000)}));
}

TEST(Movement, UnarmedAttackerClosesTo500MetresButAnIdleOneStays) {
  for (const bool attack : {true, false}) {
    SCOPED_TRACE(attack ? "attack" : "idle");
    World w = two_systems();
    const EntityId builder = spawn(w, kBuilder, 0, Vec2::from_int(3000, 5000));
    const EntityId prey = spawn(w, kLight, 1, Vec2::from_int(7000, 5000));
    if (attack) at(w, builder).order = order::Attack{prey};
    at(w, builder).target = prey;
    run(w, 400);
    const Entity& b = at(w, builder);
    EXPECT_EQ(b.vel, Vec2::zero());
    if (attack) {
      EXPECT_LE(distance(b.pos, at(w, prey).pos), metres(500));
    } else {
      EXPECT_EQ(b.pos, Vec2::from_int(3000, 5000));
    }
  }
}

// Each order's goal and arrival radius: a unit just inside the radius stays, one just outside
// heads for the goal (which lies in -x from it).
TEST(Movement, EachOrderStopsAtItsOwnArrivalRadius) {
  struct Case {
    std::string name;
    std::uint16_t def;
    Vec2 goal;
    Fixed radius;
    std::function<void(World&, Entity&)> give;  // sets the order, spawning what it needs
  };
  const Vec2 g = Vec2::from_int(4000, 6000);
  const std::vector<Case> cases = {
      {"move", kLight, g, metres(150),
       [&](World&, Entity& e) { e.order = order::Move{false, 0, g.x, g.y}; }},
      {"build", kBuilder, g, metres(700),
       [&](World&, Entity& e) { e.order = order::Build{false, 0, 0, kHub, 0, g.x, g.y}; }},
      {"mine a field", kHarvester, Vec2::from_int(-8000, 0), metres(1500),
       [](World&, Entity& e) { e.order = order::Harvest{false, false, 0, true, 0}; }},
      {"mine a body", kHarvester, Vec2::from_int(8000, 0), metres(1600),
       [](World&, Entity& e) { e.order = order::Harvest{false, false, 0, false, 0}; }},
      {"return to the nearest own complete drop-off", kHarvester, g, metres(900),
       [&](World& w, Entity& e) {
         e.order = order::Harvest{false, true, 0, false, 0};
         spawn(w, kHub, 0, g);
         spawn(w, kHub, 1, g + Vec2::from_int(1300, 0));  // nearer, but the enemy's
         at(w, spawn(w, kRefinery, 0, g + Vec2::from_int(1300, 100))).progress = Fixed::zero();
         spawn(w, kRefinery, 0, g + Vec2::from_int(0, 3000));  // complete, farther
       }},
      {"escort", kLight, g, metres(900),
       [&](World& w, Entity& e) {
         const std::uint32_t slot = e.id.index;
         const EntityId t = spawn(w, kLight, 0, g);
         w.entities[slot].order = order::Escort{t};
       }},
      {"repair", kBuilder, g, metres(760 + 500),
       [&](World& w, Entity& e) {
         const std::uint32_t slot = e.id.index;
         const EntityId t = spawn(w, kHub, 0, g);
         w.entities[slot].order = order::Repair{t};
       }},
      {"salvage", kBuilder, g, metres(420 + 500),
       [&](World& w, Entity& e) {
         const std::uint32_t slot = e.id.index;
         const EntityId t = spawn(w, kLightYard, 0, g);
         w.entities[slot].order = order::Salvage{t};
       }},
  };
  for (const Case& c : cases) {
    for (const std::int64_t beyond : {-5, 30}) {
      SCOPED_TRACE(c.name + (beyond < 0 ? " inside" : " outside"));
      World w = two_systems();
      const Vec2 start = c.goal + Vec2{c.radius + metres(beyond), Fixed::zero()};
      const EntityId unit = spawn(w, c.def, 0, start);
      c.give(w, at(w, unit));
      movement::run(w);
      const Entity& e = at(w, unit);
      if (beyond < 0) {
        EXPECT_EQ(e.vel, Vec2::zero());
      } else {
        EXPECT_LT(e.vel.x, Fixed::zero());
        EXPECT_EQ(e.vel.y, Fixed::zero());
      }
    }
  }
  // The radii are checked against the definitions they were written for.
  EXPECT_EQ(shared_defs()->unit(kHub).radius, metres(760));
  EXPECT_EQ(shared_defs()->unit(kLightYard).radius, metres(420));
}

TEST(Movement, IdleHoldAndConstructStayPut) {
  for (const Order& o : {Order{order::Idle{}}, Order{order::Hold{}}, Order{order::Construct{}},
                         Order{order::Attack{{12345, 9}}}}) {
    World w = two_systems();
    const EntityId unit = spawn(w, kBuilder, 0, Vec2::from_int(4000, 6000));
    at(w, unit).order = o;
    run(w, 5);
    EXPECT_EQ(at(w, unit).pos, Vec2::from_int(4000, 6000)) << "order " << o.index();
  }
}

TEST(Movement, ArrivingEndsAMoveAndTakesTheNextQueuedOrder) {
  World w = two_systems();
  const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(4000, 6000));
  Entity& e = at(w, unit);
  const order::Move next{true, 0, metres(9000), metres(9000)};
  e.order = order::Move{false, 0, metres(4100), metres(6000)};
  e.order_queue = {next};
  e.route = {0, 1};
  e.auto_order = true;
  movement::run(w);
  EXPECT_EQ(e.order, Order{next});
  EXPECT_TRUE(e.order_queue.empty());
  EXPECT_TRUE(e.route.empty());
  EXPECT_FALSE(e.auto_order);
  movement::run(w);  // the queued move is 7 km away: under way, not finished
  EXPECT_EQ(e.order, Order{next});
  EXPECT_GT(e.vel.x, Fixed::zero());

  // With a combat target it stays on the Move, and an empty queue leaves it idle.
  e.order = order::Move{false, 0, metres(4100), metres(6000)};
  e.pos = Vec2::from_int(4000, 6000);
  e.target = EntityId{9999, 1};
  movement::run(w);
  EXPECT_EQ(order_kind(e.order), OrderKind::Move);
  e.target.reset();
  movement::run(w);
  EXPECT_EQ(e.order, Order{order::Idle{}});
}

// Without a lane path the unit heads for the same coordinates at home and waits there forever.
TEST(Movement, MoveWithoutAPathSteersToTheCoordinatesAtHome) {
  struct Case {
    const char* name;
    bool lane;
    std::uint16_t system;
  };
  for (const Case c : {Case{"no lane", false, 1}, Case{"no such system", true, 65535}}) {
    SCOPED_TRACE(c.name);
    World w = two_systems(c.lane);
    const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(4000, 6000));
    const order::Move m{false, c.system, metres(9000), metres(6000)};
    at(w, unit).order = m;
    run(w, 300);
    const Entity& e = at(w, unit);
    EXPECT_EQ(e.system, 0);
    EXPECT_EQ(e.order, Order{m});
    EXPECT_LE(distance(e.pos, Vec2::from_int(9000, 6000)), metres(300));
    EXPECT_EQ(e.vel, Vec2::zero());
  }
}

TEST(Movement, UnitJumpsFromTheLaneMouthAndWaitsOutItsTransit) {
  struct Case {
    const char* name;
    bool attack;  // an Attack on a target in the far system, else a Move there
  };
  for (const Case c : {Case{"move", false}, Case{"attack", true}}) {
    SCOPED_TRACE(c.name);
    World w = two_systems();
    const EntityId prey = spawn(w, kLight, 1, Vec2::from_int(0, 9000), 1);
    const EntityId unit = spawn(w, kLight, 0, kHomeMouth - Vec2::from_int(650, 0));
    Entity& e = at(w, unit);
    if (c.attack) {
      e.order = order::Attack{prey};
    } else {
      e.order = order::Move{false, 1, metres(0), metres(9000)};
    }
    e.target = prey;

    movement::run(w);  // 650 m out: still approaching
    EXPECT_EQ(e.system, 0);
    EXPECT_GT(e.vel.x, Fixed::zero());
    e.pos = kHomeMouth - Vec2::from_int(590, 0);
    e.target = prey;

    Pcg32 draw = w.rng;
    const auto a = static_cast<Angle16>(draw.next_u32() >> 16);
    w.events.clear();
    movement::run(w);
    EXPECT_EQ(e.system, 1);
    EXPECT_EQ(e.pos, kFarMouth + fixed::polar(a, metres(400)));
    EXPECT_EQ(e.vel, Vec2::zero());
    EXPECT_EQ(e.jump_timer, 30);
    EXPECT_FALSE(e.target.has_value());
    EXPECT_EQ(w.rng, draw);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0], Event{(event::WormholeJump{0, 0, 1})});

    const Vec2 landed = e.pos;
    run(w, 30);
    EXPECT_EQ(e.jump_timer, 0);
    EXPECT_EQ(e.pos, landed);
    if (c.attack) e.target = prey;  // the order upkeep sets it again
    movement::run(w);
    EXPECT_NE(e.pos, landed);
  }
}

TEST(Movement, OnlyAFinishedHostileGateNearTheFarMouthHoldsTheLane) {
  struct Case {
    const char* name;
    std::uint8_t owner;
    bool complete;
    std::int64_t from_mouth;  // metres from the far mouth
    bool blocks;
  };
  const Case cases[] = {
      {"enemy gate", 1, true, 1000, true},
      {"enemy gate at exactly 1500 m", 1, true, 1500, true},
      {"enemy gate at 1501 m", 1, true, 1501, false},
      {"unfinished enemy gate", 1, false, 200, false},
      {"allied gate", 2, true, 200, false},
      {"own gate", 0, true, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = two_systems();
    const EntityId gate = spawn(w, kGate, c.owner, kFarMouth + Vec2::from_int(0, c.from_mouth), 1);
    if (!c.complete) at(w, gate).progress = Fixed::from_raw(Fixed::kOne / 2);
    const EntityId unit = spawn(w, kLight, 0, kHomeMouth - Vec2::from_int(500, 0));
    at(w, unit).order = order::Move{false, 1, metres(0), metres(0)};
    const Pcg32 before = w.rng;
    run(w, 40);
    const Entity& e = at(w, unit);
    if (c.blocks) {
      EXPECT_EQ(e.system, 0);
      EXPECT_LE(distance(e.pos, kHomeMouth), metres(250));  // waiting at its mouth
      EXPECT_EQ(w.rng, before);
      EXPECT_TRUE(w.events.empty());
    } else {
      EXPECT_EQ(e.system, 1);
    }
  }
}

TEST(Movement, UnitsOnOnePointPartAlongDirectionsSetBySlot) {
  for (const bool first_stunned : {false, true}) {
    SCOPED_TRACE(first_stunned ? "first stunned" : "both free");
    World w = two_systems();
    for (int i = 0; i < 5; ++i) spawn(w, kHub, 0, Vec2::from_int(-5000, 3000 * i - 6000));
    const Vec2 p = Vec2::from_int(4000, 6000);
    const EntityId first = spawn(w, kLight, 0, p);
    const EntityId second = spawn(w, kLight, 0, p);
    ASSERT_EQ(first.index, 5u);
    if (first_stunned) at(w, first).stun = 3;
    w.rebuild_grids();
    movement::run(w);
    const auto slot_heading = [](std::uint32_t slot) {
      return static_cast<Angle16>(slot * 40503u);
    };
    if (first_stunned) {
      EXPECT_EQ(at(w, first).pos, p);
      EXPECT_LE(std::abs(angle_gap(heading(at(w, second).vel), slot_heading(6))), 8);
    } else {
      EXPECT_LE(std::abs(angle_gap(heading(at(w, first).vel), slot_heading(5))), 8);
      // The second already sees the first moved off and leaves it the other way.
      EXPECT_LE(std::abs(angle_gap(heading(at(w, second).vel), slot_heading(5) + 32768)), 8);
    }
    EXPECT_NE(at(w, second).pos, p);
  }
}

// A unit overlapping a hub on its -x side and a ship on its -y side leaves mostly along +x: a
// platform pushes with 2, a ship with 0.5.
TEST(Movement, PlatformsPushHarderThanShips) {
  World w = two_systems();
  const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(5000, 5000));
  spawn(w, kHub, 0, Vec2::from_int(4800, 5000));
  spawn(w, kLight, 0, Vec2::from_int(5000, 4900));
  w.rebuild_grids();
  movement::run(w);
  const Angle16 expected = fixed::atan2(metres(2), Fixed::from_raw(Fixed::kOne / 2));
  EXPECT_LE(std::abs(angle_gap(heading(at(w, unit).vel), expected)), 30);
}

// Bodies and the star push idle units straight away from them.
TEST(Movement, BodiesAndTheStarPushUnitsAway) {
  struct Case {
    const char* name;
    Vec2 start;
    Angle16 away;
  };
  const Case cases[] = {
      {"near the star", Vec2::from_int(0, -1500), 49152},
      {"on the star", Vec2::zero(), 0},
      {"at the star's keep-out edge", Vec2::from_int(-2300, 0), 32768},
      {"near a body", Vec2::from_int(8000, 1100), 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = two_systems();
    const EntityId unit = spawn(w, kLight, 0, c.start);
    w.rebuild_grids();
    movement::run(w);
    ASSERT_NE(at(w, unit).vel, Vec2::zero());
    EXPECT_LE(std::abs(angle_gap(heading(at(w, unit).vel), c.away)), 2);
  }
  World w = two_systems();
  const EntityId clear = spawn(w, kLight, 0, Vec2::from_int(8000, 1200));  // beyond 900 + 70 + 150
  movement::run(w);
  EXPECT_EQ(at(w, clear).vel, Vec2::zero());
}

TEST(Movement, AsteroidFieldHalvesPlannedSpeedEvenWithEnginesButGasDoesNot) {
  for (const std::uint8_t gas : {0, 1}) {
    SCOPED_TRACE(gas ? "gas cloud" : "asteroid field");
    World w = two_systems();
    w.map.systems[0].fields[0].is_gas = gas;
    w.players[0].research[static_cast<std::size_t>(ResearchKind::Engines)] = 4;
    const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(-8500, 0));
    at(w, unit).order = order::Move{false, 0, metres(8000), metres(0)};
    Fixed fastest;
    for (int i = 0; i < 20; ++i) {
      movement::run(w);
      ASSERT_LE(distance(at(w, unit).pos, Vec2::from_int(-8000, 0)), metres(1500));
      fastest = std::max(fastest, at(w, unit).vel.length());
    }
    const Fixed half = shared_defs()->unit(kLight).speed / 2;
    if (gas) {
      EXPECT_GT(fastest, half + metres(5));
    } else {
      EXPECT_EQ(fastest, half);
    }
  }
}

TEST(Movement, StunnedAndInTransitUnitsNeitherMoveNorTurn) {
  World w = two_systems();
  const EntityId stunned = spawn(w, kLight, 0, Vec2::from_int(4000, 6000));
  const EntityId jumping = spawn(w, kLight, 0, Vec2::from_int(-4000, 6000));
  for (const EntityId id : {stunned, jumping}) {
    at(w, id).order = order::Move{false, 0, metres(0), metres(-9000)};
    at(w, id).vel = Vec2::from_int(10, 0);  // the tick zeroes a stunned unit's; keep it visible
  }
  at(w, stunned).stun = 4;
  at(w, jumping).jump_timer = 5;
  const Entity before_stunned = at(w, stunned);
  const Entity before_jumping = at(w, jumping);
  run(w, 3);
  for (const auto& [id, before] :
       {std::pair{stunned, before_stunned}, std::pair{jumping, before_jumping}}) {
    EXPECT_EQ(at(w, id).pos, before.pos);
    EXPECT_EQ(at(w, id).vel, before.vel);
    EXPECT_EQ(at(w, id).facing, before.facing);
  }
  EXPECT_EQ(at(w, stunned).stun, 4u);  // the tick counts stun down, not movement
  EXPECT_EQ(at(w, jumping).jump_timer, 2);
}

// A builder accelerates by 0.875 m per tick per tick toward +y: its heading changes only on the
// third tick, when it first exceeds 2 m per tick, and then by at most its 546-unit turn rate.
TEST(Movement, FacingTurnsOnlyAboveTwoMetresPerTick) {
  struct Case {
    Angle16 before;
    Angle16 after;
  };
  constexpr Angle16 up = 16384;
  const Case cases[] = {
      {40960, 40960 - 546},      // south-west to north: the short way is clockwise
      {up + 300, up},            // within one turn step it snaps to the heading
      {up - 1000, up - 1000 + 546},
      {up + 32768, up + 32768 - 546},  // exactly half a turn goes the negative way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    World w = two_systems();
    const EntityId unit = spawn(w, kBuilder, 0, Vec2::from_int(5000, 5000));
    Entity& e = at(w, unit);
    e.order = order::Move{false, 0, metres(5000), metres(12000)};
    e.facing = c.before;
    run(w, 2);
    EXPECT_EQ(e.facing, c.before);
    EXPECT_LE(e.vel.length(), metres(2));
    movement::run(w);
    EXPECT_EQ(e.facing, c.after);
  }
}

TEST(Movement, UnitPushedPastTheEdgeIsPutBackOnIt) {
  World w = two_systems();
  const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(15990, 0));
  at(w, unit).vel = Vec2::from_int(50, 0);
  at(w, unit).order = order::Move{false, 0, metres(30000), metres(0)};
  movement::run(w);
  EXPECT_EQ(at(w, unit).pos, Vec2::from_int(16000, 0));
}

TEST(Movement, HostileMoveTargetsDoNotBreakTheTick) {
  World w = two_systems();
  const EntityId unit = spawn(w, kLight, 0, Vec2::from_int(4000, 6000));
  const Fixed lo = Fixed::from_raw(std::numeric_limits<std::int64_t>::min());
  const Fixed hi = Fixed::from_raw(std::numeric_limits<std::int64_t>::max());
  at(w, unit).order = order::Move{true, 65535, lo, hi};
  at(w, unit).order_queue = {order::Move{false, 1, hi, lo}, order::Move{false, 0, lo, lo}};
  for (int i = 0; i < 200; ++i) w.tick_once({});
  const Entity& e = at(w, unit);
  EXPECT_LE(e.pos.length(), w.map.systems[e.system].radius);
}

}  // namespace
}  // namespace qv

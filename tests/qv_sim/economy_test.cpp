// Harvesting and delivery, income and bodies refilling, resupply, repair, Brood regeneration, the
// Ember burn and the automatic support of supply ships, repair ships and builders.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_sim/economy.h"
#include "qv_sim/world.h"
#include "qv_sim/fixtures.h"

namespace qv::economy_cases {
namespace {

using test::metres;
using test::shared_defs;

// These numbers are positions in the shared catalogue. The first resupply test indexes defs->units
// with kSupply directly, and put() passes the others to spawn, so reordering the catalogue changes
// which unit each test uses.
constexpr std::uint16_t kBuilder = 0;
constexpr std::uint16_t kHarvester = 1;
constexpr std::uint16_t kSupply = 2;
constexpr std::uint16_t kLight = 4;
constexpr std::uint16_t kLine = 5;      // store 1500, hull 158
constexpr std::uint16_t kHeavy = 7;     // hull 735
constexpr std::uint16_t kCapital = 8;   // Field Repair
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kRefinery = 11;
constexpr std::uint16_t kHabitat = 12;
constexpr std::uint16_t kDepot = 17;    // resupply radius 4000
constexpr std::uint16_t kKeshHub = 76;  // the flying platforms
constexpr std::uint16_t kKeshRefinery = 77;
constexpr std::uint16_t kKeshHabitat = 78;
constexpr std::uint16_t kBroodLight = 93;
constexpr std::uint16_t kBroodHabitat = 101;

// Half is exact in binary fixed point, so tests can compare sums and differences of it with
// EXPECT_EQ and need no tolerance.
constexpr Fixed kHalf = Fixed::from_raw(Fixed::kOne / 2);

Fixed units(std::int64_t n) { return Fixed::from_int(n); }

// The radius of 1000 m matters to the harvesting tests: with the extra 900 m of reach, a harvester
// mines from up to 1900 m from the centre.
Body body(std::int64_t x, std::int64_t y, Fixed ore, Fixed gas, Fixed crew,
          std::uint8_t kind = 2) {
  Body b;
  b.pos = Vec2::from_int(x, y);
  b.radius = metres(1000);
  b.ore = ore;
  b.gas = gas;
  b.crew = crew;
  // The maxima lie far above the stocks used here, so regrowth never hits the cap unless a test
  // lowers it, as the regrowth test does for body 0.
  b.ore_max = b.gas_max = b.crew_max = units(5000);
  b.slots = 12;
  b.kind = kind;
  return b;
}

// Holds just the parts that vary between these tests. home() copies them into the fuller
// test::Scene and fixes the system and the players itself.
struct Scene {
  std::vector<Body> bodies;
  std::vector<AsteroidField> fields;
  std::vector<Nebula> nebulae;
  // The default catalogue is shared and const. A test that needs another value must copy it first
  // and put the copy here.
  std::shared_ptr<const Defs> defs = shared_defs();
};

// One system; player 0 (Compact) and player 1 (Brood) are enemies.
World home(const Scene& s = {}) {
  test::Scene scene;
  scene.defs = s.defs;
  scene.systems = {test::empty_system(18000)};
  scene.systems[0].name = "Home";
  scene.systems[0].bodies = s.bodies;
  scene.systems[0].fields = s.fields;
  scene.systems[0].nebulae = s.nebulae;
  // The players have factions 0 and 4 and sit on different sides, 0 and 1, which is what makes
  // them enemies.
  scene.players = {{"Ana", false, 0, 0}, {"Vrell", false, 4, 1}};
  World w = test::world_of(scene);
  // The value also leaves room for the subtractions below: ticks are unsigned, and the tests go
  // back as far as w.tick - 500.
  w.tick = 1000;  // long after any hit at tick 0
  return w;
}

// Places a unit in system 0 at whole metres. Tests that need a point one raw step past a limit
// call spawn directly, because this helper can't express it.
EntityId put(World& w, std::uint16_t def, std::int64_t x, std::int64_t y,
             std::uint8_t owner = 0) {
  return w.spawn(def, owner, 0, metres(x), metres(y));
}

// Finds the entity by index alone and doesn't compare the rest of the id, so a stale id would give
// whatever now occupies that slot.
Entity& ent(World& w, EntityId id) { return w.entities.at(id.index); }

Nebula nebula(NebulaKind kind, std::int64_t x, std::int64_t y, std::int64_t r) {
  Nebula n;
  n.pos = Vec2::from_int(x, y);
  n.radius = metres(r);
  n.kind = kind;
  return n;
}

// Builds the outbound form of the order, with returning false. The index counts in the system's
// fields when field is true and in its bodies otherwise.
order::Harvest mining(std::uint8_t index, bool gas = false, bool field = false) {
  return order::Harvest{gas, false, 0, field, index};
}

// A wrong order type is recorded as a test failure, then an empty order is returned, so the
// caller's remaining checks still run without dereferencing null.
const order::Harvest& harvest_of(const Entity& e) {
  // Static because the function returns a reference, which must outlive the call.
  static const order::Harvest none{};
  const auto* h = std::get_if<order::Harvest>(&e.order);
  EXPECT_NE(h, nullptr);
  return h != nullptr ? *h : none;
}

// ---------------------------------------------------------------------------------------------
// Harvesting

TEST(Harvesting, MiningTakesHalfAUnitPerTickAndTheFullLoadTurnsHome) {
  Scene s;
  // The body holds exactly one tick's worth of ore, so a single harvester takes it to zero.
  s.bodies = {body(0, 0, kHalf, units(0), units(0))};
  AsteroidField cloud;
  cloud.pos = Vec2::from_int(0, 9000);
  cloud.radius = metres(1500);
  cloud.amount = units(3000);
  cloud.is_gas = 1;
  s.fields = {cloud};
  World w = home(s);

  // At the edge of the body's reach (radius + 900 m), one load short of full by half a unit.
  const EntityId last = put(w, kHarvester, 1900, 0);
  ent(w, last).order = mining(0);
  // 99.5 + 0.5 = 100, so this one tick fills the hold and must also flip the order to returning.
  ent(w, last).load = units(100) - kHalf;
  // The ship starts with some speed so that the zero velocity expected below shows that mining
  // brings it to a stop.
  ent(w, last).vel = Vec2::from_int(3, 0);
  // One raw unit beyond the reach: nothing happens.
  const EntityId outside = w.spawn(kHarvester, 0, 0, metres(1900) + Fixed::from_raw(1), metres(0));
  ent(w, outside).order = mining(0);
  ent(w, outside).load = units(10);
  // At the edge of the gas cloud's reach (radius + 300 m).
  const EntityId gas = put(w, kHarvester, 0, 9000 + 1800);
  ent(w, gas).order = mining(0, true, true);

  // The order matters: the first harvester empties the body before the second is handled. The
  // second still keeps its order, so a spent source goes unnoticed until the harvester is within
  // reach.
  for (const EntityId id : {last, outside, gas}) economy::upkeep_harvest(w, id.index);

  EXPECT_EQ(w.map.systems[0].bodies[0].ore, units(0));
  EXPECT_EQ(ent(w, last).load, units(100));
  EXPECT_TRUE(harvest_of(ent(w, last)).returning);
  EXPECT_EQ(ent(w, last).vel, Vec2::zero());
  EXPECT_EQ(ent(w, last).load_kind, 0);

  EXPECT_EQ(ent(w, outside).load, units(10));
  EXPECT_FALSE(harvest_of(ent(w, outside)).returning);

  // One tick moves half a unit from the cloud to the hold: 3000 becomes 2999.5 and the load 0.5.
  // Load kind 1 marks it as gas, while the ore load above has kind 0.
  EXPECT_EQ(w.map.systems[0].fields[0].amount, units(3000) - kHalf);
  EXPECT_EQ(ent(w, gas).load, kHalf);
  EXPECT_EQ(ent(w, gas).load_kind, 1);
  EXPECT_FALSE(harvest_of(ent(w, gas)).returning);
}

// Body 0 is spent in each case, so the load decides. With 30 aboard the harvester turns home and
// keeps index 0; with nothing aboard it moves to body 1, or goes idle if there is none. The load
// itself must not change.
TEST(Harvesting, AnEmptySourceSendsTheLoadHomeOrTheHarvesterElsewhere) {
  struct Case {
    std::string name;
    Fixed load;
    bool other_body;
    OrderKind kind;
    bool returning;
    std::uint8_t index;
  };
  const std::vector<Case> cases = {
      {"load goes home", units(30), true, OrderKind::Harvest, true, 0},
      {"empty goes elsewhere", units(0), true, OrderKind::Harvest, false, 1},
      {"nothing left anywhere", units(0), false, OrderKind::Idle, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.bodies = {body(0, 0, units(0), units(0), units(0))};
    if (c.other_body) s.bodies.push_back(body(10000, 0, units(500), units(0), units(0)));
    World w = home(s);
    // 1500 m is inside the 1900 m reach, so the harvester is already at the source when it finds
    // it empty.
    const EntityId h = put(w, kHarvester, 1500, 0);
    ent(w, h).order = mining(0);
    ent(w, h).load = c.load;

    economy::upkeep_harvest(w, h.index);

    const Entity& e = ent(w, h);
    ASSERT_EQ(order_kind(e.order), c.kind);
    EXPECT_EQ(e.load, c.load);
    if (c.kind == OrderKind::Harvest) {
      EXPECT_EQ(harvest_of(e).returning, c.returning);
      EXPECT_EQ(harvest_of(e).index, c.index);
    }
  }
}

TEST(Harvesting, TheNearestDepotWithinReachTakesTheLoadAndARefineryAddsAFifth) {
  struct Depot {
    std::uint16_t def;
    Fixed distance;
  };
  struct Case {
    std::string name;
    std::vector<Depot> depots;
    std::uint8_t load_kind;
    Fixed ore_gain, gas_gain;
  };
  // The harvester stands at the origin, so a depot's x is also its distance. Delivery works at
  // exactly 1100 m and fails one raw step further out.
  const Fixed reach = metres(1100);
  const Fixed beyond = reach + Fixed::from_raw(1);
  // The refinery's gain is written in raw steps because 1.2 isn't exact in binary: 1.2 x 65536 =
  // 78643.2, cut to 78643. A load of 100 therefore yields slightly less than 120. In the two-depot
  // case the hub at 1000 m beats the refinery at 1050 m, so distance counts and the bonus doesn't.
  const std::vector<Case> cases = {
      {"refinery", {{kRefinery, reach}}, 0, Fixed::from_raw(100 * 78643), units(0)},
      {"hub", {{kHub, reach}}, 0, units(100), units(0)},
      {"gas at a hub", {{kHub, reach}}, 1, units(0), units(100)},
      {"nearer hub beats refinery", {{kRefinery, metres(1050)}, {kHub, metres(-1000)}}, 0,
       units(100), units(0)},
      {"too far", {{kRefinery, beyond}}, 0, units(0), units(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // The body keeps 500 of both resources, so after delivery nothing forces a switch and the
    // choice rests on the owner's stocks.
    s.bodies = {body(-9000, 0, units(500), units(500), units(0))};
    World w = home(s);
    // Ore stays the scarcer resource even after the largest ore delivery, about 120 against 1000
    // gas. The order below starts on gas, so a change to ore is visible.
    w.players[0].ore = units(0);
    w.players[0].gas = units(1000);
    for (const Depot& d : c.depots) w.spawn(d.def, 0, 0, d.distance, metres(0));
    const EntityId h = put(w, kHarvester, 0, 0);
    ent(w, h).order = order::Harvest{true, true, 0, false, 0};
    ent(w, h).load = units(100);
    ent(w, h).load_kind = c.load_kind;

    economy::upkeep_harvest(w, h.index);

    EXPECT_EQ(w.players[0].ore, c.ore_gain);
    EXPECT_EQ(w.players[0].gas, units(1000) + c.gas_gain);
    // A load is delivered whole or not at all: either the hold is empty and the harvester heads
    // out again, or all 100 remain and it is still returning.
    const bool delivered = c.ore_gain + c.gas_gain > units(0);
    EXPECT_EQ(ent(w, h).load, delivered ? units(0) : units(100));
    EXPECT_EQ(harvest_of(ent(w, h)).returning, !delivered);
    // Back to the same body, for the resource the owner now has less of: ore.
    if (delivered) {
      EXPECT_FALSE(harvest_of(ent(w, h)).gas);
    }
  }
}

// Delivery and the choice of the next source happen in the same call. The load is paid in first,
// even when the harvester then has nowhere to go.
TEST(Harvesting, ABodySpentAtDeliverySendsTheHarvesterOnOrIdle) {
  for (const bool other : {true, false}) {
    SCOPED_TRACE(other ? "another body" : "none left");
    Scene s;
    s.bodies = {body(-9000, 0, units(20), units(0), units(0))};  // 20.0 counts as spent
    // 21 is just above the level that counts as spent. This body has gas only, so accepting it
    // also means switching the resource.
    if (other) s.bodies.push_back(body(9000, 0, units(0), units(21), units(0)));
    World w = home(s);
    put(w, kHub, 1000, 0);
    const EntityId h = put(w, kHarvester, 0, 0);
    ent(w, h).order = order::Harvest{false, true, 0, false, 0};
    ent(w, h).load = units(40);

    economy::upkeep_harvest(w, h.index);

    // A hub pays the load without a bonus, so the 40 aboard bring the player from a starting 600
    // to 640.
    EXPECT_EQ(w.players[0].ore, units(640));
    EXPECT_EQ(ent(w, h).load, units(0));
    if (other) {
      ASSERT_EQ(order_kind(ent(w, h).order), OrderKind::Harvest);
      // The whole order is compared: now gas, no longer returning, and pointing at body 1 instead
      // of body 0.
      EXPECT_EQ(harvest_of(ent(w, h)), (order::Harvest{true, false, 0, false, 1}));
    } else {
      EXPECT_EQ(order_kind(ent(w, h).order), OrderKind::Idle);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Repair and escort orders

TEST(RepairOrder, MendsWithinReachByAFivehundredthOrTwoAndEndsWhenDone) {
  World w = home();
  const EntityId heavy = put(w, kHeavy, 0, 0);  // 735 / 500 is below the floor of 2.0
  const EntityId hub = put(w, kHub, 0, 8000);   // 3675 / 500 = 7.35
  const EntityId far = put(w, kHeavy, 0, -8000);
  ent(w, heavy).hull = units(100);
  ent(w, hub).hull = units(100);
  ent(w, far).hull = units(100);
  // Reach is measured from the target's own radius plus 650 m, so a large platform can be repaired
  // from further away than a ship.
  const Fixed heavy_reach = w.def_of(ent(w, heavy)).radius + metres(650);
  const Fixed far_reach = w.def_of(ent(w, far)).radius + metres(650);

  const EntityId b1 = w.spawn(kBuilder, 0, 0, heavy_reach, metres(0));
  const EntityId b2 = put(w, kBuilder, 0, 8000 - 1000);
  const EntityId b3 = w.spawn(kBuilder, 0, 0, far_reach + Fixed::from_raw(1), metres(-8000));
  ent(w, b1).order = order::Repair{heavy};
  ent(w, b2).order = order::Repair{hub};
  ent(w, b3).order = order::Repair{far};
  for (const EntityId b : {b1, b2, b3}) economy::upkeep_repair(w, b.index);

  EXPECT_EQ(ent(w, heavy).hull, units(102));
  // The expected step divides raw steps as integers, since 7.35 isn't exact in fixed point and a
  // decimal literal could differ in the last step.
  EXPECT_EQ(ent(w, hub).hull, units(100) + Fixed::from_raw(units(3675).raw / 500));
  EXPECT_EQ(ent(w, far).hull, units(100));

  // The last step stops at the definition's hull; the next tick ends the order.
  ent(w, heavy).hull = units(734);
  // The queued move shows what ending an order means: the next order is taken from the queue, and
  // the builder goes idle only when the queue is empty, as b3 does below.
  ent(w, b1).order_queue = {order::Move{false, 0, metres(5), metres(5)}};
  economy::upkeep_repair(w, b1.index);
  EXPECT_EQ(ent(w, heavy).hull, units(735));
  EXPECT_EQ(order_kind(ent(w, b1).order), OrderKind::Repair);
  economy::upkeep_repair(w, b1.index);
  EXPECT_EQ(order_kind(ent(w, b1).order), OrderKind::Move);
  EXPECT_TRUE(ent(w, b1).order_queue.empty());

  // A target that is gone, or an id that never existed, ends Repair and Escort alike.
  ent(w, far).alive = false;
  economy::upkeep_repair(w, b3.index);
  EXPECT_EQ(order_kind(ent(w, b3).order), OrderKind::Idle);
  // The index lies far past the entity list, so the lookup has to reject it before reading
  // anything.
  ent(w, b2).order = order::Escort{EntityId{4000000000u, 7}};
  // The flag is set by hand to show that ending an order also clears it.
  ent(w, b2).auto_order = true;
  economy::upkeep_escort(w, b2.index);
  EXPECT_EQ(order_kind(ent(w, b2).order), OrderKind::Idle);
  EXPECT_FALSE(ent(w, b2).auto_order);
  // The counterpart: escorting a living ally has no natural end, so the order stays.
  ent(w, b1).order = order::Escort{hub};
  economy::upkeep_escort(w, b1.index);
  EXPECT_EQ(order_kind(ent(w, b1).order), OrderKind::Escort);
}

// ---------------------------------------------------------------------------------------------
// Brood regeneration

TEST(BroodRegeneration, QuietBroodUnitsRegainATwoHundredthUpToTheirHull) {
  World w = home();
  const EntityId quiet = put(w, kBroodLight, 0, 0, 1);  // hull 90
  const EntityId recent = put(w, kBroodLight, 100, 0, 1);
  const EntityId nearly = put(w, kBroodLight, 200, 0, 1);
  const EntityId compact = put(w, kLight, 300, 0);
  ent(w, quiet).hull = ent(w, recent).hull = ent(w, compact).hull = units(50);
  // One raw step below full. The normal step of 0.45 would overshoot, so the hull must stop at 90.
  ent(w, nearly).hull = units(90) - Fixed::from_raw(1);
  // The two ships differ by a single tick: 61 ticks after a hit is quiet enough, 60 is not.
  ent(w, quiet).last_hit = w.tick - 61;
  ent(w, recent).last_hit = w.tick - 60;

  economy::brood_regeneration(w);

  // 90 / 200 = 0.45 is a share of the full hull, not of the 50 that remain. The light ship of
  // player 0 gains nothing though nothing has hit it either.
  EXPECT_EQ(ent(w, quiet).hull, units(50) + units(90) / 200);
  EXPECT_EQ(ent(w, recent).hull, units(50));
  EXPECT_EQ(ent(w, nearly).hull, units(90));
  EXPECT_EQ(ent(w, compact).hull, units(50));
}

// ---------------------------------------------------------------------------------------------
// Resupply and the Ember burn

TEST(Resupply, AShipSupplierHandsOutTenTicksOfItsRateAndNoMoreThanItHolds) {
  // The shared catalogue is const and used by the other tests, so the changed rate goes into a
  // private copy.
  auto defs = std::make_shared<Defs>(*shared_defs());
  // Ten ticks at half a unit make 5 per receiver and call, small enough to see both the receiver's
  // limit and the supplier's.
  defs->units[kSupply].resupply_rate = kHalf;
  Scene s;
  s.defs = defs;
  World w = home(s);
  w.tick = 1010;
  const EntityId supplier = put(w, kSupply, 0, 0);
  // The 10 units run out during one call: the first ship needs 3 to reach 1500, the second takes
  // the full 5, and the third gets the 2 that are left.
  ent(w, supplier).supply = units(10);
  const EntityId enemy = put(w, kLine, 300, 0, 1);
  const EntityId small_need = put(w, kLine, 1000, 0);
  const EntityId big_need = put(w, kLine, 1500, 0);
  const EntityId last = put(w, kLine, 2000, 0);
  for (const EntityId id : {enemy, big_need, last}) ent(w, id).supply = units(0);
  ent(w, small_need).supply = units(1497);
  w.rebuild_grids();

  economy::resupply(w);
  EXPECT_EQ(ent(w, small_need).supply, units(1500));
  EXPECT_EQ(ent(w, big_need).supply, units(5));
  EXPECT_EQ(ent(w, last).supply, units(2));
  // The enemy is the closest ship, at 300 m, and still receives nothing.
  EXPECT_EQ(ent(w, enemy).supply, units(0));
  EXPECT_EQ(ent(w, supplier).supply, units(0));

  // With an empty supplier a second call must change nothing; no store may go below zero.
  economy::resupply(w);
  EXPECT_EQ(ent(w, last).supply, units(2));
  EXPECT_EQ(ent(w, supplier).supply, units(0));
}

// In both cases the ship is within the depot's 4000 m, 3000 m away in one and 3500 m in the other,
// so distance can't explain the difference. What counts is whether the depot is inside the cloud,
// not the receiver.
TEST(Resupply, AColdNebulaSilencesOnlyTheSupplierInsideIt) {
  struct Case {
    std::string name;
    std::int64_t depot_x, receiver_x;
    bool refilled;
  };
  // The nebula covers x from 3000 to 7000 along the axis.
  const std::vector<Case> cases = {
      {"receiver inside", 1000, 4000, true},
      {"depot inside", 5000, 1500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.nebulae = {nebula(NebulaKind::Cold, 5000, 0, 2000)};
    World w = home(s);
    put(w, kHub, -14000, 0);  // supplies the system, far from everything
    // Supply is worked out while only the distant hub stands, so the depot added afterwards relies
    // on the system being supplied.
    w.update_supply();
    const EntityId depot = put(w, kDepot, c.depot_x, 0);
    const EntityId ship = put(w, kLine, c.receiver_x, 0);
    ent(w, ship).supply = units(0);
    w.rebuild_grids();

    economy::resupply(w);

    // The amount comes from the definition, ten ticks of its rate, so the test still holds if the
    // depot's rate is retuned.
    const Fixed given = w.def_of(ent(w, depot)).resupply_rate * 10;
    EXPECT_EQ(ent(w, ship).supply, c.refilled ? given : units(0));
  }
}

// The same depot is tested with and without supply. Without it, the depot neither repairs nor
// hands anything out.
TEST(Resupply, SuppliedPlatformsMendQuietShipsAndTopUpSupplyShips) {
  for (const bool supplied : {true, false}) {
    SCOPED_TRACE(supplied ? "supplied" : "not supplied");
    World w = home();
    if (supplied) put(w, kHub, -14000, 0);
    w.update_supply();
    put(w, kDepot, 0, 0);
    const EntityId quiet = put(w, kLine, 1000, 0);
    const EntityId recent = put(w, kLine, -1000, 0);
    const EntityId tanker = put(w, kSupply, 0, 3900);
    ent(w, quiet).hull = ent(w, recent).hull = units(100);
    // Repair needs more than 100 ticks without a hit: 101 passes and 100 does not.
    ent(w, quiet).last_hit = w.tick - 101;
    ent(w, recent).last_hit = w.tick - 100;
    ent(w, tanker).supply = units(100);
    w.rebuild_grids();

    economy::resupply(w);

    // The step is a two-hundredth of the full hull: 158 / 200 = 0.79, so 100 becomes 100.79.
    EXPECT_EQ(ent(w, quiet).hull, supplied ? units(100) + units(158) / 200 : units(100));
    EXPECT_EQ(ent(w, recent).hull, units(100));
    // Supply ships can receive as well as give. The tanker at 3900 m, just inside the radius, gets
    // 40 in one call.
    EXPECT_EQ(ent(w, tanker).supply, supplied ? units(140) : units(100));
  }
}

TEST(Resupply, TheEmberNebulaBurnsEverythingInsideIt) {
  Scene s;
  s.nebulae = {nebula(NebulaKind::Ember, 0, 0, 2000)};
  World w = home(s);
  const EntityId edge = put(w, kLight, 2000, 0);
  const EntityId platform = put(w, kRefinery, 0, 0);
  // One raw step outside the radius. The ship at exactly 2000 m burns, so the edge itself belongs
  // to the nebula.
  const EntityId outside = w.spawn(kLight, 0, 0, metres(2000) + Fixed::from_raw(1), metres(0));

  economy::resupply(w);

  // The burn is a flat 1 per call, not a share of the hull: 105 drops to 104 and 1260 to 1259.
  EXPECT_EQ(ent(w, edge).hull, units(105 - 1));
  EXPECT_EQ(ent(w, platform).hull, units(1260 - 1));
  EXPECT_EQ(ent(w, outside).hull, units(105));
}

// ---------------------------------------------------------------------------------------------
// Auto-support

TEST(AutoSupport, ABuilderRepairsPlatformsLeftAloneForMoreThanSixtyTicks) {
  for (const std::uint64_t ago : {61u, 60u}) {
    SCOPED_TRACE(ago);
    World w = home();
    const EntityId platform = put(w, kRefinery, 0, 0);  // hull 1260
    // Integer division makes this 995, a little under 79 % of 1260, so in both runs only the time
    // since the last hit differs.
    ent(w, platform).hull = units(1260 * 79 / 100);
    ent(w, platform).last_hit = w.tick - ago;
    const EntityId builder = put(w, kBuilder, 3500, 0);

    economy::auto_support(w);

    const Entity& b = ent(w, builder);
    if (ago == 61) {
      EXPECT_EQ(b.order, Order{order::Repair{platform}});
      // The flag marks the order as given by the automatic support, which lets later passes drop
      // it without touching a player's own orders.
      EXPECT_TRUE(b.auto_order);
    } else {
      EXPECT_EQ(order_kind(b.order), OrderKind::Idle);
    }
  }
}

// The interval is kept by the world's tick, not by auto_support itself: the other tests call that
// function directly at tick 1000 and it acts.
TEST(AutoSupport, RunsOnlyOnTheSeventhTickOfEveryTwenty) {
  World w = home();
  w.tick = 1004;
  const EntityId platform = put(w, kRefinery, 0, 0);
  ent(w, platform).hull = units(100);
  const EntityId builder = put(w, kBuilder, 1000, 0);
  std::vector<std::uint64_t> assigned_on;
  // 25 ticks from 1004 end at 1029, which covers exactly two ticks with remainder 7 by 20: 1007
  // and 1027.
  for (int i = 0; i < 25; ++i) {
    w.tick_once({});
    if (order_kind(ent(w, builder).order) == OrderKind::Repair) {
      assigned_on.push_back(w.tick);
      // The builder is made idle again after each assignment. Otherwise it would keep the repair
      // order and every later tick would be recorded too.
      ent(w, builder).order = order::Idle{};
      ent(w, builder).auto_order = false;
    }
  }
  EXPECT_EQ(assigned_on, (std::vector<std::uint64_t>{1007, 1027}));
}

TEST(AutoSupport, SupportRolesFindTheNearestAlliedUnitInNeed) {
  World w = home();
  const EntityId supplier = put(w, kSupply, 0, 0);
  put(w, kLine, 500, 0, 1);                         // an enemy in need: never
  const EntityId half = put(w, kLine, 1000, 0);     // at exactly 50 %: not in need
  ent(w, half).supply = units(750);
  const EntityId needy = put(w, kLine, 0, -7000);   // at the edge of the search
  ent(w, needy).supply = units(749);
  // This ship is emptier than the needy one but one raw step too far away, so it must not be
  // chosen.
  const EntityId beyond = w.spawn(kLine, 0, 0, metres(0), metres(7000) + Fixed::from_raw(1));
  ent(w, beyond).supply = units(0);

  const EntityId repairer = put(w, kCapital, 0, 12000);  // Field Repair
  const EntityId scratched = put(w, kLight, 0, 12500);   // 70 %: not in need
  // 73.5 is exactly 70 % of 105. This ship is nearer to the repairer than the wrecked one, 500 m
  // against 2000 m, so picking it would show that the limit was taken as inclusive.
  ent(w, scratched).hull = units(73) + kHalf;
  const EntityId wrecked = put(w, kLight, 0, 14000);
  ent(w, wrecked).hull = units(70);

  economy::auto_support(w);

  EXPECT_EQ(ent(w, supplier).order, Order{order::Escort{needy}});
  EXPECT_TRUE(ent(w, supplier).auto_order);
  EXPECT_EQ(ent(w, repairer).order, Order{order::Escort{wrecked}});
  EXPECT_TRUE(ent(w, repairer).auto_order);
}

// Follows one automatic trip from start to end. It begins below 20 % of the store and ends at 90
// %, and the gap keeps a supplier from turning back after a small refill.
TEST(AutoSupport, ALowSupplierHeadsForHalfTheResupplyRadiusOfTheNearestPlatform) {
  World w = home();
  put(w, kDepot, 0, 0);                     // resupply radius 4000
  // This depot is only 1000 m from the far supplier, against 10000 m to its own, so ignoring the
  // owner would give a different goal.
  put(w, kDepot, 9000, 0, 1);               // not its owner's
  const EntityId far = put(w, kSupply, 10000, 0);
  const EntityId close = put(w, kSupply, 0, 3000);  // within 3/4 of the radius already
  ent(w, far).supply = ent(w, close).supply = units(399);  // below 20 % of 2000

  economy::auto_support(w);
  // Half the radius from the depot, on the supplier's side: (2000, 0) as the shortening rounds.
  const Vec2 goal = Vec2::from_int(10000, 0).scaled_to(metres(2000));
  EXPECT_EQ(ent(w, far).order, Order{(order::Move{false, 0, goal.x, goal.y})});
  EXPECT_LE(metres(2000) - goal.x, Fixed::one());
  EXPECT_TRUE(ent(w, far).auto_order);
  EXPECT_EQ(order_kind(ent(w, close).order), OrderKind::Idle);

  // The trip is kept while the supply stays below 90 %.
  ent(w, far).supply = units(1799);
  economy::auto_support(w);
  EXPECT_EQ(order_kind(ent(w, far).order), OrderKind::Move);
  ent(w, far).supply = units(1800);
  economy::auto_support(w);
  EXPECT_EQ(order_kind(ent(w, far).order), OrderKind::Idle);
  EXPECT_FALSE(ent(w, far).auto_order);
}

TEST(AutoSupport, PlayersOrdersAndQueuesAreNeverOverridden) {
  World w = home();
  const EntityId full = put(w, kLine, 1000, 0);
  const EntityId needy = put(w, kLine, 2000, 0);
  ent(w, needy).supply = units(0);
  // Idle with a queued order: the queue wins.
  const EntityId queued = put(w, kSupply, 0, 0);
  ent(w, queued).order_queue = {order::Move{false, 0, metres(9000), metres(0)}};
  // Told by the player to escort a ship that needs nothing: stays.
  const EntityId told = put(w, kSupply, 0, 500);
  // This order goes through apply as a player's command would, so it isn't marked automatic. It
  // has the same target as the next ship's order, which leaves the flag as the difference between
  // keeping and dropping it.
  w.apply(Command{{told}, cmd::Escort{full}, 0});
  // Automatically escorting a ship now at 95 %: dropped, the queue and route stay.
  const EntityId done = put(w, kSupply, 0, 1000);
  ent(w, done).order = order::Escort{full};
  ent(w, done).auto_order = true;
  ent(w, done).target = full;
  ent(w, done).order_queue = {order::Hold{}};
  // 1500 x 95 / 100 = 1425.
  ent(w, full).supply = units(1500 * 95 / 100);
  ent(w, needy).supply = units(1500);  // nothing left for it to pick instead

  economy::auto_support(w);

  EXPECT_EQ(order_kind(ent(w, queued).order), OrderKind::Idle);
  EXPECT_EQ(ent(w, queued).order_queue.size(), 1u);
  EXPECT_EQ(ent(w, told).order, Order{order::Escort{full}});
  EXPECT_FALSE(ent(w, told).auto_order);
  EXPECT_EQ(order_kind(ent(w, done).order), OrderKind::Idle);
  EXPECT_FALSE(ent(w, done).auto_order);
  // Dropping an automatic escort clears the target along with the order. The queued Hold isn't
  // started in this step.
  EXPECT_FALSE(ent(w, done).target.has_value());
  EXPECT_EQ(ent(w, done).order_queue.size(), 1u);

  // A player's order to an automatically escorting ship makes it the player's.
  ent(w, done).order = order::Escort{needy};
  ent(w, done).auto_order = true;
  // The command repeats the order the ship already has, so the only visible change is that the
  // flag goes away.
  w.apply(Command{{done}, cmd::Escort{needy}, 0});
  EXPECT_FALSE(ent(w, done).auto_order);
}

// The limit is 60 % of 105, which is 63, and it is exclusive: one raw step below fires and 63
// itself does not. The computer player's ship is far below it at 10, so only the kind of player
// can hold the ability back.
TEST(AutoSupport, HumanRepairShipsTriggerFieldRepairForAShipBelowSixtyPercent) {
  struct Case {
    std::string name;
    Fixed hull;  // of a light ship (105) 2000 m away
    bool computer;
    bool fires;
  };
  const std::vector<Case> cases = {
      {"below 60 %", units(63) - Fixed::from_raw(1), false, true},
      {"at 60 %", units(63), false, false},
      {"computer player", units(10), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = home();
    w.players[0].computer = c.computer;
    const EntityId repairer = put(w, kCapital, 0, 0);
    const EntityId hurt = put(w, kLight, 2000, 0);
    ent(w, hurt).hull = c.hull;
    ent(w, repairer).order = order::Hold{};  // busy: the ability does not depend on its order

    economy::auto_support(w);

    // A running cooldown is the sign that the ability was used; the ship starts with none.
    EXPECT_EQ(ent(w, repairer).ability_cooldown > 0, c.fires);
  }
}

// ---------------------------------------------------------------------------------------------
// Income

// A finished platform of `def` working body 0: in orbit, or parked beside it when it flies.
EntityId platform_on_body(World& w, std::uint16_t def, std::uint8_t owner = 0) {
  // Flying platforms hold no orbit slot, so they are simply placed 2500 m from the centre of body
  // 0, which the callers put at the origin.
  if (w.defs->unit(def).mobile) return put(w, def, 2500, 0, owner);
  const Vec2 at = w.orbit_slot_position(0, 0, 0, w.defs->slot_width(def));
  const EntityId id = w.spawn(def, owner, 0, at.x, at.y);
  // The position alone doesn't tie the platform to the body; the orbit place records the body and
  // slot it occupies, matching the slot position computed above.
  ent(w, id).orbit = OrbitPlace{0, 0};
  return id;
}

// A refinery takes 3 per call, 1.5 of each resource. If one runs short the other makes up the
// rest: with 0.5 gas it takes 2.5 ore, with 1 ore it takes 2 gas. Flying ones take 4.5 under the
// same rule, so 2.25 of each.
TEST(Income, ARefineryTakesThreeSplitEvenlyWhenItCanAndFlyingOnesHalfAsMuchAgain) {
  struct Case {
    std::string name;
    std::uint16_t def;
    Fixed ore, gas;  // on the body
    Fixed ore_gain, gas_gain;
  };
  const Fixed quarter = Fixed::from_raw(Fixed::kOne / 4);
  const std::vector<Case> cases = {
      {"plenty", kRefinery, units(500), units(500), units(3) / 2, units(3) / 2},
      {"little gas", kRefinery, units(500), kHalf, units(2) + kHalf, kHalf},
      {"little ore", kRefinery, units(1), units(500), units(1), units(2)},
      {"ore only", kRefinery, units(500), units(0), units(3), units(0)},
      {"spent", kRefinery, units(0), units(0), units(0), units(0)},
      {"flying, plenty", kKeshRefinery, units(500), units(500), units(2) + quarter,
       units(2) + quarter},
      {"flying, gas only", kKeshRefinery, units(0), units(500), units(0), units(4) + kHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // Ore and gas don't regrow on this kind, so the body's loss can be compared exactly with the
    // player's gain.
    s.bodies = {body(0, 0, c.ore, c.gas, units(0), 1)};  // kind 1 regrows crew only
    World w = home(s);
    w.players[0].ore = w.players[0].gas = units(0);
    platform_on_body(w, c.def);

    economy::income(w);

    EXPECT_EQ(w.players[0].ore, c.ore_gain);
    EXPECT_EQ(w.players[0].gas, c.gas_gain);
    EXPECT_EQ(w.map.systems[0].bodies[0].ore, c.ore - c.ore_gain);
    EXPECT_EQ(w.map.systems[0].bodies[0].gas, c.gas - c.gas_gain);
  }
}

// The hub draws crew only, up to what the body has. The flying hub also takes 2 of ore and gas
// together: with 0.25 gas available, 1.75 comes from ore. Flying habitats draw 6 crew where fixed
// ones draw 4.
TEST(Income, HubsAndHabitatsDrawCrewAndTheBroodBreedTheirOwn) {
  struct Case {
    std::string name;
    std::uint16_t def;
    std::uint8_t owner;
    Fixed ore, gas, crew;       // on the body
    Fixed ore_gain, gas_gain, crew_gain;
    bool finished = true;
  };
  const Fixed quarter = Fixed::from_raw(Fixed::kOne / 4);
  const std::vector<Case> cases = {
      {"hub", kHub, 0, units(100), units(100), units(1) + kHalf, units(0), units(0),
       units(1) + kHalf},
      {"flying hub grazes", kKeshHub, 0, units(100), quarter, units(100), units(1) + 3 * quarter,
       quarter, units(2)},
      {"habitat", kHabitat, 0, units(0), units(0), units(100), units(0), units(0), units(4)},
      {"flying habitat", kKeshHabitat, 0, units(0), units(0), units(100), units(0), units(0),
       units(6)},
      {"Brood habitat, no crew", kBroodHabitat, 1, units(0), units(0), units(0), units(0),
       units(0), units(6)},
      {"unfinished", kHabitat, 0, units(0), units(0), units(100), units(0), units(0), units(0),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.bodies = {body(0, 0, c.ore, c.gas, c.crew, 3)};  // kind 3 regrows gas only
    World w = home(s);
    Player& p = w.players[c.owner];
    p.ore = p.gas = p.crew = units(0);
    const EntityId id = platform_on_body(w, c.def, c.owner);
    // Progress below one marks the platform as still being built, and it must bring in nothing
    // even with 100 crew on the body.
    if (!c.finished) ent(w, id).progress = kHalf;

    economy::income(w);

    EXPECT_EQ(p.ore, c.ore_gain);
    EXPECT_EQ(p.gas, c.gas_gain);
    EXPECT_EQ(p.crew, c.crew_gain);
    const Body& b = w.map.systems[0].bodies[0];
    EXPECT_EQ(b.ore, c.ore - c.ore_gain);
    // Brood crew is created, not taken from the body, so it is added back: 0 - 6 + 6 = 0 leaves
    // the body unchanged.
    const Fixed bred = c.owner == 1 ? c.crew_gain : units(0);
    EXPECT_EQ(b.crew, c.crew - c.crew_gain + bred);
  }
}

// Here exactly 200 ticks is already enough, unlike the resupply repair, where the ship hit exactly
// 100 ticks ago gets nothing. The unsupplied case waits 500 ticks, so only the missing supply can
// stop it.
TEST(Income, SuppliedPlatformsLeftAloneForTwoHundredTicksMendAFraction) {
  struct Case {
    std::string name;
    std::uint64_t ago;
    bool supplied;
    bool mended;
  };
  const std::vector<Case> cases = {
      {"quiet and supplied", 200, true, true},
      {"hit 199 ticks ago", 199, true, false},
      {"not supplied", 500, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = home();
    if (c.supplied) put(w, kHub, -14000, 0);
    w.update_supply();
    const EntityId refinery = put(w, kRefinery, 0, 0);  // hull 1260
    ent(w, refinery).hull = units(1000);
    ent(w, refinery).last_hit = w.tick - c.ago;
    const EntityId ship = put(w, kLight, 500, 0);  // ships are not mended here
    ent(w, ship).hull = units(50);

    economy::income(w);

    // 1260 / 240 = 5.25, so the hull goes from 1000 to 1005.25.
    EXPECT_EQ(ent(w, refinery).hull, c.mended ? units(1000) + units(1260) / 240 : units(1000));
    EXPECT_EQ(ent(w, ship).hull, units(50));
  }
}

TEST(Income, BodiesRegrowByKindUpToTheirMaxima) {
  Scene s;
  s.bodies = {body(0, 0, units(10), units(10), units(10), 0),
              body(5000, 0, units(10), units(10), units(10), 1),
              body(9000, 0, units(10), units(10), units(10), 5)};
  const Fixed quarter = Fixed::from_raw(Fixed::kOne / 4);
  // Only 100 raw steps of room are left, less than one regrowth step, so ore must stop at the
  // maximum.
  s.bodies[0].ore_max = units(10) + Fixed::from_raw(100);  // the cap bites
  s.bodies[0].crew_max = units(10);                         // already full
  World w = home(s);

  // There are no platforms in this world, so each change below comes from regrowth alone.
  economy::income(w);

  const std::vector<Body>& b = w.map.systems[0].bodies;
  EXPECT_EQ(b[0].ore, units(10) + Fixed::from_raw(100));
  EXPECT_EQ(b[0].gas, units(10) + quarter);
  EXPECT_EQ(b[0].crew, units(10));
  // Each kind has its own set of rates: kind 1 gains 0.75 crew but no ore, and kind 5 gains 0.5
  // ore but no gas.
  EXPECT_EQ(b[1].ore, units(10));
  EXPECT_EQ(b[1].crew, units(10) + 3 * quarter);
  EXPECT_EQ(b[2].ore, units(10) + kHalf);
  EXPECT_EQ(b[2].gas, units(10));
}

}  // namespace
}  // namespace qv::economy_cases

// Orbit slot geometry and occupancy, harvest source choice, and jump gates on hand-built worlds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_sim/world.h"
#include "qv_sim/fixtures.h"

namespace {

using qv::EntityId;
using qv::Fixed;
using qv::UnitCategory;
using qv::Vec2;
using qv::World;

Fixed m(std::int64_t metres) { return Fixed::from_int(metres); }
Vec2 at(std::int64_t x, std::int64_t y) { return Vec2::from_int(x, y); }

std::uint16_t def_of(UnitCategory c) { return qv::test::fixture_def(c); }

qv::Body body(Vec2 pos, std::uint8_t slots, std::int64_t ore = 0, std::int64_t gas = 0) {
  qv::Body b;
  b.pos = pos;
  b.radius = m(900);
  b.slots = slots;
  b.ore = b.ore_max = m(ore);
  b.gas = b.gas_max = m(gas);
  return b;
}

qv::AsteroidField field(Vec2 pos, bool gas, std::int64_t amount) {
  qv::AsteroidField f;
  f.pos = pos;
  f.radius = m(1500);
  f.amount = m(amount);
  f.is_gas = gas ? 1 : 0;
  return f;
}

// Empty systems named "S0", "S1" ..., no lanes, and `players` players each allied only with
// itself, with no resources.
World hand_world(std::size_t systems, std::size_t players = 2) {
  qv::test::Scene scene;
  scene.systems = qv::test::empty_systems(systems, 18000);
  scene.players = qv::test::rivals(players);
  scene.rules.start_ore = scene.rules.start_gas = scene.rules.start_crew = Fixed{};
  return qv::test::world_of(scene);
}

void add_lane(World& w, std::uint16_t a, Vec2 a_end, std::uint16_t b, Vec2 b_end) {
  qv::Lane l;
  l.a_system = a;
  l.a_end = a_end;
  l.b_system = b;
  l.b_end = b_end;
  l.id = static_cast<std::uint16_t>(w.map.lanes.size());
  w.map.lanes.push_back(l);
}

EntityId place_in_orbit(World& w, UnitCategory c, std::uint16_t system, std::uint8_t b,
                        std::uint8_t slot) {
  const EntityId id = w.spawn(def_of(c), 0, system, m(0), m(0));
  w.entity_mut(id)->orbit = qv::OrbitPlace{b, slot};
  return id;
}

TEST(OrbitSlots, RunCentresFacingsAndPositionsOnTwelveSlots) {
  World w = hand_world(1);
  w.map.systems[0].bodies.push_back(body(at(10000, -3000), 12));
  struct Case {
    std::uint8_t first, width;
    qv::Angle16 centre;
  };
  const Case cases[] = {
      {0, 1, 0},       {1, 1, 5461},   {0, 2, 2730},  {3, 1, 16384},
      {11, 1, 60074},  {11, 2, 62805},  // a run wrapping past the last slot centres beyond it
      {0, 0, 0},                        // width 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << int{c.first} << " width " << int{c.width});
    EXPECT_EQ(w.orbit_slot_facing(0, 0, c.first, c.width),
              static_cast<qv::Angle16>(c.centre + 16384));
    EXPECT_EQ(w.orbit_slot_position(0, 0, c.first, c.width),
              at(10000, -3000) + qv::fixed::polar(c.centre, m(900 + 1250)));
  }
  // The ring is 1250 m outside the surface.
  EXPECT_EQ(w.orbit_slot_position_single(0, 0, 0), at(12150, -3000));
  EXPECT_EQ(w.orbit_slot_position_single(0, 0, 3), at(10000, -850));
}

TEST(OrbitSlots, BodyWithoutSlotsHasNoFreeRunButStillAnswersGeometry) {
  World w = hand_world(1);
  w.map.systems[0].bodies.push_back(body(at(0, 5000), 0));
  EXPECT_EQ(w.find_free_orbit_slot(0, 0, 1), std::nullopt);
  EXPECT_FALSE(w.orbit_slot_free(0, 0, 0));
  EXPECT_EQ(w.orbit_slot_position(0, 0, 0, 1), at(2150, 5000));  // as for one slot
  EXPECT_EQ(w.orbit_slot_facing(0, 0, 1, 1), 16384);                // slot 1 of 1: a full turn
}

TEST(OrbitSlots, OccupiedRunsWrapRoundTheBody) {
  World w = hand_world(2);
  for (auto& s : w.map.systems) {
    s.bodies.push_back(body(at(0, 5000), 8));
    s.bodies.push_back(body(at(0, -5000), 8));
  }
  // A width-2 platform at slot 7 of 8 takes slots 7 and 0.
  ASSERT_EQ(w.defs->slot_width(def_of(UnitCategory::Refinery)), 2);
  place_in_orbit(w, UnitCategory::Refinery, 0, 0, 7);
  // Neither a dead platform, nor one on another body, nor one in another system takes a slot.
  const EntityId gone = place_in_orbit(w, UnitCategory::Sensor, 0, 0, 3);
  w.entity_mut(gone)->alive = false;
  place_in_orbit(w, UnitCategory::Sensor, 0, 1, 2);
  place_in_orbit(w, UnitCategory::Sensor, 1, 0, 2);

  struct Case {
    std::uint8_t first, width;
    bool free;
  };
  const Case cases[] = {
      {7, 1, false}, {0, 1, false}, {1, 1, true},  {6, 1, true},  {6, 2, false},
      {5, 2, true},  {3, 1, true},  {2, 1, true},  {1, 6, true},  {1, 7, false},
      {15, 1, false},  // slot numbers past the ring wrap round it: 15 is slot 7
      {0, 0, true},    // an empty run always fits
      {0, 9, false},   // wider than the ring
      {255, 2, false}, // 255 is slot 7, and 256 wraps as a byte to slot 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << int{c.first} << " width " << int{c.width});
    EXPECT_EQ(w.orbit_slots_free(0, 0, c.first, c.width), c.free);
  }
  EXPECT_EQ(w.find_free_orbit_slot_single(0, 0), 1);
  EXPECT_EQ(w.find_free_orbit_slot(0, 0, 6), 1);
  EXPECT_EQ(w.find_free_orbit_slot(0, 0, 7), std::nullopt);
  EXPECT_EQ(w.find_free_orbit_slot_single(0, 1), 0);
}

TEST(OrbitSlots, ByteWrapOfSlotNumbersIsNotRingWrap) {
  World w = hand_world(1);
  w.map.systems[0].bodies.push_back(body(at(0, 5000), 12));
  // On 12 slots, first slot 255 is slot 3 and the next number, 256, is byte 0: slot 0, not 4.
  place_in_orbit(w, UnitCategory::Sensor, 0, 0, 4);
  EXPECT_TRUE(w.orbit_slots_free(0, 0, 255, 2));
  place_in_orbit(w, UnitCategory::Sensor, 0, 0, 0);
  EXPECT_FALSE(w.orbit_slots_free(0, 0, 255, 2));
}

TEST(OrbitSlots, RunWiderThanTheRingNeverFits) {
  World w = hand_world(1);
  w.map.systems[0].bodies.push_back(body(at(0, 5000), 2));
  for (int j = 0; j < 256; ++j) EXPECT_FALSE(w.orbit_slots_free(0, 0, static_cast<std::uint8_t>(j), 3));
  EXPECT_EQ(w.find_free_orbit_slot(0, 0, 3), std::nullopt);
  EXPECT_EQ(w.find_free_orbit_slot(0, 0, 2), 0);
}

TEST(OrbitSlots, BadSystemOrBodyIsHarmless) {
  World w = hand_world(1);
  w.map.systems[0].bodies.push_back(body(at(0, 5000), 8));
  for (auto [system, b] : {std::pair<std::uint16_t, std::uint8_t>{0, 1}, {1, 0}, {65535, 255}}) {
    EXPECT_EQ(w.orbit_slot_position(system, b, 0, 1), Vec2::zero());
    EXPECT_EQ(w.orbit_slot_facing(system, b, 0, 1), 0);
    EXPECT_FALSE(w.orbit_slots_free(system, b, 0, 1));
    EXPECT_EQ(w.find_free_orbit_slot(system, b, 1), std::nullopt);
    EXPECT_FALSE(w.harvest_gas(0, system, false, b));
  }
  EXPECT_EQ(w.nearest_body(1, m(0), m(0)), std::nullopt);
}

TEST(NearestBody, SmallestDistanceWithTiesToTheLowerIndex) {
  World w = hand_world(1);
  EXPECT_EQ(w.nearest_body(0, m(0), m(0)), std::nullopt);
  auto& bodies = w.map.systems[0].bodies;
  bodies.push_back(body(at(9000, 0), 8));
  EXPECT_EQ(w.nearest_body(0, m(-9000), m(0)), 0);  // the only body, however far
  bodies.push_back(body(at(0, 3000), 8));
  bodies.push_back(body(at(3000, 0), 8));
  bodies.push_back(body(at(0, -3000), 8));
  EXPECT_EQ(w.nearest_body(0, m(0), m(0)), 1);  // 1, 2 and 3 tie
  EXPECT_EQ(w.nearest_body(0, m(1), m(0)), 2);
  EXPECT_EQ(w.nearest_body(0, m(8000), m(0)), 0);
}

TEST(HarvestGas, BodiesByRemainderAndOwnerStock_FieldsByKind) {
  World w = hand_world(1);
  struct Case {
    std::int64_t ore, gas, player_ore, player_gas;
    bool gas_result;
  };
  const Case bodies[] = {
      {20, 25, 0, 0, true},       // no ore left to speak of: gas when there is gas
      {20, 20, 0, 0, false},      // neither
      {0, 21, 500, 0, true},
      {30, 30, 100, 50, true},    // owner short of gas
      {30, 30, 50, 100, false},   // owner short of ore
      {30, 30, 100, 100, false},  // ore on a tie
      {30, 20, 100, 0, false},    // ore only
  };
  for (const Case& c : bodies) {
    SCOPED_TRACE(testing::Message() << "body ore " << c.ore << " gas " << c.gas << " player "
                                    << c.player_ore << "/" << c.player_gas);
    w.map.systems[0].bodies = {body(at(0, 5000), 8, c.ore, c.gas)};
    w.players[1].ore = m(c.player_ore);
    w.players[1].gas = m(c.player_gas);
    EXPECT_EQ(w.harvest_gas(1, 0, false, 0), c.gas_result);
  }
  // Just above the threshold counts as ore left: the owner, richer in gas, then mines ore.
  w.players[1].ore = m(0);
  w.players[1].gas = m(100);
  w.map.systems[0].bodies[0].gas = m(25);
  w.map.systems[0].bodies[0].ore = m(20);
  EXPECT_TRUE(w.harvest_gas(1, 0, false, 0));
  w.map.systems[0].bodies[0].ore = Fixed::from_raw(m(20).raw + 1);
  EXPECT_FALSE(w.harvest_gas(1, 0, false, 0));

  w.map.systems[0].fields = {field(at(0, 0), true, 0), field(at(0, 0), false, 3000)};
  EXPECT_TRUE(w.harvest_gas(0, 0, true, 0));  // a cloud yields gas even when spent
  EXPECT_FALSE(w.harvest_gas(0, 0, true, 1));
  EXPECT_FALSE(w.harvest_gas(0, 0, true, 2));   // no such field
  EXPECT_FALSE(w.harvest_gas(0, 0, false, 1));  // no such body
}

struct HarvestChoice : testing::Test {
  World w = hand_world(1);
  EntityId harvester;

  void SetUp() override {
    harvester = w.spawn(def_of(UnitCategory::Harvester), 0, 0, m(0), m(0));
  }
  void stock(std::int64_t ore, std::int64_t gas) {
    w.players[0].ore = m(ore);
    w.players[0].gas = m(gas);
  }
};

TEST_F(HarvestChoice, StrongShortageOutweighsFourTimesTheDistance) {
  auto& bodies = w.map.systems[0].bodies;
  bodies.push_back(body(at(1000, 0), 8, 0, 1000));  // gas only, near
  bodies.push_back(body(at(0, -4000), 8, 1000, 0));  // ore only, four times as far
  stock(100, 400);  // 3 x 100 < 400: ore costs / 20
  EXPECT_EQ(w.choose_harvest_body(harvester), (qv::HarvestTarget{0, false, 1}));
  stock(300, 400);  // a mild shortage only divides by 3
  EXPECT_EQ(w.choose_harvest_body(harvester), (qv::HarvestTarget{0, false, 0}));
  stock(400, 100);  // gas short: the near gas body wins either way
  EXPECT_EQ(w.choose_harvest_body(harvester), (qv::HarvestTarget{0, false, 0}));
}

TEST_F(HarvestChoice, SpentSourcesAreSkippedAndFieldsWinTies) {
  auto& sys = w.map.systems[0];
  sys.bodies.push_back(body(at(0, 2000), 8, 20, 20));   // spent
  sys.fields.push_back(field(at(500, 0), false, 5));    // spent
  sys.fields.push_back(field(at(0, 3000), true, 6));
  sys.bodies.push_back(body(at(3000, 0), 8, 0, 500));   // as far as the cloud, after it
  stock(500, 100);
  EXPECT_EQ(w.choose_harvest_body(harvester), (qv::HarvestTarget{0, true, 1}));
  sys.fields[1].amount = m(5);
  EXPECT_EQ(w.choose_harvest_body(harvester), (qv::HarvestTarget{0, false, 1}));
  sys.bodies[1].gas = m(20);
  EXPECT_EQ(w.choose_harvest_body(harvester), std::nullopt);
  EXPECT_EQ(w.choose_harvest_body(EntityId{}), std::nullopt);
}

TEST_F(HarvestChoice, AssignWritesTheOrderAndLeavesTheRest) {
  // A body with both: the owner has equal stocks, so gas is "wanted" for the choice but the
  // harvester mines ore there, as harvest_gas decides.
  w.map.systems[0].bodies.push_back(body(at(2000, 0), 8, 300, 300));
  stock(200, 200);
  qv::Entity& h = *w.entity_mut(harvester);
  h.order_queue.push_back(qv::order::Hold{});
  h.target = EntityId{7, 1};
  w.assign_harvester(harvester);
  EXPECT_EQ(h.order, qv::Order(qv::order::Harvest{false, false, 0, false, 0}));
  EXPECT_EQ(h.order_queue.size(), 1U);
  EXPECT_EQ(h.target, (EntityId{7, 1}));

  stock(200, 100);
  w.assign_harvester(harvester);
  EXPECT_EQ(h.order, qv::Order(qv::order::Harvest{true, false, 0, false, 0}));

  w.map.systems[0].bodies.clear();
  w.assign_harvester(harvester);
  EXPECT_EQ(qv::order_kind(h.order), qv::OrderKind::Idle);
  EXPECT_EQ(h.order_queue.size(), 1U);
}

// Two systems joined by one lane: its mouth at (8000, 0) in S0 and (-9000, 0) in S1.
struct Gates : testing::Test {
  World w = hand_world(3);
  std::uint16_t gate = def_of(UnitCategory::Gate);

  void SetUp() override { add_lane(w, 0, at(8000, 0), 1, at(-9000, 0)); }
  EntityId gate_at(std::uint8_t owner, std::uint16_t system, Vec2 pos) {
    return w.spawn(gate, owner, system, pos.x, pos.y);
  }
};

TEST_F(Gates, CompletedGateOpensAFinishedTwinInsideTheFarMouth) {
  const EntityId g = gate_at(1, 0, at(8000, 2000));  // on the 2000 m boundary
  w.entity_mut(g)->hull = m(1);
  w.open_twin_gate(g);
  ASSERT_EQ(w.entities.size(), 2U);
  const qv::Entity& twin = w.entities[1];
  EXPECT_TRUE(twin.alive);
  EXPECT_EQ(twin.owner, 1);
  EXPECT_EQ(twin.def, gate);
  EXPECT_EQ(twin.system, 1);
  EXPECT_EQ(twin.pos, at(-8400, 0));  // 600 m from the mouth towards the star
  EXPECT_TRUE(twin.complete());
  EXPECT_EQ(twin.hull, w.defs->unit(gate).hull);
  ASSERT_EQ(w.events.size(), 2U);
  EXPECT_EQ(w.events[0], qv::Event(qv::event::ConstructionComplete{twin.id}));
  EXPECT_EQ(w.events[1], qv::Event(qv::event::PlayerMessage{1, "Twin gate opened in S1"}));
  EXPECT_EQ(w.twin_gate(0), 1U);
  EXPECT_EQ(w.twin_gate(1), 0U);

  // The far mouth is now guarded: completing another gate there opens nothing.
  w.open_twin_gate(gate_at(1, 0, at(8000, -1000)));
  EXPECT_EQ(w.entities.size(), 3U);
}

TEST_F(Gates, NoTwinAwayFromAMouthOrNextToAnyGateAtTheFarMouth) {
  w.open_twin_gate(gate_at(0, 0, at(8000, 2001)));  // just out of the lane's reach
  EXPECT_EQ(w.entities.size(), 1U);

  gate_at(1, 1, at(-9000, -1500));  // an enemy gate on the guard boundary of the far mouth
  w.open_twin_gate(gate_at(0, 0, at(8000, 0)));
  EXPECT_EQ(w.entities.size(), 3U);
  EXPECT_TRUE(w.events.empty());

  const EntityId hub = w.spawn(def_of(UnitCategory::Hub), 0, 0, m(8000), m(0));
  w.entities[1].alive = false;  // the far mouth is open again, but a hub opens no twin
  w.open_twin_gate(hub);
  w.open_twin_gate(EntityId{});
  EXPECT_EQ(w.entities.size(), 4U);
}

TEST_F(Gates, TwinMustShareTheOwnerAndOnlyTheFirstNearLaneCounts) {
  // A second lane from S0 with its mouth near the first: gates there belong to the first lane.
  add_lane(w, 2, at(0, 7000), 0, at(8000, 1500));
  const EntityId g = gate_at(0, 0, at(8000, 900));
  gate_at(0, 2, at(0, 7000));  // at the second lane's far mouth
  EXPECT_EQ(w.twin_gate(g.index), std::nullopt);

  gate_at(1, 1, at(-9000, 0));  // right place, wrong owner
  EXPECT_EQ(w.twin_gate(g.index), std::nullopt);
  const EntityId mine = gate_at(0, 1, at(-9000, 1999));
  EXPECT_EQ(w.twin_gate(g.index), mine.index);

  // A dead gate still names its twin: the tick asks after the gate has died.
  w.entity_mut(g)->alive = false;
  EXPECT_EQ(w.twin_gate(g.index), mine.index);
  EXPECT_EQ(w.twin_gate(999), std::nullopt);
}

TEST_F(Gates, GateAcrossLaneNeedsShooterAndGateAtTheTwoMouths) {
  const EntityId far_gate = gate_at(1, 1, at(-9000, 1500));
  const EntityId near_gate = gate_at(1, 0, at(8000, 0));
  const EntityId ship = w.spawn(def_of(UnitCategory::Light), 0, 0, m(8000), m(-2500));
  const EntityId other_side = w.spawn(def_of(UnitCategory::Light), 0, 1, m(-9000), m(2500));
  const EntityId hub = w.spawn(def_of(UnitCategory::Hub), 1, 1, m(-9000), m(0));
  auto across = [&](EntityId shooter, EntityId target) {
    return w.gate_across_lane(shooter.index, *w.entity(target));
  };
  EXPECT_TRUE(across(ship, far_gate));
  EXPECT_TRUE(across(other_side, near_gate));  // either direction of the lane
  EXPECT_FALSE(across(ship, near_gate));       // same system
  EXPECT_FALSE(across(ship, hub));             // not a gate
  w.entity_mut(ship)->pos = at(8000, -2501);
  EXPECT_FALSE(across(ship, far_gate));
  w.entity_mut(ship)->pos = at(8000, -2500);
  w.entity_mut(far_gate)->pos = at(-9000, 1501);
  EXPECT_FALSE(across(ship, far_gate));
  EXPECT_FALSE(w.gate_across_lane(999, *w.entity(near_gate)));
}

}  // namespace

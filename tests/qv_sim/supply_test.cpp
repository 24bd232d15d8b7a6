// Command points, the supply network over gated lanes, removal with refund and build permission.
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

// Three systems in a row, S0 - S1 - S2: lane 0 has its mouths at (8000, 0) in S0 and (-9000, 0)
// in S1, lane 1 at (9000, 0) in S1 and (-8000, 0) in S2. Each player is allied only with itself
// and holds 1000 of each resource.
World chain_world(std::size_t players = 2) {
  qv::test::Scene scene;
  scene.systems = qv::test::empty_systems(3, 18000);
  scene.lanes = {qv::test::lane(0, at(8000, 0), 1, at(-9000, 0)),
                 qv::test::lane(1, at(9000, 0), 2, at(-8000, 0))};
  scene.players = qv::test::rivals(players);
  scene.rules.start_ore = scene.rules.start_gas = scene.rules.start_crew = m(1000);
  return qv::test::world_of(scene);
}

// Spawns a unit and then overwrites its progress. Anything below 1.0 makes it an unfinished site,
// and the default leaves it complete.
EntityId put(World& w, UnitCategory c, std::uint8_t owner, std::uint16_t system, Vec2 pos,
             Fixed progress = Fixed::one()) {
  const EntityId id = w.spawn(def_of(c), owner, system, pos.x, pos.y);
  w.entity_mut(id)->progress = progress;
  return id;
}

// 0.02 of 65536 is 1310.72, rounded up here to 1311. The tests using it need only a value well
// below 1.0.
const Fixed kSite = Fixed::from_raw(1311);  // a construction site just placed, about 0.02

TEST(CommandPoints, ShipsAndQueuedShipsUseFinishedPlatformsProvide) {
  World w = chain_world();
  const auto& defs = *w.defs;
  const std::int64_t hub_cap = defs.unit(def_of(UnitCategory::Hub)).command_provided;
  const std::int64_t sensor_cap = defs.unit(def_of(UnitCategory::Sensor)).command_provided;
  const auto ship_cost =
      static_cast<std::int64_t>(defs.unit(def_of(UnitCategory::Light)).command_cost);
  // With a ship cost of zero, the comparisons of used points would hold whatever was counted.
  ASSERT_GT(ship_cost, 0);

  const EntityId hub = put(w, UnitCategory::Hub, 0, 0, at(0, 0));
  put(w, UnitCategory::Sensor, 0, 0, at(100, 0));
  put(w, UnitCategory::Sensor, 0, 1, at(100, 0));
  put(w, UnitCategory::Hub, 0, 0, at(200, 0), kSite);     // provides nothing yet
  put(w, UnitCategory::Light, 0, 2, at(300, 0));
  const EntityId lost = put(w, UnitCategory::Light, 0, 2, at(400, 0));
  // The flag is cleared directly, without the removal routine, so the slot stays in the list and
  // the count itself has to skip it.
  w.entity_mut(lost)->alive = false;
  put(w, UnitCategory::Light, 7, 0, at(0, 0));  // an owner beyond the players is ignored
  w.entity_mut(hub)->production.assign(3, def_of(UnitCategory::Light));
  w.players[1].command_used = w.players[1].command_cap = 99;  // stale values go

  w.update_command_points();
  EXPECT_EQ(w.players[0].command_cap, hub_cap + 2 * sensor_cap);
  // Four ships are charged: the living one and the three in the hub's queue. The dead ship and the
  // one of the unknown owner add nothing.
  EXPECT_EQ(w.players[0].command_used, 4 * ship_cost);
  EXPECT_EQ(w.players[1].command_cap, 0);
  EXPECT_EQ(w.players[1].command_used, 0);

  w.entity_mut(hub)->production.pop_back();
  w.update_command_points();
  EXPECT_EQ(w.players[0].command_used, 3 * ship_cost);

  // Setting the rule's limit one below what the platforms provide makes it the smaller value, so
  // the result must be the limit and not the sum.
  w.rules.command_cap = hub_cap + 2 * sensor_cap - 1;
  w.update_command_points();
  EXPECT_EQ(w.players[0].command_cap, w.rules.command_cap);
}

struct GatePlacement {
  std::uint8_t owner;
  std::uint16_t system;
  Vec2 pos;
  Fixed progress = Fixed::one();
  bool alive = true;
};

TEST(Supply, SpreadsFromHubsOverLanesGuardedAtEitherMouth) {
  struct Case {
    const char* what;
    std::vector<GatePlacement> gates;
    std::vector<bool> supplied;
  };
  const Case cases[] = {
      {"no gate", {}, {true, false, false}},
      {"gate at the near mouth, on the boundary", {{0, 0, at(8000, 1500)}}, {true, true, false}},
      {"gate at the far mouth", {{0, 1, at(-9000, -1500)}}, {true, true, false}},
      {"gate just too far", {{0, 0, at(8000, 1501)}}, {true, false, false}},
      {"gate under construction", {{0, 0, at(8000, 0), kSite}}, {true, false, false}},
      {"dead gate", {{0, 0, at(8000, 0), Fixed::one(), false}}, {true, false, false}},
      {"enemy gate", {{1, 0, at(8000, 0)}}, {true, false, false}},
      {"gate on a lane out of an unsupplied system", {{0, 1, at(9000, 0)}}, {true, false, false}},
      {"gates all the way", {{0, 2, at(-8000, 0)}, {0, 0, at(8000, 0)}}, {true, true, true}},
      {"a gate near the wrong lane's mouth", {{0, 1, at(-9000, 0)}, {0, 0, at(9000, 0)}},
       {true, true, false}},
  };
  // A gate guards a lane from up to 1500 m around either mouth, but only in the mouth's own
  // system. In the last case the gate at (9000, 0) stands in S0, 1000 m from lane 0's mouth; lane
  // 1's mouth has the same coordinates in S1, so S2 stays unsupplied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = chain_world();
    put(w, UnitCategory::Hub, 0, 0, at(0, 0));
    for (const GatePlacement& g : c.gates) {
      const EntityId id = put(w, UnitCategory::Gate, g.owner, g.system, g.pos, g.progress);
      w.entity_mut(id)->alive = g.alive;
    }
    // Four entries for a world of three systems, all true: the update must replace the list with
    // one of the right length and not merely switch entries on.
    w.players[0].supplied = {true, true, true, true};  // replaced wholesale
    w.update_supply();
    EXPECT_EQ(w.players[0].supplied, c.supplied);
    // The second player has no hub in any case, so its own gate in the enemy gate case gives it
    // nothing either.
    EXPECT_EQ(w.players[1].supplied, (std::vector<bool>{false, false, false}));
  }
}

TEST(Supply, AlliesShareHubsAndGatesOnlyInTheDirectionOfTheAlliance) {
  World w = chain_world(3);
  put(w, UnitCategory::Hub, 0, 0, at(0, 0));
  put(w, UnitCategory::Hub, 1, 2, at(0, 0));
  put(w, UnitCategory::Hub, 2, 1, at(0, 0), kSite);  // unfinished: seeds nothing
  put(w, UnitCategory::Gate, 1, 1, at(-9000, 0));    // guards lane 0
  w.alliances[0][1] = true;                           // 0 counts 1 a friend, not the reverse
  w.update_supply();
  // Player 0 has its own hub in S0, its ally's in S2, and reaches S1 through the ally's gate on
  // lane 0. Player 1 gets only S2: lane 1 has no gate, and the friendship does not let it use the
  // hub in S0.
  EXPECT_EQ(w.players[0].supplied, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(w.players[1].supplied, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(w.players[2].supplied, (std::vector<bool>{false, false, false}));
}

// Definitions with round prices on the refinery and the gate, so refunds are easy to read.
std::shared_ptr<const qv::Defs> priced_defs() {
  auto defs = std::make_shared<qv::Defs>(*qv::test::fixture_defs());
  qv::UnitDef& refinery = defs->units[def_of(UnitCategory::Refinery)];
  refinery.ore_cost = 150;
  refinery.gas_cost = 50;
  refinery.crew_cost = 0;
  qv::UnitDef& gate = defs->units[def_of(UnitCategory::Gate)];
  gate.ore_cost = 200;
  gate.gas_cost = 100;
  // An odd price, so that half of it, 5.5, shows the refund being cut to whole units.
  gate.crew_cost = 11;
  return defs;
}

TEST(RemoveWithRefund, CancelledSiteRefundsWholeUnitsAndFreesItsSlotForTheNextSpawn) {
  World w = chain_world();
  w.defs = priced_defs();
  put(w, UnitCategory::Light, 0, 0, at(0, 0));
  // The site is 0.4 complete, but the refund follows only the share passed to the removal. Units
  // are spawned before and after it, so its slot lies in the middle of the list.
  const EntityId site = put(w, UnitCategory::Refinery, 0, 2, at(500, -700), Fixed::from_raw(26214));
  w.entity_mut(site)->production.push_back(def_of(UnitCategory::Light));
  put(w, UnitCategory::Light, 0, 0, at(0, 0));

  w.remove_with_refund(site.index, Fixed::from_raw(49152));  // three quarters
  // Three quarters of 150 ore is 112.5 and of 50 gas is 37.5. Both are cut, to 112 and 37, before
  // being added to the 1000 in stock.
  EXPECT_EQ(w.players[0].ore, m(1112));
  EXPECT_EQ(w.players[0].gas, m(1037));
  EXPECT_EQ(w.players[0].crew, m(1000));
  ASSERT_EQ(w.events.size(), 1U);
  EXPECT_EQ(w.events[0], qv::Event(qv::event::Removed{0, 2, def_of(UnitCategory::Refinery), 112,
                                                      37, 0, m(500), m(-700)}));
  EXPECT_FALSE(w.entities[site.index].alive);
  EXPECT_TRUE(w.entities[site.index].production.empty());
  EXPECT_EQ(w.entity(site), nullptr);

  // Removing it again must not free the slot twice.
  w.remove_with_refund(site.index, Fixed::one());
  EXPECT_EQ(w.free_slots, (std::vector<std::uint32_t>{site.index}));
  EXPECT_EQ(w.players[0].ore, m(1112));

  const EntityId next = put(w, UnitCategory::Light, 1, 0, at(0, 0));
  // The next spawn takes the freed slot with the generation raised from 1 to 2, so an id kept from
  // the cancelled site cannot be mistaken for the new unit.
  EXPECT_EQ(next, (EntityId{site.index, 2}));
}

TEST(RemoveWithRefund, RecountsCommandPointsAndSupplyForPlatforms) {
  World w = chain_world();
  const EntityId hub = put(w, UnitCategory::Hub, 0, 0, at(0, 0));
  w.update_command_points();
  w.update_supply();
  ASSERT_GT(w.players[0].command_cap, 0);
  ASSERT_TRUE(w.players[0].supplied[0]);

  // No update is called after this, so the zeroes below show that the removal recounts command
  // points and supply by itself. A share of zero pays nothing back.
  w.remove_with_refund(hub.index, Fixed::zero());
  EXPECT_EQ(w.players[0].command_cap, 0);
  EXPECT_EQ(w.players[0].supplied, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(w.players[0].ore, m(1000));
}

TEST(RemoveWithRefund, GateTakesItsTwinAlongWithOneRefund) {
  World w = chain_world();
  w.defs = priced_defs();
  const std::uint16_t gate = def_of(UnitCategory::Gate);
  put(w, UnitCategory::Hub, 0, 0, at(0, 0));
  const EntityId near = put(w, UnitCategory::Gate, 0, 0, at(8000, 600));
  // This gate is 600 m from lane 0's other mouth, which makes it the twin of the first. The third
  // gate shares its system but stands at lane 1's mouth, so it must survive.
  const EntityId far = put(w, UnitCategory::Gate, 0, 1, at(-8400, 0));
  const EntityId other_lane = put(w, UnitCategory::Gate, 0, 1, at(9000, 0));
  w.update_supply();
  ASSERT_EQ(w.players[0].supplied, (std::vector<bool>{true, true, true}));

  w.remove_with_refund(near.index, Fixed::from_raw(32768));  // half
  ASSERT_EQ(w.events.size(), 2U);
  EXPECT_EQ(w.events[0], qv::Event(qv::event::Removed{0, 0, gate, 100, 50, 5, m(8000), m(600)}));
  // The twin gets its own removal event with a refund of zero, so the pair pays out once: 100 ore,
  // 50 gas and 5 crew.
  EXPECT_EQ(w.events[1], qv::Event(qv::event::Removed{0, 1, gate, 0, 0, 0, m(-8400), m(0)}));
  EXPECT_EQ(w.players[0].ore, m(1100));
  EXPECT_EQ(w.players[0].gas, m(1050));
  EXPECT_EQ(w.players[0].crew, m(1005));
  EXPECT_EQ(w.entity(near), nullptr);
  EXPECT_EQ(w.entity(far), nullptr);
  EXPECT_NE(w.entity(other_lane), nullptr);
  // The twin's slot is on top, so it is the next one reused.
  EXPECT_EQ(w.free_slots, (std::vector<std::uint32_t>{near.index, far.index}));
  // With both gates of lane 0 gone, supply no longer reaches S1, so the gate left on lane 1 has
  // nothing to pass on to S2.
  EXPECT_EQ(w.players[0].supplied, (std::vector<bool>{true, false, false}));
}

TEST(PlayerMayBuild, OnlyARestrictionListForbids) {
  World w = chain_world();
  // A player without such a list may build everything, and so may a number beyond the players.
  // Only a list that is present limits the choice to its entries.
  w.players[1].allowed = std::vector<std::uint8_t>{0, 1, 13};
  struct Case {
    std::uint8_t player, category;
    bool may;
  };
  const Case cases[] = {
      {0, 20, true},  {1, 13, true}, {1, 0, true},
      {1, 10, false}, {1, 20, false},
      {2, 10, true},  {255, 10, true},  // not a player of this world
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.player_may_build(c.player, c.category), c.may)
        << "player " << int{c.player} << " category " << int{c.category};
  }
  // An empty list is still a list and forbids every category, unlike having none at all.
  w.players[1].allowed = std::vector<std::uint8_t>{};
  EXPECT_FALSE(w.player_may_build(1, 0));
}

}  // namespace

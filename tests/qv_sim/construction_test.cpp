// Building worlds: skirmish worlds and start bases, mission worlds, loadouts and hq_position.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "qv_sim/fixtures.h"
#include "qv_sim/mission_ring.h"
#include "qv_sim/placement.h"
#include "qv_sim/world.h"

namespace qv::world_building_cases {
namespace {

using test::metres;
using test::shared_defs;

// Faction numbers as PlayerSetup, MissionPlayer and def_for take them. The tests rely on traits
// behind them: the compact's hub takes orbit slots, and the compact fields no drones.
constexpr std::uint8_t kCompact = 0;
constexpr std::uint8_t kSyndicate = 1;
constexpr std::uint8_t kKesh = 3;  // flying hub
constexpr std::uint8_t kBrood = 4;  // research stops at level 3

std::uint8_t cat(UnitCategory c) { return static_cast<std::uint8_t>(c); }
std::uint8_t category_of(const World& w, const Entity& e) { return w.def_of(e).category; }

// Keeps the order of w.entities, so a base's hub comes first in the result. The pointers refer
// into the world, so don't spawn anything while holding them.
std::vector<const Entity*> owned(const World& w, std::uint8_t player) {
  std::vector<const Entity*> out;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == player) out.push_back(&e);
  }
  return out;
}

std::size_t count_of(const World& w, std::uint8_t player, UnitCategory c) {
  const auto es = owned(w, player);
  return static_cast<std::size_t>(std::count_if(
      es.begin(), es.end(), [&](const Entity* e) { return category_of(w, *e) == c; }));
}

// Each pair is {faction, team}, and its place in the list becomes the player index. The name takes
// out.size() before the push, so the first player is P0.
std::vector<PlayerSetup> setups(std::vector<std::pair<std::uint8_t, std::uint8_t>> faction_team) {
  std::vector<PlayerSetup> out;
  for (const auto& [faction, team] : faction_team) {
    out.push_back({"P" + std::to_string(out.size()), false, faction, team});
  }
  return out;
}

// One seed drives both the map and the rules, so equal arguments build equal worlds. No units
// stand in the result until the test calls spawn_start_bases.
World skirmish(std::uint64_t seed, const std::vector<PlayerSetup>& players,
               std::uint32_t systems = 4) {
  WorldRules rules;
  rules.seed = seed;
  return World::from_map(shared_defs(),
                         map::generate(seed, static_cast<std::uint32_t>(players.size()), systems),
                         players, rules);
}

// The name comes from the team number, so two players of one team share a name. A personality
// other than the default hands the seat to the computer.
MissionPlayer mission_player(std::uint8_t faction, std::uint8_t team,
                             std::uint8_t personality = kHumanPersonality) {
  MissionPlayer p;
  p.name = "M" + std::to_string(team);
  p.faction = faction;
  p.team = team;
  p.personality = personality;
  return p;
}

// Entry i of starts is the start system of player i. The list may be shorter or longer than the
// player list, and the tests below use both.
Mission mission_of(std::vector<MissionPlayer> players, std::vector<std::uint16_t> starts) {
  Mission m;
  m.title = "Test";
  m.players = std::move(players);
  m.start_systems = std::move(starts);
  // Expected ring turns further down are worked out on the map of this seed with three systems.
  // Changing either number invalidates those tables.
  m.map_seed = 77;
  m.system_count = 3;
  m.start_ore = metres(1000);
  m.start_gas = metres(250);
  m.start_crew = metres(50);
  return m;
}

// ---- skirmish worlds -------------------------------------------------------------------------

TEST(FromMap, PlayersRulesAndAlliances) {
  WorldRules rules;
  rules.command_cap = 150;
  // Gas is left unset on purpose: ore must come out as this 700, while gas shows the default of
  // 400 in the checks below.
  rules.start_ore = metres(700);
  rules.seed = 42;
  const World w = World::from_map(shared_defs(), map::generate(42, 3, 5),
                                  setups({{kCompact, 0}, {kSyndicate, 1}, {kCompact, 0}}), rules);
  ASSERT_EQ(w.players.size(), 3u);
  EXPECT_EQ(w.grids.size(), w.map.systems.size());
  // Equal to a freshly seeded generator, so building the world must not draw from w.rng. A draw
  // here would shift every later random result of the game.
  EXPECT_EQ(w.rng, Pcg32::from_seed(42));
  EXPECT_EQ(w.rules.command_cap, 150);
  EXPECT_TRUE(w.entities.empty());
  EXPECT_FALSE(w.mission.has_value());
  EXPECT_FALSE(w.outcome.has_value());
  for (std::uint8_t i = 0; i < 3; ++i) {
    const Player& p = w.players[i];
    EXPECT_EQ(p.index, i);
    // One flag per star system, all off: supply has not been worked out yet when the world is
    // first built.
    EXPECT_EQ(p.supplied, std::vector<bool>(w.map.systems.size(), false));
    EXPECT_EQ(p.ore, metres(700));
    EXPECT_EQ(p.gas, metres(400));
    EXPECT_TRUE(p.alive);
    EXPECT_FALSE(p.allowed.has_value());
  }
  EXPECT_EQ(w.players[1].colour, (std::array<float, 3>{1.0F, 0.3F, 0.25F}));
  EXPECT_EQ(w.players[1].faction, kSyndicate);

  // Teams 0, 1, 0: players 0 and 2 are friends; nobody is friends with an absent player.
  const bool expected[3][3] = {{true, false, true}, {false, true, false}, {true, false, true}};
  // Runs over the full table, not just the three seats, to prove that rows of absent players stay
  // false. The a < 3 && b < 3 test comes first and keeps expected from being read out of bounds.
  for (std::size_t a = 0; a < kMaxPlayers; ++a) {
    for (std::size_t b = 0; b < kMaxPlayers; ++b) {
      EXPECT_EQ(w.alliances[a][b], a < 3 && b < 3 && expected[a][b]) << a << "," << b;
    }
  }
  // Team numbers are labels to be compared, not indices: team 5 works in a game of two players.
  const World same = skirmish(1, setups({{kCompact, 5}, {kCompact, 5}}));
  EXPECT_TRUE(same.alliances[0][1] && same.alliances[1][0] && same.alliances[1][1]);
}

TEST(FromMap, PlayersBeyondEightAreDropped) {
  std::vector<PlayerSetup> ten;
  for (std::uint8_t i = 0; i < 10; ++i) ten.push_back({"P", false, kCompact, i});
  // The map is generated for all ten players, so it is the world that has to cut the list to
  // eight.
  World w = skirmish(9, ten, 10);
  ASSERT_EQ(w.players.size(), kMaxPlayers);
  EXPECT_EQ(w.players[7].colour, (std::array<float, 3>{0.95F, 0.95F, 0.95F}));
  w.spawn_start_bases();
  // Eight seats with six units each: a hub and five escorts.
  EXPECT_EQ(w.entities.size(), 8u * 6u);
  for (const Entity& e : w.entities) EXPECT_LT(e.owner, kMaxPlayers);

  std::vector<MissionPlayer> players;
  // Personality 1 makes all ten computer-driven, so the same world also shows that the ai list
  // stops at eight.
  for (std::uint8_t i = 0; i < 10; ++i) players.push_back(mission_player(kCompact, i, 1));
  // Ships for a seat beyond the limit. If the fleet loop ran over the mission's players and not
  // the world's, these three would appear with an owner that has no player.
  players[9].ships = {{cat(UnitCategory::Light), 3}};
  const World m = World::from_mission(shared_defs(), mission_of(players, {}), 100);
  EXPECT_EQ(m.players.size(), kMaxPlayers);
  EXPECT_EQ(m.ai.size(), kMaxPlayers);
  EXPECT_TRUE(m.entities.empty());
}

TEST(StartBases, HubInOrbitAndEscortsOnTheRing) {
  World w = skirmish(5, setups({{kCompact, 0}, {kSyndicate, 1}}));
  w.spawn_start_bases();
  ASSERT_EQ(w.entities.size(), 12u);
  // The order matters: escort k takes ring place k + 1, and later tests count on the hub coming
  // first.
  const UnitCategory escort[5] = {UnitCategory::Builder, UnitCategory::Harvester,
                                  UnitCategory::Harvester, UnitCategory::Light,
                                  UnitCategory::Light};
  for (std::uint8_t p = 0; p < 2; ++p) {
    const StartPosition start = w.map.starts[p];
    const std::uint8_t faction = w.players[p].faction;
    const auto body = w.nearest_body(start.system, start.pos.x, start.pos.y);
    ASSERT_TRUE(body.has_value());

    // Bases are spawned player by player, six units in a row, so player 1's hub is entity 6 and
    // its escorts are 7 to 11.
    const Entity& hub = w.entities[6 * p];
    const std::uint16_t hub_def = *w.defs->def_for(faction, UnitCategory::Hub);
    const std::uint8_t width = w.defs->slot_width(hub_def);
    EXPECT_EQ(hub.def, hub_def);
    EXPECT_EQ(hub.owner, p);
    EXPECT_EQ(hub.system, start.system);
    EXPECT_EQ(hub.orbit, (OrbitPlace{*body, 0}));
    EXPECT_EQ(hub.pos, w.orbit_slot_position(start.system, *body, 0, width));
    EXPECT_EQ(hub.facing, w.orbit_slot_facing(start.system, *body, 0, width));

    for (std::uint32_t k = 0; k < 5; ++k) {
      const Entity& e = w.entities[6 * p + 1 + k];
      EXPECT_EQ(e.def, *w.defs->def_for(faction, escort[k])) << "player " << +p << " unit " << k;
      EXPECT_EQ(e.owner, p);
      // Escorts take ring places 1 to 5 around the start point, not around the hub, which sits in
      // orbit elsewhere.
      EXPECT_EQ(e.pos, start.pos + defs::ring_offset(k + 1, metres(500)));
      EXPECT_FALSE(e.orbit.has_value());
      EXPECT_EQ(order_kind(e.order), OrderKind::Idle);
    }
  }
  // Command points are counted once the bases stand.
  EXPECT_GT(w.players[0].command_used, 0);
}

// Three players on three systems: players 0 and 1 share system 0 and its planet. Each hub takes
// the free run nearest its own start point, so the bases stand on opposite sides of the planet;
// flying hubs hover on their own start point's side.
TEST(StartBases, PlayersSharingAPlanetBuildOnTheirOwnSides) {
  // The compact covers hubs that take orbit slots, the other faction hubs that hover. The orbit
  // checks at the end of the loop apply to the first kind.
  for (const std::uint8_t faction : {kCompact, kKesh}) {
    SCOPED_TRACE(+faction);
    World w = skirmish(3, setups({{faction, 0}, {faction, 1}, {kSyndicate, 2}}), 3);
    // Guards the setup: if the generator stopped putting these two players in one system, the
    // distance checks below would prove nothing.
    ASSERT_EQ(w.map.starts[0].system, w.map.starts[1].system);
    w.spawn_start_bases();
    const Entity& hub0 = w.entities[0];
    const Entity& hub1 = w.entities[6];
    ASSERT_EQ(category_of(w, hub0), UnitCategory::Hub);
    ASSERT_EQ(category_of(w, hub1), UnitCategory::Hub);
    const Vec2 start0 = w.map.starts[0].pos;
    const Vec2 start1 = w.map.starts[1].pos;
    EXPECT_LT(distance_squared(hub0.pos, start0), distance_squared(hub0.pos, start1));
    EXPECT_LT(distance_squared(hub1.pos, start1), distance_squared(hub1.pos, start0));
    EXPECT_FALSE(within(hub0.pos, hub1.pos, metres(3000)));
    if (hub0.orbit) {
      ASSERT_TRUE(hub1.orbit);
      EXPECT_EQ(hub0.orbit->body, hub1.orbit->body);
      const std::uint8_t width = w.defs->slot_width(hub0.def);
      // With hub 1 dead its slots count as free unless hub 0 holds one of them. So a free run here
      // proves that the two runs don't overlap. The dead entity keeps its orbit, which the next
      // line still reads.
      w.entity_mut(hub1.id)->alive = false;  // hub 0's run alone covers none of hub 1's slots
      EXPECT_TRUE(w.orbit_slots_free(hub1.system, hub1.orbit->body, hub1.orbit->slot, width));
    }
  }
}

TEST(StartBases, FlyingHubsBarePlanetsAndMissingDefinitions) {
  World w = skirmish(5, setups({{kKesh, 0}, {kCompact, 1}, {200, 2}}), 4);
  // Player 1's start system loses its planets: its hub stands on the start point.
  const std::uint16_t bare = w.map.starts[1].system;
  // If both players started in the same system, clearing its bodies would also take away the
  // planet that the flying hub needs.
  ASSERT_NE(bare, w.map.starts[0].system);
  // Must happen before spawn_start_bases, which looks for a planet while it places the hubs.
  w.map.systems[bare].bodies.clear();
  w.spawn_start_bases();

  const StartPosition start = w.map.starts[0];
  const Entity& ark = w.entities[0];
  ASSERT_EQ(category_of(w, ark), UnitCategory::Hub);
  ASSERT_TRUE(w.defs->unit(ark.def).mobile);
  const Body& b = w.map.systems[start.system].bodies[*w.nearest_body(
      start.system, start.pos.x, start.pos.y)];
  // 1500 m beyond the planet's edge, on the side away from the star.
  EXPECT_FALSE(ark.orbit.has_value());
  // Distance from the planet's surface, not its centre. The range allows up to a metre below 1500,
  // because the fixed-point direction and length lose a little to rounding.
  const Fixed out = (ark.pos - b.pos).length() - b.radius;
  EXPECT_GE(out, metres(1499));
  EXPECT_LE(out, metres(1500));
  // Positions are measured from the star at the origin, so a greater length means the hub is on
  // the planet's far side.
  EXPECT_GT(ark.pos.length(), b.pos.length());

  const auto bare_hubs = owned(w, 1);
  // A system without planets changes where the hub stands, not what is fielded: all six units
  // still appear.
  ASSERT_EQ(bare_hubs.size(), 6u);
  EXPECT_EQ(bare_hubs[0]->pos, w.map.starts[1].pos);
  EXPECT_FALSE(bare_hubs[0]->orbit.has_value());
  // A faction without definitions fields nothing, and nothing breaks.
  EXPECT_TRUE(owned(w, 2).empty());
}

// ---- mission worlds --------------------------------------------------------------------------

TEST(FromMission, PlayersSharingASystemStandSideBySide) {
  std::vector<MissionPlayer> players = {mission_player(kCompact, 0), mission_player(kCompact, 0)};
  players[0].starts_with_hub = players[1].starts_with_hub = true;
  // The third start entry has no player, and is ignored.
  const World w = World::from_mission(shared_defs(), mission_of(players, {1, 1, 0}), 100);

  const System& sys = w.map.systems[1];
  // Kind 0 marks a planet here, and the start point is measured from the first one in the list.
  const auto planet = std::find_if(sys.bodies.begin(), sys.bodies.end(),
                                   [](const Body& b) { return b.kind == 0; });
  ASSERT_NE(planet, sys.bodies.end());
  const StartPosition a = w.map.starts[0];
  const StartPosition b = w.map.starts[1];
  EXPECT_EQ(a.system, 1);
  EXPECT_EQ(b.system, 1);
  // The planet's position negated points back to the star, so the first start lies 2600 m from the
  // planet on its sunward side.
  const Vec2 d = (-planet->pos).normalized();
  EXPECT_EQ(a.pos, planet->pos + d * std::int64_t{2600});
  // {-d.y, d.x} is d turned by a quarter, which puts the second player 3000 m to the side. The
  // comparison is exact, so the expected value has to follow the same fixed-point steps as the
  // world.
  EXPECT_EQ(b.pos, a.pos + (Vec2{-d.y, d.x} * metres(3000)));
  // The unit vector is rounded, so the real gap may fall just short of 3000 m.
  EXPECT_GE((b.pos - a.pos).length(), metres(2999));
  EXPECT_LE((b.pos - a.pos).length(), metres(3000));

  // Both hubs want the same planet; the second takes the first run the first leaves free.
  ASSERT_EQ(w.entities.size(), 2u);
  const auto body = w.nearest_body(1, a.pos.x, a.pos.y);
  ASSERT_EQ(body, w.nearest_body(1, b.pos.x, b.pos.y));
  const std::uint8_t width = w.defs->slot_width(w.entities[0].def);
  EXPECT_EQ(w.entities[0].orbit, (OrbitPlace{*body, 0}));
  // The first hub covers slots 0 to width - 1, so the next free run begins at slot width.
  EXPECT_EQ(w.entities[1].orbit, (OrbitPlace{*body, width}));
  // The two equal arguments mean different things: first the slot where the run starts, then how
  // many slots it covers.
  EXPECT_EQ(w.entities[1].pos, w.orbit_slot_position(1, *body, width, width));
}

TEST(FromMission, StartSystemsTheMapLacksKeepTheGeneratedStart) {
  // Two ways to have no usable start: player 0 names system 999 on a map of three, and player 1
  // has no entry at all.
  const Mission m = mission_of({mission_player(kCompact, 0), mission_player(kCompact, 1)},
                               {999});
  const World w = World::from_mission(shared_defs(), m, 100);
  // The arguments have to match what the mission passes on: its seed, two players and three
  // systems.
  const Map generated = map::generate(m.map_seed, 2, 3);
  EXPECT_EQ(w.map.starts, generated.starts);
}

TEST(FromMission, EnemyWarshipsScaleWithStrength) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0),
                                            mission_player(kCompact, 0),
                                            mission_player(kSyndicate, 1, 2)};
  // The counts are chosen for their edges: 3 shows the rounding, 1 must not vanish, harvesters are
  // no warships, and 0 must not be raised to 1.
  const std::vector<CategoryCount> ships = {{cat(UnitCategory::Line), 3},
                                            {cat(UnitCategory::Light), 1},
                                            {cat(UnitCategory::Harvester), 4},
                                            {cat(UnitCategory::Heavy), 0}};
  players[1].ships = players[2].ships = ships;

  struct Case {
    std::uint32_t strength;
    std::size_t enemy_line;
  };
  // Strength is a percentage. Of three ships, 55 gives 1.65 and fields 2, 1 gives 0.03 and still
  // fields 1, and 99 gives 2.97 and fields 3. Values outside 1 to 99 leave the full three.
  for (const Case c : {Case{55, 2}, Case{1, 1}, Case{99, 3}, Case{100, 3}, Case{0, 3},
                       Case{250, 3}}) {
    const World w = World::from_mission(shared_defs(), mission_of(players, {0, 1, 2}),
                                        c.strength);
    EXPECT_EQ(count_of(w, 2, UnitCategory::Line), c.enemy_line) << c.strength;
    EXPECT_EQ(count_of(w, 2, UnitCategory::Light), 1u) << c.strength;
    EXPECT_EQ(count_of(w, 2, UnitCategory::Harvester), 4u) << c.strength;
    EXPECT_EQ(count_of(w, 2, UnitCategory::Heavy), 0u) << c.strength;
    EXPECT_EQ(count_of(w, 1, UnitCategory::Line), 3u) << "the ally is never scaled";
    // The mission keeps the strength as it was given, even 0 or 250, which have no effect on the
    // fleet.
    EXPECT_EQ(w.mission->difficulty, c.strength);
  }
}

TEST(FromMission, ShipsFillTheRingAndHarvestersStartWorking) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
  players[0].ships = {{cat(UnitCategory::Line), 2},
                      {cat(UnitCategory::Drone), 3},  // the compact field no drones: skipped
                      {cat(UnitCategory::Harvester), 2}};
  const World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
  const StartPosition a = w.map.starts[0];
  ASSERT_EQ(w.entities.size(), 4u);
  for (std::uint32_t k = 0; k < 4; ++k) {
    // Ring places run on across categories, and the skipped drones use none up: the line ships
    // hold 1 and 2, the harvesters 3 and 4.
    EXPECT_EQ(w.entities[k].pos, a.pos + defs::ring_offset(k + 1, metres(450))) << k;
  }
  EXPECT_EQ(order_kind(w.entities[0].order), OrderKind::Idle);
  for (const Entity* h : {&w.entities[2], &w.entities[3]}) {
    // Asks the finished world for the best body again and expects the order given at the start to
    // match, so both must come from the same choice.
    const auto target = w.choose_harvest_body(h->id);
    ASSERT_TRUE(target.has_value());
    const order::Harvest expected{w.harvest_gas(0, target->system, target->field, target->index),
                                  false, target->system, target->field, target->index};
    EXPECT_EQ(h->order, Order{expected});
  }
}

TEST(FromMission, PlatformsOnTheRingAndInOrbit) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
  players[0].starts_with_hub = true;
  players[0].platforms = {{cat(UnitCategory::Sensor), 2},
                          {cat(UnitCategory::Refinery), 1},
                          {cat(UnitCategory::Turret), 1}};
  const World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
  const StartPosition a = w.map.starts[0];
  ASSERT_EQ(w.entities.size(), 5u);
  const Entity& hub = w.entities[0];
  const Entity& refinery = w.entities[3];
  // Ring platforms: angle (5k + 1) x 4096 at 3200 m + 700 m x (k mod 3).
  const std::pair<Angle16, std::int64_t> ring[3] = {{4096, 3200}, {24576, 3900}, {45056, 4600}};
  // The refinery, entity 3, goes into orbit and takes no ring turn, so the turret after it is k =
  // 2. Its angle is (5 x 2 + 1) x 4096 = 45056, at 3200 + 1400 = 4600 m.
  const Entity* on_ring[3] = {&w.entities[1], &w.entities[2], &w.entities[4]};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(on_ring[k]->pos, a.pos + fixed::polar(ring[k].first, metres(ring[k].second))) << k;
    EXPECT_FALSE(on_ring[k]->orbit.has_value());
  }
  // The refinery goes into the nearest planet's orbit, past the hub's run.
  ASSERT_TRUE(hub.orbit.has_value());
  ASSERT_TRUE(refinery.orbit.has_value());
  const std::uint8_t hub_width = w.defs->slot_width(hub.def);
  EXPECT_EQ(refinery.orbit->body, hub.orbit->body);
  EXPECT_EQ(refinery.orbit->slot, hub_width);
  EXPECT_EQ(refinery.facing,
            w.orbit_slot_facing(a.system, refinery.orbit->body, hub_width,
                                w.defs->slot_width(refinery.def)));
}

// A ring of sixteen turrets around a start point 2600 m from a planet crosses the planet and the
// star's clearance: the turrets pass over those turns and all stand where the rules let one stand.
TEST(FromMission, RingPlatformsPassOverTurnsTheRulesRefuse) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
  players[0].platforms = {{cat(UnitCategory::Turret), 16}};
  const World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
  // Refused turns must cost no platform: all sixteen are still created, just further along the
  // ring.
  ASSERT_EQ(w.entities.size(), 16u);
  for (const Entity& e : w.entities) {
    EXPECT_TRUE(placement::open_space_clear(w, e.system, e.pos))
        << "at (" << e.pos.x.whole() << ", " << e.pos.y.whole() << ")";
  }
}

// A refused turn moves only its own platform: every other keeps the turn its place in the list
// gives it, and the refused one takes the next turn the rules allow that no platform of the seat
// holds, also one that a platform later in the list holds.
TEST(FromMission, ARefusedRingTurnMovesOnlyItsOwnPlatform) {
  struct Case {
    const char* what;
    std::vector<CategoryCount> platforms;
    std::vector<std::uint64_t> turns;  // where each platform stands, in list order
  };
  // In the first case turns 0 to 15 belong to the list, so the search for a refused platform
  // starts at 16. Platforms 3, 6 and 11 take 16, 17 and 18; platform 14 finds 19 refused and takes
  // 20. In the second case the gate stands on turn 3, which turrets are refused.
  const Case cases[] = {
      {"sixteen turrets: 3, 6, 11 and 14 refused, 16 to 20 after the list's own turns",
       {{cat(UnitCategory::Turret), 16}},
       {0, 1, 2, 16, 4, 5, 17, 7, 8, 9, 10, 18, 12, 13, 20, 15}},
      {"a gate keeps its turn 3; the sensor refused 6 passes over 7, a later sensor's",
       {{cat(UnitCategory::Turret), 3}, {cat(UnitCategory::Gate), 1},
        {cat(UnitCategory::Sensor), 4}},
       {0, 1, 2, 3, 4, 5, 8, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
    players[0].platforms = c.platforms;
    const World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
    const StartPosition a = w.map.starts[0];
    // The map of seed 77 puts these turns of the ring on its planet or the star.
    for (std::uint64_t refused : {3, 6, 11, 14, 19}) {
      // Checks the table's assumption first, so a change in map generation shows up here and not
      // as a puzzling list of wrong positions.
      ASSERT_FALSE(placement::open_space_clear(w, a.system, mission::ring_spot(a.pos, refused)));
    }
    ASSERT_EQ(w.entities.size(), c.turns.size());
    for (std::size_t i = 0; i < c.turns.size(); ++i) {
      // Without a hub or ships, entity i is platform i of the list, which lets the two be compared
      // by index.
      EXPECT_EQ(w.entities[i].pos, mission::ring_spot(a.pos, c.turns[i])) << i;
    }
  }
}

TEST(FromMission, OrbitPlatformsWithoutRoomAreNotCreated) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
  players[0].platforms = {{cat(UnitCategory::HeavyYard), 200}};
  const World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
  const std::uint16_t s = w.map.starts[0].system;
  const std::uint8_t width = w.defs->slot_width(*w.defs->def_for(kCompact, UnitCategory::HeavyYard));

  // Every planet fills up with runs that never overlap, then the rest is dropped.
  std::size_t capacity = 0;
  // The division is done per planet and rounds down, since a run can't be split between two
  // planets. Ten slots and a width of four would give two yards and leave two slots empty.
  for (const Body& b : w.map.systems[s].bodies) capacity += b.slots / width;
  EXPECT_EQ(w.entities.size(), capacity);
  std::set<std::pair<int, int>> taken;
  for (const Entity& e : w.entities) {
    ASSERT_TRUE(e.orbit.has_value());
    const std::uint8_t slots = w.map.systems[s].bodies[e.orbit->body].slots;
    for (int i = 0; i < width; ++i) {
      // A run may pass the last slot and go on at 0, hence the modulo. insert reports false when a
      // slot is already held, which would mean two yards overlap.
      EXPECT_TRUE(taken.insert({e.orbit->body, (e.orbit->slot + i) % slots}).second);
    }
  }
}

TEST(FromMission, ComputerPlayersRestrictionsAndMissionState) {
  // The third player's personality 0 is a real computer personality, so a zero must not be read as
  // "human".
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0),
                                            mission_player(kSyndicate, 1, 3),
                                            mission_player(kCompact, 1, 0)};
  Mission m = mission_of(players, {0, 1, 2});
  m.allowed = {0, 1, 4};
  m.objectives.push_back({"Hold out", {cond::Elapsed{60}}, true, false, false, false});
  m.triggers.push_back({{{action::Cue{4}}}, {cond::Elapsed{5}}, false});
  const World w = World::from_mission(shared_defs(), m, 80);

  ASSERT_EQ(w.players.size(), 3u);
  EXPECT_FALSE(w.players[0].computer);
  EXPECT_TRUE(w.players[1].computer);
  // The mission's allowed list binds the first player; the computer seats stay unrestricted.
  EXPECT_EQ(w.players[0].allowed, (std::vector<std::uint8_t>{0, 1, 4}));
  EXPECT_FALSE(w.players[1].allowed.has_value());
  EXPECT_EQ(w.players[0].ore, metres(1000));
  EXPECT_EQ(w.players[2].crew, metres(50));
  EXPECT_EQ(w.rules.seed, 77u);
  EXPECT_EQ(w.rng, Pcg32::from_seed(77));
  EXPECT_TRUE(w.alliances[1][2]);
  EXPECT_FALSE(w.alliances[0][1]);
  // The ai list holds computer players alone, so its index is not the player index: ai[0] steers
  // player 1. Use the player field to get from one to the other.
  ASSERT_EQ(w.ai.size(), 2u);
  EXPECT_EQ(w.ai[0].player, 1);
  EXPECT_EQ(w.ai[0].personality, 3);
  EXPECT_EQ(w.ai[1].player, 2);
  EXPECT_EQ(w.ai[1].personality, 0);

  ASSERT_TRUE(w.mission.has_value());
  EXPECT_EQ(w.mission->objectives.size(), 1u);
  EXPECT_EQ(w.mission->objectives[0].text, "Hold out");
  EXPECT_EQ(w.mission->triggers.size(), 1u);
  EXPECT_EQ(w.mission->difficulty, 80u);
  EXPECT_EQ(w.mission->result, static_cast<std::uint8_t>(MissionResult::Running));
  EXPECT_TRUE(w.mission->groups.empty());

  // A computer-driven first player is never restricted.
  players[0].personality = 1;
  // A second mission is needed because mission_of took its own copy of the players, so the change
  // above doesn't reach m.
  Mission ai_first = mission_of(players, {0, 1, 2});
  ai_first.allowed = {0};
  EXPECT_FALSE(World::from_mission(shared_defs(), ai_first, 100).players[0].allowed);
}

// ---- loadouts and the headquarters --------------------------------------------------------------

TEST(Loadout, ResearchLevelsAreClampedAndNeverFall) {
  World w = World::from_mission(
      shared_defs(), mission_of({mission_player(kCompact, 0), mission_player(kBrood, 1)}, {0, 1}),
      100);
  w.players[0].research[1] = 3;
  w.players[0].research[6] = 2;
  // Each level becomes the higher of the old one and the new one capped at 4: 5 and 9 become 4,
  // the 1 can't lower the existing 3, nor the later 1 the existing 2. The two sevens at the end
  // have no research slot and are dropped.
  w.apply_loadout(0, {5, 1, 2, 0, 4, 9, 1, 7, 7}, {}, {});
  EXPECT_EQ(w.players[0].research, (std::array<std::uint8_t, 7>{4, 3, 2, 0, 4, 4, 2}));
  // The cap depends on the faction, so 5 becomes 3 here. A short list leaves the remaining levels
  // as they were.
  w.apply_loadout(1, {5, 2}, {}, {});
  EXPECT_EQ(w.players[1].research, (std::array<std::uint8_t, 7>{3, 2, 0, 0, 0, 0, 0}));
}

TEST(Loadout, PowersReplaceTheListAndSquadsRingTheHub) {
  auto players = std::vector<MissionPlayer>{mission_player(kCompact, 0)};
  players[0].starts_with_hub = true;
  World w = World::from_mission(shared_defs(), mission_of(players, {0}), 100);
  // A power from before the loadout. It has to be gone afterwards, which shows that the list is
  // replaced and not added to.
  w.players[0].powers = {{500, 2, 1}};
  // A squad reads {count, category, kills}. The two that field nothing stand between the valid
  // ones to show that skipping them leaves no gap in the ring.
  w.apply_loadout(0, {}, {{0, 1}, {3, 2}},
                  {{2, cat(UnitCategory::Line), 40},
                   {0, cat(UnitCategory::Heavy), 9},   // empty: skipped
                   {5, cat(UnitCategory::Drone), 9},   // no compact drone: skipped
                   {3, cat(UnitCategory::Light), 7}});
  ASSERT_EQ(w.players[0].powers.size(), 2u);
  EXPECT_EQ(w.players[0].powers[0].kind, 0);
  EXPECT_EQ(w.players[0].powers[0].level, 1);
  EXPECT_EQ(w.players[0].powers[0].ready, 0u);
  EXPECT_EQ(w.players[0].powers[1].kind, 3);

  const auto hq = w.hq_position(0);
  ASSERT_TRUE(hq.has_value());
  ASSERT_EQ(w.entities.size(), 6u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    const Entity& e = w.entities[1 + i];
    EXPECT_EQ(e.system, hq->system);
    // The index runs on over both squads and starts at 6, just past places 1 to 5 that the escorts
    // of a start base use at the same distance.
    EXPECT_EQ(e.pos, (Vec2{hq->x, hq->y} + defs::ring_offset(6 + i, metres(500)))) << i;
    EXPECT_EQ(category_of(w, e), i < 2 ? UnitCategory::Line : UnitCategory::Light);
    // Every ship of a squad gets the squad's full kill count; it isn't shared out.
    EXPECT_EQ(e.kills, i < 2 ? 40 : 7);
  }
  EXPECT_GT(w.players[0].command_used, 0);
}

TEST(Loadout, WithoutAHubSquadsGatherAtTheStartAndUnknownPlayersAreIgnored) {
  World w = World::from_mission(shared_defs(), mission_of({mission_player(kCompact, 0)}, {0}),
                                100);
  w.apply_loadout(0, {}, {}, {{1, cat(UnitCategory::Light), 0}});
  ASSERT_EQ(w.entities.size(), 1u);
  EXPECT_EQ(w.entities[0].pos, w.map.starts[0].pos + defs::ring_offset(6, metres(500)));

  // The hash stands in for comparing the whole world. Player 1 is the first index past the end and
  // 255 the largest the type holds; neither may change anything.
  const std::uint64_t before = w.state_hash();
  w.apply_loadout(1, {4, 4}, {{0, 0}}, {{3, cat(UnitCategory::Light), 1}});
  w.apply_loadout(255, {4}, {}, {{3, cat(UnitCategory::Light), 1}});
  EXPECT_EQ(w.state_hash(), before);
  EXPECT_EQ(w.entities.size(), 1u);
}

TEST(HqPosition, FirstCompletedLivingHubInSlotOrder) {
  World w = skirmish(3, setups({{kCompact, 0}, {kCompact, 1}}));
  const std::uint16_t hub = *w.defs->def_for(kCompact, UnitCategory::Hub);
  EXPECT_FALSE(w.hq_position(0).has_value());
  const EntityId site = w.spawn(hub, 0, 1, metres(10), metres(20));
  // Spawned hubs count as complete, so this one is set back to a building site. It holds the
  // earliest slot and would be picked if progress were ignored.
  w.entity_mut(site)->progress = Fixed::from_raw(1311);
  w.spawn(hub, 1, 0, metres(30), metres(40));
  const EntityId first = w.spawn(hub, 0, 2, metres(50), metres(60));
  w.spawn(hub, 0, 0, metres(70), metres(80));
  // The other player's hub is passed over too. The answer lies in system 2 although a later hub
  // stands in system 0: entity order decides, not the system number.
  EXPECT_EQ(w.hq_position(0), (HqPosition{2, metres(50), metres(60)}));
  // A destroyed headquarters hands the role to the next completed hub of the same player.
  w.entity_mut(first)->alive = false;
  EXPECT_EQ(w.hq_position(0), (HqPosition{0, metres(70), metres(80)}));
}

}  // namespace
}  // namespace qv::world_building_cases

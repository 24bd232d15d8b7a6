// Production queues, research, placing and building sites, salvage, and computer players'
// automatic abilities.
#include "../common/entity_at.h"
#include "qv_sim/production.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "qv_sim/fixtures.h"
#include "qv_sim/placement.h"
#include "qv_sim/world.h"

namespace qv::production_cases {
namespace {

using test::at;
using test::metres;
using test::shared_defs;

// Looks up the shipped definition of a category with the first argument fixed at 0, so every
// helper and expected value that goes through here means the same unit for a given category.
std::uint16_t def_id(UnitCategory c) { return shared_defs()->def_for(0, c).value(); }

constexpr std::uint8_t kAda = 0;  // a person
constexpr std::uint8_t kBo = 1;   // a computer player, Ada's enemy
constexpr std::uint8_t kCy = 2;   // Bo's ally
constexpr std::uint8_t kWeapons = static_cast<std::uint8_t>(ResearchKind::Weapons);

// Ada plays team 0, Bo (a computer player) and Cy team 1. System 0 ("Home") has one body with
// 12 orbit slots and ore and gas to mine; system 1 ("Far") is empty space.
// The shipped definitions: these rules read their build times and abilities.
World make_world(std::shared_ptr<const Defs> defs = shared_defs()) {
  test::Scene scene;
  scene.defs = std::move(defs);
  scene.systems = test::empty_systems(2, 18000);
  scene.systems[0].name = "Home";
  scene.systems[1].name = "Far";
  Body b = test::planet(6000, 0, 800);
  b.ore = b.ore_max = metres(5000);
  b.gas = b.gas_max = metres(5000);
  scene.systems[0].bodies.push_back(b);
  // A fixed seed makes each run draw the same random numbers.
  scene.rules.seed = 7;
  // The flag after the name marks a computer player and the last number is the team. Cy shares
  // Bo's team without being a computer player, so tests can tell an ally apart from Bo's own
  // units.
  scene.players = {{"Ada", false, 0, 0}, {"Bo", true, 0, 1}, {"Cy", false, 0, 1}};
  return test::world_of(scene);
}

EntityId put(World& w, std::uint16_t def, std::uint8_t owner, Vec2 pos, std::uint16_t system = 0) {
  return w.spawn(def, owner, system, pos.x, pos.y);
}
EntityId put(World& w, UnitCategory c, std::uint8_t owner, Vec2 pos, std::uint16_t system = 0) {
  return put(w, def_id(c), owner, pos, system);
}

// Collects the text of each player message in event order, whoever it is addressed to. Events stay
// in the world until they are cleared, so a test that looks at one step clears them first.
std::vector<std::string> messages(const World& w) {
  std::vector<std::string> out;
  for (const Event& e : w.events) {
    if (const auto* m = std::get_if<event::PlayerMessage>(&e)) out.push_back(m->text);
  }
  return out;
}

// Picks the events of one type out of the mixed list, in order. The result holds copies, so it
// stays usable after the world's event list is cleared.
template <class T>
std::vector<T> events_of(const World& w) {
  std::vector<T> out;
  for (const Event& e : w.events) {
    if (const auto* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

// The entity list keeps the slots of dead units, so its size cannot show whether something was
// spawned or removed. Counting the live flags can.
std::size_t alive_count(const World& w) {
  std::size_t n = 0;
  for (const Entity& e : w.entities) n += e.alive ? 1 : 0;
  return n;
}

// --- production ---------------------------------------------------------------------------------

TEST(Production, QueuedHarvesterComesOutOnTick300OfTheTick) {
  World w = make_world();
  const EntityId hub = put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  // The queue only advances while the hub's system is supplied, so supply has to be worked out
  // from the freshly spawned hub before the first tick.
  w.update_supply();
  w.update_command_points();
  const Command queue{{hub}, cmd::Queue{def_id(UnitCategory::Harvester)}, kAda};
  // The tick that carries the command already counts as the first of the 300. The loop then covers
  // ticks 2 to 299, and the single call after it is tick 300.
  w.tick_once({queue});
  for (int t = 2; t < 300; ++t) {
    w.tick_once({});
    ASSERT_TRUE(events_of<event::UnitProduced>(w).empty()) << "tick " << w.tick;
  }
  w.tick_once({});
  const auto produced = events_of<event::UnitProduced>(w);
  ASSERT_EQ(produced.size(), 1u);
  const Entity* made = w.entity(produced[0].id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->def, def_id(UnitCategory::Harvester));
  EXPECT_EQ(made->owner, kAda);
  EXPECT_TRUE(w.entity(hub)->production.empty());
}

// Drives the queue step directly instead of whole ticks, so supply can be switched off and on
// between calls. The harvester needs 300 steps and the builder behind it 400.
TEST(Production, PausesOutOfSupplyAndSendsUnitsToRallyOrToMine) {
  World w = make_world();
  const EntityId hub = put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  w.update_supply();
  // The rally point lies in system 1 while the hub stands in system 0, so the order given to the
  // builder must carry the system as well as the coordinates.
  const RallyPoint rally{1, metres(100), metres(200)};
  at(w, hub).rally = rally;
  at(w, hub).production = {def_id(UnitCategory::Harvester), def_id(UnitCategory::Builder)};
  w.update_command_points();

  for (int t = 0; t < 299; ++t) production::run_queues(w);
  // Supply is lost one step before the harvester is due. The 50 calls that follow must neither
  // advance the timer nor reset it, so it still reads 299.
  w.players[kAda].supplied[0] = false;
  for (int t = 0; t < 50; ++t) production::run_queues(w);
  EXPECT_EQ(at(w, hub).production_timer, 299u);
  EXPECT_TRUE(events_of<event::UnitProduced>(w).empty());

  w.update_supply();
  // Copies the generator before the step to predict its next draw. The top 16 bits of that draw
  // are the angle at which the unit appears, 700 m from the hub's centre.
  Pcg32 draw = w.rng;
  const auto angle = static_cast<Angle16>(draw.next_u32() >> 16);
  production::run_queues(w);
  auto produced = events_of<event::UnitProduced>(w);
  ASSERT_EQ(produced.size(), 1u);
  // Equal generator states show that the step drew exactly once. An extra draw would shift every
  // later random result in the world.
  EXPECT_EQ(w.rng, draw) << "one draw per unit";
  const Entity& harvester = at(w, produced[0].id);
  EXPECT_EQ(harvester.pos, at(w, hub).pos + fixed::polar(angle, metres(700)));
  // A harvester goes to work instead of to the rally point.
  const order::Harvest mine{w.harvest_gas(kAda, 0, false, 0), false, 0, false, 0};
  EXPECT_EQ(harvester.order, Order{mine});
  EXPECT_EQ(at(w, hub).production, std::vector<std::uint16_t>{def_id(UnitCategory::Builder)});
  // The timer restarts from zero for the next entry, so nothing carries over from the harvester
  // and the builder takes its full 400 steps.
  EXPECT_EQ(at(w, hub).production_timer, 0u);

  w.events.clear();
  // The loop is exactly as long as the builder's build time, so a timer that kept even one step
  // too few would leave the event list empty.
  for (int t = 0; t < 400; ++t) production::run_queues(w);
  produced = events_of<event::UnitProduced>(w);
  ASSERT_EQ(produced.size(), 1u);
  EXPECT_EQ(at(w, produced[0].id).order, (Order{order::Move{false, 1, rally.x, rally.y}}));
}

TEST(Production, CommandCapHoldsTheFinishedUnitAndRemindsEvery100Ticks) {
  World w = make_world();
  const EntityId hub = put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  w.update_supply();
  at(w, hub).production = {def_id(UnitCategory::Builder)};  // 400 ticks
  // These numbers are set by hand and command points are not recounted afterwards, so the player
  // stays one point over the cap for the whole loop.
  w.players[kAda].command_cap = 30;
  w.players[kAda].command_used = 31;

  std::vector<std::uint64_t> reminders;
  // The queue step does not move the clock itself, so the loop advances the world's tick, which
  // the spacing of the reminders is measured against.
  for (w.tick = 1; w.tick <= 650; ++w.tick) {
    w.events.clear();
    production::run_queues(w);
    if (!messages(w).empty()) {
      EXPECT_EQ(messages(w), std::vector<std::string>{
                                 "Command points full: build more sensor arrays"});
      reminders.push_back(w.tick);
    }
  }
  // The builder is finished at tick 400, which brings the first reminder, and the next two follow
  // 100 ticks apart. Tick 700 lies beyond the loop. While the unit waits, the timer stays at 400
  // instead of running on.
  EXPECT_EQ(reminders, (std::vector<std::uint64_t>{400, 500, 600}));
  EXPECT_EQ(at(w, hub).production_timer, 400u);
  EXPECT_TRUE(events_of<event::UnitProduced>(w).empty());

  // Command points in use already include queued ships, so the waiting unit is not added a second
  // time. With 30 used of 30 it comes out on the very next step, with no new build time.
  w.players[kAda].command_used = 30;  // exactly at the cap is allowed
  w.events.clear();
  production::run_queues(w);
  EXPECT_EQ(events_of<event::UnitProduced>(w).size(), 1u);
}

TEST(Production, UnmakeableHeadIsDroppedAndTheQueueMovesOn) {
  World w = make_world();
  const EntityId hub = put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  w.update_supply();
  // No definition has the id 65535, so this head can never be built. If it were kept, it would
  // block the harvester behind it for good.
  at(w, hub).production = {65535, def_id(UnitCategory::Harvester)};
  // The harvester needs 300 steps, and the extra one leaves room for a step spent on dropping the
  // bad head.
  for (int t = 0; t < 301; ++t) production::run_queues(w);
  EXPECT_EQ(events_of<event::UnitProduced>(w).size(), 1u);
  EXPECT_TRUE(at(w, hub).production.empty());
}

// --- research ------------------------------------------------------------------------------------

TEST(Research, WeaponsLevelTwoTakes1800SuppliedTicks) {
  World w = make_world();
  put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  const EntityId lab = put(w, UnitCategory::TechLab, kAda, Vec2::from_int(-3000, 0));
  w.update_supply();
  // The stored value is the level already reached. The run therefore starts from 2 and ends by
  // raising it to 3, the level named in the message.
  w.players[kAda].research[kWeapons] = 2;
  at(w, lab).research = ResearchRun{kWeapons, 0};

  // Progress is counted in supplied steps only: 1000 here, none of the 200 without supply, then
  // 799 and a last one, which makes 1800.
  for (int t = 0; t < 1000; ++t) production::run_research(w);
  w.players[kAda].supplied[0] = false;
  for (int t = 0; t < 200; ++t) production::run_research(w);
  EXPECT_EQ(at(w, lab).research, (ResearchRun{kWeapons, 1000}));
  w.update_supply();
  for (int t = 0; t < 799; ++t) production::run_research(w);
  // At 1799 steps the run must still be there and nothing announced, which pins the end to the
  // next call.
  EXPECT_TRUE(at(w, lab).research.has_value());
  EXPECT_TRUE(messages(w).empty());

  // This is step 1800. It clears the run, raises the level and sends the message all at once.
  production::run_research(w);
  EXPECT_FALSE(at(w, lab).research.has_value());
  EXPECT_EQ(w.players[kAda].research[kWeapons], 3);
  EXPECT_EQ(messages(w), std::vector<std::string>{"Research complete: Weapons level 3"});
}

// --- placing sites -------------------------------------------------------------------------------

// A builder of Ada's with an order to put a sensor array into slot 5 of the Home body, a Move
// queued behind it, standing `away` metres from the site.
struct BuildSetup {
  World w = make_world();
  EntityId builder;
  order::Build build;
  order::Move next{false, 0, metres(1), metres(2)};

  explicit BuildSetup(std::int64_t away) {
    const Vec2 site = w.orbit_slot_position(0, 0, 5, 1);
    // The leading true asks for a place in orbit, where the gate test passes false for a free
    // point in space. The order carries the slot's coordinates too, and the placed site must stand
    // exactly there.
    build = order::Build{true, 0, 5, def_id(UnitCategory::Sensor), 0, site.x, site.y};
    // The offset runs along x alone, so the distance to the site is exactly the number of metres
    // given.
    builder = put(w, UnitCategory::Builder, kAda, site + Vec2::from_int(away, 0));
    at(w, builder).order = build;
    // With an order waiting behind the build, a test can tell a build that turned into
    // construction, which leaves the queue alone, from one that was given up, which moves on to
    // this Move.
    at(w, builder).order_queue = {next};
  }
};

TEST(Build, PlacesTheSiteFromWithin900MetresAndCharges) {
  // At 901 m the order has to stay as it is, without a message or a charge. Moving the builder one
  // metre closer puts it exactly on the limit, which still counts as within reach.
  BuildSetup s(901);
  production::upkeep_build(s.w, s.builder.index);
  EXPECT_EQ(at(s.w, s.builder).order, Order{s.build});
  at(s.w, s.builder).pos.x -= metres(1);

  production::upkeep_build(s.w, s.builder.index);
  const auto* construct = std::get_if<order::Construct>(&at(s.w, s.builder).order);
  ASSERT_NE(construct, nullptr);
  EXPECT_EQ(at(s.w, s.builder).order_queue, std::vector<Order>{s.next});
  const Entity* site = s.w.entity(construct->target);
  ASSERT_NE(site, nullptr);
  const UnitDef& sensor = s.w.defs->unit(def_id(UnitCategory::Sensor));
  EXPECT_EQ(site->def, sensor.id);
  EXPECT_EQ(site->owner, kAda);
  EXPECT_EQ(site->pos, (Vec2{s.build.x, s.build.y}));
  // A new site starts at 0.02 progress: 0.02 of 65536 is 1310.72, cut to 1310. Its hull starts at
  // a tenth of the full value, so the two do not begin in proportion.
  EXPECT_EQ(site->progress.raw, 1310);
  EXPECT_EQ(site->hull.raw, sensor.hull.raw / 10);
  EXPECT_EQ(site->orbit, (OrbitPlace{0, 5}));
  // A full turn is 65536, so 5/12 of it is 27306 after cutting. The added 16384 is a quarter turn,
  // which makes the facing perpendicular to the direction from the body.
  EXPECT_EQ(site->facing, 27306 + 16384);  // slot 5 of 12 is centred at 5/12 of a turn
  const Player& ada = s.w.players[kAda];
  // The world is built without setting starting stocks, so 600 ore, 400 gas and 400 crew are the
  // defaults. The whole price is taken when the site is placed, not spread over the construction.
  EXPECT_EQ(ada.ore, metres(600 - static_cast<std::int64_t>(sensor.ore_cost)));
  EXPECT_EQ(ada.gas, metres(400 - static_cast<std::int64_t>(sensor.gas_cost)));
  EXPECT_EQ(ada.crew, metres(400 - static_cast<std::int64_t>(sensor.crew_cost)));
  EXPECT_TRUE(messages(s.w).empty());
}

TEST(Build, RefusedOrdersEndChargingNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one receives a
    // fresh setup and breaks a single condition in it.
    void (*spoil)(BuildSetup&);
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"slot taken by anyone",
       [](BuildSetup& s) {
         // A refinery of Bo's at slot 4 covers slots 4 and 5.
         const EntityId other = put(s.w, UnitCategory::Refinery, kBo, Vec2::from_int(0, 0));
         at(s.w, other).orbit = OrbitPlace{0, 4};
       },
       {"That orbit slot is taken"}},
      {"too poor", [](BuildSetup& s) { s.w.players[kAda].gas = metres(49); },
       {"Not enough resources to build"}},
      {"no such system",
       [](BuildSetup& s) { std::get<order::Build>(at(s.w, s.builder).order).system = 65535; }, {}},
      {"no such body",
       [](BuildSetup& s) { std::get<order::Build>(at(s.w, s.builder).order).body = 1; }, {}},
      {"no such definition",
       [](BuildSetup& s) { std::get<order::Build>(at(s.w, s.builder).order).def = 65535; }, {}},
  };
  for (const Case& c : cases) {
    // The builder stands right on the site, so distance can never be the reason for a refusal
    // here.
    BuildSetup s(0);
    c.spoil(s);
    // The snapshot and the unit count are taken after the spoiling, because one case changes the
    // player's gas and another adds a refinery.
    const Player before = s.w.players[kAda];
    const std::size_t units = alive_count(s.w);
    production::upkeep_build(s.w, s.builder.index);
    // Every refusal moves on to the queued order, but only the taken slot and the missing
    // resources are reported to the player. Orders that point at nothing end silently.
    EXPECT_EQ(at(s.w, s.builder).order, Order{s.next}) << c.name;
    EXPECT_EQ(messages(s.w), c.said) << c.name;
    EXPECT_EQ(alive_count(s.w), units) << c.name;
    EXPECT_EQ(s.w.players[kAda].ore, before.ore) << c.name;
    EXPECT_EQ(s.w.players[kAda].gas, before.gas) << c.name;
    EXPECT_EQ(s.w.players[kAda].crew, before.crew) << c.name;
  }
}

// A gate that went up near a gate spot while a builder was on its way there (a twin opening, a
// rival's builder arriving first) leaves no room: the order ends instead of stacking a second gate.
TEST(Build, AGateSpotTakenMeanwhileIsGivenUp) {
  struct Case {
    const char* name;
    std::int64_t other_gate;  // metres from the spot towards the star; 0 for none
    bool placed;
  };
  const Case cases[] = {{"nothing near", 0, true},
                        {"a rival's gate 1500 m away", 1500, false},
                        {"one 1501 m away", 1501, true}};
  for (const Case& c : cases) {
    World w = make_world();
    // The lane's mouth in Home is at (0, 12000), and the gate spot is derived from that point. The
    // builder starts on the spot itself, so only the neighbouring gate decides the result.
    w.map.lanes.push_back(test::lane(0, Vec2::from_int(0, 12000), 1, Vec2::from_int(0, -12000)));
    const Vec2 spot = placement::gate_spot(Vec2::from_int(0, 12000));
    const order::Move next{false, 0, metres(1), metres(2)};
    const EntityId builder = put(w, UnitCategory::Builder, kAda, spot);
    at(w, builder).order = order::Build{false, 0, 0, def_id(UnitCategory::Gate), 0, spot.x, spot.y};
    at(w, builder).order_queue = {next};
    // Zero stands for no gate at all and must not be read as a distance, or the first case would
    // put a gate right on the spot. At 1500 m the spot counts as taken, at 1501 m it is free.
    if (c.other_gate != 0) {
      put(w, UnitCategory::Gate, kBo, spot - Vec2::from_int(0, c.other_gate));
    }
    const Player before = w.players[kAda];
    production::upkeep_build(w, builder.index);
    if (c.placed) {
      EXPECT_TRUE(std::holds_alternative<order::Construct>(at(w, builder).order)) << c.name;
      continue;
    }
    EXPECT_EQ(at(w, builder).order, Order{next}) << c.name;
    EXPECT_EQ(messages(w), std::vector<std::string>{"That site is taken"}) << c.name;
    EXPECT_EQ(w.players[kAda].ore, before.ore) << c.name;
  }
}

// --- construction --------------------------------------------------------------------------------

TEST(Construct, EachBuilderAddsItsStep) {
  // A sensor array of hull 1000 and 400 build ticks: the step is 65536 / 400 = 163 raw.
  auto defs = std::make_shared<Defs>(*shared_defs());
  UnitDef& sensor = defs->units[def_id(UnitCategory::Sensor)];
  sensor.hull = metres(1000);
  sensor.build_ticks = 400;
  struct Case {
    int builders;
    int finishing_round;
  };
  // A site starts at 1310 raw, leaving 64226. One builder adds 163 a round: 394 rounds reach
  // 65532, four short, so round 395 finishes. Two add 326 a round: 197 rounds reach the same
  // 65532, and round 198 finishes.
  for (const Case c : {Case{1, 395}, Case{2, 198}}) {
    BuildSetup s(0);
    // The definitions must be swapped before the site is placed, because its starting hull of 100
    // is a tenth of the 1000 set above.
    s.w.defs = defs;
    production::upkeep_build(s.w, s.builder.index);
    const EntityId site = std::get<order::Construct>(at(s.w, s.builder).order).target;
    EXPECT_EQ(at(s.w, site).hull, metres(100));
    std::vector<std::uint32_t> crew = {s.builder.index};
    for (int i = 1; i < c.builders; ++i) {
      const EntityId helper = put(s.w, UnitCategory::Builder, kAda, Vec2::from_int(0, 0), 1);
      at(s.w, helper).order = order::Construct{site};  // from another system: no reach needed
      crew.push_back(helper.index);
    }
    int finished = 0;
    for (int round = 1; round <= 400 && finished == 0; ++round) {
      // Clearing each round leaves only the events of the finishing round for the check below.
      // With two builders, the second also has its turn after the site is complete and must not
      // announce it again.
      s.w.events.clear();
      for (const std::uint32_t b : crew) production::upkeep_construct(s.w, b);
      if (at(s.w, site).complete()) finished = round;
    }
    EXPECT_EQ(finished, c.finishing_round) << c.builders << " builders";
    // The last step overshoots, 65532 + 163 being 65695, so progress has to be capped at exactly
    // 1.0. The hull likewise ends at its full value with no rounding left over.
    EXPECT_EQ(at(s.w, site).progress, Fixed::one());
    EXPECT_EQ(at(s.w, site).hull, metres(1000));
    EXPECT_EQ(events_of<event::ConstructionComplete>(s.w),
              std::vector<event::ConstructionComplete>{{site}});
    // The completing builder lets go on its next turn of upkeep.
    production::upkeep_construct(s.w, s.builder.index);
    EXPECT_EQ(at(s.w, s.builder).order, Order{s.next});
  }
}

TEST(Construct, CompletionCountsAtOnceForCommandPointsAndSupply) {
  World w = make_world();
  const EntityId hub = put(w, UnitCategory::Hub, kAda, Vec2::from_int(-5000, 0));
  // One raw unit short of complete, so any single builder step finishes the hub.
  at(w, hub).progress = Fixed::from_raw(Fixed::kOne - 1);
  // Both counts are taken while the hub is unfinished. No recount is called after this, so the
  // values checked later can only come from the completing step itself.
  w.update_supply();
  w.update_command_points();
  ASSERT_FALSE(w.players[kAda].supplied[0]);
  const EntityId builder = put(w, UnitCategory::Builder, kAda, Vec2::from_int(0, 0), 1);
  at(w, builder).order = order::Construct{hub};

  production::upkeep_construct(w, builder.index);
  EXPECT_TRUE(at(w, hub).complete());
  EXPECT_TRUE(w.players[kAda].supplied[0]);
  EXPECT_EQ(w.players[kAda].command_cap, w.defs->unit(def_id(UnitCategory::Hub)).command_provided);
  EXPECT_EQ(events_of<event::ConstructionComplete>(w).size(), 1u);

  // No entity has this id, as when a site is destroyed under its builder. The order ends, and with
  // nothing queued the builder goes idle.
  at(w, builder).order = order::Construct{EntityId{4000, 1}};
  production::upkeep_construct(w, builder.index);
  EXPECT_EQ(at(w, builder).order, Order{order::Idle{}});
}

// --- salvage -------------------------------------------------------------------------------------

TEST(Salvage, TakesAThirdOfTheBuildTimeWithinLimitsAndRefundsTheRest) {
  struct Case {
    UnitCategory category;
    // A third of the build time gives 200 for the refinery's 600, but the hub's 2400 would give
    // 800 and is held at the upper limit of 400.
    std::uint32_t ticks;
    int hull_divisor;       // the target's hull is its full hull / this
    int progress_divisor;   // and its progress 1.0 / this
    std::int64_t ore, gas, crew;  // refunded whole units
  };
  const std::vector<Case> cases = {
      // 0.6 is 39321 / 65536, a shade under, and refunds are cut down to whole units.
      {UnitCategory::Refinery, 200, 1, 1, 95, 0, 0},    // 600 build ticks; costs 160/0/0
      {UnitCategory::Hub, 400, 1, 1, 1079, 599, 899},   // 2400 build ticks; 1800/1000/1500
      {UnitCategory::Refinery, 200, 2, 2, 23, 0, 0},    // half hull, half built: 0.15 of it
      {UnitCategory::Light, 166, 1, 1, 35, 0, 5},       // a ship too; costs 60/0/10
  };
  for (const Case& c : cases) {
    World w = make_world();
    const EntityId target = put(w, c.category, kAda, Vec2::from_int(0, 0));
    const Fixed full = w.def_of(at(w, target)).hull;
    at(w, target).hull = Fixed::from_raw(full.raw / c.hull_divisor);
    at(w, target).progress = Fixed::from_raw(Fixed::kOne / c.progress_divisor);
    // The target sits at the origin, so placing the salvager at its radius plus 650 m tests the
    // exact edge of the reach, which still counts.
    const Fixed reach = w.def_of(at(w, target)).radius + metres(650);
    const EntityId salvager = put(w, UnitCategory::Builder, kAda, Vec2{reach, Fixed::zero()});
    at(w, salvager).order = order::Salvage{target};
    const Player before = w.players[kAda];

    // Stops one call short, so the target must still exist with the counter at the limit minus
    // one. The next call removes it, pays the refund and resets the counter.
    for (std::uint32_t t = 1; t < c.ticks; ++t) production::upkeep_salvage(w, salvager.index);
    ASSERT_NE(w.entity(target), nullptr) << c.ticks;
    EXPECT_EQ(at(w, salvager).salvage, c.ticks - 1);
    production::upkeep_salvage(w, salvager.index);
    EXPECT_EQ(w.entity(target), nullptr) << c.ticks;
    EXPECT_EQ(at(w, salvager).salvage, 0u);
    EXPECT_EQ(at(w, salvager).order, Order{order::Idle{}});
    const Player& after = w.players[kAda];
    EXPECT_EQ(after.ore - before.ore, metres(c.ore)) << c.ticks;
    EXPECT_EQ(after.gas - before.gas, metres(c.gas)) << c.ticks;
    EXPECT_EQ(after.crew - before.crew, metres(c.crew)) << c.ticks;
    EXPECT_EQ(events_of<event::Removed>(w).size(), 1u);
  }
}

TEST(Salvage, WaitsOutOfReachAndGivesUpOnWhatIsNotItsOwn) {
  World w = make_world();
  const EntityId mine = put(w, UnitCategory::Refinery, kAda, Vec2::from_int(0, 0));
  const EntityId theirs = put(w, UnitCategory::Refinery, kBo, Vec2::from_int(0, 0));
  const Fixed reach = w.def_of(at(w, mine)).radius + metres(650);
  // A single raw unit beyond the reach is enough to make the salvager wait.
  const EntityId salvager =
      put(w, UnitCategory::Builder, kAda, Vec2{reach + Fixed::from_raw(1), Fixed::zero()});
  at(w, salvager).order = order::Salvage{mine};
  at(w, salvager).salvage = 5;
  production::upkeep_salvage(w, salvager.index);
  // Out of reach, both the counter and the order are kept, so work already done is not lost while
  // the salvager is away.
  EXPECT_EQ(at(w, salvager).salvage, 5u);
  EXPECT_EQ(at(w, salvager).order, Order{order::Salvage{mine}});

  // The second id has the right slot but the next generation, so it names no living entity. Both
  // targets are tried from the same spot just out of reach, which shows that ownership and
  // existence are settled before distance: the order ends instead of waiting.
  for (const EntityId target : {theirs, EntityId{mine.index, mine.generation + 1}}) {
    at(w, salvager).order = order::Salvage{target};
    at(w, salvager).salvage = 5;
    production::upkeep_salvage(w, salvager.index);
    EXPECT_EQ(at(w, salvager).salvage, 0u);
    EXPECT_EQ(at(w, salvager).order, Order{order::Idle{}});
  }
  EXPECT_NE(w.entity(theirs), nullptr);
}

// --- computer players' abilities -----------------------------------------------------------------

// Whether the caster used its ability: every ability leaves a cooldown behind.
bool used(const World& w, EntityId caster) { return w.entities[caster.index].ability_cooldown > 0; }

TEST(AutoAbilities, FieldRepairWantsTwoOwnUnitsBelowHalfHull) {
  struct Friend {
    std::int64_t x;
    std::int64_t hull_sixteenths;  // of the full hull, 7 being below half and 8 exactly half
    std::uint16_t system = 0;
  };
  struct Case {
    const char* name;
    std::uint8_t owner;
    bool self_damaged;
    std::vector<Friend> friends;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"one damaged friend", kBo, false, {{500, 7}, {600, 16}}, false},
      {"two damaged friends", kBo, false, {{500, 7}, {-2000, 1}}, true},
      {"itself and one more", kBo, true, {{500, 7}}, true},
      {"exactly half is not below", kBo, false, {{500, 7}, {600, 8}}, false},
      {"one beyond 2000 m", kBo, false, {{500, 7}, {2001, 1}}, false},
      {"one in another system", kBo, false, {{500, 7}, {0, 1, 1}}, false},
      {"a person's unit waits for its own rule", kAda, false, {{500, 7}, {600, 7}}, false},
  };
  const std::uint16_t capital = def_id(UnitCategory::Capital);  // Field Repair
  // The cases only mean something if this ship carries Field Repair, so a change in the
  // definitions stops the test here instead of giving misleading results.
  ASSERT_EQ(shared_defs()->unit(capital).ability, AbilityKind::FieldRepair);
  for (const Case& c : cases) {
    World w = make_world();
    const EntityId caster = put(w, capital, c.owner, Vec2::from_int(0, 0));
    // The caster counts towards the two damaged units, so damaging it leaves only one friend to
    // find.
    if (c.self_damaged) at(w, caster).hull = Fixed::from_raw(at(w, caster).hull.raw * 7 / 16);
    for (const Friend& f : c.friends) {
      const EntityId id = put(w, UnitCategory::Light, c.owner, Vec2::from_int(f.x, 0), f.system);
      // Multiplying before dividing keeps the fraction exact to one raw unit. With 16 sixteenths
      // the hull stays full, and with 8 it is exactly half, which must not count.
      at(w, id).hull = Fixed::from_raw(at(w, id).hull.raw * f.hull_sixteenths / 16);
    }
    production::auto_abilities(w);
    EXPECT_EQ(used(w, caster), c.expected) << c.name;
  }
}

TEST(AutoAbilities, AttackAbilitiesWantThreeArmedEnemiesWithin1600Metres) {
  // Two armed enemies are present in every case, so the ability depends only on whether this third
  // unit counts.
  enum class Third { Enemy, EnemyAtEdge, EnemyBeyond, Unarmed, OwnShip, AllyShip, None };
  struct Case {
    Third third;
    bool expected;
  };
  const std::vector<Case> cases = {
      {Third::Enemy, true},       {Third::EnemyAtEdge, true}, {Third::EnemyBeyond, false},
      {Third::Unarmed, false},    {Third::OwnShip, false},    {Third::AllyShip, false},
      {Third::None, false},
  };
  // Nova Burst, Overcharge and Stasis Field carriers of three factions.
  for (const std::uint16_t carrier : {std::uint16_t{7}, std::uint16_t{29}, std::uint16_t{96}}) {
    // The carriers are named by bare definition ids, so this check makes sure that each still has
    // one of the three attack abilities.
    const std::uint8_t ability = shared_defs()->unit(carrier).ability;
    ASSERT_TRUE(ability == AbilityKind::NovaBurst || ability == AbilityKind::Overcharge ||
                ability == AbilityKind::StasisField);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      World w = make_world();
      const EntityId caster = put(w, carrier, kBo, Vec2::from_int(0, 0));
      put(w, UnitCategory::Light, kAda, Vec2::from_int(0, 1000));
      put(w, UnitCategory::Light, kAda, Vec2::from_int(-1000, 0));
      switch (cases[i].third) {
        // A turret counts as well as a ship. At (900, 900) it is about 1273 m away, inside the
        // 1600 m although the two offsets add up to more.
        case Third::Enemy: put(w, UnitCategory::Turret, kAda, Vec2::from_int(900, 900)); break;
        case Third::EnemyAtEdge: put(w, UnitCategory::Light, kAda, Vec2::from_int(1600, 0)); break;
        case Third::EnemyBeyond: put(w, UnitCategory::Light, kAda, Vec2::from_int(1601, 0)); break;
        case Third::Unarmed: put(w, UnitCategory::Harvester, kAda, Vec2::from_int(500, 0)); break;
        case Third::OwnShip: put(w, UnitCategory::Light, kBo, Vec2::from_int(500, 0)); break;
        case Third::AllyShip: put(w, UnitCategory::Light, kCy, Vec2::from_int(500, 0)); break;
        case Third::None: break;
      }
      production::auto_abilities(w);
      EXPECT_EQ(used(w, caster), cases[i].expected) << "carrier " << carrier << ", case " << i;
    }
  }
}

}  // namespace
}  // namespace qv::production_cases

// The rule-based computer player: its schedule, economy, research, build sites, attack waves, home
// defence and garrisons, and a whole skirmish between two computer players.
#include "../common/entity_at.h"
#include "qv_sim/ai.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qv_sim/ai_internal.h"
#include "qv_sim/fixtures.h"
#include "qv_sim/placement.h"
#include "qv_sim/tech.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

using test::at;
using test::metres;
using test::shared_defs;

// Faction indices as the shipped defs number them. They go into Player::faction and into def_for,
// so a case that names one of these also picks which classes the seat can build.
constexpr std::uint8_t kCompact = 0;
constexpr std::uint8_t kKesh = 3;
constexpr std::uint8_t kBrood = 4;
constexpr std::uint8_t kSynod = 6;

// Looks a class up in the shared defs, for the Compact unless a faction is given. value() throws
// when the faction has no class of that category, so a case with a wrong pairing ends there
// instead of comparing against a made-up id.
std::uint16_t def_id(UnitCategory c, std::uint8_t faction = kCompact) {
  return shared_defs()->def_for(faction, c).value();
}

Vec2 xy(std::int64_t x, std::int64_t y) { return Vec2::from_int(x, y); }

// A body with its stocks full: each amount is set together with its maximum. The default 5000 is
// far above the 200 that the site tests probe, so a body turns a platform down for lack of
// resources only when a case lowers its amounts.
Body body(std::int64_t x, std::int64_t y, std::uint8_t slots, std::int64_t ore = 5000,
          std::int64_t gas = 5000, std::int64_t crew = 5000) {
  Body b;
  b.pos = xy(x, y);
  b.radius = metres(800);
  b.ore = b.ore_max = metres(ore);
  b.gas = b.gas_max = metres(gas);
  b.crew = b.crew_max = metres(crew);
  b.slots = slots;
  return b;
}

// The 12-slot body is the nearer one to the usual HQ at (3000, 3000): about 4240 m away, against
// 12000 m for the other. Tests that expect body 0 to be chosen rest on this, so moving either body
// changes their results.
std::vector<Body> default_home() { return {body(6000, 0, 12), body(-9000, 3000, 8)}; }

// Home (0), Away (1) and Edge (2); Home has a lane to each of the others. Four computer players
// of the Compact on four teams, so that seat 3's staggered clock can be tried.
World make_world(std::shared_ptr<const Defs> defs = shared_defs(),
                 std::vector<Body> home = default_home()) {
  // The world is described as a scene first and built from it in one go by world_of. A test that
  // needs other prices passes its own defs here, and one that needs other bodies passes its own
  // `home`; both have to be settled before the world exists.
  test::Scene scene;
  scene.defs = std::move(defs);  // the computer player builds the shipped factions' classes
  scene.systems = test::empty_systems(3, 18000);
  const char* names[] = {"Home", "Away", "Edge"};
  for (std::uint16_t i = 0; i < 3; ++i) scene.systems[i].name = names[i];
  scene.systems[0].bodies = std::move(home);
  scene.systems[1].bodies = {body(5000, 5000, 12)};
  // Home is the first end of lane 0 and the second end of lane 1, so gate tests cover both ends of
  // a lane. Its mouths are (0, 12000) and (-12000, -6000), tried in that order, which is why the
  // first one wins when both are open.
  scene.lanes = {test::lane(0, xy(0, 12000), 1, xy(0, -12000)),
                 test::lane(2, xy(10000, 0), 0, xy(-12000, -6000))};
  // Cleared so that the four seats pushed below have the indices 0 to 3, whatever players a scene
  // starts with.
  scene.players.clear();
  for (std::uint8_t i = 0; i < 4; ++i) {
    scene.players.push_back({"P" + std::to_string(i), true, kCompact, i});
  }
  scene.rules.seed = 3;
  return test::world_of(scene);
}

// Puts a finished entity in the world; a test that wants one under construction lowers its
// progress afterwards. The order of the calls matters in several tests, because equal candidates
// are told apart by their slots.
EntityId put(World& w, std::uint16_t def, std::uint8_t owner, Vec2 pos, std::uint16_t system = 0) {
  return w.spawn(def, owner, system, pos.x, pos.y);
}
// Takes the class from the owner's faction as it is at the time of the call. A test that changes a
// seat's faction must therefore do so before it puts that seat's units, as the Kesh test does.
EntityId put(World& w, UnitCategory c, std::uint8_t owner, Vec2 pos, std::uint16_t system = 0) {
  return put(w, w.defs->def_for(w.players[owner].faction, c).value(), owner, pos, system);
}

// A controller with no history: no wave under way, none counted, no cooldown and no posts. It is
// not added to w.ai, so it thinks only when a test hands it to think_at.
AiController seat(std::uint8_t player, std::uint8_t personality) {
  AiController c;
  c.player = player;
  c.personality = personality;
  return c;
}

// Sets the clock and runs one think, without ticking the world. What a test sees afterwards is the
// orders, queues and payments of that think alone: nothing has moved or been built yet. The tick
// must be one on which the seat thinks, or the call changes nothing.
void think_at(World& w, AiController& c, std::uint64_t tick) {
  w.tick = tick;
  ai::think(w, c);
}

// A seat with a finished hub, three working harvesters and two busy builders: a think then
// neither queues workers nor places platforms unless a test sets that up.
struct Seat {
  EntityId hub;
  std::vector<EntityId> harvesters, builders;
};

Seat quiet_seat(World& w, std::uint8_t p, Vec2 hub_at = xy(3000, 3000)) {
  Seat s;
  s.hub = put(w, UnitCategory::Hub, p, hub_at);
  // Three harvesters are exactly the number wanted without a refinery, so none is queued. They
  // carry Harvest orders because a think would send idle ones to work.
  for (std::int64_t i = 0; i < 3; ++i) {
    s.harvesters.push_back(put(w, UnitCategory::Harvester, p, hub_at + xy(300 * i, 600)));
    at(w, s.harvesters.back()).order = order::Harvest{false, false, 0, false, 0};
  }
  // On Hold the builders are not idle, so the build list finds nobody to carry it out and the
  // seat's resources stay as the test set them.
  for (std::int64_t i = 0; i < 2; ++i) {
    s.builders.push_back(put(w, UnitCategory::Builder, p, hub_at + xy(300 * i, -600)));
    at(w, s.builders.back()).order = order::Hold{};
  }
  // A round cap that the wave tests measure command_used against: 94 used is 6 points short of it.
  w.players[p].command_cap = 100;
  return s;
}

// Null when the entity has any other order. The pointer leads into the entity itself, so read it
// before the order is changed or the world thinks again.
const order::Move* move_of(World& w, EntityId id) {
  return std::get_if<order::Move>(&at(w, id).order);
}

bool is_idle(World& w, EntityId id) { return order_kind(at(w, id).order) == OrderKind::Idle; }

// --- schedule --------------------------------------------------------------------------------

TEST(AiThink, SeatsThinkOnTheirOwnStaggeredTicks) {
  struct Case {
    std::uint8_t player, personality;
    std::uint64_t tick;
    bool thinks;
  };
  // The cases fit a think whenever tick + 7 * player is a multiple of the personality's period: 40
  // ticks for 0, 20 for 1 and 4, 10 for 2. Seat 3 at tick 19 gives 19 + 21 = 40, a think for
  // personalities 0 and 1 alike; at 39 it gives 60, which suits only the period of 20. The last
  // case gives 6 + 14 = 20, so it is the unknown personality that stops it and not the clock.
  const Case cases[] = {
      {3, 1, 19, true},  {3, 1, 39, true}, {3, 1, 29, false}, {3, 1, 20, false},
      {3, 0, 19, true},  {3, 0, 59, true}, {3, 0, 39, false}, {0, 2, 10, true},
      {0, 2, 20, true},  {0, 2, 15, false}, {1, 4, 13, true}, {1, 4, 3, false},
      {2, 5, 6, false},  // no such personality
  };
  for (const Case& c : cases) {
    World w = make_world();
    // The hub is there because personalities below 4 do nothing without one; with it, only the
    // schedule decides whether the harvester is sent out.
    put(w, UnitCategory::Hub, c.player, xy(3000, 3000));
    const EntityId harvester = put(w, UnitCategory::Harvester, c.player, xy(3000, 3600));
    AiController ai = seat(c.player, c.personality);
    think_at(w, ai, c.tick);
    // An idle harvester is sent to work on every think, whatever else the seat does.
    EXPECT_EQ(order_kind(at(w, harvester).order) == OrderKind::Harvest, c.thinks)
        << "player " << int(c.player) << " personality " << int(c.personality) << " tick "
        << c.tick;
  }
}

TEST(AiThink, NothingHappensWithoutAFinishedHubOrAfterElimination) {
  struct Case {
    const char* what;
    std::uint8_t personality;
    bool hub_done;
    bool alive;
    bool harvester_works;
  };
  // All cases think at tick 40, a multiple of each period in use, so a seat that does nothing is
  // held back by its hub or its elimination and not by its clock.
  const Case cases[] = {
      {"finished hub", 3, true, true, true},
      {"hub under construction", 3, false, true, false},
      {"eliminated", 3, true, false, false},
      {"garrison seats need no hub", 4, false, true, true},
  };
  for (const Case& c : cases) {
    World w = make_world();
    const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 3000));
    // Half built: any progress short of one whole leaves the hub unfinished, and such a hub does
    // not count as an HQ.
    if (!c.hub_done) at(w, hub).progress = Fixed::from_raw(Fixed::kOne / 2);
    const EntityId harvester = put(w, UnitCategory::Harvester, 0, xy(3000, 3600));
    w.players[0].alive = c.alive;
    AiController ai = seat(0, c.personality);
    think_at(w, ai, 40);
    EXPECT_EQ(order_kind(at(w, harvester).order) == OrderKind::Harvest, c.harvester_works)
        << c.what;
    // A working seat also orders the workers it lacks; a garrison seat orders none.
    EXPECT_EQ(at(w, hub).production.empty(), !c.harvester_works || c.personality == 4) << c.what;
  }
}

TEST(AiThink, ResourceBonusRunsOnEverySeatsOwnClock) {
  struct Case {
    std::uint8_t player, personality;
    std::uint64_t tick;
    bool bonus;
  };
  // The bonus comes when tick + 7 * player is a multiple of 200. Seat 3 gets it at 179 (179 + 21 =
  // 200) and again at 379. At 189 it thinks, since 210 is a multiple of 10, but gets nothing; at
  // 200 the sum is 221 and it does not think at all.
  const Case cases[] = {
      {0, 2, 200, true}, {0, 2, 210, false}, {3, 2, 179, true},  {3, 2, 189, false},
      {3, 2, 379, true}, {3, 2, 200, false},  // not a think of seat 3
      {0, 3, 200, false},                     // personality 3 gets no bonus
  };
  for (const Case& c : cases) {
    World w = make_world();
    // A quiet seat spends nothing during the think, so any difference in its resources is the
    // bonus itself.
    quiet_seat(w, c.player);
    // A copy, not a reference: the think changes the player in place, and the amounts from before
    // it are needed for the comparison.
    const Player before = w.players[c.player];
    AiController ai = seat(c.player, c.personality);
    think_at(w, ai, c.tick);
    const Player& after = w.players[c.player];
    // Multiplying by zero turns the same three checks into "unchanged" for the cases without a
    // bonus.
    const std::int64_t k = c.bonus ? 1 : 0;
    EXPECT_EQ(after.ore, before.ore + metres(25 * k)) << int(c.player) << " at " << c.tick;
    EXPECT_EQ(after.gas, before.gas + metres(15 * k)) << int(c.player) << " at " << c.tick;
    EXPECT_EQ(after.crew, before.crew + metres(10 * k)) << int(c.player) << " at " << c.tick;
  }
}

// --- economy ---------------------------------------------------------------------------------

TEST(AiEconomy, HarvesterTargetGrowsWithRefineriesUpToTwelve) {
  struct Case {
    const char* what;
    int refineries;
    int harvesters;
    bool builder_bound_for_refinery;
    bool queues;
  };
  // The cases fit a target of 3 harvesters plus 3 for each refinery, held at 12. Three refineries
  // give 3 + 9 = 12, so 11 harvesters call for one more and 12 do not; a fourth refinery would
  // give 15 but changes nothing. With no refinery standing but one on order the target is 6, so 3
  // harvesters are too few.
  const Case cases[] = {
      {"no refinery, 2 harvesters", 0, 2, false, true},
      {"no refinery, 3 harvesters", 0, 3, false, false},
      {"3 refineries, 11 harvesters", 3, 11, false, true},
      {"3 refineries, 12 harvesters", 3, 12, false, false},
      {"4 refineries, 12 harvesters", 4, 12, false, false},
      {"a builder on its way to a refinery counts", 0, 3, true, true},
  };
  const std::uint16_t harvester = def_id(UnitCategory::Harvester);
  for (const Case& c : cases) {
    World w = make_world();
    const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 3000));
    for (int i = 0; i < c.harvesters; ++i) {
      const EntityId h = put(w, UnitCategory::Harvester, 0, xy(2000, 100 * i));
      at(w, h).order = order::Harvest{false, false, 0, false, 0};
    }
    for (int i = 0; i < c.refineries; ++i) put(w, UnitCategory::Refinery, 0, xy(-4000, 900 * i));
    // Two builders, so that the hub does not queue a builder for want of one. Only the first is
    // ever given the refinery order; on Hold both stay out of the placing list.
    for (int i = 0; i < 2; ++i) {
      const EntityId b = put(w, UnitCategory::Builder, 0, xy(1000, 300 * i));
      at(w, b).order = order::Hold{};
      if (i == 0 && c.builder_bound_for_refinery) {
        at(w, b).order =
            order::Build{true, 1, 0, def_id(UnitCategory::Refinery), 0, metres(-9000), metres(0)};
      }
    }
    AiController ai = seat(0, 3);
    think_at(w, ai, 10);
    const auto& queue = at(w, hub).production;
    // Counts harvesters alone, whatever else is queued. One think adds at most one, even where the
    // seat is several short: in the last case it is three short and still queues one.
    EXPECT_EQ(std::count(queue.begin(), queue.end(), harvester), c.queues ? 1 : 0) << c.what;
  }
}

// Calls build_list directly with a survey made by hand, so each rule can be tried without raising
// a base. The result is compared as a sequence: the order of the list is the order in which
// builders take it up, so a change of order fails here too.
TEST(AiEconomy, BuildListFollowsTheClockAndTheSeat) {
  using C = UnitCategory;
  struct Case {
    const char* what;
    std::uint8_t personality;
    std::uint64_t tick;
    std::vector<std::pair<C, std::uint32_t>> have;
    std::vector<C> wanted;
    std::int64_t crew = 400;
    std::int64_t used = 0;
    std::uint8_t faction = kCompact;
  };
  const std::vector<std::pair<C, std::uint32_t>> basics = {{C::Refinery, 1}, {C::LightYard, 1}};
  const std::vector<std::pair<C, std::uint32_t>> at_4800 = {
      {C::Refinery, 2}, {C::LightYard, 1}, {C::Depot, 1}};
  const std::vector<std::pair<C, std::uint32_t>> at_6000 = {
      {C::Refinery, 2}, {C::LightYard, 1}, {C::Depot, 1}, {C::HeavyYard, 1}, {C::Turret, 3}};
  const std::vector<std::pair<C, std::uint32_t>> everything = {
      {C::Refinery, 2}, {C::LightYard, 2}, {C::Depot, 1}, {C::HeavyYard, 1},
      {C::Turret, 4},   {C::TechLab, 1},   {C::Gate, 2}};
  // Takes the list by value, so the shared base lists stay as they are and calls can be nested to
  // add several categories.
  auto with = [](std::vector<std::pair<C, std::uint32_t>> v, C c, std::uint32_t n) {
    v.emplace_back(c, n);
    return v;
  };
  // The limits are tried from both sides. A sensor is wanted once command_used + 8 reaches the
  // cap: 92 + 8 = 100 does, 91 + 8 = 99 does not. A habitat is wanted below 250 crew up to four of
  // them, or below 400 crew up to six for the Brood and the Synod. A category appears once however
  // many are missing: at tick 4800 three turrets are due and none stands, yet the list names
  // Turret a single time.
  const Case cases[] = {
      {"a new base", 3, 0, {}, {C::Refinery, C::LightYard}},
      {"8 points short of the cap", 3, 0, basics, {C::Sensor}, 400, 92},
      {"9 points short of the cap", 3, 0, basics, {}, 400, 91},
      {"eight sensors are enough", 3, 0, with(basics, C::Sensor, 8), {}, 400, 92},
      {"short of crew", 3, 0, basics, {C::Habitat}, 249},
      {"enough crew", 3, 0, basics, {}, 250},
      {"four habitats are enough", 3, 0, with(basics, C::Habitat, 4), {}, 249},
      {"the Brood wants more crew", 3, 0, with(basics, C::Habitat, 5), {C::Habitat}, 399, 0,
       kBrood},
      {"and at most six habitats", 3, 0, with(basics, C::Habitat, 6), {}, 399, 0, kBrood},
      {"so does the Synod", 3, 0, with(basics, C::Habitat, 5), {C::Habitat}, 399, 0, kSynod},
      {"tick 2399", 3, 2399, basics, {}},
      {"tick 2400", 3, 2400, basics, {C::Refinery, C::Depot}},
      {"tick 4800", 3, 4800, at_4800, {C::HeavyYard, C::Turret}},
      {"personality 0 builds no turrets", 0, 4800, at_4800, {C::HeavyYard}},
      {"turrets keep pace with the clock", 3, 4800, with(at_4800, C::Turret, 2),
       {C::HeavyYard, C::Turret}},
      {"three turrets by tick 4800", 3, 4800, with(at_4800, C::Turret, 3), {C::HeavyYard}},
      {"tick 6000", 3, 6000, at_6000, {C::TechLab, C::Gate}},
      {"personality 0 has no tech lab", 0, 6000, at_6000, {C::Gate}},
      {"a gate per lane", 3, 6000, with(at_6000, C::Gate, 1), {C::TechLab, C::Gate}},
      {"two gates for two lanes", 3, 6000, with(at_6000, C::Gate, 2), {C::TechLab}},
      {"a second light yard at 8400", 3, 8400,
       with(with(at_6000, C::Gate, 2), C::TechLab, 1), {C::LightYard}},
      {"personality 2 hides behind a shroud", 2, 10800, everything, {C::Shroud}},
      {"personality 3 does not", 3, 10800, everything, {}},
  };
  for (const Case& c : cases) {
    World w = make_world();
    w.tick = c.tick;
    Player& p = w.players[0];
    p.faction = c.faction;
    p.crew = metres(c.crew);
    p.command_used = c.used;
    p.command_cap = 100;
    // The platforms exist only as counts here; none is put in the world. Categories a case does
    // not name stay at zero.
    ai::Survey own;
    for (const auto& [category, n] : c.have) {
      // Later entries of a case override earlier ones of the same category.
      own.counts[static_cast<std::uint8_t>(category)] = n;
    }
    // No entity with this id is put in the world. The hub's place is what counts: it lies in Home,
    // whose two lanes set the number of gates wanted.
    const ai::Hub hq{EntityId{0, 1}, xy(3000, 3000), 0};
    std::vector<std::uint8_t> out;
    ai::build_list(w, seat(0, c.personality), own, hq, out);
    std::vector<std::uint8_t> expected;
    for (const C k : c.wanted) expected.push_back(static_cast<std::uint8_t>(k));
    EXPECT_EQ(out, expected) << c.what;
  }
}

// The builders and the list are walked together: each idle builder uses up one entry, even when it
// cannot be paid for. With a refinery out of reach the first builder gets nothing and stays idle,
// while the second goes on to the light yard instead of trying the refinery again.
TEST(AiEconomy, IdleBuildersTakeThePlacingListInTurn) {
  // [refinery, light yard] is wanted; three idle builders.
  for (const bool refinery_affordable : {false, true}) {
    // A copy, because the shared defs serve every test in the process. The price of 100000 gas is
    // one the seat cannot meet, so the refinery stays on the list but cannot be ordered.
    auto defs = std::make_shared<Defs>(*shared_defs());
    if (!refinery_affordable) defs->units[def_id(UnitCategory::Refinery)].gas_cost = 100000;
    World w = make_world(defs);
    Seat s = quiet_seat(w, 0);
    // quiet_seat leaves its builders on Hold; they must be idle to be given anything from the
    // list.
    for (const EntityId b : s.builders) at(w, b).order = order::Idle{};
    s.builders.push_back(put(w, UnitCategory::Builder, 0, xy(3000, 2000)));
    AiController ai = seat(0, 3);
    think_at(w, ai, 10);

    // Both pointers are null unless the builder holds a Build order. The second is asserted before
    // use in either round, the first only where the refinery can be paid for.
    const auto* first = std::get_if<order::Build>(&at(w, s.builders[0]).order);
    const auto* second = std::get_if<order::Build>(&at(w, s.builders[1]).order);
    ASSERT_NE(second, nullptr) << refinery_affordable;
    EXPECT_EQ(second->def, def_id(UnitCategory::LightYard));
    EXPECT_TRUE(is_idle(w, s.builders[2])) << "the list ran out";
    if (!refinery_affordable) {
      EXPECT_TRUE(is_idle(w, s.builders[0])) << "took the refinery it cannot pay for";
      // With no refinery ordered, nothing is reserved round the body and the yard starts at slot
      // 0. In the other round the refinery's two-slot run holds slots 0 and 1, so the yard starts
      // at 2, although neither platform stands yet.
      EXPECT_EQ(second->slot, 0);
      continue;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->def, def_id(UnitCategory::Refinery));
    // Both go round the body nearest the HQ; the yard keeps clear of the refinery's run.
    EXPECT_TRUE(first->in_orbit && second->in_orbit);
    EXPECT_EQ(first->body, 0);
    EXPECT_EQ(first->slot, 0);
    EXPECT_EQ(second->body, 0);
    EXPECT_EQ(second->slot, 2);
  }
}

TEST(AiEconomy, FlyingPlatformsAreQueuedAtAProducerInsteadOfBuilt) {
  World w = make_world();
  // Set before quiet_seat, so that the hub and the workers are Kesh classes too and the hub can
  // produce what the build list asks for.
  w.players[0].faction = kKesh;
  const Seat s = quiet_seat(w, 0);
  AiController ai = seat(0, 3);
  think_at(w, ai, 10);
  const std::vector<std::uint16_t> expected = {def_id(UnitCategory::Refinery, kKesh),
                                               def_id(UnitCategory::LightYard, kKesh)};
  // The builders are on Hold throughout, so the orders can only have come through the hub's queue,
  // in the order of the build list.
  EXPECT_EQ(at(w, s.hub).production, expected);
  // Both platforms are paid for when they are queued: 600 ore less 160 and 320 leaves 120.
  EXPECT_EQ(w.players[0].ore, metres(600 - 160 - 320));
}

TEST(AiEconomy, RichSeatsKeepTheirYardsBusy) {
  using C = UnitCategory;
  struct Case {
    const char* what;
    Fixed ore, gas;
    C yard;
    std::uint64_t step;  // the yard's step number, modulo its cycle
    std::size_t supply_ships;
    std::optional<C> made;
  };
  const Fixed plenty = metres(1000);
  // The seat must hold more than 150 ore and more than 60 gas, so a yard stays empty at exactly
  // either amount and starts one raw unit above. What it makes then follows from its step alone,
  // except that the supply ship's step gives a light ship once two supply ships exist.
  const Case cases[] = {
      {"ore exactly 150 is not rich", metres(150), plenty, C::LightYard, 0, 0, std::nullopt},
      {"150 and a raw unit is", metres(150) + Fixed::from_raw(1), plenty, C::LightYard, 0, 0,
       C::Light},
      {"gas exactly 60 is not rich", plenty, metres(60), C::LightYard, 0, 0, std::nullopt},
      {"step 4: a line ship", plenty, plenty, C::LightYard, 4, 0, C::Line},
      {"step 18 with one supply ship", plenty, plenty, C::LightYard, 8, 1, C::Supply},
      {"step 18 with two supply ships", plenty, plenty, C::LightYard, 8, 2, C::Light},
      {"step 9: a scout", plenty, plenty, C::LightYard, 9, 0, C::Scout},
      {"heavy yard step 2: a heavy", plenty, plenty, C::HeavyYard, 2, 0, C::Heavy},
      {"heavy yard step 3: a unique", plenty, plenty, C::HeavyYard, 3, 0, C::Unique},
      {"heavy yard step 5: a capital", plenty, plenty, C::HeavyYard, 5, 0, C::Capital},
  };
  for (const Case& c : cases) {
    World w = make_world();
    quiet_seat(w, 0);
    const EntityId yard = put(w, c.yard, 0, xy(-3000, 0));
    for (std::size_t i = 0; i < c.supply_ships; ++i) put(w, C::Supply, 0, xy(-2000, 500));
    w.players[0].ore = c.ore;
    w.players[0].gas = c.gas;
    // Step n = tick / 10 + the yard's slot; 120 thinks is a whole number of both cycles.
    const std::uint64_t cycle = c.yard == C::HeavyYard ? 6 : 10;
    // Picks the think on which this yard is at the wanted step, whatever slot it was put in. For a
    // light yard in slot 7 and step 4: (4 + 120 - 7) % 10 = 7, so k is 127, and 127 + 7 = 134 is
    // step 4 of ten. Adding 120 before subtracting keeps the unsigned value from wrapping below
    // zero.
    const std::uint64_t k = 120 + (c.step + 120 - yard.index % cycle) % cycle;
    AiController ai = seat(0, 3);
    think_at(w, ai, 10 * k);
    const auto& queue = at(w, yard).production;
    if (c.made) {
      // Compares the whole queue, so a yard that put two ships in line during one think would
      // fail.
      EXPECT_EQ(queue, std::vector<std::uint16_t>{def_id(*c.made)}) << c.what;
    } else {
      EXPECT_TRUE(queue.empty()) << c.what;
    }
  }
}

// --- research and admirals --------------------------------------------------------------------

TEST(AiResearch, LabsPickTheWeakestLineOnceOreIsAbove400) {
  using R = ResearchKind;
  // Levels by ResearchKind: Weapons, Hull Plating, Shields, Engines, Supply Efficiency, Sensors,
  // Boarding.
  using Levels = std::array<std::uint8_t, kResearchKinds>;
  struct Case {
    const char* what;
    Levels levels;
    std::optional<R> started;
    Fixed ore = metres(1000);
    std::uint8_t personality = 3;
    std::uint64_t tick = 100;
  };
  // The lowest level wins, and ties go in the order weapons, hull plating, supply efficiency,
  // shields, engines. In {1, 1, 0, 0, 0, 0, 0} shields, engines and supply efficiency are all at
  // 0, and supply efficiency comes first. Sensors and boarding at 0 do not draw the choice away
  // from weapons at 1. Ticks 110 and 200 are both thinks of the seats that use them, so those two
  // cases are stopped by the beat and by the personality.
  const Case cases[] = {
      {"all even: weapons", {0, 0, 0, 0, 0, 0, 0}, R::Weapons},
      {"weapons ahead: hull plating", {1, 0, 0, 0, 0, 0, 0}, R::HullPlating},
      {"supply efficiency before shields", {1, 1, 0, 0, 0, 0, 0}, R::SupplyEfficiency},
      {"engines last", {1, 1, 1, 0, 1, 0, 0}, R::Engines},
      {"sensors and boarding are never chosen", {1, 1, 1, 1, 1, 0, 0}, R::Weapons},
      {"400 ore is not enough", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, metres(400)},
      {"400 and a raw unit is", {0, 0, 0, 0, 0, 0, 0}, R::Weapons,
       metres(400) + Fixed::from_raw(1)},
      {"only on the research beat", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, metres(1000), 3, 110},
      {"personality 0 never researches", {0, 0, 0, 0, 0, 0, 0}, std::nullopt, metres(1000), 0,
       200},
  };
  for (const Case& c : cases) {
    World w = make_world();
    quiet_seat(w, 0);
    const EntityId lab = put(w, UnitCategory::TechLab, 0, xy(-3000, 0));
    // Levels are written straight into the player, with no research run to reach them. The lab is
    // idle, so a run found afterwards was started by this think.
    w.players[0].research = c.levels;
    w.players[0].ore = c.ore;
    AiController ai = seat(0, c.personality);
    think_at(w, ai, c.tick);
    const auto& run = at(w, lab).research;
    if (c.started) {
      ASSERT_TRUE(run.has_value()) << c.what;
      EXPECT_EQ(run->kind, static_cast<std::uint8_t>(*c.started)) << c.what;
    } else {
      EXPECT_FALSE(run.has_value()) << c.what;
    }
  }
}

// The computer player's affordability check is the price table the Research command charges:
// exactly the gas price starts the weakest line, one raw unit less does not (ore is kept above
// the player's own 400 reserve).
TEST(AiResearch, PaysWhatTheResearchTableAsks) {
  using R = ResearchKind;
  // Runs through the five lines that can be chosen, each at two levels, so that a price which
  // differs by line or by level is tried and not just the first entry of the table.
  for (const R kind : {R::Weapons, R::HullPlating, R::SupplyEfficiency, R::Shields, R::Engines}) {
    for (const std::uint8_t level : {0, 3}) {
      const auto k = static_cast<std::uint8_t>(kind);
      const tech::ResearchPrice price = tech::research_price(k, level);
      for (const std::int64_t short_by : {0, 1}) {
        World w = make_world();
        quiet_seat(w, 0);
        const EntityId lab = put(w, UnitCategory::TechLab, 0, xy(-3000, 0));
        // The other lines are set to 9, above both levels tried, which leaves line k as the only
        // weakest one. Otherwise a tie could start another line, at another price.
        w.players[0].research.fill(9);
        w.players[0].research[k] = level;
        w.players[0].ore = metres(5000);
        // Only the gas is ever short. Crew is set to exactly the price, so the case with short_by
        // 0 also shows that an exact amount of crew is enough.
        w.players[0].gas = metres(static_cast<std::int64_t>(price.gas)) - Fixed::from_raw(short_by);
        w.players[0].crew = metres(static_cast<std::int64_t>(price.crew));
        AiController ai = seat(0, 3);
        think_at(w, ai, 100);
        EXPECT_EQ(at(w, lab).research.has_value(), short_by == 0)
            << "line " << int(k) << " level " << int(level);
      }
    }
  }
}

TEST(AiAdmirals, TheFirstOwnHeavyOrCapitalWithoutOneIsAppointed) {
  struct Case {
    const char* what;
    int admirals;
    std::int64_t ore;
    bool appointed;
  };
  // One admiral is appointed while the seat has fewer than two and more than 600 ore; exactly 600
  // is refused.
  const Case cases[] = {
      {"one admiral already", 1, 700, true},
      {"two admirals are enough", 2, 700, false},
      {"600 ore is not enough", 1, 600, false},
  };
  for (const Case& c : cases) {
    World w = make_world();
    quiet_seat(w, 0);
    // The order of these calls is the test: candidates are looked at by slot. The enemy's heavy
    // and the unique come first but do not qualify, the own heavy already has an admiral, and the
    // light ship is no candidate, so the choice falls on the capital. The second heavy would
    // qualify as well but comes later, and one think appoints only one.
    put(w, UnitCategory::Heavy, 1, xy(-5000, 0));  // an enemy's, earlier in slot order
    const EntityId unique = put(w, UnitCategory::Unique, 0, xy(-3000, 0));
    const EntityId heavy = put(w, UnitCategory::Heavy, 0, xy(-3000, 400));
    const EntityId light = put(w, UnitCategory::Light, 0, xy(-3000, 800));
    const EntityId capital = put(w, UnitCategory::Capital, 0, xy(-3000, 1200));
    const EntityId second_heavy = put(w, UnitCategory::Heavy, 0, xy(-3000, 1600));
    at(w, heavy).admiral = true;
    // Gives the second admiral to the unique, so the limit is reached while the capital is still
    // free to be appointed.
    if (c.admirals == 2) at(w, unique).admiral = true;
    w.players[0].ore = metres(c.ore);
    AiController ai = seat(0, 3);
    think_at(w, ai, 100);
    EXPECT_EQ(at(w, capital).admiral, c.appointed) << c.what;
    EXPECT_FALSE(at(w, light).admiral) << c.what;
    EXPECT_FALSE(at(w, second_heavy).admiral) << c.what;
  }
}

// --- build sites ------------------------------------------------------------------------------

TEST(AiBuildSite, FreePlatformsSpiralOutwardsAroundTheReference) {
  struct Case {
    int platforms;
    Angle16 angle;
    std::int64_t distance;
    UnitCategory category;
  };
  // The angle grows by 9973 for each own platform in the system, in units of which 65536 make a
  // full turn: 4 * 9973 = 39892 and 5 * 9973 = 49865, about 55 degrees a step. The distance is
  // still 2500 m with four platforms and 3300 m with five. Heavy defence and depot share a row's
  // numbers because the category does not shift a free platform.
  const Case cases[] = {
      {0, 0, 2500, UnitCategory::Sensor},
      {4, 39892, 2500, UnitCategory::Turret},
      {5, 49865, 3300, UnitCategory::HeavyDefense},
      {5, 49865, 3300, UnitCategory::Depot},
  };
  const Vec2 ref = xy(3000, -2000);
  for (const Case& c : cases) {
    World w = make_world();
    for (int i = 0; i < c.platforms; ++i) {
      const EntityId e = put(w, UnitCategory::Habitat, 0, xy(-5000, 500 * i));
      if (i == 0) at(w, e).progress = Fixed::zero();  // unfinished ones count too
    }
    // Neither ships, nor other seats' platforms, nor platforms elsewhere count.
    put(w, UnitCategory::Light, 0, xy(0, 0));
    put(w, UnitCategory::Sensor, 1, xy(0, 0));
    put(w, UnitCategory::Sensor, 0, xy(0, 0), 1);
    const auto site =
        ai::choose_build_site(w, 0, 0, ref.x, ref.y, static_cast<std::uint8_t>(c.category));
    ASSERT_TRUE(site.has_value());
    const Vec2 expected = ref + fixed::polar(c.angle, metres(c.distance));
    EXPECT_EQ(*site, (ai::BuildSite{expected.x, expected.y, 0, false, 0, 0}))
        << c.platforms << " platforms";
  }
}

// Every site the computer player picks passes the check World::apply holds a Build command to,
// over a sweep of awkward layouts: free platforms around the star, a planet and the system's edge
// (the spiral passes over turns on the star, on a body or beyond the edge); a gate with another
// gate at every distance round each mouth; and every orbital platform of every faction round
// bodies whose slots are partly taken.
TEST(AiBuildSite, OnlyTakesSitesTheRulesAllow) {
  // Turns a site into the Build command a player would send and asks the placement rules about it.
  // The class is looked up on each call from seat 0's faction at that moment, so the lambda stays
  // right while the last sweep below changes that faction.
  const auto rules_allow = [](const World& w, UnitCategory c, const ai::BuildSite& site) {
    const std::uint16_t def = w.defs->def_for(w.players[0].faction, c).value();
    const cmd::Build build{site.orbital, site.body, site.slot,  false,
                           def,          site.system, site.x, site.y};
    return placement::allows(w, build);
  };
  const auto site_of = [](const World& w, Vec2 ref, UnitCategory c) {
    return ai::choose_build_site(w, 0, 0, ref.x, ref.y, static_cast<std::uint8_t>(c));
  };

  const World base = make_world();
  // A reference into `base`, which is kept for the whole test for that reason. The worlds built in
  // the loops have the same bodies, so the position holds for them too.
  const Body& planet = base.map.systems[0].bodies.at(0);
  const struct {
    const char* name;
    Vec2 ref;
  } refs[] = {{"the star's centre", xy(0, 0)}, {"a planet's centre", planet.pos},
              {"the system's edge", xy(0, 17500)}};
  for (const auto& r : refs) {
    // Each count turns the spiral to another angle, and from five platforms on it starts farther
    // out. Eight counts round three reference points thus make it meet the star, the planet and
    // the edge from several sides.
    for (int platforms = 0; platforms < 8; ++platforms) {
      SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(platforms) + " platforms");
      World w = make_world();
      for (int i = 0; i < platforms; ++i) put(w, UnitCategory::Habitat, 0, xy(-5000, 500 * i));
      const auto site = site_of(w, r.ref, UnitCategory::Sensor);
      ASSERT_TRUE(site.has_value());
      EXPECT_TRUE(rules_allow(w, UnitCategory::Sensor, *site));
    }
  }

  // One enemy gate round either of Home's mouths, in eight directions, at distances around the
  // reach within which a gate guards a mouth and the spacing the rules keep from a gate spot; the
  // first mouth has a gate of its own while the second is tried.
  const std::int64_t distances[] = {0, 900, 1499, 1500, 1501, 1800, 2099, 2100, 2101, 3000};
  const Vec2 mouths[] = {xy(0, 12000), xy(-12000, -6000)};
  for (const Vec2 mouth : mouths) {
    for (std::uint32_t direction = 0; direction < 8; ++direction) {
      for (const std::int64_t d : distances) {
        SCOPED_TRACE("a gate " + std::to_string(d) + " m from the mouth at (" +
                     std::to_string(mouth.x.whole()) + ", " + std::to_string(mouth.y.whole()) +
                     "), direction " + std::to_string(direction));
        World w = make_world();
        // Guards the first mouth with a gate at its own spot, so that the search has to move on to
        // the second one, which is then the mouth under test.
        if (mouth == mouths[1]) put(w, UnitCategory::Gate, 2, placement::gate_spot(mouths[0]));
        // An eighth of a turn is 8192, so the eight directions cover the full 65536.
        put(w, UnitCategory::Gate, 1, mouth + fixed::polar(static_cast<Angle16>(direction * 8192),
                                                           metres(d)));
        // Finding no site is a fair answer when the rules leave no mouth open, so only a site that
        // is returned is checked.
        if (const auto site = site_of(w, xy(3000, 3000), UnitCategory::Gate)) {
          EXPECT_TRUE(rules_allow(w, UnitCategory::Gate, *site));
        }
      }
    }
  }

  // Body 0 (12 slots) and body 1 (8 slots) with a one-slot platform on every slot a pattern
  // names; each orbital platform of each faction then takes what is left.
  const std::uint32_t patterns[] = {0x000, 0x001, 0x003, 0x007, 0x00f, 0x555, 0xaaa,
                                    0x249, 0x7ff, 0x800, 0xc03, 0xfff};
  const UnitCategory orbital[] = {UnitCategory::Hub,       UnitCategory::Refinery,
                                  UnitCategory::Habitat,   UnitCategory::LightYard,
                                  UnitCategory::HeavyYard, UnitCategory::TechLab,
                                  UnitCategory::Shroud};
  const std::uint16_t single = def_id(UnitCategory::Sensor);
  for (const std::uint32_t taken : patterns) {
    World w = make_world();
    for (std::uint8_t b = 0; b < 2; ++b) {
      for (std::uint8_t slot = 0; slot < w.map.systems[0].bodies[b].slots; ++slot) {
        if ((taken >> slot & 1) == 0) continue;
        const EntityId e = put(w, single, 1, w.orbit_slot_position(0, b, slot, 1));
        // Spawning only gives the platform a position. Its orbit is set by hand, because the slots
        // it takes are read from there.
        at(w, e).orbit = OrbitPlace{b, slot};
      }
    }
    for (std::uint8_t faction = 0; faction < w.defs->factions.size(); ++faction) {
      // The platforms in the slots belong to seat 1, so changing seat 0's faction leaves them as
      // they are and one world serves all factions.
      w.players[0].faction = faction;
      for (const UnitCategory c : orbital) {
        // Not every faction need have a class in each category; rules_allow would fail on a
        // missing one.
        if (!w.defs->def_for(faction, c)) continue;
        SCOPED_TRACE("slots taken " + std::to_string(taken) + ", faction " +
                     std::to_string(faction) + ", category " +
                     std::to_string(static_cast<int>(c)));
        if (const auto site = site_of(w, xy(3000, 0), c)) {
          EXPECT_TRUE(rules_allow(w, c, *site));
        }
      }
    }
  }
}

// Whether another seat's builder holds a Build order for a site: none, as its current order, or
// queued behind the one it is carrying out.
enum class Promise { None, Current, Queued };

// The builder belongs to seat 1 while the sites are chosen for seat 0, so the tests also show that
// a promise counts whoever made it. For a queued promise the builder is put on Hold first, leaving
// the Build order as the second thing it will do.
void promise(World& w, Promise how, const order::Build& build) {
  if (how == Promise::None) return;
  Entity& b = at(w, put(w, UnitCategory::Builder, 1, xy(-6000, -6000)));
  if (how == Promise::Current) {
    b.order = build;
  } else {
    b.order = order::Hold{};
    b.order_queue.push_back(build);
  }
}

TEST(AiBuildSite, GatesStandInsideTheFirstUnguardedMouthTheRulesLeaveOpen) {
  // Home's mouths: (0, 12000) of lane 0, then (-12000, -6000) of lane 1; a gate stands 600 m
  // inside, at (0, 11400) for the first.
  const Vec2 first = xy(0, 11400);
  const Vec2 second_mouth = xy(-12000, -6000);
  // Worked out by the same steps in fixed point instead of being written as numbers, since the
  // site is compared to the last raw unit. It lies near (-11463, -5732).
  const Vec2 second = second_mouth + (-second_mouth).normalized() * 600;
  struct Gate {
    std::uint8_t owner;
    Vec2 pos;
    std::uint16_t system = 0;
    bool finished = true;
  };
  struct Case {
    const char* what;
    std::vector<Gate> gates;
    std::optional<Vec2> site;
    Promise promised = Promise::None;  // another builder's gate order for `first`
  };
  // Distances run along x = 0, where the mouth is at 12000 and its spot at 11400. A gate at 10499
  // is 1501 m from the mouth, so it does not guard it, but only 901 m from the spot, so the rules
  // still refuse. At 9900 it is 1500 m from the spot and refused; at 9899 the spot is free. Owner
  // and progress make no difference: any seat's gate closes the mouth, finished or not.
  const Case cases[] = {
      {"no gates", {}, first},
      {"an enemy's unfinished gate 1500 m inside the mouth guards it",
       {{1, xy(0, 10500), 0, false}},
       second},
      {"a gate 1501 m outside the mouth does not", {{1, xy(0, 13501)}}, first},
      // Beyond the mouth's guard but within the rules' gate spacing of its spot.
      {"a gate 1501 m inside the mouth leaves no room at its spot", {{1, xy(0, 10499)}}, second},
      {"a gate 1500 m from the spot leaves no room", {{1, xy(0, 9900)}}, second},
      {"one 1501 m from the spot does", {{1, xy(0, 9899)}}, first},
      {"a gate in another system does not", {{0, xy(0, 12000), 1}}, first},
      {"every mouth guarded", {{0, xy(0, 12000)}, {2, second_mouth}}, std::nullopt},
      {"a builder on its way to the spot has it", {}, second, Promise::Current},
      {"so has one with the gate queued", {}, second, Promise::Queued},
  };
  for (const Case& c : cases) {
    World w = make_world();
    for (const Gate& g : c.gates) {
      const EntityId e = put(w, UnitCategory::Gate, g.owner, g.pos, g.system);
      if (!g.finished) at(w, e).progress = Fixed::zero();
    }
    promise(w, c.promised, {false, 0, 0, def_id(UnitCategory::Gate), 0, first.x, first.y});
    const auto site = ai::choose_build_site(w, 0, 0, metres(3000), metres(3000),
                                            static_cast<std::uint8_t>(UnitCategory::Gate));
    ASSERT_EQ(site.has_value(), c.site.has_value()) << c.what;
    if (!site) continue;
    EXPECT_EQ(*site, (ai::BuildSite{c.site->x, c.site->y, 0, false, 0, 0})) << c.what;
  }
}

TEST(AiBuildSite, OrbitSitesTakeTheNearestFittingBodyWithAFreeUnreservedRun) {
  using C = UnitCategory;
  constexpr Promise kNone = Promise::None, kCurrent = Promise::Current, kQueued = Promise::Queued;
  struct Case {
    const char* what;
    C category;
    Body near;  // body 0; body 1 is farther and always fits
    Promise reserve_2_and_3 = Promise::None;
    bool occupy_4 = false;
    std::uint8_t body = 0, slot = 0;
  };
  // A hub needs four slots in a row, and a run may pass from the last slot to the first. With 2
  // and 3 reserved on a six-slot body the first free run is 4, 5, 0, 1, so it starts at 4; once
  // slot 4 is taken as well no run is left and the farther body is used. A refinery adds ore and
  // gas together: 100 + 99 = 199 falls short and 100 + 100 = 200 does.
  const Case cases[] = {
      {"a free body", C::Hub, body(6000, 0, 6), kNone, false, 0, 0},
      {"runs overlapping a reservation are skipped", C::Hub, body(6000, 0, 6), kCurrent, false, 0,
       4},
      {"a queued Build order reserves its run too", C::Hub, body(6000, 0, 6), kQueued, false, 0,
       4},
      {"no run left on the nearest body", C::Hub, body(6000, 0, 6), kCurrent, true, 1, 0},
      {"a refinery skips 199 ore and gas", C::Refinery, body(6000, 0, 6, 100, 99), kNone, false,
       1, 0},
      {"and takes 200", C::Refinery, body(6000, 0, 6, 100, 100), kNone, false, 0, 0},
      {"a habitat skips 199 crew", C::Habitat, body(6000, 0, 6, 5000, 5000, 199), kNone, false, 1,
       0},
      {"a body without slots", C::Habitat, body(6000, 0, 0), kNone, false, 1, 0},
  };
  for (const Case& c : cases) {
    World w = make_world(shared_defs(), {c.near, body(-9000, 3000, 8)});
    // Another seat's builder is to put a two-slot refinery at slots 2 and 3.
    promise(w, c.reserve_2_and_3, {true, 0, 2, def_id(C::Refinery), 0, metres(0), metres(0)});
    if (c.occupy_4) {
      const EntityId h = put(w, C::Habitat, 1, w.orbit_slot_position(0, 0, 4, 1));
      at(w, h).orbit = OrbitPlace{0, 4};
    }
    const std::uint8_t category = static_cast<std::uint8_t>(c.category);
    const auto site = ai::choose_build_site(w, 0, 0, metres(3000), metres(0), category);
    ASSERT_TRUE(site.has_value()) << c.what;
    // A platform stands at the middle of its run, so the expected position depends on how many
    // slots the class takes as well as on the first of them.
    const std::uint8_t width = w.defs->slot_width(def_id(c.category));
    const Vec2 expected = w.orbit_slot_position(0, c.body, c.slot, width);
    EXPECT_EQ(*site, (ai::BuildSite{expected.x, expected.y, 0, true, c.body, c.slot})) << c.what;
  }
}

TEST(AiBuildSite, NoSiteWhereNothingFits) {
  World w = make_world(shared_defs(), {body(6000, 0, 3)});  // too small for a four-slot hub
  EXPECT_FALSE(ai::choose_build_site(w, 0, 0, metres(0), metres(0), 10).has_value());
  // The map has systems 0 to 2; an index beyond them gives no site.
  EXPECT_FALSE(ai::choose_build_site(w, 0, 7, metres(0), metres(0), 16).has_value())
      << "no such system";
}

// --- military ---------------------------------------------------------------------------------

TEST(AiMilitary, AttackTargetsPreferHubsThenPlatformsThenAnything) {
  World w = make_world();
  // Set in both directions, since each seat keeps its own row. Without it the ally's hub, the
  // first entity put, would be a hub in reach and spoil every expectation below.
  w.alliances[0][2] = w.alliances[2][0] = true;
  put(w, UnitCategory::Hub, 2, xy(0, 0));  // an ally's: never a target
  const EntityId ship = put(w, UnitCategory::Light, 1, xy(1000, 0));
  const EntityId turret = put(w, UnitCategory::Turret, 1, xy(2000, 0));
  const EntityId hub = put(w, UnitCategory::Hub, 3, xy(-4000, 500), 2);
  at(w, hub).progress = Fixed::zero();  // unfinished, and two lanes away: still first

  // Asks afresh each time. Each step below marks the last answer as dead, which uncovers the next
  // rank: hub, then platform, then whatever else is left, and at the end nothing.
  const auto target_of = [&] { return ai::pick_attack_target(w, 0); };
  EXPECT_EQ(target_of(), (ai::AttackTarget{2, metres(-4000), metres(500)}));
  at(w, hub).alive = false;
  EXPECT_EQ(target_of(), (ai::AttackTarget{0, metres(2000), metres(0)}));
  at(w, turret).alive = false;
  EXPECT_EQ(target_of(), (ai::AttackTarget{0, metres(1000), metres(0)}));
  at(w, ship).alive = false;
  EXPECT_EQ(target_of(), std::nullopt);
}

// Where seat 0's army gathers with its HQ at (3000, 4000): 2500 m towards the star.
Vec2 staging_point(Vec2 hq) { return hq + (-hq).normalized() * 2500; }

TEST(AiMilitary, AWaveStartsOnceTheArmyIsWorthTheThreshold) {
  struct Case {
    const char* what;
    std::uint8_t personality;
    std::uint32_t waves;
    std::int64_t used;  // of a cap of 100
    std::uint64_t value;
    std::uint64_t next_attack_tick;
    bool launches;
  };
  // The base thresholds are 1200 for personality 3, 2500 for 0 and 1600 for 1. Each earlier wave
  // adds 500, up to three of them: after two, 1600 + 2 * 500 = 2600, and after seven still 1600 +
  // 3 * 500 = 3100. With 94 of 100 points used the base value counts again; with 93 it does not.
  // The think is at tick 1000, so a cooldown until 1000 is over and one until 1001 is not.
  const Case cases[] = {
      {"personality 3 at exactly 1200", 3, 0, 0, 1200, 0, true},
      {"and at 1199", 3, 0, 0, 1199, 0, false},
      {"personality 0 at 2500", 0, 0, 0, 2500, 0, true},
      {"and at 2499", 0, 0, 0, 2499, 0, false},
      {"cooldown running", 3, 0, 0, 5000, 1001, false},
      {"cooldown over", 3, 0, 0, 5000, 1000, true},
      {"personality 1 after two waves needs 2600", 1, 2, 0, 2600, 0, true},
      {"and 2599 is short", 1, 2, 0, 2599, 0, false},
      {"within 6 points of the cap the base value holds", 1, 2, 94, 1600, 0, true},
      {"7 points short of the cap it does not", 1, 2, 93, 1600, 0, false},
      {"only three waves raise the bar", 1, 7, 0, 3100, 0, true},
      {"three waves", 1, 3, 0, 3099, 0, false},
  };
  const Vec2 hq = xy(3000, 4000);
  const Vec2 staging = staging_point(hq);
  for (const Case& c : cases) {
    // One light ship that costs exactly the army value.
    auto defs = std::make_shared<Defs>(*shared_defs());
    // The world is built from these defs only after the change, and gas and crew are zeroed
    // because the army's value adds them to the ore.
    UnitDef& light = defs->units[def_id(UnitCategory::Light)];
    light.ore_cost = c.value;
    light.gas_cost = light.crew_cost = 0;
    World w = make_world(defs);
    quiet_seat(w, 0, hq);
    w.players[0].command_used = c.used;
    // Put at the staging point itself, so that in the cases without a wave there is no call to
    // gather and the ship can be expected to stay idle. The supply ship beside it must add nothing
    // to the army's value, or the cases one short of the threshold would launch.
    const EntityId ship = put(w, UnitCategory::Light, 0, staging);
    const EntityId supply = put(w, UnitCategory::Supply, 0, staging + xy(0, 300));
    put(w, UnitCategory::Hub, 1, xy(5000, -2000), 1);
    AiController ai = seat(0, c.personality);
    ai.waves = c.waves;
    ai.next_attack_tick = c.next_attack_tick;
    // Kept to compare afterwards. The generator belongs to the world, so a draw made by a think
    // would shift every later random result of the game.
    const Pcg32 rng = w.rng;
    think_at(w, ai, 1000);

    EXPECT_EQ(w.rng, rng) << "a computer player draws nothing";
    EXPECT_EQ(ai.attacking, c.launches) << c.what;
    EXPECT_EQ(ai.waves, c.waves + (c.launches ? 1 : 0)) << c.what;
    if (!c.launches) {
      EXPECT_TRUE(is_idle(w, ship)) << c.what;
      continue;
    }
    // A wave of one ship has no formation to keep, so it is sent to the enemy hub's exact
    // position, attacking on the way.
    EXPECT_EQ(at(w, ship).order, Order(order::Move{true, 1, metres(5000), metres(-2000)}))
        << c.what;
    EXPECT_EQ(at(w, supply).order, Order(order::Escort{ship})) << c.what;
  }
}

TEST(AiMilitary, AWaveEndsWhenMostOfItIdlesOrItIsSpent) {
  struct Case {
    const char* what;
    int ships;
    int idle;
    std::uint64_t value_each;
    bool ends;
  };
  // A wave ends once more than half its ships are idle: 5 of 10 is not enough, 6 is. It also ends
  // when its value falls below a quarter of the threshold, here 1200 / 4 = 300: two ships at 149
  // make 298 and end it, two at 150 make 300 and do not.
  const Case cases[] = {
      {"10 ships, 5 idle", 10, 5, 1000, false},
      {"10 ships, 6 idle", 10, 6, 1000, true},
      {"worth less than a quarter of the threshold", 2, 0, 149, true},
      {"worth a quarter", 2, 0, 150, false},
      {"nothing left", 0, 0, 1000, true},
  };
  for (const Case& c : cases) {
    auto defs = std::make_shared<Defs>(*shared_defs());
    UnitDef& light = defs->units[def_id(UnitCategory::Light)];
    light.ore_cost = c.value_each;
    light.gas_cost = light.crew_cost = 0;
    World w = make_world(defs);
    quiet_seat(w, 0);
    w.players[0].command_used = 100;  // at the cap: the threshold is the base 1200
    put(w, UnitCategory::Hub, 1, xy(5000, -2000), 1);
    std::vector<EntityId> fleet;
    for (int i = 0; i < c.ships; ++i) {
      fleet.push_back(put(w, UnitCategory::Light, 0, xy(-4000, 400 * i), 1));
      // The first `idle` ships are left without orders and the rest are under way, so
      // fleet.front() is an idle one whenever a case has any.
      if (i >= c.idle) at(w, fleet.back()).order = order::Move{true, 1, metres(5000), metres(0)};
    }
    const EntityId at_home = put(w, UnitCategory::Scout, 0, xy(0, 0));  // not army
    AiController ai = seat(0, 3);
    ai.attacking = true;
    ai.waves = 1;
    think_at(w, ai, 1000);

    EXPECT_EQ(ai.attacking, !c.ends) << c.what;
    // The next wave may start 1000 ticks after this one ends, so ending at tick 1000 gives 2000.
    // The count of waves is raised at a launch, not at the end, and so stays at 1.
    EXPECT_EQ(ai.next_attack_tick, c.ends ? 2000u : 0u) << c.what;
    EXPECT_EQ(ai.waves, 1u) << c.what;
    EXPECT_TRUE(is_idle(w, at_home)) << c.what;
    if (c.ends && c.idle > 0) {
      // The idle ships out in the field press on to the next target.
      const auto* m = move_of(w, fleet.front());
      ASSERT_NE(m, nullptr) << c.what;
      EXPECT_TRUE(m->attack_move);
      EXPECT_EQ(m->system, 1);
    }
  }
}

TEST(AiMilitary, HomeDefenceAnswersArmedThreatsOnTheSeatsBeat) {
  // Seat 1 (personality 3) thinks on ticks 3, 13, 23 ...; its defence beat is 33, 73 ...
  const Vec2 hq = xy(3000, 4000);
  const Vec2 staging = staging_point(hq);
  struct Case {
    const char* what;
    std::uint64_t tick;
    UnitCategory enemy;
    std::int64_t enemy_distance;  // from the HQ along +x
    bool attacking;
    bool defends;
    bool gathers;
  };
  // Seat 1 thinks when tick + 7 is a multiple of 10 and defends when it is a multiple of 40: 33 +
  // 7 = 40 is both, 23 + 7 = 30 is a think only. A threat within 9000 m stops the gathering even
  // between beats, so the army waits for the next beat instead of marching to the staging point
  // first.
  const Case cases[] = {
      {"on the defence beat", 33, UnitCategory::Light, 9000, false, true, false},
      {"on other thinks nothing, not even gathering", 23, UnitCategory::Light, 9000, false, false,
       false},
      {"a wave under way carries on", 33, UnitCategory::Light, 9000, true, false, false},
      {"an unarmed enemy is no threat", 23, UnitCategory::Builder, 5000, false, false, true},
      {"an armed one beyond 9000 m is none", 23, UnitCategory::Light, 9001, false, false, true},
  };
  for (const Case& c : cases) {
    World w = make_world();
    quiet_seat(w, 1, hq);
    // Each ship tries one rule: `near` has nowhere to gather to, `far` is 6000 m off and would be
    // called in, `busy` has an order that only defence overrides, and `away` is in another system
    // and is left alone in all cases.
    const EntityId near = put(w, UnitCategory::Light, 1, staging);
    const EntityId far = put(w, UnitCategory::Line, 1, staging + xy(-6000, 0));
    const EntityId busy = put(w, UnitCategory::Light, 1, staging + xy(0, 500));
    at(w, busy).order = order::Hold{};
    const EntityId away = put(w, UnitCategory::Light, 1, xy(0, 0), 1);
    const Vec2 threat = hq + xy(c.enemy_distance, 0);
    put(w, c.enemy, 0, threat);
    AiController ai = seat(1, 3);
    ai.attacking = c.attacking;
    // Far enough ahead that no wave can start, so a Move order found below comes from defence or
    // from gathering.
    ai.next_attack_tick = 100000;
    think_at(w, ai, c.tick);

    for (const EntityId id : {near, far, busy}) {
      const auto* m = move_of(w, id);
      // In a defence all three ships must move, the busy one included; when gathering, only the
      // far one; otherwise none.
      EXPECT_EQ(m != nullptr, c.defends || (c.gathers && id == far)) << c.what;
      if (m == nullptr) continue;
      EXPECT_TRUE(m->attack_move) << c.what;
      EXPECT_EQ(m->system, 0) << c.what;
      const Vec2 goal = c.defends ? threat : staging;
      // A group keeps its shape: each ship stays within the group's spread of the goal.
      EXPECT_LE(distance_squared(Vec2{m->x, m->y}, goal), distance_squared(xy(0, 0), xy(480, 0)))
          << c.what;
    }
    EXPECT_TRUE(is_idle(w, away)) << c.what;
  }
}

TEST(AiMilitary, OnlyStragglersAreCalledToTheStagingPoint) {
  const Vec2 hq = xy(3000, 4000);
  const Vec2 staging = staging_point(hq);
  World w = make_world();
  quiet_seat(w, 0, hq);
  // Exactly 3000 m from the staging point still counts as gathered; the straggler is one raw unit
  // beyond that. The ship in another system is not called, however far it is.
  const EntityId close = put(w, UnitCategory::Light, 0, staging + xy(3000, 0));
  const EntityId straggler = put(w, UnitCategory::Light, 0, staging + Vec2{metres(3000) +
                                                                               Fixed::from_raw(1),
                                                                           Fixed::zero()});
  const EntityId elsewhere = put(w, UnitCategory::Light, 0, xy(9000, 0), 1);
  AiController ai = seat(0, 3);
  think_at(w, ai, 10);
  EXPECT_TRUE(is_idle(w, close));
  EXPECT_TRUE(is_idle(w, elsewhere));
  EXPECT_EQ(at(w, straggler).order, Order(order::Move{true, 0, staging.x, staging.y}));
}

// --- garrison ---------------------------------------------------------------------------------

TEST(AiGarrison, ShipsHoldTheirPostsAndEngageWhatComesNear) {
  // The post stands at (0, 0) of Home; seat 0 with personality 4 thinks on tick 20.
  struct Enemy {
    std::uint8_t owner;
    Fixed x;
    UnitCategory category = UnitCategory::Light;
  };
  struct Case {
    const char* what;
    Fixed ship_x;
    std::uint16_t ship_system;
    std::vector<Enemy> enemies;
    std::optional<Vec2> sent_to;  // in Home
  };
  // A fraction more than 1000 m. It is really farther from the post than the enemy at -1000 m but
  // equal to it in whole metres, so the lower slot decides and the slightly farther one is
  // engaged.
  const Fixed m1000_9 = metres(1000) + Fixed::from_raw(59000);
  const Case cases[] = {
      {"1199 m from its post: stays", metres(1199), 0, {}, std::nullopt},
      {"1200 m: stays", metres(1200), 0, {}, std::nullopt},
      {"1201 m: returns", metres(1201), 0, {}, xy(0, 0)},
      {"in another system: returns", metres(0), 1, {}, xy(0, 0)},
      {"an enemy 5500 m from the post is engaged", metres(0), 0, {{1, metres(5500)}},
       xy(5500, 0)},
      {"one at 5501 m is not", metres(0), 0, {{1, metres(5501)}}, std::nullopt},
      {"allies and drones are no targets", metres(0), 0,
       {{2, metres(1000)}, {1, metres(2000), UnitCategory::Drone}}, std::nullopt},
      {"nearest by whole metres, the lower slot among equals", metres(0), 0,
       {{1, m1000_9}, {1, -metres(1000)}, {1, metres(3000)}}, Vec2{m1000_9, Fixed::zero()}},
  };
  for (const Case& c : cases) {
    World w = make_world();
    w.alliances[0][2] = w.alliances[2][0] = true;
    for (const Enemy& e : c.enemies) {
      // The drone class is taken from the Kesh, while its owner stays a seat of the Compact.
      const std::uint8_t faction = e.category == UnitCategory::Drone ? kKesh : kCompact;
      put(w, def_id(e.category, faction), e.owner, Vec2{e.x, Fixed::zero()});
    }
    // Put after the enemies, which thereby get their slots in the order the case lists them; the
    // last case depends on that.
    const EntityId ship = put(w, UnitCategory::Line, 0, Vec2{c.ship_x, Fixed::zero()},
                              c.ship_system);
    AiController ai = seat(0, 4);
    // The post is given by hand, apart from where the ship is, so that a case can start with the
    // ship already off it or in another system. Both the 1200 m a ship may stray and the 5500 m
    // within which it engages are measured from this post.
    ai.posts.push_back(AiSquad{ship, 0, metres(0), metres(0)});
    think_at(w, ai, 20);
    if (c.sent_to) {
      EXPECT_EQ(at(w, ship).order, Order(order::Move{true, 0, c.sent_to->x, c.sent_to->y}))
          << c.what;
    } else {
      EXPECT_TRUE(is_idle(w, ship)) << c.what;
    }
  }
}

TEST(AiGarrison, PostsAreTakenWhereIdleShipsStandAndDropWithTheirShips) {
  World w = make_world();
  const EntityId gone = put(w, UnitCategory::Light, 0, xy(-1000, 0));
  const EntityId idle = put(w, UnitCategory::Light, 0, xy(2000, 2000));
  const EntityId busy = put(w, UnitCategory::Heavy, 0, xy(2000, 3000));
  // Under way, so it gets no post yet: a post is taken where a ship stands idle, and this one
  // would otherwise be tied to a point it is only passing.
  at(w, busy).order = order::Move{false, 0, metres(8000), metres(0)};
  const EntityId scripted = put(w, UnitCategory::Line, 0, xy(4000, 4000));
  const EntityId drone = put(w, UnitCategory::Light, 0, xy(4000, 5000));
  // Having a parent is what keeps this ship from a post; its class is an ordinary light ship. The
  // scripted one is left out because it is listed in a mission group.
  at(w, drone).parent = idle;
  const EntityId harvester = put(w, UnitCategory::Harvester, 0, xy(5000, 0));
  w.mission = MissionState{};
  w.mission->groups.push_back(GroupMember{scripted, 1, 0});
  AiController ai = seat(0, 4);
  ai.posts.push_back(AiSquad{gone, 0, metres(-1000), metres(0)});
  // Only marked dead, with its post still in the list: the think itself has to notice and drop the
  // entry.
  at(w, gone).alive = false;

  think_at(w, ai, 20);
  // Asserted, because the checks below index into the list. It also shows that of the five ships
  // and the harvester still alive only one was given a post.
  ASSERT_EQ(ai.posts.size(), 1u);
  EXPECT_EQ(ai.posts[0].ship, idle);
  EXPECT_EQ((Vec2{ai.posts[0].x, ai.posts[0].y}), xy(2000, 2000));
  EXPECT_TRUE(is_idle(w, idle)) << "at its post already";
  EXPECT_TRUE(std::holds_alternative<order::Move>(at(w, busy).order));
  EXPECT_EQ(order_kind(at(w, harvester).order), OrderKind::Harvest);

  // Once it is idle the busy ship takes its post where it then stands.
  at(w, busy).order = order::Idle{};
  // Tick 40 is the next think of a garrison seat 0, 20 ticks on. The first post keeps its place in
  // the list and the new one is added behind it.
  think_at(w, ai, 40);
  ASSERT_EQ(ai.posts.size(), 2u);
  EXPECT_EQ(ai.posts[1].ship, busy);
}

// --- a whole game -----------------------------------------------------------------------------

World skirmish(std::uint64_t seed, std::uint8_t players) {
  std::vector<PlayerSetup> setup;
  for (std::uint8_t i = 0; i < players; ++i) {
    setup.push_back({"P" + std::to_string(i), true, static_cast<std::uint8_t>(i % 7), i});
  }
  WorldRules rules;
  rules.seed = seed;
  World w = World::from_map(shared_defs(), map::generate(seed, players, 2), setup, rules);
  w.spawn_start_bases();
  for (std::uint8_t i = 0; i < players; ++i) w.ai.push_back(seat(i, 3));
  return w;
}

TEST(AiSkirmish, TwoComputerPlayersBuildProduceAndAttack) {
  World w = skirmish(5, 2);
  std::array<int, 2> platforms{}, warships{};
  for (int t = 0; t < 20000; ++t) {
    w.tick_once({});
    for (const Event& e : w.events) {
      const EntityId* id = nullptr;
      if (const auto* c = std::get_if<event::ConstructionComplete>(&e)) id = &c->id;
      if (const auto* p = std::get_if<event::UnitProduced>(&e)) id = &p->id;
      // The event only carries an id. The entity may be gone by the time it is looked up, which
      // gives null, and owners beyond the two seats would index outside the arrays; both are
      // skipped.
      const Entity* made = id != nullptr ? w.entity(*id) : nullptr;
      if (made == nullptr || made->owner >= 2) continue;
      const std::uint8_t c = w.def_of(*made).category;
      if (unit_category::is_platform(c)) ++platforms[made->owner];
      // Counts only the two cheaper warship classes, so scouts, supply ships and workers cannot
      // make up the five expected below.
      if (c == UnitCategory::Light || c == UnitCategory::Line) ++warships[made->owner];
    }
  }
  for (int p = 0; p < 2; ++p) {
    EXPECT_GE(platforms[p], 3) << "player " << p;
    EXPECT_GE(warships[p], 5) << "player " << p;
  }
  // The waves are added up, since it is enough that one of the two seats attacked.
  EXPECT_GE(w.ai[0].waves + w.ai[1].waves, 1u);
}

TEST(AiSkirmish, InterleavedGamesPlayTheSame) {
  // Two copies of a game ticked in turn share every reused buffer of the computer player; any
  // state leaking from one think into the next would set them apart.
  World a = skirmish(9, 3);
  World b = skirmish(9, 3);
  // A game from another seed, ticked between the two copies. It leaves its own contents in the
  // shared buffers just before `b` thinks, while `a` follows `b`, so anything carried over would
  // reach the copies differently. With only the two equal games, leftovers could match and go
  // unnoticed.
  World c = skirmish(10, 3);
  for (int t = 0; t < 3000; ++t) {
    a.tick_once({});
    c.tick_once({});
    b.tick_once({});
  }
  EXPECT_EQ(a.state_hash(), b.state_hash());
}

}  // namespace
}  // namespace qv

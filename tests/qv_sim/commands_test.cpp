// World::apply: unit orders and formations, production and research queues, admirals, sweeps,
// cancellations and the checks that keep malformed commands harmless.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "../common/entity_at.h"
#include "qv_sim/powers.h"
#include "qv_sim/world.h"
#include "qv_sim/fixtures.h"

namespace qv::command_apply_cases {
namespace {

using test::at;
using test::metres;

// Two systems; system 0 has one body (both ore and gas) and an ore field and a gas cloud.
// Players 0 and 2 are allies (team 0), player 1 the enemy; all of faction 0.
World small_world() {
  test::Scene scene;
  scene.systems = test::empty_systems(2);
  Body b = test::planet(8000, 0, 900);
  // The stock and its maximum are set together, so the body starts full.
  b.ore = b.ore_max = metres(2000);
  b.gas = b.gas_max = metres(2000);
  scene.systems[0].bodies.push_back(b);
  AsteroidField ore;
  ore.pos = Vec2::from_int(-8000, 0);
  ore.radius = metres(1500);
  ore.amount = metres(5000);
  // The cloud starts as a copy of the ore field and so shares its radius of 1500 m and amount of
  // 5000; position and kind are then changed.
  AsteroidField gas = ore;
  gas.pos = Vec2::from_int(0, 8000);
  gas.is_gas = 1;
  // The order matters: harvest commands name a field by its index, so 0 is the ore field and 1 the
  // gas cloud. Index 2 is the first that does not exist.
  scene.systems[0].fields = {ore, gas};
  scene.players = test::allies_and_enemy();
  return test::world_of(scene);
}

constexpr std::uint16_t kBuilder = 0;
constexpr std::uint16_t kHarvester = 1;
constexpr std::uint16_t kLight = 4;
constexpr std::uint16_t kHeavy = 7;
constexpr std::uint16_t kCapital = 8;
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kLightYard = 13;  // makes scouts, lights, lines, capture ships, supply
constexpr std::uint16_t kTechLab = 15;
constexpr std::uint16_t kSensor = 16;
constexpr std::uint16_t kKeshHub = test::fixture_def(UnitCategory::Hub, 1);  // it flies

// Returns the full id, index and generation, because commands name their units by id and a removed
// unit has to be recognised as gone.
EntityId spawn(World& w, std::uint16_t def, std::uint8_t owner, std::int64_t x = 0,
               std::int64_t y = 0, std::uint16_t system = 0) {
  return w.spawn(def, owner, system, metres(x), metres(y));
}

// Passes the command straight to World::apply without running a tick. The tests therefore see what
// the command itself does, before any ship moves or any production advances.
void apply(World& w, std::uint8_t player, CommandKind kind, std::vector<EntityId> units = {}) {
  w.apply(Command{std::move(units), std::move(kind), player});
}

// Builds the complete list of expected events. Compared with w.events as a whole, it also fails on
// a message too many or in the wrong order.
std::vector<Event> messages_to(std::uint8_t player, std::initializer_list<const char*> texts) {
  std::vector<Event> out;
  for (const char* t : texts) out.emplace_back(event::PlayerMessage{player, t});
  return out;
}

TEST(Commands, CommandOfAPlayerBeyondTheListChangesNothing) {
  World w = small_world();
  const EntityId builder = spawn(w, kBuilder, 0);
  const EntityId lab = spawn(w, kTechLab, 0, 2000);
  const EntityId heavy = spawn(w, kHeavy, 0, 100);
  // The listed units belong to player 0, so the commands would have something to act on if the
  // sender's number were not checked first.
  const std::vector<EntityId> all = {builder, lab, heavy};
  const std::uint64_t before = w.state_hash();
  const std::array<CommandKind, 10> kinds = {
      cmd::Move{false, false, 0, metres(5), metres(5)},
      cmd::Stop{},
      cmd::Queue{kLight},
      cmd::Surrender{},
      cmd::Leave{},
      cmd::Research{0},
      cmd::Admiral{},
      cmd::SensorSweep{0, metres(0), metres(0)},
      cmd::CancelBuild{lab},
      cmd::Power{0, 0, metres(0), metres(0)},
  };
  // The world has players 0 to 2. Number 3 is the first one past the list and 255 the largest a
  // byte can hold, so both ends of the invalid range are tried.
  for (const CommandKind& k : kinds) {
    apply(w, 3, k, all);
    apply(w, 255, k, all);
  }
  EXPECT_EQ(w.state_hash(), before);
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(w.ai.empty());
}

TEST(CommandUnitOrders, QueueFlagAppendsOnlyBehindARealOrder) {
  World w = small_world();
  const EntityId idle = spawn(w, kLight, 0);
  const EntityId moving = spawn(w, kLight, 0, 500);
  const order::Move first{false, 0, metres(100), metres(100)};
  at(w, moving).order = first;
  at(w, idle).auto_order = true;
  at(w, moving).auto_order = true;

  // The first flag asks for queueing, the second becomes the order's own attack-move flag. An idle
  // unit has nothing to wait for, so the order starts at once and its queue stays empty.
  apply(w, 0, cmd::Move{true, true, 0, metres(-4000), metres(0)}, {idle});
  apply(w, 0, cmd::Move{true, true, 0, metres(-4000), metres(0)}, {moving});
  EXPECT_EQ(at(w, idle).order, Order(order::Move{true, 0, metres(-4000), metres(0)}));
  EXPECT_TRUE(at(w, idle).order_queue.empty());
  EXPECT_EQ(at(w, moving).order, Order(first));
  ASSERT_EQ(at(w, moving).order_queue.size(), 1u);
  EXPECT_EQ(at(w, moving).order_queue[0], Order(order::Move{true, 0, metres(-4000), metres(0)}));
  // A command from the player ends the automatic state even when it was only queued, as it was for
  // the moving unit.
  EXPECT_FALSE(at(w, idle).auto_order);
  EXPECT_FALSE(at(w, moving).auto_order);

  // Without the flag the queue goes too.
  at(w, moving).target = idle;
  // A new order also drops the target held so far, so the unit does not go on shooting at what the
  // former order was about.
  apply(w, 0, cmd::Attack{false, spawn(w, kLight, 1)}, {moving});
  EXPECT_EQ(order_kind(at(w, moving).order), OrderKind::Attack);
  EXPECT_TRUE(at(w, moving).order_queue.empty());
  EXPECT_FALSE(at(w, moving).target.has_value());
}

TEST(CommandUnitOrders, MoveKeepsTheGroupShapeWithinTheSpread) {
  World w = small_world();
  // A single unit is its own centroid. Its offset is zero and it goes to the exact point, wherever
  // it started.
  const EntityId lone = spawn(w, kLight, 0, 700, 700);
  apply(w, 0, cmd::Move{false, false, 0, metres(5000), metres(-3000)}, {lone});
  EXPECT_EQ(at(w, lone).order, Order(order::Move{false, 0, metres(5000), metres(-3000)}));

  // Offsets inside the spread of 300 + 60 x 2 = 420 m are kept exactly; longer ones are cut.
  const EntityId a = spawn(w, kLight, 0, -300, 0);
  const EntityId b = spawn(w, kLight, 0, 300, 0);
  apply(w, 0, cmd::Move{false, false, 0, metres(5000), metres(0)}, {a, b});
  EXPECT_EQ(at(w, a).order, Order(order::Move{false, 0, metres(4700), metres(0)}));
  EXPECT_EQ(at(w, b).order, Order(order::Move{false, 0, metres(5300), metres(0)}));

  // Now 1000 m from the centre on either side, well beyond the 420 m that two units are allowed.
  at(w, a).pos = Vec2::from_int(-1000, 0);
  at(w, b).pos = Vec2::from_int(1000, 0);
  apply(w, 0, cmd::Move{false, false, 0, metres(5000), metres(0)}, {a, b});
  const auto& cut = std::get<order::Move>(at(w, a).order);
  // The shortened offset is checked as a band from 419 to 420 m, since scaling a vector in fixed
  // point may lose a little. It must not come out longer than the spread.
  EXPECT_LE(metres(5000) - cut.x, metres(420));
  EXPECT_GT(metres(5000) - cut.x, metres(419));
  EXPECT_EQ(cut.y, metres(0));

  // Every listed id that resolves weighs on the centroid, whoever owns it; a unit in another
  // system takes its ring place by list position.
  const EntityId enemy = spawn(w, kLight, 1, 900, 0);
  const EntityId away = spawn(w, kLight, 0, 0, 0, 1);
  at(w, a).pos = Vec2::from_int(-300, 0);
  at(w, b).pos = Vec2::from_int(300, 0);
  // Four ids are listed, with the enemy second and the unit in system 1 last. That makes the last
  // one's list position 3, the number its ring place is worked out from.
  apply(w, 0, cmd::Move{false, false, 0, metres(5000), metres(0)}, {a, enemy, b, away});
  // n = 4: spread 540 m; centroid of a, enemy, b and away = (225, 0).
  EXPECT_EQ(at(w, b).order, Order(order::Move{false, 0, metres(5075), metres(0)}));
  // The unit stands at -300 and the centroid at 225, so its offset is -525. That is within the 540
  // m allowed for four, and it is kept uncut.
  EXPECT_EQ(std::get<order::Move>(at(w, a).order).x, metres(5000 - 525));
  const Vec2 ring = defs::ring_offset(3, metres(350));
  EXPECT_EQ(at(w, away).order,
            Order(order::Move{false, 0, metres(5000) + ring.x, metres(0) + ring.y}));
  // The enemy ship shifted the centroid but takes no order from player 0.
  EXPECT_EQ(order_kind(at(w, enemy).order), OrderKind::Idle);
}

TEST(CommandUnitOrders, PlatformsDronesAndCategoriesFilterTheListedUnits) {
  World w = small_world();
  const EntityId builder = spawn(w, kBuilder, 0);
  const EntityId hub = spawn(w, kHub, 0, 3000);
  const EntityId ark = spawn(w, kKeshHub, 0, -3000);
  const EntityId warship = spawn(w, kLight, 0, 100);
  const EntityId drone = spawn(w, kLight, 0, 200);
  // Having a parent is what makes this corvette a drone. It is otherwise the same as the warship
  // beside it, so a difference between the two comes from the parent alone.
  at(w, drone).parent = warship;
  const std::vector<EntityId> all = {builder, hub, ark, warship, drone};

  // One list goes through all the commands below, and each command picks the units it fits. The
  // hub cannot move, while the other faction's hub can, so the category alone does not settle it.
  apply(w, 0, cmd::Move{false, false, 0, metres(1000), metres(0)}, all);
  EXPECT_EQ(order_kind(at(w, builder).order), OrderKind::Move);
  EXPECT_EQ(order_kind(at(w, hub).order), OrderKind::Idle);
  EXPECT_EQ(order_kind(at(w, ark).order), OrderKind::Move);
  EXPECT_EQ(order_kind(at(w, drone).order), OrderKind::Idle);

  // Hold reaches the platform as well, since it asks for no movement. It also gives the units a
  // known order, so the build command below can be seen to pass them by.
  apply(w, 0, cmd::Hold{}, all);
  EXPECT_EQ(order_kind(at(w, hub).order), OrderKind::Hold);
  EXPECT_EQ(order_kind(at(w, drone).order), OrderKind::Idle);

  apply(w, 0, cmd::Build{false, 0, 0, false, kSensor, 0, metres(0), metres(6000)}, all);
  EXPECT_EQ(at(w, builder).order,
            Order(order::Build{false, 0, 0, kSensor, 0, metres(0), metres(6000)}));
  EXPECT_EQ(order_kind(at(w, warship).order), OrderKind::Hold);
  EXPECT_EQ(order_kind(at(w, ark).order), OrderKind::Hold);

  // System 1 is the last one that exists. The next command names system 2 and must leave this
  // rally point as it is.
  apply(w, 0, cmd::SetRally{1, metres(7), metres(8)}, all);
  EXPECT_EQ(at(w, hub).rally, (RallyPoint{1, metres(7), metres(8)}));
  apply(w, 0, cmd::SetRally{2, metres(9), metres(9)}, all);  // no such system
  EXPECT_EQ(at(w, hub).rally, (RallyPoint{1, metres(7), metres(8)}));

  apply(w, 0, cmd::SetStance{3}, all);
  EXPECT_EQ(at(w, hub).stance, 3);
  EXPECT_EQ(at(w, drone).stance, 0);
  EXPECT_EQ(order_kind(at(w, hub).order), OrderKind::Hold);  // stance leaves the order alone
}

TEST(CommandUnitOrders, BuildChecksDefinitionAllowedListAndOrbitPlace) {
  World w = small_world();
  const EntityId builder = spawn(w, kBuilder, 0);
  struct Case {
    cmd::Build build;
    bool accepted;
  };
  const Fixed clear = metres(5000);  // open space, clear of the star and the planet
  // The first flag chooses a place at a body, and the number after it is the body's index. Indices
  // are tested just past the end and at the top of their type, so a missing bounds check would
  // read outside the lists.
  const std::array<Case, 6> cases = {{
      {{false, 0, 0, false, kSensor, 0, {}, clear}, true},
      {{true, 1, 0, false, kSensor, 0, {}, {}}, false},      // no second body
      {{true, 255, 0, false, kSensor, 0, {}, {}}, false},    // far beyond the bodies
      {{true, 0, 0, false, kSensor, 65535, {}, {}}, false},  // no such system
      {{false, 0, 0, false, kLight, 0, {}, {}}, false},      // a ship, not on the builder's list
      {{false, 0, 0, false, 65535, 0, {}, {}}, false},       // no such definition
  }};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Back to Idle before each case; otherwise the order accepted in the first case would still
    // stand and hide the later refusals.
    at(w, builder).replace_order(order::Idle{});
    apply(w, 0, cases[i].build, {builder});
    EXPECT_EQ(order_kind(at(w, builder).order),
              cases[i].accepted ? OrderKind::Build : OrderKind::Idle)
        << "case " << i;
  }
  // The list names definitions 0, 1 and 13 but not the sensor platform, 16. The very command that
  // was accepted as the first case is now refused. The builder is idle here, because the last case
  // was refused too.
  w.players[0].allowed = std::vector<std::uint8_t>{0, 1, 13};
  apply(w, 0, cmd::Build{false, 0, 0, false, kSensor, 0, {}, clear}, {builder});
  EXPECT_EQ(order_kind(at(w, builder).order), OrderKind::Idle);
}

TEST(CommandUnitOrders, HarvestIgnoresTargetsThatDoNotExist) {
  World w = small_world();
  const EntityId harvester = spawn(w, kHarvester, 0);
  const EntityId light = spawn(w, kLight, 0);
  // The fields are system, whether a field is meant, and the index. The system has one body and
  // two fields, so body 1 and field 2 are the first that are missing.
  const std::array<cmd::Harvest, 5> missing = {
      {{2, false, 0}, {65535, true, 0}, {0, false, 1}, {0, true, 2}, {0, true, 255}}};
  for (const cmd::Harvest& h : missing) {
    apply(w, 0, h, {harvester});
    EXPECT_EQ(order_kind(at(w, harvester).order), OrderKind::Idle)
        << h.system << " " << h.field << " " << int{h.index};
  }
  // Field 1 is the gas cloud, so the order's first flag, which stands for gas, becomes true. The
  // corvette in the same list cannot harvest and stays idle.
  apply(w, 0, cmd::Harvest{0, true, 1}, {harvester, light});
  EXPECT_EQ(at(w, harvester).order, Order(order::Harvest{true, false, 0, true, 1}));
  EXPECT_EQ(order_kind(at(w, light).order), OrderKind::Idle);
  apply(w, 0, cmd::Harvest{0, true, 0}, {harvester});
  EXPECT_EQ(at(w, harvester).order, Order(order::Harvest{false, false, 0, true, 0}));
  // A body with both: the owner has less gas (400) than ore (600), so gas.
  apply(w, 0, cmd::Harvest{0, false, 0}, {harvester});
  EXPECT_EQ(at(w, harvester).order, Order(order::Harvest{true, false, 0, false, 0}));
}

TEST(CommandUnitOrders, AssistAndSalvageTargets) {
  World w = small_world();
  const EntityId builder = spawn(w, kBuilder, 0);
  const EntityId ally_site = spawn(w, kSensor, 2, 3000);
  // 26214 of 65536 is about 0.4, so the platform counts as unfinished.
  at(w, ally_site).progress = Fixed::from_raw(26214);
  const EntityId own_hub = spawn(w, kHub, 0, -3000);
  const EntityId enemy = spawn(w, kLight, 1, 500);

  // The same command leads to two orders: an unfinished platform is built further, even an ally's,
  // and a finished one is repaired. The hub here is undamaged and the order is accepted all the
  // same.
  apply(w, 0, cmd::Assist{ally_site}, {builder});
  EXPECT_EQ(at(w, builder).order, Order(order::Construct{ally_site}));
  apply(w, 0, cmd::Assist{own_hub}, {builder});
  EXPECT_EQ(at(w, builder).order, Order(order::Repair{own_hub}));
  // Refused targets leave the former order standing. The repair order from the step before serves
  // as the marker for that, here and for the two refused salvages below.
  apply(w, 0, cmd::Assist{enemy}, {builder});
  EXPECT_EQ(at(w, builder).order, Order(order::Repair{own_hub}));

  apply(w, 0, cmd::Salvage{builder}, {builder});
  apply(w, 0, cmd::Salvage{ally_site}, {builder});
  EXPECT_EQ(at(w, builder).order, Order(order::Repair{own_hub}));
  // Salvage is stricter than assist: an ally's platform will not do, it has to be the player's
  // own.
  apply(w, 0, cmd::Salvage{own_hub}, {builder});
  EXPECT_EQ(at(w, builder).order, Order(order::Salvage{own_hub}));
}

TEST(CommandProduction, QueueTakesOneEntryPerProducerUpToTen) {
  World w = small_world();
  const EntityId full = spawn(w, kLightYard, 0);
  const EntityId nine = spawn(w, kLightYard, 0, 3000);
  const EntityId empty = spawn(w, kLightYard, 0, 6000);
  const EntityId site = spawn(w, kLightYard, 0, 9000);
  // The progress is below 1.0, so this yard is still a building site and takes no production.
  at(w, site).progress = Fixed::from_raw(30000);
  at(w, full).production.assign(10, kLight);
  at(w, nine).production.assign(9, kLight);
  const Fixed ore = w.players[0].ore;

  // One command adds one entry to each yard that can take it, here the second and the third. Two
  // corvettes at 60 ore are paid for; the full yard and the site cost nothing and raise no
  // message.
  apply(w, 0, cmd::Queue{kLight}, {full, nine, empty, site});
  EXPECT_EQ(at(w, full).production.size(), 10u);
  EXPECT_EQ(at(w, nine).production.size(), 10u);
  EXPECT_EQ(at(w, empty).production, std::vector<std::uint16_t>{kLight});
  EXPECT_TRUE(at(w, site).production.empty());
  EXPECT_EQ(w.players[0].ore, ore - metres(2 * 60));
  EXPECT_TRUE(w.events.empty());

  // Not on the yard's list, or not allowed: skipped silently.
  apply(w, 0, cmd::Queue{kHeavy}, {empty});
  // The yard could still build the corvette, but the player's list now holds definition 5 alone,
  // so this time the refusal comes from the player's side.
  w.players[0].allowed = std::vector<std::uint8_t>{5};
  apply(w, 0, cmd::Queue{kLight}, {empty});
  EXPECT_EQ(at(w, empty).production.size(), 1u);
  EXPECT_TRUE(w.events.empty());
  w.players[0].allowed.reset();

  // Short of ore: the refusal is told once per producer that could not pay.
  w.players[0].ore = metres(100);
  const EntityId other = spawn(w, kLightYard, 0, -3000);
  const EntityId third = spawn(w, kLightYard, 0, -6000);
  // The yards are served in list order. The first takes 60 of the 100 ore, and the remaining 40
  // are too little for the second and the third, so there are two messages.
  apply(w, 0, cmd::Queue{kLight}, {other, third, empty});
  EXPECT_EQ(at(w, other).production.size(), 1u);
  EXPECT_TRUE(at(w, third).production.empty());
  EXPECT_EQ(at(w, empty).production.size(), 1u);
  EXPECT_EQ(w.players[0].ore, metres(40));
  EXPECT_EQ(w.events, messages_to(0, {"Not enough resources", "Not enough resources"}));
}

TEST(CommandProduction, CancelQueueRefundsTheLastEntry) {
  World w = small_world();
  const EntityId yard = spawn(w, kLightYard, 0);
  at(w, yard).production = {kLight, 5};  // a light, then a line (80 ore, 40 gas, 20 crew)
  // The timer belongs to the entry at the front. Cancelling removes the last one, so the progress
  // of 37 must survive as long as the front entry does.
  at(w, yard).production_timer = 37;
  // A copy of the whole player, so the refunds below are measured against one fixed starting
  // point.
  const Player before = w.players[0];
  apply(w, 0, cmd::CancelQueue{}, {yard});
  EXPECT_EQ(at(w, yard).production, std::vector<std::uint16_t>{kLight});
  EXPECT_EQ(at(w, yard).production_timer, 37u);
  EXPECT_EQ(w.players[0].ore, before.ore + metres(80));
  EXPECT_EQ(w.players[0].gas, before.gas + metres(40));
  EXPECT_EQ(w.players[0].crew, before.crew + metres(20));
  // The same yard is listed three times. The first pass cancels the corvette and returns its 60
  // ore; the other two find an empty queue and must neither refund anything nor fail. With no
  // entry left, the timer goes back to 0.
  apply(w, 0, cmd::CancelQueue{}, {yard, yard, yard});
  EXPECT_TRUE(at(w, yard).production.empty());
  EXPECT_EQ(at(w, yard).production_timer, 0u);
  EXPECT_EQ(w.players[0].ore, before.ore + metres(80 + 60));
}

TEST(CommandProduction, ResearchStartsALineOnOneLabOnly) {
  World w = small_world();
  const EntityId a = spawn(w, kTechLab, 0);
  const EntityId b = spawn(w, kTechLab, 0, 3000);
  const Player before = w.players[0];
  // Both labs are free, but the first one listed takes the line and the price is paid once.
  apply(w, 0, cmd::Research{0}, {a, b});
  EXPECT_EQ(at(w, a).research, (ResearchRun{0, 0}));
  EXPECT_FALSE(at(w, b).research.has_value());
  EXPECT_EQ(w.players[0].ore, before.ore - metres(150));
  EXPECT_EQ(w.players[0].gas, before.gas - metres(150));

  apply(w, 0, cmd::Research{0}, {b});  // already running on a
  apply(w, 0, cmd::Research{7}, {b});
  // Together with the two commands above this gives three refusals without a message. The check of
  // w.events further down proves it, since it finds just the one about resources.
  w.players[0].research[2] = 4;  // the faction's highest Shields level
  apply(w, 0, cmd::Research{2}, {b});
  EXPECT_FALSE(at(w, b).research.has_value());

  // Boarding at level 1 costs 200 of each; the player has 50 crew.
  w.players[0].research[6] = 1;
  // Ore and gas would suffice, so the refusal rests on crew alone: 50 against the 200 needed.
  w.players[0].crew = metres(50);
  apply(w, 0, cmd::Research{6}, {b});
  EXPECT_FALSE(at(w, b).research.has_value());
  EXPECT_EQ(w.events, messages_to(0, {"Not enough resources to research"}));

  // Cancelling refunds the price at the current level: Weapons level 2 now costs 450 and 450.
  w.players[0].research[0] = 2;
  const Fixed ore = w.players[0].ore;
  // The second lab has nothing running and is passed over, so there is one refund and not two.
  apply(w, 0, cmd::CancelResearch{}, {a, b});
  EXPECT_FALSE(at(w, a).research.has_value());
  EXPECT_EQ(w.players[0].ore, ore + metres(450));
}

TEST(CommandAdmiral, AssignedForAPriceAtMostThree) {
  World w = small_world();
  w.players[0].ore = metres(1000);
  w.players[0].gas = metres(1000);
  w.players[0].crew = metres(1000);
  const EntityId light = spawn(w, kLight, 0);
  const EntityId first = spawn(w, kHeavy, 0, 100);
  // The corvette cannot carry an admiral, and the command does not go on to the heavy ship behind
  // it. Nothing is charged and nothing is said.
  apply(w, 0, cmd::Admiral{}, {light, first});  // only the first listed unit counts
  EXPECT_FALSE(at(w, first).admiral);
  EXPECT_TRUE(w.events.empty());

  apply(w, 0, cmd::Admiral{}, {first});
  EXPECT_TRUE(at(w, first).admiral);
  // The price is 300 ore, 300 gas and 150 crew, taken from 1000 of each.
  EXPECT_EQ(w.players[0].ore, metres(700));
  EXPECT_EQ(w.players[0].crew, metres(850));
  EXPECT_EQ(w.events, messages_to(0, {"Admiral assigned: nearby ships fight harder"}));
  w.events.clear();
  apply(w, 0, cmd::Admiral{}, {first});  // already one
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.players[0].ore, metres(700));

  // Appoints two more directly, without payment or message, which brings the player to the limit
  // of three. The ore stays at 700 and w.events stays empty for the check below.
  w.appoint_admiral(spawn(w, kCapital, 0, 300).index);
  w.appoint_admiral(spawn(w, kCapital, 0, 400).index);
  const EntityId fourth = spawn(w, kCapital, 0, 500);
  apply(w, 0, cmd::Admiral{}, {fourth});
  EXPECT_FALSE(at(w, fourth).admiral);
  EXPECT_EQ(w.players[0].ore, metres(700));
  EXPECT_EQ(w.events, messages_to(0, {"You can have at most 3 admirals"}));

  // A hull of zero does not free the place by itself. The unit counts until the death pass within
  // the tick has removed it.
  at(w, first).hull = Fixed::zero();
  w.tick_once({});  // the death pass frees a place
  // The tick raises events of its own, and the next comparison covers the whole list.
  w.events.clear();
  // One short of the 300 gas needed. The limit is no longer reached, so the message now is about
  // the price.
  w.players[0].gas = metres(299);
  apply(w, 0, cmd::Admiral{}, {fourth});
  EXPECT_FALSE(at(w, fourth).admiral);
  EXPECT_EQ(w.events, messages_to(0, {"Not enough resources for an admiral"}));
}

TEST(CommandCancelBuild, CancelBuildRefundsThreeQuartersOfAnUnfinishedOwnPlatform) {
  World w = small_world();
  const EntityId site = spawn(w, kSensor, 0, 4000);
  at(w, site).progress = Fixed::from_raw(26214);  // 40 percent
  const EntityId finished = spawn(w, kSensor, 0, -4000);
  const EntityId enemy_site = spawn(w, kSensor, 1, 0, 4000);
  at(w, enemy_site).progress = Fixed::from_raw(26214);
  const EntityId ship = spawn(w, kLight, 0);
  at(w, ship).progress = Fixed::from_raw(26214);
  const Player before = w.players[0];

  // The four refusals are a finished platform, an enemy's site, an unfinished ship, and the right
  // slot with a wrong generation. The last one guards against cancelling whatever has taken over a
  // slot.
  for (const EntityId t : {finished, enemy_site, ship, EntityId{site.index, 7}}) {
    apply(w, 0, cmd::CancelBuild{t});
  }
  EXPECT_TRUE(w.events.empty());

  apply(w, 0, cmd::CancelBuild{site});
  // The site is gone as soon as the command is applied; no tick has to run first.
  EXPECT_EQ(w.entity(site), nullptr);
  // The platform costs 80 ore and 50 gas, so three quarters are 60 and 37.5. The share does not
  // depend on the 40 percent already built.
  EXPECT_EQ(w.players[0].ore, before.ore + metres(60));
  EXPECT_EQ(w.players[0].gas, before.gas + metres(37));  // 37.5 cut to whole units
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(event_kind(w.events[0]), EventKind::Removed);
}

TEST(CommandSensorSweep, SweepUsesTheFirstReadyPlatformOnce) {
  World w = small_world();
  w.tick = 500;
  const EntityId busy = spawn(w, kSensor, 0);
  const EntityId ready = spawn(w, kSensor, 0, 3000);
  const EntityId spare = spawn(w, kSensor, 0, 6000);
  const EntityId light = spawn(w, kLight, 0);
  // A cooldown still running makes this platform unready, so the sweep must pass on to the next
  // one in the list.
  at(w, busy).ability_cooldown = 5;

  // The system is checked before a platform is used: a sweep to nowhere must not cost the ready
  // one its cooldown.
  apply(w, 0, cmd::SensorSweep{2, metres(1), metres(2)}, {busy, ready});  // no such system
  EXPECT_EQ(at(w, ready).ability_cooldown, 0u);
  EXPECT_TRUE(w.area_effects.empty());

  // The corvette has no sweep and the first platform is cooling down, so the third unit listed
  // does it. The spare one is ready too but keeps its sweep for later.
  apply(w, 0, cmd::SensorSweep{1, metres(1), metres(2)}, {light, busy, ready, spare});
  EXPECT_EQ(at(w, ready).ability_cooldown, 1200u);
  EXPECT_EQ(at(w, spare).ability_cooldown, 0u);
  ASSERT_EQ(w.area_effects.size(), 1u);
  // The sweep lasts 200 ticks from tick 500, while the platform needs 1200 before the next one.
  EXPECT_EQ(w.area_effects[0].expiry, 700u);
  EXPECT_EQ(w.area_effects[0].radius, metres(3500));
  EXPECT_EQ(w.area_effects[0].system, 1);
  const Event sweep = event::SensorSweep{0, 1, metres(3500), metres(1), metres(2)};
  EXPECT_EQ(w.events, std::vector<Event>{sweep});

  // Both platforms are cooling down now, so the count of area effects stays at one.
  apply(w, 0, cmd::SensorSweep{1, metres(1), metres(2)}, {busy, ready});
  EXPECT_EQ(w.area_effects.size(), 1u);
}

TEST(CommandPlayers, SurrenderLeaveAndGroupHull) {
  World w = small_world();
  const EntityId mine = spawn(w, kLight, 1);
  const EntityId hub = spawn(w, kHub, 1, 3000);
  const EntityId theirs = spawn(w, kLight, 0);
  // Surrender is only recorded here. The tick that follows destroys the player's ships and
  // platforms and leaves those of the others alone.
  apply(w, 1, cmd::Surrender{});
  w.tick_once({});
  EXPECT_EQ(w.entity(mine), nullptr);
  EXPECT_EQ(w.entity(hub), nullptr);
  EXPECT_NE(w.entity(theirs), nullptr);

  // Nothing outlives a surrender: not a site that its dying builder still works on in that tick,
  // nor anything that appears for the player afterwards.
  World v = small_world();
  const EntityId builder = spawn(v, kBuilder, 1);
  const EntityId site = spawn(v, kLightYard, 1, 500);
  // A site with no progress and a hull of 1 is the hardest case: the builder's work in the same
  // tick could raise the hull again after the surrender had brought it down.
  at(v, site).progress = Fixed::zero();
  at(v, site).hull = Fixed::one();
  at(v, builder).order = order::Construct{site};
  spawn(v, kHub, 0);
  apply(v, 1, cmd::Surrender{});
  v.tick_once({});
  EXPECT_EQ(v.entity(site), nullptr);
  EXPECT_EQ(v.entity(builder), nullptr);
  // Spawned after the surrender has been carried out, so the rule has to hold on later ticks too
  // and not just on the first.
  const EntityId late = spawn(v, kLight, 1);
  v.tick_once({});
  EXPECT_EQ(v.entity(late), nullptr);

  w.events.clear();
  // Sent twice on purpose. The second must find the seat already taken over: one AI entry and one
  // message, not two.
  apply(w, 1, cmd::Leave{});
  apply(w, 1, cmd::Leave{});
  ASSERT_EQ(w.ai.size(), 1u);
  EXPECT_EQ(w.ai[0].player, 1);
  EXPECT_EQ(w.ai[0].personality, 1);
  EXPECT_TRUE(w.players[1].computer);
  EXPECT_EQ(w.events, messages_to(event::kEveryPlayer, {"Bo left - the AI takes over"}));

  // Scripted hulls need a mission, reach any owner, and saturate instead of wrapping.
  const EntityId a = spawn(w, kLight, 0, 100);
  // Belongs to the player who surrendered. No tick runs from here on, so the ship is still there
  // when the group hulls are set.
  const EntityId b = spawn(w, kLight, 1, 200);
  // Without a mission there are no groups, so the command must do nothing, and it must not look
  // for them.
  apply(w, 0, cmd::SetGroupHull{4, 5});
  EXPECT_EQ(at(w, a).hull, w.defs->unit(kLight).hull);
  w.mission = MissionState{};
  // Group 4 holds ships of two owners and one id that died in the surrender, which has to be
  // skipped. The ship in group 5 shows that other groups are left alone.
  w.mission->groups = {{a, 4, 0}, {b, 4, 0}, {theirs, 5, 0}, {mine, 4, 0}};
  struct Case {
    std::int64_t hull;
    Fixed expected;
  };
  // Hulls are given in whole units and shifted up by 16 bits. The largest input ends at the
  // highest whole value, which is why the low 16 bits are masked off. The smallest raw number has
  // those bits clear already and is used as it is.
  const std::array<Case, 3> cases = {{
      {5, metres(5)},
      {std::numeric_limits<std::int64_t>::max(),
       Fixed::from_raw(std::numeric_limits<std::int64_t>::max() & ~std::int64_t{0xffff})},
      {std::numeric_limits<std::int64_t>::min(),
       Fixed::from_raw(std::numeric_limits<std::int64_t>::min())},
  }};
  for (const Case& c : cases) {
    apply(w, 0, cmd::SetGroupHull{4, c.hull});
    EXPECT_EQ(at(w, a).hull, c.expected);
    EXPECT_EQ(at(w, b).hull, c.expected);
    EXPECT_EQ(at(w, theirs).hull, w.defs->unit(kLight).hull);
  }
}

TEST(CommandPower, WarpTakesTheFirstOwnShipsUpToTheLevelsLimit) {
  World w = small_world();
  // Four entries that do not qualify come first: a hub, an enemy ship, a drone and an id that
  // resolves to nothing. They must not use up places, or fewer than 12 ships would be left at
  // level 0.
  std::vector<EntityId> listed = {spawn(w, kHub, 0), spawn(w, kLight, 1)};
  const EntityId drone = spawn(w, kLight, 0);
  // The drone belongs to player 0 and would pass by owner and type; having a parent is what rules
  // it out.
  at(w, drone).parent = listed[1];
  listed.push_back(drone);
  listed.push_back(EntityId{999, 1});
  std::vector<EntityId> ships;
  for (int i = 0; i < 30; ++i) {
    ships.push_back(spawn(w, kLight, 0, 10 * i));
    listed.push_back(ships.back());
  }
  // The ships are taken in the order listed, up to 12 at level 0 and 18 at level 1. Thirty are
  // offered, so the limit is what cuts the result.
  EXPECT_EQ(powers::warp_candidates(w, 0, 0, listed),
            std::vector<EntityId>(ships.begin(), ships.begin() + 12));
  EXPECT_EQ(powers::warp_candidates(w, 0, 1, listed).size(), 18u);
  // With nothing suitable listed the result is empty, however many the level would allow.
  EXPECT_TRUE(powers::warp_candidates(w, 0, 2, {listed[0], listed[1], drone}).empty());
}

}  // namespace
}  // namespace qv::command_apply_cases

// Standing orders: the plan machine, staging release and focus fire, repairs, automatic
// production, resource balance, idle harvesters and the home guard.
#include <gtest/gtest.h>

#include <variant>

#include "bot_fixtures.h"

namespace qv {
namespace {

using namespace test;

// The tests here build a small world, set the bot's plan by hand, run one pass of standing orders
// for player 0 and compare the commands that come back with the expected ones. The world is passed
// as const, so a pass changes only the bot's memory and the returned list. An order issued in one
// pass is therefore not carried out before the next; a test that needs ships moved or busy must
// edit the world itself. Several checks index the list directly, so the order of the commands is
// part of what is tested.
std::vector<Command> orders(Bot& bot, const World& w) {
  std::vector<Command> out;
  bot::standing_orders(bot, bot::make_view(w, 0), out);
  return out;
}

// One pass mixes the commands of several rules in a single list, so most checks filter by kind
// first. The relative order is kept, which lets callers index the result, and a list without a
// match gives an empty vector.
template <class Kind>
std::vector<Command> of_kind(const std::vector<Command>& all) {
  std::vector<Command> out;
  for (const Command& c : all) {
    if (std::holds_alternative<Kind>(c.kind)) out.push_back(c);
  }
  return out;
}

// The bot's hub at home with no money: production and harvesting stay quiet.
World quiet_world() {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  set_resources(w, 0, 0, 0, 0);
  return w;
}

// An enemy light ship in sight near the hub with the given strength (hull x 10 dps).
EntityId raider(World& w, std::int64_t hull) {
  const EntityId e = put(w, UnitCategory::Light, 1, xy(6000, 0));
  at(w, e).hull = Fixed::from_int(hull);
  return e;
}

// Every case is a single pass at tick 1000 with the threat in system 0 and the fleet in system 1.
// The threat must exceed 60, and an attack in progress is dropped only if a quarter of the fleet's
// strength does not outweigh it.
TEST(BotOrders, ThreatAboveSixtyCallsTheFleetHome) {
  struct Case {
    std::int64_t threat_hull;  // 360 gives a strength of exactly 60
    BotPlan plan;
    int fleet;  // light ships, 44.7 each
    BotPlan expected;
  };
  // Hull 361 gives sqrt(3610) = 60.08. Six light ships make 268.3, a quarter of which is 67.1, so
  // the attack goes on; five make 223.6, a quarter is 55.9, and the fleet turns back.
  const Case cases[] = {
      {360, BotPlan::Gather, 0, BotPlan::Gather}, {361, BotPlan::Gather, 0, BotPlan::Defend},
      {361, BotPlan::Attack, 6, BotPlan::Attack},  // a quarter of 268 outweighs 60.1
      {361, BotPlan::Attack, 5, BotPlan::Defend}, {361, BotPlan::Retreat, 0, BotPlan::Defend},
  };
  for (const Case& c : cases) {
    World w = quiet_world();
    const EntityId threat = raider(w, c.threat_hull);
    std::vector<EntityId> fleet;
    for (int i = 0; i < c.fleet; ++i) fleet.push_back(put(w, UnitCategory::Light, 0, xy(0, 0), 1));
    Bot bot = fresh_bot();
    bot.plan = c.plan;
    bot.plan_system = 1;
    w.tick = 1000;
    const std::vector<Command> out = orders(bot, w);
    EXPECT_EQ(bot.plan, c.expected) << c.threat_hull << " " << c.fleet;
    if (c.expected == BotPlan::Defend) {
      EXPECT_EQ(bot.plan_since, 1000u);
      EXPECT_EQ(bot.plan_target, at(w, threat).pos);
      ASSERT_FALSE(out.empty());
      // The call home must be the first command of the pass. In the cases with no ships the fleet
      // list is empty, and a move with no units is still expected.
      EXPECT_EQ(out[0], move_cmd(fleet, 0, at(w, threat).pos, true));
    }
  }
}

// Both limits are strict and are tested on either side of the boundary: Defend holds at 200
// elapsed ticks and ends at 201, Retreat holds at 300 and ends at 301.
TEST(BotOrders, PlansTimeOut) {
  World w = quiet_world();
  Bot bot = fresh_bot();
  // Defend calms down only more than 200 ticks after it began.
  bot.plan = BotPlan::Defend;
  bot.plan_since = 1000;
  w.tick = 1200;
  orders(bot, w);
  EXPECT_EQ(bot.plan, BotPlan::Defend);
  w.tick = 1201;
  orders(bot, w);
  EXPECT_EQ(bot.plan, BotPlan::Gather);
  EXPECT_EQ(bot.plan_since, 1201u);
  // A threat of 14 is calm; 16 keeps the defence up.
  bot.plan = BotPlan::Defend;
  // Starting the plan at 0 puts 1201 ticks behind it, well past the limit, so only the raider's
  // strength can keep the defence up.
  bot.plan_since = 0;
  raider(w, 26);  // sqrt(260) = 16.1
  orders(bot, w);
  EXPECT_EQ(bot.plan, BotPlan::Defend);

  // A fresh world without the raider is needed here, as its threat could interfere with the
  // retreat. The bot is carried over, so its plan fields are set again.
  World r = quiet_world();
  bot.plan = BotPlan::Retreat;
  bot.plan_since = 1000;
  r.tick = 1300;
  orders(bot, r);
  EXPECT_EQ(bot.plan, BotPlan::Retreat);
  r.tick = 1301;
  orders(bot, r);
  EXPECT_EQ(bot.plan, BotPlan::Gather);
}

// One light ship faces two line ships in its own system. The losing attack is tolerated for 120
// ticks after its start and given up on tick 121, whether or not there is a home to run to.
TEST(BotOrders, LosingAttackRetreatsAfter120Ticks) {
  for (const bool home : {true, false}) {
    World w = bot_world();
    if (home) put(w, UnitCategory::Hub, 0, xy(3000, 0));
    const EntityId ship = put(w, UnitCategory::Light, 0, xy(0, 0), 1);
    put(w, UnitCategory::Line, 1, xy(1000, 0), 1);
    put(w, UnitCategory::Line, 1, xy(1000, 500), 1);
    Bot bot = fresh_bot();
    bot.plan = BotPlan::Attack;
    bot.plan_since = 1000;
    bot.plan_system = 1;
    w.tick = 1120;
    orders(bot, w);
    EXPECT_EQ(bot.plan, BotPlan::Attack);
    w.tick = 1121;
    const std::vector<Command> out = orders(bot, w);
    EXPECT_EQ(bot.plan, BotPlan::Retreat);
    EXPECT_EQ(bot.plan_since, 1121u);
    if (home) {
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out[0], move_cmd({ship}, 0, xy(500, 0), false));
    } else {
      // With no hub the plan still switches to Retreat, but there is no place to send the ship, so
      // no move may be issued. Other kinds of command are not checked.
      EXPECT_TRUE(of_kind<cmd::Move>(out).empty());
    }
  }
}

// Either condition is enough. Seven of ten ships at the staging point release the fleet early,
// while six do not; after more than 500 ticks of waiting (1501 - 1000 = 501) the six go anyway. At
// exactly 500 ticks the wait continues.
TEST(BotOrders, StagedFleetIsReleasedByArrivalsOrPatience) {
  struct Case {
    int arrived;  // of 10
    std::uint64_t tick;
    bool released;
  };
  const Case cases[] = {{7, 1100, true}, {6, 1100, false}, {6, 1501, true}, {0, 1500, false}};
  for (const Case& c : cases) {
    World w = quiet_world();
    std::vector<EntityId> fleet;
    for (int i = 0; i < 10; ++i) {
      // Arrived ships stand 1200 m or less from the staging point at (0, 10200); the others are
      // 15200 m away.
      const Vec2 p = i < c.arrived ? xy(0, 9000 + 100 * i) : xy(0, -5000);
      fleet.push_back(put(w, UnitCategory::Light, 0, p));
      // The ships must be under way, because idle ships draw moves from other rules, such as the
      // home guard, and the check for no moves would then fail for the wrong reason.
      at(w, fleet.back()).order = order::Move{true, 0, {}, {}};
    }
    Bot bot = fresh_bot();
    bot.plan = BotPlan::Attack;
    bot.plan_system = 2;
    bot.plan_target = xy(100, 200);
    bot.plan_since = 1000;
    bot.staging = Staging{xy(0, 10200), 0, 1000};
    w.tick = c.tick;
    const std::vector<Command> out = orders(bot, w);
    EXPECT_EQ(!bot.staging.has_value(), c.released) << c.arrived << " " << c.tick;
    const std::vector<Command> moves = of_kind<cmd::Move>(out);
    if (c.released) {
      ASSERT_FALSE(moves.empty());
      // The release takes the whole fleet, stragglers included, and sends it to the plan's target
      // instead of the staging point.
      EXPECT_EQ(moves[0], move_cmd(fleet, 2, xy(100, 200), true));
    } else {
      EXPECT_TRUE(moves.empty());
    }
  }
}

// When all ships of the attack are idle, the pass picks a target from the known enemy platforms,
// stores it in the plan and sends the fleet there.
TEST(BotOrders, IdleAttackersAreRetargeted) {
  World w = quiet_world();
  std::vector<EntityId> fleet;
  for (int i = 0; i < 3; ++i) fleet.push_back(put(w, UnitCategory::Light, 0, xy(0, 100 * i), 2));
  Bot bot = fresh_bot();
  bot.plan = BotPlan::Attack;
  bot.plan_system = 2;
  bot.plan_target = xy(100, 200);
  bot.plan_since = 1000;
  bot.enemy_platforms[EntityId{70, 1}] =
      Sighting{xy(-500, 0), 1, def_id(kFixed, UnitCategory::Depot), 2};
  w.tick = 1010;
  std::vector<Command> out = orders(bot, w);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], move_cmd(fleet, 2, xy(-500, 0), true));
  EXPECT_EQ(bot.plan_target, xy(-500, 0));
  // Same target, one ship still busy: left alone.
  at(w, fleet[0]).order = order::Move{true, 2, {}, {}};
  // The other two ships are still idle in this world, so a single busy ship is enough to hold the
  // order back.
  out = orders(bot, w);
  EXPECT_TRUE(of_kind<cmd::Move>(out).empty());
}

// Dividing the tick by 30 gives periods 34, 35 and 36, so the first and last ticks must produce an
// attack and the middle one must not.
TEST(BotOrders, FocusFirePrefersSupplyShipsOnEvenPeriods) {
  for (const std::uint64_t tick : {1020, 1050, 1080}) {
    World w = quiet_world();
    std::vector<EntityId> fleet;
    for (int i = 0; i < 3; ++i) {
      fleet.push_back(put(w, UnitCategory::Light, 0, xy(0, 100 * i), 1));
      at(w, fleet.back()).order = order::Move{true, 1, {}, {}};
    }
    const EntityId far = put(w, UnitCategory::Light, 0, xy(0, 12000), 1);  // beyond 6000 m
    at(w, far).order = order::Move{true, 1, {}, {}};
    // Supply ship: 2 x 10 / 100 = 0.2; light ship with hull 400: sqrt(4000) / 400 = 0.16.
    put(w, UnitCategory::Light, 1, xy(2000, 0), 1);
    w.entities.back().hull = Fixed::from_int(400);
    const EntityId supply = put(w, UnitCategory::Supply, 1, xy(2500, 0), 1);
    put(w, UnitCategory::Builder, 1, xy(2000, 100), 1);  // unarmed, not supply: no target
    Bot bot = fresh_bot();
    bot.plan = BotPlan::Attack;
    bot.plan_system = 1;
    // Starting the plan on the current tick leaves no elapsed time, so the rule that gives up a
    // losing attack cannot step in.
    bot.plan_since = tick;
    w.tick = tick;
    const std::vector<Command> attacks = of_kind<cmd::Attack>(orders(bot, w));
    if ((tick / 30) % 2 == 0) {
      ASSERT_EQ(attacks.size(), 1u) << tick;
      EXPECT_EQ(attacks[0], (Command{fleet, cmd::Attack{false, supply}, 0}));
    } else {
      EXPECT_TRUE(attacks.empty()) << tick;
    }
  }
}

// Low hull and low supply each qualify a ship on their own, and both ships share one command,
// listed in the order they were created.
TEST(BotOrders, DamagedShipsGoToTheFirstHubOrDepot) {
  World w = quiet_world();
  const EntityId worn = put(w, UnitCategory::Light, 0, xy(0, 0), 1);
  at(w, worn).hull = Fixed::from_int(59);  // below 30% of 200
  const EntityId dry = put(w, UnitCategory::Light, 0, xy(0, 0), 1);
  at(w, dry).supply = Fixed::from_int(9);
  const EntityId leaving = put(w, UnitCategory::Light, 0, xy(0, 0), 1);
  at(w, leaving).hull = Fixed::from_int(10);
  // This ship has the lowest hull of all, but it is left out because it already has the kind of
  // move home that the pass would give it.
  at(w, leaving).order = order::Move{false, 0, {}, {}};
  put(w, UnitCategory::Light, 0, xy(0, 0), 1);  // healthy
  Bot bot = fresh_bot();
  const std::vector<Command> out = orders(bot, w);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], move_cmd({worn, dry}, 0, xy(3000, 0), false));
}

// Warships are tried in the order heavy, line, light. With 400 ore the heavy needs 200 + 80 = 280,
// then the line needs 200 + 120 + 80 = 400 and just fits. With 399 the line fails, but the light
// needs only 360. With 199 the line's 200 is out of reach and the light's 160 is not.
TEST(BotOrders, AutomaticProductionSpendsWithAMargin) {
  struct Case {
    std::int64_t ore;
    std::vector<UnitCategory> queued;
  };
  // Heavy 200 ore, line 120, light 80; every unit keeps 80 ore back, plus what earlier ones took.
  const Case cases[] = {
      {5000, {UnitCategory::Heavy, UnitCategory::Line}},  // light: its yard is taken
      {400, {UnitCategory::Heavy, UnitCategory::Line}},
      {399, {UnitCategory::Heavy, UnitCategory::Light}},
      {199, {UnitCategory::Light}},
      {159, {}},
  };
  for (const Case& c : cases) {
    World w = quiet_world();
    set_resources(w, 0, c.ore, 1000, 1000);
    w.players[0].command_cap = 100;
    // Four harvesters meet the target of 3 x 0 + 4 without a refinery, and two builders meet
    // theirs, so the hub queues nothing and the ore is left to the yards.
    for (int i = 0; i < 4; ++i) {
      put(w, UnitCategory::Harvester, 0, xy(8000, 900 + 10 * i));
      w.entities.back().order = order::Harvest{true, false, 0, false, 0};
    }
    put(w, UnitCategory::Builder, 0, xy(0, 0));
    put(w, UnitCategory::Builder, 0, xy(0, 0));
    const EntityId light_yard = put(w, UnitCategory::LightYard, 0, xy(-8000, 2000));
    const EntityId heavy_yard = put(w, UnitCategory::HeavyYard, 0, xy(-8000, 4000));
    Bot bot = fresh_bot();
    std::vector<Command> expected;
    for (const UnitCategory q : c.queued) {
      const EntityId at_yard = q == UnitCategory::Heavy ? heavy_yard : light_yard;
      expected.push_back(Command{{at_yard}, cmd::Queue{def_id(kFixed, q)}, 0});
    }
    EXPECT_EQ(of_kind<cmd::Queue>(orders(bot, w)), expected) << c.ore;
  }

  // Harvesters while under 3 per refinery + 4, builders while at most one: from the hub.
  World w = quiet_world();
  set_resources(w, 0, 1000, 1000, 1000);
  w.players[0].command_cap = 100;
  Bot bot = fresh_bot();
  const std::vector<Command> queued = of_kind<cmd::Queue>(orders(bot, w));
  ASSERT_EQ(queued.size(), 1u);  // the builder would need the same, now busy, hub
  EXPECT_EQ(std::get<cmd::Queue>(queued[0].kind).def, def_id(kFixed, UnitCategory::Harvester));
}

// A switch needs one stock to be more than four times the other: 401 against 100 counts, 400
// against 100 does not. The last case has a wider gap, 450, but a ratio of exactly four, so it is
// the ratio that decides.
TEST(BotOrders, HarvestersAreBalancedAndPutToWork) {
  struct Case {
    std::int64_t ore, gas;
    std::size_t switched;
  };
  const Case cases[] = {{401, 100, 2}, {400, 100, 0}, {100, 401, 1}, {600, 150, 0}};
  for (const Case& c : cases) {
    World w = bot_world();
    set_resources(w, 0, c.ore, c.gas, 0);
    // Three harvesters on ore, one on gas, and one idle.
    for (int i = 0; i < 4; ++i) {
      put(w, UnitCategory::Harvester, 0, xy(8000, 900 + 10 * i));
      w.entities.back().order = order::Harvest{i == 3, false, 0, false, 0};
    }
    const EntityId idle = put(w, UnitCategory::Harvester, 0, xy(8000, 1000));
    Bot bot = fresh_bot();
    const std::vector<Command> harvest = of_kind<cmd::Harvest>(orders(bot, w));
    ASSERT_EQ(harvest.size(), c.switched + 1) << c.ore << " " << c.gas;
    for (std::size_t i = 0; i < c.switched; ++i) {
      // The world still holds the order from before the pass, so this reads which resource the
      // harvester is being taken from.
      const bool on_gas =
          at(w, harvest[i].units[0]).order == Order{order::Harvest{true, false, 0, false, 0}};
      EXPECT_EQ(on_gas, c.gas > c.ore) << i;  // harvesters of the plentiful resource move
    }
    // The idle harvester gets its command after the switches, and it gets one even when the stocks
    // are balanced.
    EXPECT_EQ(harvest.back().units, std::vector<EntityId>{idle});
  }
}

TEST(BotOrders, HomeGuard) {
  World w = quiet_world();  // H is (500, 0)
  const EntityId far = put(w, UnitCategory::Light, 0, xy(-3000, 0));
  std::vector<EntityId> near;
  for (int i = 0; i < 2; ++i) near.push_back(put(w, UnitCategory::Light, 0, xy(500, 100 * i)));
  const EntityId out1 = put(w, UnitCategory::Light, 0, xy(1000, 1000), 1);
  const EntityId out2 = put(w, UnitCategory::Light, 0, xy(1000, 3000), 1);
  // Both ships in system 1 are kept busy so that they form the main group without being retargeted
  // as idle attackers.
  at(w, out1).order = at(w, out2).order = order::Move{true, 1, {}, {}};
  Bot bot = fresh_bot();
  std::vector<Command> moves = of_kind<cmd::Move>(orders(bot, w));
  EXPECT_EQ(moves, (std::vector<Command>{move_cmd({far}, 0, xy(500, 0), true)}));

  // While attacking, the idle ships near home join the main group only when more than three wait
  // (or the main group is at home too).
  bot.plan = BotPlan::Attack;
  bot.plan_system = 1;
  bot.plan_target = xy(1000, 2000);
  moves = of_kind<cmd::Move>(orders(bot, w));
  // Two ships are waiting near home, too few to be sent on. The distant ship is called in again
  // because its earlier order was never applied to the world.
  EXPECT_EQ(moves, (std::vector<Command>{move_cmd({far}, 0, xy(500, 0), true)}));
  for (int i = 2; i < 4; ++i) near.push_back(put(w, UnitCategory::Light, 0, xy(500, 100 * i)));
  moves = of_kind<cmd::Move>(orders(bot, w));
  ASSERT_EQ(moves.size(), 2u);
  // With four waiting, the limit of three is passed and all of them leave together for the plan's
  // target, after the command for the distant ship.
  EXPECT_EQ(moves[1], move_cmd(near, 1, xy(1000, 2000), true));
}

}  // namespace
}  // namespace qv

// The bot's choices: attack, scouting and raid targets, research, builders, platform building,
// outposts and the plan switch.
#include "qv_brain/bot_targets.h"

#include <gtest/gtest.h>

#include <variant>

#include "bot_fixtures.h"
#include "qv_sim/tech.h"

namespace qv {
namespace {

using namespace test;

Sighting seen(std::uint16_t system, Vec2 pos, UnitCategory c, std::uint64_t tick = 10) {
  return Sighting{pos, tick, def_id(kFixed, c), system};
}

EntityId id(std::uint32_t slot) { return EntityId{slot, 1}; }

TEST(BotTargets, AttackWeighsHopsAgainstPlatformKind) {
  World w = bot_world();
  const BotView view = bot::make_view(w, 0);
  struct Case {
    const char* name;
    std::vector<Sighting> known;
    BotSpot expected;
  };
  const Case cases[] = {
      // A refinery one hop away and a hub at home tie (key 2): the one nearer its centre wins.
      {"tie on hops and kind",
       {seen(1, xy(4000, 0), UnitCategory::Refinery), seen(0, xy(3000, 0), UnitCategory::Hub)},
       {0, xy(3000, 0)}},
      {"tie, refinery nearer its centre",
       {seen(1, xy(2000, 0), UnitCategory::Refinery), seen(0, xy(3000, 0), UnitCategory::Hub)},
       {1, xy(2000, 0)}},
      {"two hops lose",
       {seen(2, xy(100, 0), UnitCategory::Refinery), seen(0, xy(9000, 0), UnitCategory::Hub)},
       {0, xy(9000, 0)}},
      // Equal keys: the first in id order.
      {"equal keys",
       {seen(1, xy(0, 3000), UnitCategory::Depot), seen(1, xy(3000, 0), UnitCategory::LightYard)},
       {1, xy(0, 3000)}},
  };
  for (const Case& c : cases) {
    Bot bot = fresh_bot();
    for (std::size_t i = 0; i < c.known.size(); ++i) {
      bot.enemy_platforms[id(static_cast<std::uint32_t>(i))] = c.known[i];
    }
    EXPECT_EQ(bot::attack_target(bot, view, 0), c.expected) << c.name;
  }

  // A turret out of reach is the last choice: key 9 x 2 + 4.
  w.map.systems.push_back(w.map.systems[2]);
  const BotView wide = bot::make_view(w, 0);
  Bot bot = fresh_bot();
  bot.enemy_platforms[id(0)] = seen(3, xy(0, 0), UnitCategory::Turret);
  bot.enemy_platforms[id(1)] = seen(2, xy(0, 0), UnitCategory::Gate);  // 2 x 2 + 3
  EXPECT_EQ(bot::attack_target(bot, wide, 0), (BotSpot{2, xy(0, 0)}));
}

TEST(BotTargets, AttackFallsBackToTheArmyThenToScouting) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 0);
  bot.enemy_army = ArmySighting{xy(700, 0), 50.0f, 2, 1000};
  w.tick = 2199;
  EXPECT_EQ(bot::attack_target(bot, bot::make_view(w, 0), 0), (BotSpot{2, xy(700, 0)}));
  w.tick = 2200;
  // Scouting: home's points are skipped, unseen points of the nearest system come first.
  EXPECT_EQ(bot::attack_target(bot, bot::make_view(w, 0), 0), (BotSpot{1, xy(5000, 5000)}));
}

TEST(BotTargets, ScoutingPrefersStaleThenNearPointsOutsideHome) {
  World w = bot_world();
  const std::vector<ScoutPoint> points = {{xy(1, 0), 0, 0},
                                          {xy(2, 0), 2, 0},
                                          {xy(3, 0), 1, 399},
                                          {xy(4, 0), 1, 400},
                                          {xy(5, 0), 2, 300}};
  // Without a home, home's points compete: system 0 is nearest to system 0.
  EXPECT_EQ(bot::scout_target(points, bot::make_view(w, 0), 0), (BotSpot{0, xy(1, 0)}));
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const BotView view = bot::make_view(w, 0);
  // Ticks 0, 300 and 399 are one period: nearest first, then list order.
  EXPECT_EQ(bot::scout_target(points, view, 0), (BotSpot{1, xy(3, 0)}));
  EXPECT_EQ(bot::scout_target(points, view, 2), (BotSpot{2, xy(2, 0)}));
  EXPECT_FALSE(bot::scout_target(std::span(points).first(1), view, 0).has_value());
  // A single-system map scouts at home too.
  w.map.systems.resize(1);
  w.map.lanes.clear();
  EXPECT_EQ(bot::scout_target(points, bot::make_view(w, 0), 0), (BotSpot{0, xy(1, 0)}));
}

TEST(BotTargets, RaidAvoidsGuardsAndTheEnemyArmy) {
  World w = bot_world();
  Bot bot = fresh_bot();
  EXPECT_FALSE(bot::raid_target(bot, w).has_value());
  bot.enemy_platforms[id(0)] = seen(1, xy(0, 0), UnitCategory::Hub);
  bot.enemy_platforms[id(1)] = seen(2, xy(0, 0), UnitCategory::Refinery);
  EXPECT_EQ(bot::raid_target(bot, w), (BotSpot{2, xy(0, 0)}));  // the first known refinery

  bot.enemy_platforms[id(2)] = seen(1, xy(0, 0), UnitCategory::Turret);
  bot.enemy_economy[id(3)] = seen(1, xy(4500, 0), UnitCategory::Harvester, 90);  // guarded
  bot.enemy_economy[id(4)] = seen(2, xy(0, 0), UnitCategory::Harvester, 50);
  bot.enemy_economy[id(5)] = seen(0, xy(0, 0), UnitCategory::Builder, 50);
  EXPECT_EQ(bot::raid_target(bot, w), (BotSpot{0, xy(0, 0)}));  // equal ticks: the last
  bot.enemy_army = ArmySighting{xy(0, 0), 10.0f, 0, 1};
  EXPECT_EQ(bot::raid_target(bot, w), (BotSpot{2, xy(0, 0)}));
  bot.enemy_army->system = 2;
  bot.enemy_economy.erase(id(5));
  // Everything left is guarded or beside the army: the latest sighting anyway.
  EXPECT_EQ(bot::raid_target(bot, w), (BotSpot{1, xy(4500, 0)}));
  bot.enemy_economy[id(3)].pos = xy(4501, 0);  // beyond the turret's 4500 m
  bot.enemy_army.reset();
  EXPECT_EQ(bot::raid_target(bot, w), (BotSpot{1, xy(4501, 0)}));
}

TEST(BotTargets, ResearchChoiceTakesTheLowestAffordableLevel) {
  World w = bot_world();
  struct Case {
    std::array<std::uint8_t, 7> levels;
    std::int64_t ore, gas;
    std::optional<std::uint8_t> expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, 1000, 1000, 0},  // all level 0: Weapons first
      {{2, 1, 3, 3, 3, 3, 0}, 1000, 1000, 1},  // Hull Plating is lower
      {{1, 1, 0, 1, 1, 1, 0}, 1000, 1000, 2},  // Shields at 0 replaces Supply Efficiency
      {{1, 1, 0, 1, 0, 1, 0}, 1000, 1000, 4},  // ties keep the earlier in the order
      {{0, 0, 0, 0, 0, 0, 0}, 120, 100, 3},    // only Engines and Sensors affordable
      {{0, 0, 0, 0, 0, 0, 0}, 99, 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    w.players[0].research = c.levels;
    set_resources(w, 0, c.ore, c.gas, 0);
    EXPECT_EQ(bot::research_choice(w, 0), c.expected) << int(c.levels[0]) << " " << c.ore;
  }
}

// The bot's affordability check is the price table the Research command charges: a line alone at
// the lowest level is chosen with exactly its price, and not with one raw unit less of any part.
TEST(BotTargets, ResearchChoicePaysWhatTheResearchTableAsks) {
  World w = bot_world();
  using R = ResearchKind;
  for (const R kind : {R::Weapons, R::HullPlating, R::SupplyEfficiency, R::Shields, R::Engines,
                       R::Sensors}) {
    for (const std::uint8_t level : {0, 2}) {
      const auto k = static_cast<std::uint8_t>(kind);
      const tech::ResearchPrice price = tech::research_price(k, level);
      w.players[0].research.fill(9);  // every other line dearer than this one
      w.players[0].research[k] = level;
      for (const int short_of : {-1, 0, 1}) {  // none, ore, gas
        const Fixed raw = Fixed::from_raw(1);
        set_resources(w, 0, static_cast<std::int64_t>(price.ore),
                      static_cast<std::int64_t>(price.gas), static_cast<std::int64_t>(price.crew));
        if (short_of == 0) w.players[0].ore -= raw;
        if (short_of == 1) w.players[0].gas -= raw;
        EXPECT_EQ(bot::research_choice(w, 0), short_of < 0 ? std::optional(k) : std::nullopt)
            << "line " << int(k) << " level " << int(level) << " short of " << short_of;
      }
    }
  }
}

TEST(BotTargets, ChooseBuilderPrefersTrulyIdleThenShortQueues) {
  World w = bot_world();
  const EntityId busy2 = put(w, UnitCategory::Builder, 0, xy(0, 0));
  at(w, busy2).order = order::Hold{};
  at(w, busy2).order_queue = {order::Idle{}, order::Idle{}};  // two queued: never chosen
  const EntityId busy1 = put(w, UnitCategory::Builder, 0, xy(0, 0));
  at(w, busy1).order = order::Hold{};
  at(w, busy1).order_queue = {order::Idle{}};
  {
    const auto c = bot::choose_builder(bot::make_view(w, 0));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->builder->id, busy1);
    EXPECT_TRUE(c->queue);
  }
  const EntityId auto_idle = put(w, UnitCategory::Builder, 0, xy(0, 0));
  at(w, auto_idle).auto_order = true;  // idle under an automatic order: key 1, no queueing
  {
    const auto c = bot::choose_builder(bot::make_view(w, 0));
    EXPECT_EQ(c->builder->id, auto_idle);
    EXPECT_FALSE(c->queue);
  }
  const EntityId idle = put(w, UnitCategory::Builder, 0, xy(0, 0));
  {
    const auto c = bot::choose_builder(bot::make_view(w, 0));
    EXPECT_EQ(c->builder->id, idle);
    EXPECT_FALSE(c->queue);
  }
}

TEST(BotTargets, BuildPlatformUsesABuilderOrAProducer) {
  World w = bot_world(kFlying);
  const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId builder = put(w, UnitCategory::Builder, 0, xy(3000, 500));
  std::vector<Command> out;
  bot::build_platform(bot::make_view(w, 0), static_cast<std::uint8_t>(UnitCategory::Refinery),
                      std::nullopt, out);  // a flying refinery: queued at the hub
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (Command{{hub}, cmd::Queue{def_id(kFlying, UnitCategory::Refinery)}, 0}));

  out.clear();
  const auto depot = static_cast<std::uint8_t>(UnitCategory::Depot);
  bot::build_platform(bot::make_view(w, 0), depot, std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  const auto site = ai::choose_build_site(w, 0, 0, at(w, hub).pos.x, at(w, hub).pos.y, depot);
  ASSERT_TRUE(site.has_value());
  const auto* b = std::get_if<cmd::Build>(&out[0].kind);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(out[0].units, std::vector<EntityId>{builder});
  EXPECT_EQ(b->def, def_id(kFlying, UnitCategory::Depot));
  EXPECT_EQ((ai::BuildSite{b->x, b->y, b->system, b->in_orbit, b->body, b->slot}), *site);
  EXPECT_FALSE(b->queue);

  // A given site is used as it is; without a builder nothing happens.
  out.clear();
  const ai::BuildSite preset{Fixed::from_int(7), Fixed::from_int(8), 1, true, 0, 3};
  bot::build_platform(bot::make_view(w, 0), depot, preset, out);
  ASSERT_EQ(out.size(), 1u);
  b = std::get_if<cmd::Build>(&out[0].kind);
  EXPECT_EQ((ai::BuildSite{b->x, b->y, b->system, b->in_orbit, b->body, b->slot}), preset);
  at(w, builder).alive = false;
  out.clear();
  bot::build_platform(bot::make_view(w, 0), depot, preset, out);
  EXPECT_TRUE(out.empty());
}

TEST(BotTargets, OutpostIsAGateInTheNearestOwnSystemElseARefineryNextDoor) {
  World w = bot_world();
  set_resources(w, 0, 1000, 1000, 1000);
  EXPECT_FALSE(bot::outpost_site(bot::make_view(w, 0)).has_value());  // no home
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const auto gate = bot::outpost_site(bot::make_view(w, 0));
  ASSERT_TRUE(gate.has_value());
  EXPECT_EQ(gate->category, static_cast<std::uint8_t>(UnitCategory::Gate));
  EXPECT_EQ(gate->site.system, 0);

  // Home's only mouth already has a gate: a refinery in the supplied neighbour instead.
  put(w, UnitCategory::Gate, 0, xy(0, 11400));
  EXPECT_FALSE(bot::outpost_site(bot::make_view(w, 0)).has_value());  // not supplied yet
  w.players[0].supplied = {true, true, false};
  const auto refinery = bot::outpost_site(bot::make_view(w, 0));
  ASSERT_TRUE(refinery.has_value());
  EXPECT_EQ(refinery->category, static_cast<std::uint8_t>(UnitCategory::Refinery));
  EXPECT_EQ(refinery->site.system, 1);
  set_resources(w, 0, 100, 1000, 1000);  // cannot pay for a refinery
  EXPECT_FALSE(bot::outpost_site(bot::make_view(w, 0)).has_value());
}

TEST(BotTargets, SetPlanKeepsItsStartForTheSameTarget) {
  Bot bot = fresh_bot();
  bot::set_plan(bot, BotPlan::Attack, {1, xy(5, 5)}, 100);
  bot::set_plan(bot, BotPlan::Attack, {1, xy(5, 5)}, 200);
  EXPECT_EQ(bot.plan_since, 100u);
  bot::set_plan(bot, BotPlan::Attack, {1, xy(5, 6)}, 300);
  EXPECT_EQ(bot.plan_since, 300u);
  EXPECT_EQ(bot.plan_target, xy(5, 6));
  bot::set_plan(bot, BotPlan::Retreat, {}, 400);
  bot::set_plan(bot, BotPlan::Retreat, {2, xy(1, 1)}, 500);  // Retreat has no target
  EXPECT_EQ(bot.plan_since, 400u);
  EXPECT_EQ(bot.plan, BotPlan::Retreat);
}

}  // namespace
}  // namespace qv

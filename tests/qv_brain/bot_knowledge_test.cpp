// The bot's knowledge: shared queries (counts, strength, hops, fleet centre, front ratio) and the
// memory update (scouting points, sightings and forgetting, the enemy army).
#include <gtest/gtest.h>

#include <cmath>

#include "bot_fixtures.h"

namespace qv {
namespace {

using namespace test;

// The expected three refineries are the unfinished site, the builder's order and the hub's queue
// entry, one each. The enemy's refinery and the dead one must stay out, or the count would reach
// 5.
TEST(BotQueries, CountCategoryAddsLiveQueuedAndOrderedUnits) {
  World w = bot_world();
  const std::uint8_t refinery = static_cast<std::uint8_t>(UnitCategory::Refinery);
  const EntityId site = put(w, UnitCategory::Refinery, 0, xy(8000, 1000));
  at(w, site).progress = Fixed::from_raw(100);  // scaffolding counts too
  const EntityId builder = put(w, UnitCategory::Builder, 0, xy(0, 0));
  // The order adds a refinery without using up the builder, which still counts as one builder
  // below.
  at(w, builder).order =
      order::Build{true, 0, 0, def_id(kFixed, UnitCategory::Refinery), 0, {}, {}};
  const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 0));
  at(w, hub).production = {def_id(kFixed, UnitCategory::Harvester),
                           def_id(kFixed, UnitCategory::Refinery)};  // not producible, counted
  put(w, UnitCategory::Refinery, 1, xy(-9000, 2000));                // the enemy's
  at(w, put(w, UnitCategory::Refinery, 0, xy(-9000, 4000))).alive = false;

  EXPECT_EQ(bot::count_category(w, 0, refinery), 3u);
  EXPECT_EQ(bot::count_category(w, 0, static_cast<std::uint8_t>(UnitCategory::Harvester)), 1u);
  EXPECT_EQ(bot::count_category(w, 0, static_cast<std::uint8_t>(UnitCategory::Builder)), 1u);
  // Player 2 shares a team with player 0 but owns nothing, so the count goes by owner and not by
  // team.
  EXPECT_EQ(bot::count_category(w, 2, refinery), 0u);
}

// Strength is the square root of hull times damage per second. A light ship has hull 200 and deals
// 10 per second, which gives sqrt(2000), about 44.7.
TEST(BotQueries, UnitStrength) {
  World w = bot_world();
  const EntityId light = put(w, UnitCategory::Light, 0, xy(0, 0));  // 10 dps, hull 200
  EXPECT_FLOAT_EQ(bot::unit_strength(w, at(w, light)), std::sqrt(2000.0f));
  at(w, light).supply = Fixed::zero();  // out of supply: a quarter of the fire
  // A quarter of 10 damage per second is 2.5, and 2.5 x 200 = 500 under the root.
  EXPECT_FLOAT_EQ(bot::unit_strength(w, at(w, light)), std::sqrt(500.0f));
  // One point out of a store of 100 is enough for full fire: the next result uses the whole 10
  // damage per second.
  at(w, light).supply = Fixed::one();
  at(w, light).hull = Fixed::from_raw(32768);  // half a point counts as one
  EXPECT_FLOAT_EQ(bot::unit_strength(w, at(w, light)), std::sqrt(10.0f));

  const EntityId turret = put(w, UnitCategory::Turret, 0, xy(0, 0));  // no supply store
  // Zero supply must not weaken a unit that has no store. The turret keeps 600 x 15 = 9000 under
  // the root instead of a quarter of it.
  at(w, turret).supply = Fixed::zero();
  EXPECT_FLOAT_EQ(bot::unit_strength(w, at(w, turret)), std::sqrt(600.0f * 15.0f));
  // Raw 60000 is about 0.92, since one is 65536. A platform this close to completion still has no
  // strength at all.
  at(w, turret).progress = Fixed::from_raw(60000);
  EXPECT_EQ(bot::unit_strength(w, at(w, turret)), 0.0f);
  EXPECT_EQ(bot::unit_strength(w, at(w, put(w, UnitCategory::Builder, 0, xy(0, 0)))), 0.0f);
}

TEST(BotQueries, HopDistancesFollowTheLanes) {
  World w = bot_world();
  EXPECT_EQ(bot::hop_distances(w, 0), (std::vector<std::uint32_t>{0, 1, 2}));
  // The map stores each lane once, yet Middle reaches both neighbours in one hop, so lanes are
  // followed in both directions.
  EXPECT_EQ(bot::hop_distances(w, 1), (std::vector<std::uint32_t>{1, 0, 1}));
  // The copy still carries id 2 but sits at index 3. Distances go by index, so a start at 3 finds
  // itself at 0 and reaches nothing else.
  w.map.systems.push_back(w.map.systems[2]);  // a fourth system without lanes
  const std::uint32_t u = bot::kUnreached;
  EXPECT_EQ(bot::hop_distances(w, 3), (std::vector<std::uint32_t>{u, u, u, 0}));
  // A start beyond the last system must give a full row of unreached entries, not an access out of
  // range.
  EXPECT_EQ(bot::hop_distances(w, 9), (std::vector<std::uint32_t>{u, u, u, u}));
}

TEST(BotQueries, FleetCentreTakesTheHigherSystemOnTiesAndTruncatesTheMean) {
  World w = bot_world();
  // Three ships here and three in system 2 make the tie.
  for (int i = 0; i < 3; ++i) put(w, UnitCategory::Light, 0, xy(100 * i, 0), 1);
  put(w, UnitCategory::Light, 0, xy(1, 0), 2);
  put(w, UnitCategory::Line, 0, xy(2, 0), 2);
  const EntityId odd = put(w, UnitCategory::Heavy, 0, xy(0, -5), 2);
  at(w, odd).pos.x = Fixed::from_raw(1);
  const BotView view = bot::make_view(w, 0);
  const auto c = bot::fleet_center(bot::fleet(view));
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->system, 2);
  // The raw sum is 65536 + 131072 + 1 = 196609. Divided by 3 it truncates to 65536, so the extra
  // raw unit vanishes.
  EXPECT_EQ(c->pos.x.raw, (3 * 65536 + 1) / 3);
  // -327680 / 3 is -109226.67, which becomes -109226. Rounding down would give -109227 and fail
  // here.
  EXPECT_EQ(c->pos.y.raw, -5 * 65536 / 3);  // toward zero
  EXPECT_FALSE(bot::fleet_center({}).has_value());
}

TEST(BotQueries, FrontRatio) {
  World w = bot_world();
  const EntityId light = put(w, UnitCategory::Light, 0, xy(0, 0));
  {
    const BotView view = bot::make_view(w, 0);
    // The ratio is (1 + own strength) / (1 + enemy strength), squared. With no enemy the divisor
    // is 1, so the result is about 45.7 squared.
    const float own = 1.0f + std::sqrt(2000.0f);
    EXPECT_FLOAT_EQ(bot::front_ratio(view, bot::fleet(view)), own * own);
  }
  // An enemy line ship in sight within 8000 m weighs in; one beyond it does not.
  put(w, UnitCategory::Line, 1, xy(2000, 0));
  put(w, UnitCategory::Line, 1, xy(-9000, 0));
  {
    const BotView view = bot::make_view(w, 0);
    // The line ship has hull 400 and 20 damage per second, so its strength is about 89.4. q is
    // then 45.7 / 90.4, about 0.51, and the ratio about 0.26.
    const float q = (1.0f + std::sqrt(2000.0f)) / (1.0f + std::sqrt(400.0f * 20.0f));
    EXPECT_FLOAT_EQ(bot::front_ratio(view, bot::fleet(view)), q * q);
  }
  // A fleet that is all in a jump is no fleet.
  at(w, light).jump_timer = 20;
  const BotView view = bot::make_view(w, 0);
  EXPECT_TRUE(bot::fleet(view).empty());
  // An empty fleet gets the fixed value 0.5, whatever enemies are near.
  EXPECT_EQ(bot::front_ratio(view, bot::fleet(view)), 0.5f);
}

TEST(BotMemory, ScoutingPointsAreBodiesThenWormholeMouthsPerSystem) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));  // sees 5000 m: the first body, at (8000, 0)
  Bot bot = fresh_bot();
  const BotView view = bot::make_view(w, 0);
  bot::refresh_knowledge(bot, view, 100);
  // Mouths follow lane order within a system. Middle lists the far end of lane 0 before the near
  // end of lane 1.
  const std::vector<std::pair<std::uint16_t, Vec2>> expected = {
      {0, xy(8000, 0)},   {0, xy(-9000, 3000)}, {0, xy(0, 12000)},    {1, xy(5000, 5000)},
      {1, xy(0, -12000)}, {1, xy(12000, 0)},    {2, xy(-6000, 2000)}, {2, xy(-12000, 0)}};
  ASSERT_EQ(bot.scout_points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bot.scout_points[i].system, expected[i].first) << i;
    EXPECT_EQ(bot.scout_points[i].pos, expected[i].second) << i;
    // The first body lies exactly 5000 m from the hub, so the edge of the sensor range counts as
    // seen. Points not yet seen keep tick 0.
    EXPECT_EQ(bot.scout_points[i].tick, i == 0 ? 100u : 0u) << i;
  }
  // System 0 is stamped 100 although two of its three points are still unseen.
  EXPECT_EQ(bot.system_looks, (std::vector<std::uint64_t>{100, 0, 0}));
}

TEST(BotMemory, PlatformsAreForgottenOnlyWhenTheirSpotIsSeenEmpty) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId scout = put(w, UnitCategory::Scout, 0, xy(5000, 4000), 1);
  const EntityId near = put(w, UnitCategory::Refinery, 1, xy(6000, 0));
  const EntityId away = put(w, UnitCategory::Refinery, 1, xy(5000, 5000), 1);
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 100);
  ASSERT_EQ(bot.enemy_platforms.size(), 2u);
  EXPECT_EQ(bot.last_enemy_seen, 100u);

  // Both die; only the one in sight is noticed.
  at(w, scout).system = 2;
  // The hub still covers this spot, 3000 m away, so the empty place is noticed. The scout has left
  // the other spot unwatched.
  at(w, near).alive = false;
  at(w, away).alive = false;
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 140);
  ASSERT_EQ(bot.enemy_platforms.size(), 1u);
  EXPECT_EQ(bot.enemy_platforms.begin()->first, away);
  // A remembered platform is not a sighting, so the tick stays at the last update that saw a live
  // enemy.
  EXPECT_EQ(bot.last_enemy_seen, 100u);

  // Much later the eyes return to the remembered spot.
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 90000);
  // Platform memories do not expire with age, unlike the economy sightings tested below.
  EXPECT_EQ(bot.enemy_platforms.size(), 1u);
  at(w, scout).system = 1;
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 90040);
  EXPECT_TRUE(bot.enemy_platforms.empty());
}

TEST(BotMemory, MovedPlatformSightingIsDroppedWhenTheOldSpotIsSeen) {
  World w = bot_world();
  const EntityId scout = put(w, UnitCategory::Scout, 0, xy(5000, 4000), 1);
  const EntityId base = put(w, UnitCategory::Refinery, 1, xy(5000, 5000), 1);
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 100);
  at(w, base).pos = xy(-15000, 0);  // out of sight now
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 140);
  // The refinery is alive, but the scout sees its old place empty, and that alone drops the entry.
  EXPECT_TRUE(bot.enemy_platforms.empty());
  at(w, scout).pos = xy(-14000, 0);
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 180);
  ASSERT_EQ(bot.enemy_platforms.size(), 1u);
  EXPECT_EQ(bot.enemy_platforms.begin()->second.pos, xy(-15000, 0));
}

TEST(BotMemory, EconomySightingsFadeAfter1800TicksUnlessSeenAgain) {
  World w = bot_world();
  const EntityId scout = put(w, UnitCategory::Scout, 0, xy(0, 0), 1);
  put(w, UnitCategory::Harvester, 1, xy(1000, 0), 1);
  put(w, UnitCategory::Supply, 1, xy(-1000, 0), 1);
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 100);
  ASSERT_EQ(bot.enemy_economy.size(), 2u);
  at(w, scout).system = 2;  // looks away
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 1899);
  EXPECT_EQ(bot.enemy_economy.size(), 2u);
  // The age is now 1900 - 100 = 1800, and the limit itself already forgets. At 1899 the age was
  // 1799 and both entries stayed.
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 1900);
  EXPECT_TRUE(bot.enemy_economy.empty());

  at(w, scout).system = 1;  // keeps watching: never forgotten
  // Steps of 2000 exceed the limit of 1800, so the entries last only because each update sees the
  // units again.
  for (std::uint64_t t = 2000; t <= 8000; t += 2000) {
    bot::refresh_knowledge(bot, bot::make_view(w, 0), t);
  }
  EXPECT_EQ(bot.enemy_economy.size(), 2u);
}

TEST(BotMemory, EnemyArmyIsTheStrongestGroupAndStrengthFades) {
  World w = bot_world();
  const EntityId eye1 = put(w, UnitCategory::Scout, 0, xy(0, 0), 1);
  const EntityId eye2 = put(w, UnitCategory::Scout, 0, xy(0, 0), 2);
  put(w, UnitCategory::Light, 1, xy(1000, 0), 1);
  put(w, UnitCategory::Light, 1, xy(1000, 1000), 2);
  put(w, UnitCategory::Light, 1, xy(-1000, 2000), 2);  // system 2 holds the stronger pair...
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 100);
  const float one = std::sqrt(2000.0f);
  ASSERT_TRUE(bot.enemy_army.has_value());
  EXPECT_EQ(bot.enemy_army->system, 2);
  // The army's position is the mean of its group: (1000, 1000) and (-1000, 2000) give (0, 1500).
  EXPECT_EQ(bot.enemy_army->pos, xy(0, 1500));
  EXPECT_FLOAT_EQ(bot.enemy_army->strength, one + one);
  // Three light ships are in sight, but the strength covers the strongest group alone, about 89.4
  // and not 134.2.
  EXPECT_FLOAT_EQ(bot.enemy_strength, one + one);

  // ...and with equal groups the higher system wins.
  put(w, UnitCategory::Light, 1, xy(1000, -1000), 1);
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 140);
  EXPECT_EQ(bot.enemy_army->system, 2);
  // The old value fades to about 87.7 first, and the 89.4 now in sight then replaces it.
  EXPECT_FLOAT_EQ(bot.enemy_strength, one + one);  // decayed, then raised back

  at(w, eye1).alive = false;
  at(w, eye2).alive = false;
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 180);
  // With both scouts dead nothing is seen, so one update applies the factor 0.98 once.
  EXPECT_FLOAT_EQ(bot.enemy_strength, (one + one) * 0.98f);
  EXPECT_EQ(bot.enemy_army->tick, 140u);  // kept from the last decision that saw warships
}

}  // namespace
}  // namespace qv

// The bot record and its decision cycle: construction per seat and level, the schedule, the
// reward of closed decisions, the economic overrides, the cut to the level's command count and
// the end of a trajectory.
#include <gtest/gtest.h>

#include <variant>

#include "bot_fixtures.h"

namespace qv {
namespace {

using namespace test;

const Brain& brain() {
  static const Brain b = Brain::create(11);
  return b;
}

TEST(BotRecord, SeatsAndLevels) {
  const BotSeat seats[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}};
  const std::vector<Bot> bots = bot::new_bots(seats, 0);
  ASSERT_EQ(bots.size(), 6u);
  const std::uint64_t first[] = {20, 27, 34, 21, 28, 35};
  const std::uint64_t delay[] = {60, 15, 0, 0, 15, 15};
  const std::uint64_t orders[] = {2, 4, 6, 6, 4, 4};  // an unknown level plays as Normal
  const bool learning[] = {false, false, true, true, false, false};
  for (std::size_t i = 0; i < bots.size(); ++i) {
    EXPECT_EQ(bots[i].slot, i);
    EXPECT_EQ(bots[i].next_think, first[i]) << i;
    EXPECT_EQ(bots[i].think_delay, delay[i]) << i;
    EXPECT_EQ(bots[i].orders_per_think, orders[i]) << i;
    EXPECT_EQ(bot::learns(bots[i]), learning[i]) << i;
    EXPECT_EQ(bots[i].small_class, 5);
    EXPECT_EQ(bots[i].big_class, 7);
    EXPECT_EQ(bots[i].plan, BotPlan::Gather);
  }
  EXPECT_EQ(bots[1].rng, (7919ULL * 0x9E3779B97F4A7C15ULL) | 1);
  EXPECT_EQ(bot::new_bots(seats, 12345)[0].rng, (12345ULL * 0x9E3779B97F4A7C15ULL) | 1);
}

TEST(BotDecide, DecisionsComeOnScheduleWithJitter) {
  for (std::uint8_t slot = 0; slot < 3; ++slot) {
    for (const std::uint8_t level : {0, 1, 3}) {
      World w = bot_world();
      const BotSeat seat{slot, level};
      Bot bot = bot::new_bots(std::span(&seat, 1), 99).front();
      std::vector<std::uint64_t> decided;
      for (std::uint64_t t = 0; t < 400; ++t) {
        w.tick = t;
        const std::uint64_t rng = bot.rng;
        const std::uint64_t due = bot.next_think;
        bot::think(bot, w, brain());
        if (bot.next_think == due) continue;
        decided.push_back(t);
        // The jitter is the low three bits of the generator's output: (new state x 5) mod 8.
        std::uint64_t s = rng;
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        EXPECT_EQ(bot.next_think, t + bot.think_delay + 30 + (s * 5) % 8);
      }
      ASSERT_FALSE(decided.empty());
      EXPECT_EQ(decided.front(), 20 + (7 * slot) % 20u);
      for (std::size_t i = 1; i < decided.size(); ++i) {
        const std::uint64_t gap = decided[i] - decided[i - 1] - bot.think_delay;
        EXPECT_GE(gap, 30u);
        EXPECT_LE(gap, 37u);
      }
    }
  }
}

TEST(BotDecide, GateStopsFinishedAndDefeatedBots) {
  World w = bot_world();
  w.tick = 500;
  Bot bot = fresh_bot();
  bot.finished = true;
  EXPECT_TRUE(bot::think(bot, w, brain()).empty());
  EXPECT_EQ(bot.next_think, 20u);
  bot.finished = false;
  w.players[0].alive = false;
  EXPECT_TRUE(bot::think(bot, w, brain()).empty());
  EXPECT_FALSE(bot.pending.has_value());
  Bot stranger = fresh_bot(7);  // not a player of this world
  EXPECT_TRUE(bot::think(stranger, w, brain()).empty());
}

TEST(BotDecide, FirstDecisionOnlyOpensAStep) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  Bot bot = fresh_bot();
  w.tick = 20;
  bot::think(bot, w, brain());
  EXPECT_TRUE(bot.steps.empty());
  ASSERT_TRUE(bot.pending.has_value());
  EXPECT_EQ(bot.pending->reward, 0.0f);
  EXPECT_EQ(bot.pending->action, bot.prev_action);
  EXPECT_EQ(bot.pending->value, bot.last_value);
  EXPECT_EQ(bot.pending->features[71], 1.0f);  // no previous action yet
  EXPECT_EQ(bot.potential, 400.0f / 8000.0f);
  const Step first = *bot.pending;

  w.tick = bot.next_think;
  bot::think(bot, w, brain());
  ASSERT_EQ(bot.steps.size(), 1u);
  EXPECT_EQ(bot.steps[0].features, first.features);
  EXPECT_EQ(bot.steps[0].action, first.action);
  // Nothing changed: the shaping term alone, 0.05 x 0.995 - 0.05, halved.
  EXPECT_FLOAT_EQ(bot.steps[0].reward, (0.05f * 0.995f - 0.05f) * 0.5f);
  EXPECT_EQ(bot.pending->features[71 + first.action], 1.0f);
}

TEST(BotDecide, RewardCountsLossesAndSeenKills) {
  // 20 hubs are worth 8000: a potential of 1.
  World w = bot_world();
  std::vector<EntityId> hubs;
  for (int i = 0; i < 20; ++i) hubs.push_back(put(w, UnitCategory::Hub, 0, xy(3000, 100 * i)));
  Bot bot = fresh_bot();
  w.tick = 20;
  bot::think(bot, w, brain());
  EXPECT_FLOAT_EQ(bot.potential, 1.0f);

  // An enemy worth 500 died in sight; another died out of sight and adds nothing.
  bot.enemy_values[EntityId{500, 1}] = EnemyValue{500.0f, 0, xy(3000, 500)};
  bot.enemy_values[EntityId{501, 1}] = EnemyValue{700.0f, 2, xy(0, 0)};
  w.tick = bot.next_think;
  bot::think(bot, w, brain());
  ASSERT_EQ(bot.steps.size(), 1u);
  EXPECT_FLOAT_EQ(bot.steps[0].reward, 0.2475f);
  EXPECT_FLOAT_EQ(bot.destroyed_avg, 500.0f);

  // Ten hubs worth 4000 change sides (captured counts as lost) and ten more arrive.
  for (int i = 0; i < 10; ++i) at(w, hubs[i]).owner = 1;
  for (int i = 0; i < 10; ++i) put(w, UnitCategory::Hub, 0, xy(-3000, 100 * i));
  bot.potential = 0.5f;
  w.tick = bot.next_think;
  bot::think(bot, w, brain());
  ASSERT_EQ(bot.steps.size(), 2u);
  EXPECT_FLOAT_EQ(bot.steps[1].reward, -1.6f + (0.995f - 0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(bot.lost_avg, 4000.0f);
  EXPECT_FLOAT_EQ(bot.destroyed_avg, 450.0f);

  // With no worth at the previous decision the shaping term is left out.
  bot.potential = 0.0f;
  w.tick = bot.next_think;
  bot::think(bot, w, brain());
  EXPECT_FLOAT_EQ(bot.steps[2].reward, 0.0f);
}

TEST(BotDecide, OverridesBuildARefineryThenHabitats) {
  World w = bot_world();
  const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 0));
  at(w, hub).production = {0, 0};  // no harvester can be queued, and there is no fleet
  put(w, UnitCategory::Builder, 0, xy(3000, 500));
  set_resources(w, 0, 5000, 5000, 100);
  Bot bot = fresh_bot();
  for (int i = 0; i < 4; ++i) {
    w.tick = bot.next_think;
    const std::vector<Command> out = bot::think(bot, w, brain());
    EXPECT_EQ(bot.pending->action, 10u);
    EXPECT_EQ(bot.prev_action, 10u);
    ASSERT_FALSE(out.empty());
    const auto* b = std::get_if<cmd::Build>(&out[0].kind);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->def, def_id(kFixed, UnitCategory::Refinery));
  }
  // With a refinery and little crew: habitats.
  put(w, UnitCategory::Refinery, 0, xy(8000, 900));
  w.tick = bot.next_think;
  bot::think(bot, w, brain());
  EXPECT_EQ(bot.pending->action, 11u);
  // Without a builder neither can be built, and the brain's choice stands.
  w.entities[1].alive = false;
  w.players[0].crew = Fixed::from_int(1000);
  at(w, hub).production.clear();
  for (int i = 0; i < 4; ++i) {
    w.tick = bot.next_think;
    bot::think(bot, w, brain());
    EXPECT_EQ(bot.pending->mask[bot.pending->action], 1);
    EXPECT_NE(bot.pending->action, 10u);
    EXPECT_NE(bot.pending->action, 11u);
  }
}

TEST(BotDecide, CommandsAreCutToTheLevel) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  put(w, UnitCategory::LightYard, 0, xy(-8000, 2000));
  put(w, UnitCategory::HeavyYard, 0, xy(-8000, 4000));
  for (int i = 0; i < 3; ++i) put(w, UnitCategory::Harvester, 0, xy(2000, 300 * i));
  set_resources(w, 0, 5000, 5000, 5000);
  w.players[0].command_cap = 100;
  w.tick = 20;
  std::vector<std::vector<Command>> by_level;
  for (const std::uint8_t level : {2, 1, 0}) {
    Bot bot = fresh_bot(0, level);
    by_level.push_back(bot::think(bot, w, brain()));
  }
  // The same generator draws the same action: the lower levels keep a prefix of the list.
  ASSERT_EQ(by_level[0].size(), 6u);
  EXPECT_EQ(by_level[1], std::vector<Command>(by_level[0].begin(), by_level[0].begin() + 4));
  EXPECT_EQ(by_level[2], std::vector<Command>(by_level[0].begin(), by_level[0].begin() + 2));
  for (const Command& c : by_level[0]) EXPECT_EQ(c.player, 0);
}

TEST(BotRecord, FinishEpisodeAddsTheTerminalRewardOnce) {
  const float outcome_reward[] = {-1.0f, 1.0f, 0.0f};
  for (std::uint8_t outcome = 0; outcome < 3; ++outcome) {
    Bot bot = fresh_bot();
    bot.pending = Step{};
    bot.pending->reward = 0.25f;
    bot.finish_episode(outcome);
    ASSERT_EQ(bot.steps.size(), 1u);
    EXPECT_FLOAT_EQ(bot.steps[0].reward, 0.25f + outcome_reward[outcome]);
    EXPECT_FALSE(bot.pending.has_value());
    EXPECT_TRUE(bot.finished);
    bot.pending = Step{};
    bot.finish_episode(1);  // a second call changes nothing
    EXPECT_EQ(bot.steps.size(), 1u);
    EXPECT_TRUE(bot.pending.has_value());
  }
  Bot idle = fresh_bot();
  idle.finish_episode(1);
  EXPECT_TRUE(idle.finished);
  EXPECT_TRUE(idle.steps.empty());
}

}  // namespace
}  // namespace qv

// The observation: every one of the 128 features on an empty and on a busy fixture world.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "bot_fixtures.h"

namespace qv {
namespace {

using namespace test;

// Compares the whole vector: the listed entries, and zero everywhere else.
void expect_features(const Observation& got, const std::map<std::size_t, float>& nonzero) {
  ASSERT_EQ(got.size(), 128u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto it = nonzero.find(i);
    const float want = it == nonzero.end() ? 0.0f : it->second;
    EXPECT_NEAR(got[i], want, 1e-5f) << "feature " << i;
  }
}

TEST(BotObservation, PlayerWithoutUnits) {
  World w = bot_world();
  const Bot bot = fresh_bot();
  ActionMask mask{};
  mask[0] = mask[5] = mask[23] = 1;
  const Observation obs = bot::observation(bot, bot::make_view(w, 0), mask);
  expect_features(obs, {{0, 0.5f},
                        {1, 0.5f},
                        {2, 0.5f},
                        {38, 0.375f},                                    // three systems
                        {41, static_cast<float>(std::log(0.5)) * 0.5f},  // empty fleet: 0.5
                        {49, 1.0f},                                      // faction 0
                        {56, 1.0f},                                      // the one enemy's faction
                        {66, 1.0f},                                      // Gather
                        {71, 1.0f},                                      // previous action 0
                        {95, 1.0f},
                        {100, 1.0f},
                        {118, 1.0f}});
}

TEST(BotObservation, BusyWorld) {
  World w = bot_world(kFlying, kFixed);
  // A fourth player on its own team, of the flying faction: the enemy shares split in two.
  Player extra = w.players[1];
  extra.index = 3;
  extra.team = 3;
  extra.faction = kFlying;
  w.players.push_back(extra);
  w.tick = 54000;
  set_resources(w, 0, 5000, 1000, 0);
  w.players[0].command_used = 30;
  w.players[0].command_cap = 0;
  w.players[0].research = {1, 2, 0, 0, 0, 0, 0};

  const EntityId hub = put(w, UnitCategory::Hub, 0, xy(3000, 0));
  at(w, hub).production = {def_id(kFlying, UnitCategory::Harvester),
                           def_id(kFlying, UnitCategory::Harvester)};
  put(w, UnitCategory::LightYard, 0, xy(-8000, 2000));  // an idle producer
  for (int i = 0; i < 6; ++i) put(w, UnitCategory::Harvester, 0, xy(0, 100 * i));
  for (int i = 0; i < 19; ++i) {
    const EntityId r = put(w, UnitCategory::Refinery, 0, xy(8000, 100 * i));
    if (i < 3) at(w, r).progress = Fixed::from_raw(1000);
  }
  put(w, UnitCategory::Refinery, 0, xy(5000, 5000), 1);
  put(w, UnitCategory::Turret, 0, xy(0, -2000));
  put(w, UnitCategory::HeavyDefense, 0, xy(0, -2500));
  const EntityId lab = put(w, UnitCategory::TechLab, 0, xy(-8000, -2000));
  at(w, lab).research = ResearchRun{2, 10};
  const EntityId full = put(w, UnitCategory::Light, 0, xy(2000, 0));
  at(w, full).admiral = true;
  const EntityId worn = put(w, UnitCategory::Light, 0, xy(0, 0), 1);
  at(w, worn).hull = Fixed::from_int(100);
  at(w, worn).supply = Fixed::zero();
  at(w, worn).order = order::Move{};
  put(w, UnitCategory::Light, 1, xy(4000, 0));  // an enemy in sight at home

  Bot bot = fresh_bot();
  bot.enemy_platforms[EntityId{90, 1}] = Sighting{{}, 1, def_id(kFixed, UnitCategory::Hub), 2};
  bot.enemy_platforms[EntityId{91, 1}] = Sighting{{}, 1, def_id(kFixed, UnitCategory::Turret), 2};
  for (std::uint32_t i = 0; i < 3; ++i) bot.enemy_economy[EntityId{95 + i, 1}] = Sighting{};
  bot.enemy_strength = 4500.0f;
  bot.last_enemy_seen = 51000;
  bot.system_looks = {54000, 52801, 52800};
  bot.destroyed_avg = 1000.0f;
  bot.lost_avg = 8000.0f;
  bot.plan = BotPlan::Attack;
  bot.plan_since = 600;
  bot.prev_action = 23;
  const ActionMask mask{};

  const float light = std::sqrt(2000.0f);
  const float worn_strength = std::sqrt(100.0f * 2.5f);
  const Observation obs = bot::observation(bot, bot::make_view(w, 0), mask);
  expect_features(obs, {
                           {0, 2.0f},  // 5000 ore, capped
                           {1, 0.5f},
                           {3, 30.0f},  // used over a cap of 0 taken as 1
                           {5, 1.0f},   // 6 harvesters + 2 queued
                           {9, 0.25f},  // two light ships
                           {15, 0.25f},
                           {16, 2.0f},  // 20 refineries, capped
                           {18, 0.25f},
                           {20, 0.25f},
                           {23, 0.5f},   // turret and heavy defence together
                           {26, 0.75f},  // three refineries unfinished
                           {27, 0.5f},   // the hub is busy, the yard is not
                           {28, 0.25f},
                           {29, (light + worn_strength) / 1500.0f},
                           {30, 0.75f},
                           {31, 0.5f},
                           {32, 0.5f},
                           {33, 0.5f},
                           {34, 0.15f},
                           {35, 1.0f},
                           {36, 1.0f / 3.0f},
                           {37, 2.0f / 3.0f},
                           {38, 0.375f},
                           {39, light / 1500.0f},
                           {40, light / 1500.0f},
                           {41, 1.0f},  // the centre is the lone worn ship of system 1: clamped
                           {42, 0.1f},
                           {43, 1.0f},
                           {44, 0.1f},
                           {45, 0.3f},
                           {46, 3.0f},
                           {47, 0.5f},
                           {48, 2.0f / 3.0f},
                           {50, 1.0f},
                           {56, 0.5f},
                           {57, 0.5f},
                           {63, 1.5f},
                           {64, 0.5f},
                           {65, 3.0f},
                           {67, 1.0f},
                           {70, 2.0f},
                           {94, 1.0f},
                       });
}

}  // namespace
}  // namespace qv

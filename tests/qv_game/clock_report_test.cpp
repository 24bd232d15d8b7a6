// QV_CLOCKS: each match counts its wall-clock and game time from its own first frame.
#include "qv_game/app/clock_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

#include "session_fixtures.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

Session& match_of(app::AppState& app) { return *std::get<app::PlayScreen>(app.screen).session; }

void run_ticks(Session& s, int n) {
  for (int i = 0; i < n; ++i) s.world.tick_once({});
}

TEST(ClockReport, EveryMatchCountsFromItsOwnFirstFrame) {
  app::AppState app;
  app.defs = test::game_defs();
  app::ClockReport clocks;
  const auto t0 = app::ClockReport::Clock::time_point{} + 1h;
  EXPECT_FALSE(clocks.frame(app, t0));  // the menu: no match to time

  app::start_campaign_mission(app, 0);
  ASSERT_TRUE(std::holds_alternative<app::PlayScreen>(app.screen));
  EXPECT_EQ(clocks.frame(app, t0), "clocks: wall 0.0 s, game 0.0 s, 1 frames");
  run_ticks(match_of(app), 30);
  EXPECT_FALSE(clocks.frame(app, t0 + 900ms));  // once a second
  EXPECT_EQ(clocks.frame(app, t0 + 2s), "clocks: wall 2.0 s, game 1.5 s, 3 frames");

  // A replay starts, its session built where the match's was (as the allocator may well do once
  // the match is gone): it is a match of its own all the same.
  std::unique_ptr<Session> storage = std::move(std::get<app::PlayScreen>(app.screen).session);
  GameRecord record;
  record.label = "Mission 1";
  record.setup = CampaignSetup{0, ""};
  app::start_replay(app, std::move(record));
  auto& replay = std::get<app::PlayScreen>(app.screen);
  ASSERT_TRUE(replay.session);
  *storage = std::move(*replay.session);
  replay.session = std::move(storage);

  EXPECT_EQ(clocks.frame(app, t0 + 3s), "clocks: wall 0.0 s, game 0.0 s, 1 frames");
  run_ticks(match_of(app), 20);
  EXPECT_EQ(clocks.frame(app, t0 + 4s), "clocks: wall 1.0 s, game 1.0 s, 2 frames");
}

}  // namespace
}  // namespace qv

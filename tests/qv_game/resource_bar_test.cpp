// The resource bar and its income meter: sampling rules, stock and command-point colours, the
// clock and speed label, the system arrows and the menu button.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/resource_bar.h"

namespace qv {
namespace {

using control::IncomeMeter;
using control::IncomeSample;

// Drives the meter by hand: `step` moves the clock and the ore stock together, then samples, so
// each test chooses how many ticks pass between two samples. Twenty ticks make one second. The
// tests call `sample_income` once before stepping so that the meter has a starting stock to
// measure gains against.
class IncomeTest : public testing::Test {
 protected:
  Session s = test::play_session();
  IncomeMeter meter;
  Player& me() { return s.world.players[s.local_player]; }
  // Advances the clock by `ticks` and adds `ore` whole units, then samples.
  void step(std::uint64_t ticks, std::int64_t ore) {
    s.world.tick += ticks;
    me().ore = me().ore + Fixed::from_int(ore);
    control::sample_income(meter, s);
  }
};

// Ten one-second samples of 6 ore make 60 ore in 10 seconds, which scales to 360 per minute. The
// rate is therefore taken over the seconds sampled so far, not over a full minute; dividing by
// sixty seconds would give 60.
TEST_F(IncomeTest, SteadyIncomeReadsPerMinute) {
  control::sample_income(meter, s);
  for (int i = 0; i < 10; ++i) step(20, 6);
  ASSERT_EQ(meter.samples.size(), 10u);
  for (const IncomeSample& x : meter.samples) EXPECT_FLOAT_EQ(x.ore, 6.0f);
  EXPECT_FLOAT_EQ(control::income_per_minute(meter)[0], 360.0f);
  // Index 1 is a resource that `step` never touches, so it must not pick up ore's gain. The next
  // line covers a meter with no samples, which has to read 0 rather than divide by zero.
  EXPECT_FLOAT_EQ(control::income_per_minute(meter)[1], 0.0f);
  EXPECT_FLOAT_EQ(control::income_per_minute(IncomeMeter{})[0], 0.0f);
}

// The three steps add up to 1 + 1 + 18 = 20 ticks, one sample. Gains are summed call by call
// within the second: comparing only its two ends would see a net loss of 20 and miss the 30
// gained.
TEST_F(IncomeTest, DecreasesAreIgnored) {
  control::sample_income(meter, s);
  step(1, 30);
  step(1, -50);
  step(18, 0);  // the second completes
  ASSERT_EQ(meter.samples.size(), 1u);
  EXPECT_FLOAT_EQ(meter.samples.back().ore, 30.0f);
}

// Sixty-one samples are pushed, so the 600 falls out and sixty samples of 1 remain, giving 60 per
// minute. Had the 600 stayed, the rate would be far higher.
TEST_F(IncomeTest, KeepsOnlyTheNewestSixty) {
  control::sample_income(meter, s);
  step(20, 600);  // the oldest sample, soon dropped
  for (int i = 0; i < 60; ++i) step(20, 1);
  ASSERT_EQ(meter.samples.size(), 60u);
  EXPECT_FLOAT_EQ(control::income_per_minute(meter)[0], 60.0f);
}

// Sixty ticks in one call complete three seconds at once. The meter still stores one sample per
// second, with zeros after the first, so the gain is counted once and the time span stays right.
TEST_F(IncomeTest, AJumpPutsTheWholeGainInTheFirstSample) {
  control::sample_income(meter, s);
  step(60, 9);
  ASSERT_EQ(meter.samples.size(), 3u);
  EXPECT_FLOAT_EQ(meter.samples[0].ore, 9.0f);
  EXPECT_FLOAT_EQ(meter.samples[1].ore, 0.0f);
  EXPECT_FLOAT_EQ(meter.samples[2].ore, 0.0f);
}

TEST_F(IncomeTest, ALoadedGameFillsOnlyTheLastSixtyThenRestartsWhenTheClockGoesBack) {
  // 20007 ticks are 1000 whole seconds and 7 spare ticks; the spare ticks don't count towards
  // `seconds`.
  s.world.tick = 20 * 1000 + 7;
  me().ore = Fixed::from_int(5000);  // stock already held is no income
  control::sample_income(meter, s);
  EXPECT_EQ(meter.samples.size(), 60u);
  EXPECT_EQ(meter.seconds, 1000u);
  EXPECT_FLOAT_EQ(control::income_per_minute(meter)[0], 0.0f);
  step(20, 6);
  EXPECT_EQ(meter.samples.size(), 60u);
  EXPECT_FLOAT_EQ(meter.samples.back().ore, 6.0f);

  // A new match on the same screen: the clock stands earlier than the meter's count.
  s.world.tick = 40;
  // Tick 40 is second 2, behind the 1001 already counted. The old samples go, including the gain
  // of 6, and the 5006 ore in stock becomes the new starting point, so income reads 0.
  control::sample_income(meter, s);
  EXPECT_EQ(meter.seconds, 2u);
  EXPECT_EQ(meter.samples.size(), 2u);
  EXPECT_FLOAT_EQ(control::income_per_minute(meter)[0], 0.0f);
}

// Partial seconds are dropped, so 19 ticks still show zero. The last case is 7509 seconds, or 125
// minutes and 9 seconds: there is no hours field.
TEST(ClockText, MinutesRunPastTwoDigits) {
  EXPECT_EQ(hud::clock_text(0), "00:00");
  EXPECT_EQ(hud::clock_text(19), "00:00");
  EXPECT_EQ(hud::clock_text(20 * 69), "01:09");
  EXPECT_EQ(hud::clock_text(20 * (2 * 3600 + 5 * 60 + 9)), "125:09");
}

// `ctx` refers to the `input` member, so `draw` assigns to that member instead of passing its own
// copy; the tests then read `over_ui` back from it. Vertices are cleared for every draw, so colour
// checks see only the latest frame, but a pending tooltip is not cleared here.
class ResourceBarTest : public testing::Test {
 protected:
  bool draw(frame::InputState in) {
    input = in;
    ui.vertices.clear();
    return hud::draw_resource_bar(s, meter, ctx, ui, layout, 1920);
  }
  Session s = test::play_session();
  IncomeMeter meter;
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1, bar height 40
  Player& me() { return s.world.players[s.local_player]; }
};

TEST_F(ResourceBarTest, StockTurnsWarningBelowOneHundred) {
  struct Case {
    std::int64_t raw;
    bool warning;
  };
  // 6554 raw units are about 0.1. The limit is strict: 99.9 warns, exactly 100 does not, and a
  // negative stock warns too.
  const Case cases[] = {{Fixed::from_int(100).raw - 6554, true},  // 99.9
                        {Fixed::from_int(100).raw, false},
                        {Fixed::from_int(-5).raw, true}};
  for (const Case& c : cases) {
    me().ore = Fixed::from_raw(c.raw);
    me().gas = me().crew = Fixed::from_int(500);
    draw(test::mouse_at(5, 500));
    // Ore's stock digits sit at x = 292.. on the bar's upper half.
    const bool warn = test::colour_in(ui, palette::kWarning, 290, 5, 360, 35);
    const bool plain = test::colour_in(ui, palette::kText, 290, 5, 360, 35);
    EXPECT_EQ(warn, c.warning) << c.raw;
    EXPECT_EQ(plain, !c.warning) << c.raw;
    // Gas and crew stay plain.
    EXPECT_FALSE(test::colour_in(ui, palette::kWarning, 440, 5, 660, 35));
  }
  // The pointer was at y = 500, well below the 40-pixel bar, so the bar must not claim it.
  EXPECT_FALSE(input.over_ui);
}

TEST_F(ResourceBarTest, ResourceTooltipNamesTheIncome) {
  control::sample_income(meter, s);
  for (int i = 0; i < 10; ++i) {
    s.world.tick += 20;
    me().gas = me().gas + Fixed::from_int(6);
    control::sample_income(meter, s);
  }
  // Ten gains of 6 gas, one per second, give the 360 per minute expected in the text.
  draw(test::mouse_at(430, 20));  // over gas: [416, 566)
  EXPECT_TRUE(input.over_ui);
  const auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Gas");
  EXPECT_NE(tip->body.find("Income over the last minute: 360 per minute."), std::string::npos);
  EXPECT_FALSE(tip->in_world);
}

// Reaching the cap counts as full: 40 of 40 turns to the alarm colour and adds a warning to the
// tooltip, while 39 of 40 keeps the accent colour and has none.
TEST_F(ResourceBarTest, CommandPointsAtTheCapWarn) {
  me().command_cap = 40;
  for (std::int64_t used : {40, 39}) {
    me().command_used = used;
    draw(test::mouse_at(730, 20));
    const bool full = used == 40;
    EXPECT_EQ(test::colour_in(ui, palette::kAlarm, 716, 4, 830, 36), full);
    EXPECT_EQ(test::colour_in(ui, palette::kAccent, 716, 4, 740, 36), !full);
    const auto tip = ctx.take_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, "Command points");
    EXPECT_EQ(tip->warning.has_value(), full);
  }
}

TEST_F(ResourceBarTest, SpeedLabelOnlyAwayFromNormalSpeed) {
  // At this width the menu button takes the last 46 pixels, so `xr` is 1874. The clock is hovered
  // at 1854, and the speed label is looked for left of 1834.
  const float xr = 1920 - 46;
  s.world.tick = 20 * 75;
  draw(test::mouse_at(xr - 20, 20));
  EXPECT_FALSE(test::colour_in(ui, palette::kAccent, 1600, 4, xr - 40, 36));
  auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Mission time");
  EXPECT_EQ(tip->body, "Time since the match began.");

  s.speed = 0.5f;
  draw(test::mouse_at(xr - 20, 20));
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, 1600, 4, xr - 40, 36));
  tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->body, "Game speed x0.5");
}

TEST_F(ResourceBarTest, ArrowsStepTheViewedSystem) {
  const float cx = 0.6f * 1920;
  // The arrows lie either side of a centre at x = 1152, which puts the two pointer positions at
  // 1027 and 1272.
  const float prev = cx - 130 + 5, next = cx + 130 - 10;
  draw(test::mouse_at(next, 20, true));
  EXPECT_EQ(s.viewed_system, 1);
  auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Next system");
  EXPECT_EQ(tip->body, "Look at Vela.");
  draw(test::mouse_at(prev, 20, true));
  EXPECT_EQ(s.viewed_system, 0);
  draw(test::mouse_at(prev, 20, false));
  EXPECT_EQ(s.viewed_system, 0);  // hovering alone does nothing

  // With one system the arrows are drawn but do nothing and explain nothing.
  s.world.map.systems.resize(1);
  // The last two draws hovered the previous arrow and nobody took the tooltip, so it is dropped
  // here; otherwise the final check could find that old one.
  ctx.tooltip.reset();
  draw(test::mouse_at(next, 20, true));
  EXPECT_EQ(s.viewed_system, 0);
  EXPECT_TRUE(input.over_ui);
  EXPECT_FALSE(ctx.take_tooltip());
}

TEST_F(ResourceBarTest, SupplyFollowsTheViewedSystem) {
  // The table has an entry for system 0 only. Viewing system 1 reads past its end, which must
  // count as unsupplied.
  me().supplied = {true};
  draw(test::mouse_at(5, 500));
  const float x = 0.6f * 1920 + 145;
  EXPECT_TRUE(test::colour_in(ui, palette::kSuccess, x, 4, x + 96, 36));
  s.viewed_system = 1;  // outside the table
  draw(test::mouse_at(5, 500));
  EXPECT_TRUE(test::colour_in(ui, palette::kAlarm, x, 4, x + 96, 36));
  // Running dry slows the guns; it never stops them.
  draw(test::mouse_at(x + 20, 20));
  const auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Supply line");
  EXPECT_EQ(tip->body,
            "Ships resupply from depots, hubs and tenders inside your supply network. Ships that "
            "run dry keep firing, four times slower.");
}

// The return value is true only for a click on the button itself: hovering it, or clicking 60
// pixels left of its edge, gives false.
TEST_F(ResourceBarTest, MenuButtonReportsAClick) {
  const float xr = 1920 - 46;
  EXPECT_FALSE(draw(test::mouse_at(xr + 10, 20)));
  EXPECT_TRUE(input.over_ui);
  EXPECT_EQ(ctx.take_tooltip()->title, "Menu");
  EXPECT_TRUE(draw(test::mouse_at(xr + 10, 20, true)));
  EXPECT_FALSE(draw(test::mouse_at(xr - 60, 20, true)));
  // Sets up the saved picture to show several states at once: a speed label, a clock at 12:34 (754
  // seconds), ore in the warning colour at 80, and the pointer over the menu button.
  s.speed = 2.0f;
  s.world.tick = 20 * 754;
  me().ore = Fixed::from_int(80);
  draw(test::mouse_at(xr + 10, 20));
  test::save_picture(ui, 1920, 60, "resource_bar");
}

}  // namespace
}  // namespace qv

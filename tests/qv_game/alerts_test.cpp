// The alerts column: which five entries show and in what order, fade and flash, clicks and
// Backspace jumps.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/alerts.h"

namespace qv {
namespace {

constexpr float kW = 1920;
constexpr float kY0 = 100;
constexpr float kPx = kW - 340 - 8;

class AlertsPanelTest : public testing::Test {
 protected:
  void add(FeedKind kind, float age, std::optional<FeedPlace> place = std::nullopt) {
    s.feed.push_back(FeedMessage{place, "entry " + std::to_string(s.feed.size()), age,
                                 static_cast<std::uint8_t>(kind)});
  }
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_alerts(s, ctx, ui, layout, kW, kY0);
  }
  // Whether card i's kind stripe is drawn in this colour.
  bool stripe(std::size_t i, const Rgba& c) const {
    const float ry = kY0 + 30 * static_cast<float>(i);
    return test::colour_in(ui, c, kPx, ry + 4, kPx + 4, ry + 22);
  }
  Session s = test::play_session();
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(kW, 1080);  // s = 1
};

TEST_F(AlertsPanelTest, NewestFiveOnTopAndBackspaceReachesHiddenEntries) {
  const FeedPlace far{1, Fixed::from_int(3000), Fixed::from_int(-2000)};
  add(FeedKind::Info, 9, FeedPlace{0, Fixed::from_int(1), Fixed::from_int(1)});
  add(FeedKind::Info, 8, far);  // the newest with a place, but hidden
  add(FeedKind::Lost, 5);
  add(FeedKind::Lost, 4);
  add(FeedKind::Lost, 3);
  add(FeedKind::Lost, 2);
  add(FeedKind::Built, 1);
  frame::InputState in = test::mouse_at(10, 500);
  in.keys_pressed.push_back(frame::code(frame::Key::Backspace));
  draw(in);
  EXPECT_TRUE(stripe(0, palette::kSuccess));
  for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(stripe(i, palette::kAlarm)) << i;
  EXPECT_FALSE(test::colour_in(ui, palette::kInfo, 0, 0, kW, 1080));  // no sixth card
  EXPECT_EQ(s.viewed_system, 1);
  EXPECT_FLOAT_EQ(s.cameras[1].target_x, 30.0f);
  EXPECT_FLOAT_EQ(s.cameras[1].target_z, -20.0f);
  EXPECT_EQ(s.cameras[1].distance, Camera{}.distance);
  EXPECT_FALSE(input.over_ui);
}

TEST_F(AlertsPanelTest, FadeAndFlash) {
  struct Case {
    float age;
    float alpha;          // of the stripe
    bool flash;           // outline in the kind's colour
    float outline_alpha;
  };
  const Case cases[] = {
      {0.3f, 1.0f, true, 0.7f}, {1.0f, 1.0f, false, 0.4f}, {20.0f, 1.0f, false, 0.4f},
      {25.0f, 0.5f, false, 0.2f}, {29.0f, 0.1f, false, 0.04f}};
  for (const Case& c : cases) {
    s.feed.clear();
    add(FeedKind::Attack, c.age);
    draw(test::mouse_at(10, 500));
    EXPECT_TRUE(stripe(0, palette::faded(palette::kAlarm, c.alpha))) << c.age;
    const Rgba base = c.flash ? palette::kAlarm : palette::kOutline;
    EXPECT_TRUE(test::colour_in(ui, {base[0], base[1], base[2], c.outline_alpha}, kPx - 1, kY0 - 1,
                                kW, kY0 + 27))
        << c.age;
  }
}

TEST_F(AlertsPanelTest, ClicksJumpOnlyFromPlacedCardsAndBackspaceWins) {
  const FeedPlace older{0, Fixed::from_int(500), Fixed::from_int(700)};
  const FeedPlace newer{1, Fixed::from_int(-100), Fixed::from_int(200)};
  add(FeedKind::Attack, 29, older);  // card 2, faint but still live
  add(FeedKind::Attack, 3, newer);   // card 1
  add(FeedKind::Info, 1);            // card 0, no place

  // A placeless card claims the mouse but neither explains nor jumps; its press is no start of a
  // box selection in the world under the floating card.
  frame::InputState press = test::mouse_at(kPx + 50, kY0 + 10, true);
  press.drag_start = press.mouse;
  draw(press);
  EXPECT_TRUE(input.over_ui);
  EXPECT_FALSE(input.drag_start);
  EXPECT_FALSE(ctx.take_tooltip());
  EXPECT_EQ(s.viewed_system, 0);
  EXPECT_FLOAT_EQ(s.cameras[0].target_x, 0.0f);

  // The faint oldest card still jumps.
  draw(test::mouse_at(kPx + 50, kY0 + 60 + 10, true));
  EXPECT_EQ(s.viewed_system, 0);
  EXPECT_FLOAT_EQ(s.cameras[0].target_x, 5.0f);
  EXPECT_FLOAT_EQ(s.cameras[0].target_z, 7.0f);
  const auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "entry 0");
  EXPECT_EQ(tip->body, "Click (or press Backspace for the newest) to jump the camera there.");

  // Backspace in the same frame as a click on the older card: the newest placed entry wins.
  frame::InputState in = test::mouse_at(kPx + 50, kY0 + 60 + 10, true);
  in.keys_pressed.push_back(frame::code(frame::Key::Backspace));
  s.cameras[0] = Camera{};
  draw(in);
  EXPECT_EQ(s.viewed_system, 1);
  EXPECT_FLOAT_EQ(s.cameras[1].target_x, -1.0f);
  EXPECT_FLOAT_EQ(s.cameras[0].target_x, 0.0f);

  // Backspace with no placed entry does nothing.
  s.feed.clear();
  add(FeedKind::Info, 1);
  s.viewed_system = 0;
  draw(in);
  EXPECT_EQ(s.viewed_system, 0);
}

TEST_F(AlertsPanelTest, Picture) {
  add(FeedKind::Attack, 25, FeedPlace{});
  add(FeedKind::Lost, 10);
  add(FeedKind::Built, 2);
  add(FeedKind::Info, 0.2f);
  draw(test::mouse_at(kPx + 20, kY0 + 30 + 10));
  test::save_picture(ui, 1920, 260, "alerts");
  EXPECT_TRUE(stripe(3, palette::faded(palette::kAlarm, 0.5f)));
}

}  // namespace
}  // namespace qv

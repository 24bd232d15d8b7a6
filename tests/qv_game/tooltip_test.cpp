// HUD tooltips: the frame's one tooltip, box size and placement, the narrow-window fallback, the
// fade timing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "qv_game/frame/context.h"
#include "qv_game/frame/tooltip.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"

namespace qv {
namespace {

using frame::Tooltip;

class TooltipTest : public testing::Test {
 protected:
  UiBatch ui;
  frame::InputState in;
  frame::Context ctx{in, {1920, 1080}};
};

TEST_F(TooltipTest, LastPostWinsAndTakeEmpties) {
  ctx.post_tooltip(Tooltip{.title = "first"});
  ctx.post_tooltip(Tooltip{.title = "second"});
  const auto got = ctx.take_tooltip();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->title, "second");
  EXPECT_FALSE(ctx.take_tooltip());
}

TEST_F(TooltipTest, HeightSums) {
  // Title only: 2P + 22 s.
  EXPECT_FLOAT_EQ(frame::tooltip_height(ui, Tooltip{.title = "t"}, 1.0f), 42.0f);
  EXPECT_FLOAT_EQ(frame::tooltip_height(ui, Tooltip{.title = "t"}, 2.0f), 84.0f);
  // A cost line is reserved even when only gas shows; two rows add 4 + 2 x 17.
  Tooltip t{.title = "t", .cost = std::array<std::int64_t, 3>{0, 50, 0}};
  t.rows = {{"Hull", {1, 0, 0, 1}, 0.5f, "50"}, {"Supply", {0, 1, 0, 1}, 1.5f, "x"}};
  EXPECT_FLOAT_EQ(frame::tooltip_height(ui, t, 1.0f), 42.0f + 20.0f + 38.0f);
  t.body = "one line";
  const float with_body = frame::tooltip_height(ui, t, 1.0f);
  EXPECT_NEAR(with_body, 100.0f + 1.2f * 13.5f, 1e-3);
  t.warning = "No";
  EXPECT_NEAR(frame::tooltip_height(ui, t, 1.0f), with_body + 4.0f + 1.2f * 13.5f, 1e-3);
}

TEST_F(TooltipTest, Placement) {
  const frame::HudLayout l = frame::hud_layout(1920, 1080);  // top bar 40, bottom panel at 858
  struct Case {
    bool in_world;
    float mx, my, h, sw;
    float x, y;
  };
  const Case cases[] = {
      // In the world: right of and below the cursor.
      {true, 500, 300, 100, 1920, 522, 330},
      // Near the right edge it flips to the cursor's left.
      {true, 1800, 300, 100, 1920, 1800 - 22 - 300, 330},
      // Near the bottom panel it goes above, but never above the top bar + 6.
      {true, 500, 800, 100, 1920, 522, 800 - 100 - 18},
      {true, 500, 800, 900, 1920, 522, 46},
      // HUD tooltip centred on the cursor, below it.
      {false, 500, 300, 100, 1920, 335, 322},
      // Over the bottom panel: 8 s above the panel whatever the cursor height.
      {false, 500, 1000, 100, 1920, 335, 858 - 100 - 8},
      {false, 500, 860, 100, 1920, 335, 858 - 100 - 8},
      // Taller than the room above the panel: reaches past the top edge.
      {false, 500, 1000, 1000, 1920, 335, 858 - 1000 - 8},
      // Kept 6 s inside the window on both sides.
      {false, 10, 300, 100, 1920, 6, 322},
      {false, 1910, 300, 100, 1920, 1920 - 336, 322},
      // A window narrower than 342: the bounds cross and the box starts 6 from the left.
      {false, 100, 300, 100, 300, 6, 322},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in_world << " " << c.mx << "," << c.my);
    const auto [x, y] =
        frame::tooltip_origin(Tooltip{.in_world = c.in_world}, c.h, c.mx, c.my, l, c.sw);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST_F(TooltipTest, DrawsInNarrowWindowAndClampsRows) {
  const frame::HudLayout l = frame::hud_layout(200, 300);
  frame::InputState in;
  in.mouse = {100, 100};
  Tooltip t{.title = "Refinery", .cost = std::array<std::int64_t, 3>{150, -3, 0}, .note = "25 s"};
  t.rows = {{"Hull", {1, 0, 0, 1}, 1.5f, "x"}, {"Empty", {0, 1, 0, 1}, -0.2f, "y"}};
  t.body = "Refines ore.\nSecond line.";
  t.warning = "Needs a body";
  frame::draw_tooltip(ui, in, l, {200, 300}, t, 0.5f);
  ASSERT_FALSE(ui.vertices.empty());
  for (const UiVertex& v : ui.vertices) {
    EXPECT_GE(v.pos[0], 0.0f);  // the box starts inside the window, never at a negative x
  }
}

TEST_F(TooltipTest, FadeDelaysAndRecentTooltips) {
  frame::TooltipTimer timer;
  const Tooltip hud_tip{.title = "Stop"};
  // A HUD tooltip waits 0.35 s, then ramps in over 0.12 s, never below 0.25.
  EXPECT_FALSE(frame::tooltip_fade(timer, hud_tip, 10.0f, false));
  EXPECT_FALSE(frame::tooltip_fade(timer, hud_tip, 10.34f, false));
  EXPECT_NEAR(*frame::tooltip_fade(timer, hud_tip, 10.35f, false), 0.25f, 1e-6);
  EXPECT_NEAR(*frame::tooltip_fade(timer, hud_tip, 10.41f, false), 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(*frame::tooltip_fade(timer, hud_tip, 10.6f, false), 1.0f);
  // Drawn at 10.6; a different tooltip under 0.3 s later shows at once at full strength.
  timer.drawn = 10.6f;
  EXPECT_FLOAT_EQ(*frame::tooltip_fade(timer, Tooltip{.title = "Hold"}, 10.89f, false), 1.0f);
  // 0.3 s or more after the last drawing the next one waits again.
  EXPECT_FALSE(frame::tooltip_fade(timer, Tooltip{.title = "Attack"}, 10.95f, false));
  // A world tooltip waits 0.5 s; holding the left button shows it at once, faint.
  const Tooltip world{.title = "Planet", .in_world = true};
  EXPECT_FLOAT_EQ(*frame::tooltip_fade(timer, world, 20.0f, true), 0.25f);
  EXPECT_FALSE(frame::tooltip_fade(timer, world, 20.49f, false));
  EXPECT_TRUE(frame::tooltip_fade(timer, world, 20.5f, false));
}

TEST_F(TooltipTest, FrameStepForgetsKeyWithoutPost) {
  const frame::HudLayout l = frame::hud_layout(1920, 1080);
  frame::TooltipTimer timer;
  ctx.post_tooltip(Tooltip{.title = "Stop"});
  EXPECT_FALSE(frame::show_frame_tooltip(ui, in, l, ctx.screen, ctx.tooltip, timer, 1.0f));
  EXPECT_EQ(timer.key, "Stop|");
  EXPECT_FALSE(ctx.tooltip);  // taken, shown or not
  ctx.post_tooltip(Tooltip{.title = "Stop"});
  EXPECT_TRUE(frame::show_frame_tooltip(ui, in, l, ctx.screen, ctx.tooltip, timer, 1.4f));
  EXPECT_FLOAT_EQ(timer.drawn, 1.4f);
  EXPECT_FALSE(frame::show_frame_tooltip(ui, in, l, ctx.screen, ctx.tooltip, timer, 1.5f));
  EXPECT_TRUE(timer.key.empty());
}

// The picture of a few buttons and two tooltips, rasterised on the CPU: the boxes stand where the
// placement rules put them, in their colours. With QV_PICTURE_DIR set it is written as a PNG.
TEST_F(TooltipTest, Picture) {
  constexpr std::uint32_t kW = 640, kH = 400;
  const frame::HudLayout l = frame::hud_layout(kW, kH);
  frame::InputState in;
  in.mouse = {120, 90};
  const float s = l.scale;
  ui::fill_rect(ui, 0, 0, kW, kH, {0.02f, 0.03f, 0.05f, 1});
  ui::fill_rect(ui, l.bottom_panel.x, l.bottom_panel.y, l.bottom_panel.w, l.bottom_panel.h,
                palette::kFrameFill);
  frame::text_button(ui, in, {20, 70, 200, 40}, "Resume", true, false, s);  // hovered
  frame::text_button(ui, in, {20, 120, 200, 40}, "Save Game", true, true, s);
  frame::text_button(ui, in, {20, 170, 200, 40}, "Load Game", false, false, s);
  Tooltip t{.title = "Refinery", .cost = std::array<std::int64_t, 3>{150, 0, 25},
            .note = "build 30 s"};
  t.rows = {{"Hull", palette::kSuccess, 0.75f, "750 / 1000"}};
  t.body = "Turns ore into supply.\nBuilt in orbit around a planet.";
  t.warning = "Needs a free orbit slot";
  frame::draw_tooltip(ui, in, l, {kW, kH}, t, 1.0f);
  frame::InputState world_in;
  world_in.mouse = {560, 60};
  frame::draw_tooltip(ui, world_in, l, {kW, kH},
                      Tooltip{.title = "Ember nebula", .body = "Slows shields.", .in_world = true},
                      1.0f);

  const auto img = ui::rasterize_batch(ui.vertices, ui.text.atlas, kW, kH);
  if (const char* dir = std::getenv("QV_PICTURE_DIR")) {
    const auto png = png::encode_png(img, kW, kH);
    std::ofstream(std::string(dir) + "/tooltips.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto pixel = [&](float x, float y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 3>{img[i], img[i + 1], img[i + 2]};
  };
  // The HUD box: centred on the cursor, below it.
  const float h = frame::tooltip_height(ui, t, s);
  const auto [x, y] = frame::tooltip_origin(t, h, 120, 90, l, kW);
  EXPECT_FLOAT_EQ(x, 120 - 165 * s);
  EXPECT_FLOAT_EQ(y, 90 + 22 * s);
  // Its accent stripe is orange, its inside darker than the backdrop's blue is not.
  const auto stripe = pixel(x + 30 * s, y + 1);
  EXPECT_GT(stripe[0], 150);
  EXPECT_LT(stripe[2], 100);
  // The world tooltip flips to the cursor's left at the right edge.
  const auto inside = pixel(560 - 22 * s - 150 * s, 60 + 30 * s + 4);
  EXPECT_LT(inside[2], 30);
}

TEST(FormatInt, PlainDecimal) {
  EXPECT_EQ(frame::format_int(0), "0");
  EXPECT_EQ(frame::format_int(1234567), "1234567");
  EXPECT_EQ(frame::format_int(-42), "-42");
  EXPECT_EQ(frame::format_int(INT64_MIN), "-9223372036854775808");
}

}  // namespace
}  // namespace qv

// HUD rectangles, the frame context's mouse mode, the text button and the window events into the
// input record.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "qv_game/app/input_events.h"
#include "qv_game/frame/context.h"
#include "qv_game/frame/layout.h"

namespace qv {
namespace {

using frame::Rect;

TEST(HudLayout, RectanglesAtThreeWindowSizes) {
  struct Case {
    float w, h, s;
    Rect minimap, info, command;
  };
  const Case cases[] = {
      {1920, 1080, 1.0f, {8, 867, 204, 204}, {434, 867, 1030, 204}, {1474, 867, 438, 204}},
      // Narrow: the scale stops at 0.6 and `info` keeps max(800 - 534, 100).
      {800, 500, 0.6f, {4.8f, 372.2f, 122.4f, 122.4f}, {260.4f, 372.2f, 266, 122.4f},
       {532.4f, 372.2f, 262.8f, 122.4f}},
      // Tall: the scale stops at 2.0, not 2.22.
      {3840, 2400, 2.0f, {16, 1974, 408, 408}, {868, 1974, 2060, 408}, {2948, 1974, 876, 408}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    const frame::HudLayout l = frame::hud_layout(c.w, c.h);
    EXPECT_FLOAT_EQ(l.scale, c.s);
    for (auto [got, want] : {std::pair{l.minimap, c.minimap}, std::pair{l.info, c.info},
                             std::pair{l.command, c.command}}) {
      EXPECT_NEAR(got.x, want.x, 1e-3);
      EXPECT_NEAR(got.y, want.y, 1e-3);
      EXPECT_NEAR(got.w, want.w, 1e-3);
      EXPECT_NEAR(got.h, want.h, 1e-3);
    }
    EXPECT_NEAR(l.top_bar.h, 40 * c.s, 1e-3);
    EXPECT_NEAR(l.bottom_panel.y, c.h - 222 * c.s, 1e-3);
  }
  // A very narrow window keeps `info` 100 px wide, running under the command card.
  EXPECT_FLOAT_EQ(frame::hud_layout(500, 500).info.w, 100.0f);
}

TEST(FrameContext, OrderButtonLabelFollowsTheMouseModeItCarries) {
  frame::InputState in;
  frame::Context ctx{in};
  EXPECT_EQ(ctx.screen, (std::array<float, 2>{1280, 720}));
  EXPECT_EQ(ctx.order_button_label(), "Left-click");
  ctx.left_click_orders = false;
  EXPECT_EQ(ctx.order_button_label(), "Right-click");
}

TEST(TextButton, HalfOpenBoxAndDisabledButtons) {
  const Rect r{100, 50, 200, 40};
  struct Case {
    float x, y;
    bool enabled, hovered, clicked;
  };
  const Case cases[] = {
      {100, 50, true, true, true},     // top-left corner counts
      {299.9f, 89.9f, true, true, true},
      {300, 60, true, false, false},   // the column x + w does not
      {150, 90, true, false, false},   // nor the row y + h
      {150, 60, false, true, false},   // disabled: hovered, claims the mouse, never clicks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    UiBatch ui;
    frame::InputState in;
    in.mouse = {c.x, c.y};
    in.buttons_pressed[frame::kLeft] = true;
    EXPECT_EQ(frame::text_button(ui, in, r, "Resume", c.enabled, false, 1.0f), c.clicked);
    EXPECT_EQ(in.over_ui, c.hovered);
    EXPECT_FALSE(ui.vertices.empty());
  }
  // Hovered without a press: no click.
  UiBatch ui;
  frame::InputState in;
  in.mouse = {150, 60};
  EXPECT_FALSE(frame::text_button(ui, in, r, "Resume", true, true, 1.0f));
}

// --- window events into the input record -------------------------------------------------------

app::WindowEvent button(bool down) {
  app::WindowEvent e;
  e.kind = app::WindowEvent::Kind::Button;
  e.code = 0;
  e.flag = down;
  return e;
}

app::WindowEvent moved(float x, float y) {
  app::WindowEvent e;
  e.kind = app::WindowEvent::Kind::CursorMoved;
  e.x = x;
  e.y = y;
  return e;
}

TEST(InputEvents, StartValues) {
  const frame::InputState in;
  EXPECT_FALSE(in.focused);
  EXPECT_FALSE(in.mouse_inside);
  EXPECT_EQ(in.last_click_time, 0.0);
  EXPECT_FALSE(in.drag_start);
}

TEST(InputEvents, DoubleClickNeedsUnder04SecondsAndUnder8Pixels) {
  struct Case {
    double gap;
    float dx, dy;
    bool doubled;
  };
  const Case cases[] = {
      {0.39, 7, 7, true}, {0.4, 0, 0, false}, {0.1, 8, 0, false}, {0.1, 0, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    frame::InputState in;
    app::InputQueue later;
    app::record_input(in, later, moved(100, 100), 5.0);
    app::record_input(in, later, button(true), 5.0);
    app::record_input(in, later, button(false), 5.1);
    app::record_input(in, later, moved(100 + c.dx, 100 + c.dy), 5.1);
    app::record_input(in, later, button(true), 5.0 + c.gap);
    // The second press comes in a later frame: with the first click's release, or after it when
    // the cursor moved on.
    app::end_input_frame(in, later);
    if (!in.buttons_pressed[0]) app::end_input_frame(in, later);
    ASSERT_TRUE(in.buttons_pressed[0]);
    EXPECT_EQ(in.double_click, c.doubled);
  }
}

// What each frame's screen sees of the left button, for events that come between frames: a
// press and a release in one frame are a press with the button held in that frame and a release
// in the next, so a control that acts while the button is held (a slider, the minimap) takes a
// click shorter than a frame as it takes a longer one. A second click of one frame is the next
// frame's, after the first one's release.
TEST(InputEvents, AClickWithinOneFrameIsHeldInThatFrameAndReleasedInTheNext) {
  struct Seen {
    bool pressed, down, released, doubled;
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* what;
    std::vector<std::string> frames;  // per frame: p press, r release, f focus lost
    std::vector<Seen> seen;
  };
  const Case cases[] = {
      {"a click within a frame", {"pr", ""},
       {{true, true, false, false}, {false, false, true, false}}},
      {"a click over two frames", {"p", "r"},
       {{true, true, false, false}, {false, false, true, false}}},
      {"a double click within a frame", {"prpr", "", ""},
       {{true, true, false, false}, {true, true, true, true}, {false, false, true, false}}},
      {"a click, then a press in the next frame", {"pr", "p"},
       {{true, true, false, false}, {true, true, true, true}}},
      {"focus lost after a click within a frame", {"prf", ""},
       {{true, false, true, false}, {false, false, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::InputState in;
    app::InputQueue later;
    app::record_input(in, later, moved(100, 100), 0.0);
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      for (const char e : c.frames[f]) {
        if (e == 'f') {
          app::WindowEvent lost;
          lost.kind = app::WindowEvent::Kind::Focus;
          app::record_input(in, later, lost, 0.1 * static_cast<double>(f));
        } else {
          app::record_input(in, later, button(e == 'p'), 0.1 * static_cast<double>(f));
        }
      }
      const Seen seen{in.buttons_pressed[0], in.buttons_down[0], in.buttons_released[0],
                      in.double_click};
      EXPECT_EQ(seen, c.seen[f]) << "frame " << f;
      app::end_input_frame(in, later);
    }
  }
}

// Clicks at several places before one slow frame: each press and release is seen at the place
// it happened, in the order they came, over as many frames as that takes; what came after a
// click that waits (here typed text) waits behind it.
TEST(InputEvents, EachPressAndReleaseIsSeenWhereItHappenedInOrder) {
  struct Case {
    const char* what;
    std::string events;  // a, b, c: the cursor moves there; p press, r release; x, y typed
    std::vector<std::string> seen;  // per frame: p pressed, r released, @ the place, the text
  };
  const Case cases[] = {
      {"three clicks at three places", "aprbprcpr",
       {"p@a", "r@a", "p@b", "r@b", "p@c", "r@c", "@c"}},
      {"a drag", "apbr", {"p@a", "r@b", "@b"}},
      {"text typed after each click", "aprxbpry", {"p@ax", "r@a", "p@by", "r@b", "@b"}},
  };
  const auto place = [](const std::array<float, 2>& at) {
    return std::string(1, static_cast<char>('a' + static_cast<int>(at[0] / 100.0f) - 1));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::InputState in;
    app::InputQueue later;
    for (const char e : c.events) {
      if (e >= 'a' && e <= 'c') {
        app::record_input(in, later, moved(100.0f * static_cast<float>(e - 'a' + 1), 100), 0.0);
      } else if (e == 'p' || e == 'r') {
        app::record_input(in, later, button(e == 'p'), 0.0);
      } else {
        app::WindowEvent typed;
        typed.kind = app::WindowEvent::Kind::Text;
        typed.text = std::string(1, e);
        app::record_input(in, later, typed, 0.0);
      }
    }
    std::vector<std::string> seen;
    for (std::size_t f = 0; f < c.seen.size(); ++f) {
      seen.push_back(std::string(in.buttons_pressed[0] ? "p" : "") +
                     (in.buttons_released[0] ? "r" : "") + "@" + place(in.mouse) + in.text);
      app::end_input_frame(in, later);
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(later.waiting.empty());
  }
}

TEST(InputEvents, HeldButtonPressChangesNothingAndFocusLossReleasesAll) {
  frame::InputState in;
  app::InputQueue later;
  app::record_input(in, later, button(true), 1.0);
  in.buttons_pressed = {};
  app::record_input(in, later, button(true), 1.1);  // already held
  EXPECT_FALSE(in.buttons_pressed[0]);
  EXPECT_FALSE(in.double_click);

  app::WindowEvent key;
  key.kind = app::WindowEvent::Kind::Key;
  key.code = frame::code(frame::Key::ArrowLeft);
  key.flag = true;
  app::record_input(in, later, key, 1.2);
  key.repeat = true;
  app::record_input(in, later, key, 1.3);
  EXPECT_EQ(in.keys_pressed.size(), 1u);  // repeats of any key but Backspace are dropped
  key.code = frame::code(frame::Key::Backspace);
  app::record_input(in, later, key, 1.3);
  EXPECT_TRUE(in.was_pressed(frame::Key::Backspace));

  app::WindowEvent lost;
  lost.kind = app::WindowEvent::Kind::Focus;
  lost.flag = false;
  app::record_input(in, later, lost, 1.4);
  EXPECT_TRUE(in.keys_down.empty());
  EXPECT_FALSE(in.buttons_down[0]);
  EXPECT_TRUE(in.was_pressed(frame::Key::ArrowLeft));  // this frame's presses stay
}

TEST(InputEvents, WheelStepsAndPixels) {
  frame::InputState in;
  app::InputQueue later;
  app::WindowEvent wheel;
  wheel.kind = app::WindowEvent::Kind::Wheel;
  wheel.y = 1.0f;
  app::record_input(in, later, wheel, 0.0);
  EXPECT_FLOAT_EQ(in.wheel, 1.0f);
  wheel.pixels = true;
  wheel.y = 120.0f;
  app::record_input(in, later, wheel, 0.0);
  EXPECT_FLOAT_EQ(in.wheel, 3.0f);
}

TEST(InputEvents, WindowKeysMapToGameCodes) {
  const std::pair<int, std::optional<std::uint8_t>> cases[] = {
      {SDL_SCANCODE_A, 19},          {SDL_SCANCODE_0, 5},           {SDL_SCANCODE_9, 14},
      {SDL_SCANCODE_KP_PLUS, 94},    {SDL_SCANCODE_KP_MINUS, 113},  {SDL_SCANCODE_KP_5, 89},
      {SDL_SCANCODE_F1, 159},        {SDL_SCANCODE_F11, 169},       {SDL_SCANCODE_F24, 182},
      {SDL_SCANCODE_PAUSE, 119},     {SDL_SCANCODE_LANG3, 68},      {SDL_SCANCODE_AC_BACK, 120},
      {SDL_SCANCODE_INTERNATIONAL1, 17}, {SDL_SCANCODE_UNDO, 156},  {SDL_SCANCODE_KP_HASH, 103},
      {SDL_SCANCODE_PAGEUP, 78},     {SDL_SCANCODE_UNKNOWN, std::nullopt},
  };
  for (const auto& [scancode, want] : cases) {
    EXPECT_EQ(app::key_code_of_scancode(scancode), want) << scancode;
  }
}

}  // namespace
}  // namespace qv

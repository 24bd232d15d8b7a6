// The front end's large and small buttons: hit edges, disabled and selected looks, clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "qv_game/frame/buttons.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"
#include "text_boxes.h"

namespace qv {
namespace {

// Spans x 100 to 400 and y 50 to 114. The tests use (200, 80) as a point inside it and (0, 0) as
// one outside, so moving or resizing it means updating those points and the edge cases.
constexpr frame::Rect kRect{100, 50, 300, 64};

// Only the pointer position and the left button's press are set; everything else keeps the default
// of InputState.
frame::InputState at(float x, float y, bool click) {
  frame::InputState in;
  in.mouse = {x, y};
  in.buttons_pressed[frame::kLeft] = click;
  return in;
}

// One matching vertex is enough, and the comparison is exact, alpha included, so a colour that was
// blended or faded on the way does not count.
bool has_colour(const UiBatch& ui, const Rgba& c) {
  return std::any_of(ui.vertices.begin(), ui.vertices.end(),
                     [&](const UiVertex& v) { return v.color == c; });
}

TEST(MenuButtons, EdgesAndClicks) {
  struct Case {
    float x, y;
    bool clicked;
  };
  const Case cases[] = {
      {100, 50, true},    // left and top edges are inside
      {399.9f, 113.9f, true},
      {400, 80, false},   // right edge is outside
      {200, 114, false},  // bottom edge is outside
      {99.9f, 80, false},
  };
  for (const Case& c : cases) {
    UiBatch ui;
    // Both kinds of button get the same rectangle and the same press, so they must agree on every
    // edge.
    EXPECT_EQ(frame::menu_button(ui, at(c.x, c.y, true), kRect, "Skirmish", "", 1.0f), c.clicked)
        << c.x << "," << c.y;
    EXPECT_EQ(frame::menu_small_button(ui, at(c.x, c.y, true), kRect, "Back", 1.0f, false),
              c.clicked)
        << c.x << "," << c.y;
  }
  // Hovering without a press must not count as a click.
  UiBatch ui;
  EXPECT_FALSE(frame::menu_button(ui, at(200, 80, false), kRect, "Skirmish", "", 1.0f));
}

TEST(MenuButtons, DisabledLargeButtonStaysIdleAndIgnoresClicks) {
  // The same disabled button is drawn twice, once with a press inside it and once with the pointer
  // far away; the two results must look alike.
  UiBatch hovered;
  UiBatch away;
  EXPECT_FALSE(
      frame::menu_button(hovered, at(200, 80, true), kRect, "Mission 4", "Locked", 1.0f, false));
  frame::menu_button(away, at(0, 0, false), kRect, "Mission 4", "Locked", 1.0f, false);
  // This has to stop the test on a mismatch, because the loop below indexes both batches by the
  // size of one.
  ASSERT_EQ(hovered.vertices.size(), away.vertices.size());
  for (std::size_t i = 0; i < away.vertices.size(); ++i) {
    EXPECT_EQ(hovered.vertices[i].color, away.vertices[i].color) << i;
  }
  // The outline's own red, green and blue with alpha 0.45. The extra parentheses keep the commas
  // inside the braces from splitting the macro's arguments.
  EXPECT_TRUE(has_colour(away, (Rgba{palette::kOutline[0], palette::kOutline[1],
                                     palette::kOutline[2], 0.45f})));
  EXPECT_FALSE(has_colour(away, palette::kAccent));
  // Enabled and hovered, it lights up in the accent colour.
  UiBatch hot;
  frame::menu_button(hot, at(200, 80, false), kRect, "Mission 4", "Locked", 1.0f);
  EXPECT_TRUE(has_colour(hot, palette::kAccent));
}

TEST(MenuButtons, SelectedSmallButtonIsHighlightedAndStillClickable) {
  UiBatch selected;
  EXPECT_TRUE(frame::menu_small_button(selected, at(200, 80, true), kRect, "Hard", 1.0f, true));
  EXPECT_TRUE(has_colour(selected, palette::kSelectedFill));
  UiBatch idle;
  frame::menu_small_button(idle, at(0, 0, false), kRect, "Hard", 1.0f, false);
  EXPECT_FALSE(has_colour(idle, palette::kAccent));
  EXPECT_TRUE(has_colour(idle, palette::kPanelFill));
}

// A replay's or a save's label is read from a file and may be up to 1,000 bytes of anything: every
// button cuts what does not fit, and draws a short text whole.
TEST(MenuButtons, TextFromFilesNeverRunsPastTheButton) {
  // Each character takes three bytes in UTF-8, so this is 900 bytes, and a cut at an arbitrary
  // byte could land inside a character.
  std::string cjk;
  for (int i = 0; i < 300; ++i) cjk += "\u4e2d";
  const std::string texts[] = {std::string(1000, 'W'), cjk, "Skirmish - Victory  (75:03)"};
  using Draw = void (*)(UiBatch&, std::string_view);
  const std::pair<const char*, Draw> buttons[] = {
      {"title", [](UiBatch& ui, std::string_view t) {
         frame::menu_button(ui, at(0, 0, false), kRect, t, "", 1.0f);
       }},
      {"second line", [](UiBatch& ui, std::string_view t) {
         frame::menu_button(ui, at(0, 0, false), kRect, "Latest", t, 1.0f);
       }},
      {"small", [](UiBatch& ui, std::string_view t) {
         frame::menu_small_button(ui, at(0, 0, false), kRect, t, 1.0f, false);
       }},
      {"text button", [](UiBatch& ui, std::string_view t) {
         frame::InputState in = at(0, 0, false);
         frame::text_button(ui, in, kRect, t, true, false, 1.0f);
       }},
  };
  for (const auto& [name, draw] : buttons) {
    for (const std::string& text : texts) {
      UiBatch ui;
      draw(ui, text);
      std::size_t glyphs = 0;
      // The bounds start reversed, left at 400 and right at 100, so the first glyph vertex sets
      // both. With no glyphs at all the two edge checks would still pass, which is why the count
      // is checked too.
      float left = kRect.right(), right = kRect.x;
      for (const UiVertex& v : ui.vertices) {
        if (!test::is_glyph(v)) continue;
        ++glyphs;
        left = std::min(left, v.pos[0]);
        right = std::max(right, v.pos[0]);
      }
      // Twelve bytes are four whole characters of the three-byte text, so the label never ends in
      // half a character.
      const std::string what = fmt::format("{}: {}", name, text.substr(0, 12));
      EXPECT_GE(left, kRect.x) << what;
      EXPECT_LE(right, kRect.right()) << what;
      // The counter holds vertices, not letters: at six per glyph, more than 18 means more than
      // three glyphs were drawn.
      EXPECT_GT(glyphs, 6u * 3) << what;
    }
  }
  // A text that fits is drawn whole: as many glyphs as the text has letters and spaces drawn.
  UiBatch whole, plain;
  frame::menu_button(whole, at(0, 0, false), kRect, "Latest", texts[2], 1.0f);
  frame::menu_button(plain, at(0, 0, false), kRect, "Latest", "", 1.0f);
  ui::draw_text_font(plain, 0, 0, 14, palette::kDim, texts[2], 0);
  const auto count = [](const UiBatch& ui) {
    return std::count_if(ui.vertices.begin(), ui.vertices.end(), test::is_glyph);
  };
  EXPECT_EQ(count(whole), count(plain));
}

TEST(MenuButtons, Picture) {
  constexpr std::uint32_t kW = 560, kH = 334;
  UiBatch ui;
  // This point lies in the first large button only, which covers x 20 to 320 and y 10 to 74.
  const frame::InputState in = at(60, 30, false);
  frame::menu_button(ui, in, {20, 10, 300, 64}, "Skirmish", "Battle the neural AI", 1.0f);
  frame::menu_button(ui, in, {20, 84, 300, 64}, "Campaign", "Six acts", 1.0f);
  frame::menu_button(ui, in, {20, 158, 300, 64}, "Multiplayer", "Not available yet", 1.0f, false);
  frame::menu_button(ui, in, {20, 232, 300, 64}, "1 game ago",
                     "Skirmish - Victory against four computer players in the far reaches", 1.0f);
  frame::menu_small_button(ui, in, {340, 10, 104, 34}, "Normal", 1.0f, true);
  frame::menu_small_button(ui, in, {340, 54, 104, 34}, "Hard", 1.0f, false);
  frame::menu_small_button(ui, in, {340, 98, 104, 34}, "Impossible odds", 1.0f, false);
  const auto img = ui::rasterize_batch(ui.vertices, ui.text.atlas, kW, kH);
  // The picture is written only when the variable is set, into a directory that must already
  // exist; the pixel checks below run either way.
  if (const char* dir = std::getenv("QV_PICTURE_DIR")) {
    const auto png = png::encode_png(img, kW, kH);
    std::ofstream(std::string(dir) + "/menu_buttons.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The hovered button's side bar is orange; the disabled one's is a faint grey-blue.
  auto red = [&](int x, int y) { return img[(static_cast<std::size_t>(y) * kW + x) * 4]; };
  // Column 22 is two pixels in from the buttons' left edge at 20; row 40 crosses the first button
  // and row 190 the third, which spans 158 to 222.
  EXPECT_GT(red(22, 40), 150);
  EXPECT_LT(red(22, 190), 120);
}

}  // namespace
}  // namespace qv

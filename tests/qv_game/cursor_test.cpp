// The window frame's own cursor images and their cache, and the interface scale of a window.
#include <gtest/gtest.h>

#include <cmath>

#include "qv_game/app/app.h"
#include "qv_game/app/cursor.h"
#include "qv_gfx/ui/icons.h"

namespace qv::app {
namespace {

// A window that records what the cursor cache asks of it; it refuses images while told to.
class CursorWindow : public Window {
 public:
  std::vector<WindowEvent> poll() override { return {}; }
  std::array<std::uint32_t, 2> client_size() const override { return {1600, 900}; }
  std::optional<gpu::X11Window> x11() const override { return std::nullopt; }
  bool fullscreen() const override { return false; }
  void set_fullscreen(bool) override {}
  std::unique_ptr<Cursor> make_cursor(std::span<const std::uint8_t> rgba, std::uint16_t size,
                                      std::uint16_t hot_x, std::uint16_t hot_y) override {
    ++made;
    EXPECT_EQ(rgba.size(), std::size_t{size} * size * 4);
    EXPECT_LT(hot_x, size);
    EXPECT_LT(hot_y, size);
    if (refuse) return nullptr;
    return std::make_unique<Cursor>();
  }
  void set_cursor(const Cursor& cursor) override {
    ++set;
    shown = &cursor;
  }

  int made = 0;
  int set = 0;
  const Cursor* shown = nullptr;
  bool refuse = false;
};

CursorStyle badge(Icon icon, std::array<float, 4> colour) {
  return {static_cast<std::uint8_t>(icon), colour};
}

const CursorStyle kAttack = badge(Icon::Attack, {1.0f, 0.3f, 0.25f, 1.0f});
const CursorStyle kPointer{};

TEST(Cursor, EachDistinctCursorIsDrawnOnceAndAnUnchangedWishDoesNothing) {
  CursorCache cache;
  CursorWindow window;
  UiBatch ui;
  // The wish flips every frame between two cursors: each image is drawn once, every flip is
  // shown, and a repeated wish leaves the window alone.
  for (int frame = 0; frame < 6; ++frame) {
    cache.apply(frame % 2 == 0 ? kPointer : kAttack, 1.0f, ui, window);
  }
  EXPECT_EQ(window.made, 2);
  EXPECT_EQ(window.set, 6);
  EXPECT_EQ(cache.images(), 2u);
  cache.apply(kAttack, 1.0f, ui, window);
  EXPECT_EQ(window.set, 6);
  // A scale that rounds to another eighth is another image.
  cache.apply(kAttack, 1.07f, ui, window);
  EXPECT_EQ(window.made, 3);
}

TEST(Cursor, ARefusedImageKeepsThePreviousCursorUntilTheWishChanges) {
  CursorCache cache;
  CursorWindow window;
  UiBatch ui;
  cache.apply(kPointer, 1.0f, ui, window);
  const Cursor* pointer = window.shown;
  window.refuse = true;
  cache.apply(kAttack, 1.0f, ui, window);
  cache.apply(kAttack, 1.0f, ui, window);
  EXPECT_EQ(window.made, 2) << "the refused wish is not tried again every frame";
  EXPECT_EQ(window.shown, pointer);
  window.refuse = false;
  cache.apply(kPointer, 1.0f, ui, window);  // cached: shown again without drawing
  EXPECT_EQ(window.made, 2);
  cache.apply(kAttack, 1.0f, ui, window);  // the wish changed back: tried again
  EXPECT_EQ(window.made, 3);
  EXPECT_NE(window.shown, pointer);
}

TEST(Cursor, HashKeepsShapeColourLevelsAndScaleStepOnly) {
  const std::uint64_t base = cursor_hash(kAttack, cursor_step(1.0f));
  struct Case {
    const char* what;
    CursorStyle style;
    float scale;
    bool same;
  };
  const Case cases[] = {
      {"alpha is not counted", badge(Icon::Attack, {1.0f, 0.3f, 0.25f, 0.2f}), 1.0f, true},
      {"less than a 31st", badge(Icon::Attack, {1.0f, 0.31f, 0.25f, 1.0f}), 1.0f, true},
      {"above 1 counts as 1", badge(Icon::Attack, {3.0f, 0.3f, 0.25f, 1.0f}), 1.0f, true},
      {"1.06 rounds to 1", kAttack, 1.06f, true},
      {"1.07 rounds to 1.125", kAttack, 1.07f, false},
      {"another icon", badge(Icon::Move, {1.0f, 0.3f, 0.25f, 1.0f}), 1.0f, false},
      {"another red level", badge(Icon::Attack, {0.5f, 0.3f, 0.25f, 1.0f}), 1.0f, false},
      {"another blue level", badge(Icon::Attack, {1.0f, 0.3f, 0.75f, 1.0f}), 1.0f, false},
      {"the pointer", kPointer, 1.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_hash(c.style, cursor_step(c.scale)) == base, c.same) << c.what;
  }
  // Below 0 counts as 0.
  EXPECT_EQ(cursor_hash(badge(Icon::Attack, {-1.0f, 0.0f, 0.0f, 1.0f}), 1.0f),
            cursor_hash(badge(Icon::Attack, {0.0f, 0.0f, 0.0f, 1.0f}), 1.0f));
  EXPECT_EQ(cursor_hash(kPointer, 1.0f), 8u * 256 + 1);
}

TEST(Cursor, ImagesHaveTheirSizeAndHotSpotAndLeaveTheBatchAsItWas) {
  UiBatch ui;
  ui::fill_rect(ui, 10, 10, 100, 20, {0.2f, 0.4f, 0.6f, 1.0f});  // the frame's interface so far
  const std::vector<UiVertex> before = ui.vertices;
  struct Case {
    CursorStyle style;
    float scale;
    std::uint16_t size, hot;
  };
  const Case cases[] = {
      {kPointer, 0.5f, 24, 2},   // never below 24 pixels
      {kPointer, 1.0f, 32, 2},   // the arrow's tip is the click point
      {kPointer, 1.625f, 52, 2},
      {kAttack, 1.0f, 42, 21},  // a badge clicks at its centre
      {kAttack, 0.75f, 35, 17},
  };
  for (const Case& c : cases) {
    const CursorImage image = draw_cursor_image(ui, c.style, c.scale);
    EXPECT_EQ(image.size, c.size) << c.scale;
    EXPECT_EQ(image.hot_x, c.hot) << c.scale;
    EXPECT_EQ(image.hot_y, c.hot) << c.scale;
    ASSERT_EQ(image.rgba.size(), std::size_t{image.size} * image.size * 4);
    EXPECT_EQ(ui.vertices.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ui.vertices.begin(),
                           [](const UiVertex& a, const UiVertex& b) {
                             return a.pos == b.pos && a.color == b.color;
                           }));
  }
  // The badge is drawn in the wished colour around its centre: its ring is red, its dot white.
  const CursorImage image = draw_cursor_image(ui, kAttack, 1.0f);
  const auto at = [&](int x, int y) { return &image.rgba[(std::size_t(y) * image.size + x) * 4]; };
  EXPECT_GT(at(21, 21)[0], 200);
  EXPECT_GT(at(21, 21)[2], 200);
  bool red_ring = false;
  for (int x = 0; x < image.size; ++x) {
    const std::uint8_t* p = at(x, 21);
    red_ring |= p[3] > 100 && p[0] > 150 && p[2] < 120;
  }
  EXPECT_TRUE(red_ring);
}

TEST(WindowScale, InterfaceScaleFollowsTheHeightWithinItsBounds) {
  struct Case {
    float height, scale;
  };
  for (const Case c : {Case{1080, 1.0f}, {900, 900.0f / 1080}, {648, 0.6f}, {300, 0.6f},
                       {2160, 2.0f}, {4320, 2.0f}, {0, 0.6f}}) {
    EXPECT_FLOAT_EQ(ui_scale_for(c.height), c.scale) << c.height;
  }
  EXPECT_FLOAT_EQ(ui_scale_for(std::nanf("")), 0.6f);
}

}  // namespace
}  // namespace qv::app

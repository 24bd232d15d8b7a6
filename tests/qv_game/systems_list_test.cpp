// The systems list: hidden on one-system maps, what is counted where, the holder marker, the
// right-hand figures and the click that views a system.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/systems_list.h"
#include "qv_game/play/play_frame.h"

namespace qv {
namespace {

using test::kLightCat, test::kHubCat, test::kRefineryCat;

class SystemsListTest : public testing::Test {
 protected:
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_systems_list(s, ctx, ui, layout);
  }
  // Top of row i; the top bar is 40 px high at s = 1.
  static float row(std::size_t i) { return 40 + 34 + 25 * static_cast<float>(i); }
  Rgba colour_of(std::uint8_t player) const {
    const auto& c = s.world.players[player].colour;
    return {c[0], c[1], c[2], 1};
  }
  Session s = test::play_session();  // Home and Vela; player 2 is allied, player 1 the enemy
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1
};

TEST_F(SystemsListTest, OneSystemMapShowsNothing) {
  s = test::session_on(test::small_world());
  draw(test::mouse_at(50, row(0) + 5, true));
  EXPECT_TRUE(ui.vertices.empty());
  EXPECT_FALSE(input.over_ui);
  EXPECT_FALSE(ctx.take_tooltip());
}

TEST_F(SystemsListTest, CountsOwnVisibleHostilesAndKnownPlatforms) {
  test::put(s, kLightCat, 0, 0, 0);
  test::put(s, kHubCat, 0, 100, 0);
  test::put(s, kLightCat, 2, 200, 0);          // allied: neither own nor hostile
  const EntityId seen = test::put(s, kLightCat, 1, 300, 0);
  const EntityId hidden = test::put(s, kHubCat, 1, 400, 0);
  test::put(s, kHubCat, 1, 0, 0, 1);
  test::put(s, kRefineryCat, 1, 100, 0, 1);
  test::put(s, kHubCat, 2, 200, 0, 1);
  test::settle(s);
  s.visible[hidden.index] = 0;
  s.visible.resize(seen.index + 1);  // slots beyond the list count as unseen

  const std::vector<hud::SystemCounts> c = hud::count_systems(s);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].own, 2u);
  EXPECT_EQ(c[0].hostile, 1u);
  EXPECT_EQ(c[0].platforms[0], 1u);
  EXPECT_EQ(c[0].platforms[1], 0u);  // an enemy platform not seen now is not known
  EXPECT_EQ(c[1].own, 0u);
  EXPECT_EQ(c[1].hostile, 0u);       // beyond the visibility list
  EXPECT_EQ(c[1].platforms[1], 0u);
  EXPECT_EQ(hud::system_holder(c[0]), 0);

  // Seen: the enemy's two platforms outnumber the ally's one.
  test::settle(s);
  const std::vector<hud::SystemCounts> all = hud::count_systems(s);
  EXPECT_EQ(all[1].hostile, 2u);
  EXPECT_EQ(hud::system_holder(all[1]), 1);
  EXPECT_EQ(hud::system_holder(hud::SystemCounts{}), std::nullopt);
}

TEST_F(SystemsListTest, MarkerTakesTheHolderColourOrTheBorder) {
  const EntityId enemy = test::put(s, kHubCat, 1, 0, 0, 1);
  test::put(s, kHubCat, 2, 0, 0);
  test::settle(s);
  s.visible[enemy.index] = 0;
  draw(test::mouse_at(1000, 1000));
  const auto marker_in = [&](std::size_t i, const Rgba& c) {
    const float cy = row(i) + 11.5f;
    return test::colour_in(ui, c, 18, cy - 4, 26.01f, cy + 4.01f);
  };
  EXPECT_TRUE(marker_in(0, colour_of(2)));  // a visible allied platform colours it
  EXPECT_TRUE(marker_in(1, palette::kOutline));
  EXPECT_FALSE(marker_in(1, colour_of(1)));
  s.visible[enemy.index] = 1;
  draw(test::mouse_at(1000, 1000));
  EXPECT_TRUE(marker_in(1, colour_of(1)));
}

// The figures stand from the right edge (206) leftwards: hostiles, own units, the supply dot.
TEST_F(SystemsListTest, RightHandFigures) {
  struct Case {
    int own, hostile;
    bool supplied;
    float own_right, dot_x;  // where the own count ends and the dot stands; 0 = not drawn
  };
  const Case cases[] = {
      {2, 0, true, 206, 180},
      {0, 3, true, 0, 168},
      {1, 3, false, 168, 0},
      {0, 0, true, 0, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " own, " << c.hostile << " hostile");
    s = test::play_session();
    for (int i = 0; i < c.own; ++i) test::put(s, kLightCat, 0, 100 * i, 0);
    for (int i = 0; i < c.hostile; ++i) test::put(s, kLightCat, 1, 100 * i, 500);
    test::settle(s);
    s.world.players[0].supplied = {c.supplied, false};
    draw(test::mouse_at(1000, 1000));
    const float y = row(0) + 4, cy = row(0) + 11.5f;
    EXPECT_EQ(test::colour_in(ui, palette::kAlarm, 195.9f, cy - 5.1f, 206.1f, cy + 5.1f),
              c.hostile > 0);
    if (c.hostile > 0) {
      EXPECT_TRUE(test::right_text_drawn(ui, 192, y, 12.5f, palette::kAlarm,
                                         std::to_string(c.hostile)));
    }
    if (c.own > 0) {
      EXPECT_TRUE(test::right_text_drawn(ui, c.own_right, y, 12.5f, palette::kText,
                                         std::to_string(c.own)));
    }
    EXPECT_EQ(test::colour_in(ui, palette::kSuccess, 0, row(0), 400, row(0) + 23),
              c.dot_x > 0);
    if (c.dot_x > 0) {
      // The disc's centre vertex.
      EXPECT_TRUE(test::colour_in(ui, palette::kSuccess, c.dot_x - 0.01f, cy - 0.01f,
                                  c.dot_x + 0.01f, cy + 0.01f));
    }
  }
}

TEST_F(SystemsListTest, HoverExplainsAndAClickViewsTheSystem) {
  test::put(s, kLightCat, 0, 0, 0, 1);
  test::put(s, kLightCat, 1, 0, 0, 1);
  test::settle(s);
  ctx.left_click_orders = false;  // the text does not follow the mouse mode
  draw(test::mouse_at(100, row(1) + 22.9f));
  ctx.left_click_orders = true;
  EXPECT_TRUE(input.over_ui);
  auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Vela");
  EXPECT_EQ(tip->body,
            "Your units: 1. Hostile contacts: 1.\nClick to view. Right-click the sector map to "
            "send the selection.");
  EXPECT_EQ(s.viewed_system, 0);

  // The row's bottom edge and the panel outside the rows are not the row.
  draw(test::mouse_at(100, row(1) + 23, true));
  EXPECT_EQ(s.viewed_system, 0);
  draw(test::mouse_at(11, row(1) + 5, true));
  EXPECT_EQ(s.viewed_system, 0);

  draw(test::mouse_at(100, row(1) + 5, true));
  EXPECT_EQ(s.viewed_system, 1);
  // This frame drew Home as viewed; the next draws Vela so.
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, 12, row(0), 214, row(0) + 23.01f));
  draw(test::mouse_at(1000, 1000));
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, 12, row(1), 214, row(1) + 23.01f));
  EXPECT_FALSE(test::colour_in(ui, palette::kAccent, 12, row(0), 214, row(0) + 23.01f));
}

// The list floats over the 3D view, so the frame's world mouse handling sees the same press; the
// release must not also select, deselect or order on the ground under the row.
TEST_F(SystemsListTest, AClickOnARowLeavesTheSelectionAlone) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  test::settle(s);
  s.selection = {ship};
  control::PlayUi play_ui;
  for (const bool left_click_orders : {true, false}) {
    SCOPED_TRACE(left_click_orders);
    s.viewed_system = 0;
    play_ui.left_click_orders = left_click_orders;
    frame::InputState press = test::mouse_at(100, row(1) + 5, true);
    test::play_frame(s, play_ui, press, ui, 1920, 1080, 1, 0.016f);
    EXPECT_EQ(s.viewed_system, 1);
    frame::InputState release = test::mouse_at(100, row(1) + 5);
    release.buttons_released[frame::kLeft] = true;
    release.drag_start = press.drag_start;
    test::play_frame(s, play_ui, release, ui, 1920, 1080, 1, 0.016f);
    EXPECT_EQ(s.selection, std::vector<EntityId>{ship});
    EXPECT_TRUE(s.pending.empty());
  }
}

TEST_F(SystemsListTest, PictureShowsEachRowsMarkersAndFigures) {
  test::put(s, kHubCat, 0, 0, 0);
  test::put(s, kLightCat, 0, 0, 100);
  test::put(s, kHubCat, 1, 0, 0, 1);
  test::put(s, kLightCat, 1, 0, 100, 1);
  test::put(s, kLightCat, 0, 0, 100, 1);
  test::settle(s);
  s.world.players[0].supplied = {true, false};
  draw(test::mouse_at(100, row(1) + 5));
  test::save_picture(ui, 400, 200, "systems_list");
  const test::Picture p(ui, 240, 150);
  const frame::Rect home{12, row(0), 202, 23}, vela{12, row(1), 202, 23};
  const frame::Rect home_marker{18, row(0), 8, 23}, vela_marker{18, row(1), 8, 23};
  EXPECT_TRUE(p.shows({18, 40 + 13, 60, 14}, palette::kDim));  // "Systems"
  // The viewed system: its name and frame in the accent colour, held by the player (the own
  // hub), own units counted, in supply.
  EXPECT_TRUE(p.shows(home, palette::kAccent));
  EXPECT_TRUE(p.shows(home_marker, colour_of(0)));
  EXPECT_TRUE(p.shows({150, row(0), 64, 23}, palette::kText));
  EXPECT_TRUE(p.shows(home, palette::kSuccess));
  EXPECT_FALSE(p.shows(home, palette::kAlarm));
  // The hovered one: held by the enemy whose hub is in sight, hostiles counted in red beside the
  // own count, out of supply.
  EXPECT_TRUE(p.shows(vela, palette::kHoveredFill));
  EXPECT_TRUE(p.shows(vela_marker, colour_of(1)));
  EXPECT_FALSE(p.shows(vela_marker, colour_of(0)));
  EXPECT_TRUE(p.shows({150, row(1), 64, 23}, palette::kAlarm));
  EXPECT_TRUE(p.shows(vela, palette::kText));
  EXPECT_FALSE(p.shows(vela, palette::kAccent));
  EXPECT_FALSE(p.shows(vela, palette::kSuccess));
}

}  // namespace
}  // namespace qv

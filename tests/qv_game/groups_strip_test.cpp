// The groups, idle builders and army strip: tile order and positions, selected outline, dead
// members, stepping through idle builders, the army key.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/groups_strip.h"
#include "qv_game/play/play_frame.h"

namespace qv {
namespace {

using test::kBuilderCat, test::kHarvesterCat, test::kScoutCat, test::kLightCat;

class GroupsStripTest : public testing::Test {
 protected:
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_idle_builders(s, ctx, ui, layout);
  }
  // The title of the tooltip posted with the mouse at x on the strip, or "" when none.
  std::string title_at(float x) {
    ctx.tooltip.reset();
    draw(test::mouse_at(x, y0 + 10));
    const auto tip = ctx.take_tooltip();
    return tip ? tip->title : "";
  }
  static frame::InputState key(frame::Key k) {
    frame::InputState in = test::mouse_at(5, 500);
    in.keys_pressed.push_back(frame::code(k));
    return in;
  }
  Session s = test::play_session();
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1
  const float y0 = layout.bottom_panel.y - 48;
};

TEST_F(GroupsStripTest, TilesInKeyboardOrderThenIdle) {
  const EntityId a = test::put(s, kLightCat, 0, 0, 0);
  const EntityId b = test::put(s, kLightCat, 0, 100, 0);
  const EntityId c = test::put(s, kScoutCat, 0, 200, 0);
  test::put(s, kBuilderCat, 0, 300, 0);
  s.groups[0] = {c};
  s.groups[3] = {a, b};
  s.groups[7] = {b};
  EXPECT_EQ(title_at(9), "Group 3");
  EXPECT_EQ(title_at(63), "Group 7");
  EXPECT_EQ(title_at(117), "Group 0");
  EXPECT_EQ(title_at(171), "");  // the 8 px gap before the idle tile
  EXPECT_EQ(title_at(179), "Idle builders");
  EXPECT_EQ(title_at(179 + 68), "Army");
  EXPECT_TRUE(input.over_ui);

  // Without groups the idle tile starts at 16.
  s.groups = {};
  EXPECT_EQ(title_at(17), "Idle builders");
  EXPECT_EQ(title_at(9), "");
}

TEST_F(GroupsStripTest, GroupTileSelectsLiveMembersAndMarksAnExactSelection) {
  const EntityId a = test::put(s, kLightCat, 0, 0, 0);
  const EntityId b = test::put(s, kLightCat, 0, 100, 0);
  const EntityId dead = test::put(s, kLightCat, 0, 200, 0);
  s.world.entity_mut(dead)->alive = false;
  s.groups[2] = {a, dead, b};
  draw(test::mouse_at(10, y0 + 10, true));
  EXPECT_EQ(s.selection, (std::vector<EntityId>{a, b}));
  EXPECT_EQ(s.groups[2].size(), 3u);  // the group keeps its ids
  EXPECT_EQ(ctx.take_tooltip()->body,
            "2 units. Click or press 2 to select; double-press to jump to them. Ctrl+2 assigns.");
  draw(test::mouse_at(5, 500));
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, 7, y0 - 1, 59, y0 + 43));
  s.selection = {b, a};  // same units, other order
  draw(test::mouse_at(5, 500));
  EXPECT_FALSE(test::colour_in(ui, palette::kAccent, 7, y0 - 1, 59, y0 + 1));

  // All members dead: no tile.
  s.world.entity_mut(a)->alive = false;
  s.world.entity_mut(b)->alive = false;
  EXPECT_EQ(title_at(10), "");
}

// The strip floats over the 3D view, so the frame's world mouse handling sees the same press; its
// release must not replace the group just selected with what lies under the tile.
TEST_F(GroupsStripTest, AClickOnAGroupTileKeepsTheGroupSelected) {
  const EntityId a = test::put(s, kLightCat, 0, 0, 0);
  const EntityId b = test::put(s, kLightCat, 0, 100, 0);
  test::settle(s);
  s.groups[2] = {a, b};
  control::PlayUi play_ui;
  for (const bool left_click_orders : {true, false}) {
    SCOPED_TRACE(left_click_orders);
    s.selection.clear();
    play_ui.left_click_orders = left_click_orders;
    frame::InputState press = test::mouse_at(20, y0 + 10, true);
    test::play_frame(s, play_ui, press, ui, 1920, 1080, 1, 0.016f);
    frame::InputState release = test::mouse_at(20, y0 + 10);
    release.buttons_released[frame::kLeft] = true;
    release.drag_start = press.drag_start;
    test::play_frame(s, play_ui, release, ui, 1920, 1080, 1, 0.016f);
    EXPECT_EQ(s.selection, (std::vector<EntityId>{a, b}));
    EXPECT_TRUE(s.pending.empty());
  }
}

TEST_F(GroupsStripTest, PeriodStepsThroughIdleBuildersAndFollowsThemAcrossSystems) {
  const EntityId b0 = test::put(s, kBuilderCat, 0, 0, 0);
  const EntityId b1 = test::put(s, kBuilderCat, 0, 100, 0);
  const EntityId b2 = test::put(s, kBuilderCat, 0, 2500, -4000, 1);
  const EntityId harvester = test::put(s, kHarvesterCat, 0, 300, 0);
  test::put(s, kBuilderCat, 1, 400, 0);  // the enemy's
  ASSERT_EQ(hud::idle_builders(s), (std::vector<EntityId>{b0, b1, b2}));

  s.selection = {b1};
  draw(key(frame::Key::Period));
  EXPECT_EQ(s.selection, std::vector<EntityId>{b2});
  EXPECT_EQ(s.viewed_system, 1);
  EXPECT_FLOAT_EQ(s.cameras[1].target_x, 25.0f);
  EXPECT_FLOAT_EQ(s.cameras[1].target_z, -40.0f);
  draw(key(frame::Key::Period));
  EXPECT_EQ(s.selection, std::vector<EntityId>{b0});
  EXPECT_EQ(s.viewed_system, 0);
  s.selection = {harvester};
  draw(test::mouse_at(17, y0 + 10, true));  // the tile does the same
  EXPECT_EQ(s.selection, std::vector<EntityId>{b0});
}

TEST_F(GroupsStripTest, ArmyIsTheViewedSystemsWarships) {
  const EntityId w1 = test::put(s, kLightCat, 0, 0, 0);
  test::put(s, kScoutCat, 0, 100, 0);     // not a warship
  test::put(s, kLightCat, 1, 200, 0);     // not ours
  test::put(s, kLightCat, 0, 300, 0, 1);  // elsewhere
  s.selection = {};
  draw(key(frame::Key::F2));
  EXPECT_EQ(s.selection, std::vector<EntityId>{w1});

  s.viewed_system = 1;
  s.world.entities.back().alive = false;
  s.selection = {w1};
  draw(key(frame::Key::F2));
  EXPECT_EQ(s.selection, std::vector<EntityId>{w1});  // nothing to select: unchanged
  EXPECT_TRUE(ui.vertices.empty());
}

TEST_F(GroupsStripTest, PictureShowsEachTileInItsOwnColours) {
  const EntityId a = test::put(s, kLightCat, 0, 0, 0);
  const EntityId b = test::put(s, kLightCat, 0, 100, 0);
  test::put(s, kBuilderCat, 0, 300, 0);
  s.groups[1] = {a};
  s.groups[4] = {b};
  s.selection = {a};
  draw(test::mouse_at(70, y0 + 10));  // over group 4
  test::save_picture(ui, 1920, 1080, "groups");
  const test::Picture p(ui, 300, 60, 0, y0 - 5);
  const frame::Rect group1{8, y0, 50, 42}, group4{62, y0, 50, 42}, idle{124, y0, 64, 42},
      army{192, y0, 64, 42};
  // Group tiles: the number in the accent colour, the count in plain text; the selected group
  // has the accent outline, the other only its number.
  for (const frame::Rect& r : {group1, group4}) {
    EXPECT_TRUE(p.shows(r, palette::kAccent));
    EXPECT_TRUE(p.shows(r, palette::kText));
  }
  // (The outline straddles the tile's edge: its outer half is the row above.)
  EXPECT_TRUE(p.shows({group1.x, group1.y - 1, group1.w, 1}, palette::kAccent));
  EXPECT_FALSE(p.shows({group4.x, group4.y - 1, group4.w, 1}, palette::kAccent));
  EXPECT_TRUE(p.shows({group4.x, group4.y - 1, group4.w, 1}, palette::kOutline));
  // The hovered tile's face is lighter than the others'.
  EXPECT_TRUE(p.shows(group4, palette::kHoveredFill));
  EXPECT_TRUE(p.shows(group1, palette::kPanelFill));
  EXPECT_FALSE(p.shows(group1, palette::kHoveredFill));
  // Idle builders in the warning orange; the army in plain text, nothing orange.
  EXPECT_TRUE(p.shows(idle, palette::kWarning));
  EXPECT_FALSE(p.shows(idle, palette::kAccent));
  EXPECT_TRUE(p.shows(army, palette::kText));
  EXPECT_FALSE(p.shows(army, palette::kWarning));
}

}  // namespace
}  // namespace qv

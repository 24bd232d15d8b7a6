// Keyboard bindings and camera controls of the match screen, with scripted input frames.
#include <gtest/gtest.h>

#include <cmath>

#include "play_fixtures.h"
#include "qv_game/control/keys.h"

namespace qv {
namespace {

using namespace qv::test;
using frame::Key;

// Only keys_pressed is filled, in the order given, and keys_down stays empty. A test can therefore
// send the same key again in a new frame without a release between.
frame::InputState pressing(std::initializer_list<Key> keys) {
  frame::InputState in;
  for (Key k : keys) in.keys_pressed.push_back(frame::code(k));
  return in;
}

// Ctrl held while the key goes down, and still held.
frame::InputState pressing_with_ctrl(Key key) {
  frame::InputState in;
  // Ctrl is set both in the key event and in the frame's own flag, so the chord reads the same to
  // code that looks at either one.
  in.keys_pressed.emplace_back(frame::code(key), false, true, false);
  in.ctrl = true;
  return in;
}

TEST(PlayKeys, SpeedStepsAndHint) {
  Session s = play_session();
  control::PlayUi ui;
  // Even passes send the numpad plus and odd ones the equals key, so both have to step the speed
  // up for the presses to end at 4.0.
  for (int i = 0; i < 8; ++i) {
    control::order_keys(s, ui, pressing({i % 2 ? Key::Equal : Key::NumpadAdd}));
  }
  EXPECT_FLOAT_EQ(s.speed, 4.0f);
  EXPECT_EQ(s.hints.back().text, "Game speed x4.0");
  s.speed = 0.5f;
  // Clearing the hints proves that the next one is new: Minus at 0.5 leaves the speed alone but
  // still reports it.
  s.hints.clear();
  control::order_keys(s, ui, pressing({Key::Minus}));
  EXPECT_FLOAT_EQ(s.speed, 0.5f);
  EXPECT_EQ(s.hints.back().text, "Game speed x0.5");

  // Ctrl+P and Pause work the same toggle, so the second key undoes what the first one did.
  control::order_keys(s, ui, pressing_with_ctrl(Key::P));
  EXPECT_TRUE(s.paused);
  control::order_keys(s, ui, pressing({Key::Pause}));
  EXPECT_FALSE(s.paused);
  // A networked match runs at the relay's pace.
  go_online(s);
  // Both keys arrive in one frame and both must be ignored. The speed expected is still the 0.5
  // left by the offline steps.
  control::order_keys(s, ui, pressing({Key::Pause, Key::Equal}));
  EXPECT_FALSE(s.paused);
  EXPECT_FLOAT_EQ(s.speed, 0.5f);
}

TEST(PlayKeys, GroupsStoreRecallAndDoublePress) {
  Session s = play_session();
  control::PlayUi ui;
  // The unit stands in system 1 while the view starts in system 0, so a jump to the group shows as
  // a change of viewed_system.
  const EntityId far = put(s, 4, 0, 9000, 9000, 1);
  // Ctrl+3 with nothing selected stores an empty group; 3 then does nothing.
  control::order_keys(s, ui, pressing_with_ctrl(Key::Digit3));
  EXPECT_EQ(s.hints.back().text, "Group 3 set (0 units)");
  // With a unit selected first, recalling the empty group has something to lose: the selection
  // must survive.
  s.selection = {far};
  control::order_keys(s, ui, pressing({Key::Digit3}));
  EXPECT_EQ(s.selection, std::vector<EntityId>{far});

  control::order_keys(s, ui, pressing_with_ctrl(Key::Digit3));
  EXPECT_EQ(s.hints.back().text, "Group 3 set (1 unit)");
  // The two gaps sit on either side of the 0.4 double-press window: 0.39 jumps to the group, 0.41
  // counts as a fresh single press.
  for (auto [gap, jumps] : {std::pair{0.39f, true}, std::pair{0.41f, false}}) {
    SCOPED_TRACE(gap);
    s.selection.clear();
    s.viewed_system = 0;
    // Forget the last pass's press. It came at 10.39, and with the clock set back to 10.0 the gap
    // would be negative, which could pass for a quick double press.
    ui.group_key = control::kNoGroupKey;
    s.clock = 10.0f;
    control::order_keys(s, ui, pressing({Key::Digit3}));
    EXPECT_EQ(s.selection, std::vector<EntityId>{far});
    // A single press selects the group but leaves the view where it is.
    EXPECT_EQ(s.viewed_system, 0);
    s.clock = 10.0f + gap;
    control::order_keys(s, ui, pressing({Key::Digit3}));
    EXPECT_EQ(s.viewed_system, jumps ? 1 : 0);
  }
  // 9000 m is 90 render units, at 100 m to the unit. The value was set by the jump in the 0.39
  // pass, as the cameras are not reset between passes.
  EXPECT_FLOAT_EQ(s.cameras[1].target_x, 90.0f);
}

TEST(PlayKeys, OrdersAndMenuKeys) {
  Session s = play_session();
  control::PlayUi ui;
  const EntityId ship = put(s, 4, 0, 0, 0);
  control::order_keys(s, ui, pressing({Key::A}));
  EXPECT_EQ(ui.targeting, control::Targeting::None);  // nothing selected
  s.selection = {ship};
  // A only opens the targeting mode, while S and H queue their orders at once and in key order.
  // That gives two pending commands from three keys, and the mode stays open.
  control::order_keys(s, ui, pressing({Key::A, Key::S, Key::H}));
  EXPECT_EQ(ui.targeting, control::Targeting::AttackMove);
  ASSERT_EQ(s.pending.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<cmd::Stop>(s.pending[0].kind));
  EXPECT_TRUE(std::holds_alternative<cmd::Hold>(s.pending[1].kind));

  // Each Escape undoes one layer: the controls panel goes first and leaves the targeting mode
  // alone, the next press ends the mode, and neither opens the menu.
  ui.controls_open = true;
  control::menu_keys(s, ui, pressing({Key::Escape}));
  EXPECT_FALSE(ui.controls_open);
  EXPECT_EQ(ui.targeting, control::Targeting::AttackMove);
  control::menu_keys(s, ui, pressing({Key::Escape}));
  EXPECT_EQ(ui.targeting, control::Targeting::None);
  EXPECT_FALSE(ui.menu_open);
  control::menu_keys(s, ui, pressing({Key::F10}));
  EXPECT_TRUE(ui.menu_open);
  EXPECT_TRUE(s.paused);
  // Escape closes the menu and lifts the pause it brought, then F1 in the same frame opens the
  // controls panel.
  control::menu_keys(s, ui, pressing({Key::Escape, Key::F1}));
  EXPECT_FALSE(ui.menu_open);
  EXPECT_FALSE(s.paused);
  EXPECT_TRUE(ui.controls_open);
  // A networked match runs on under its menu.
  go_online(s);
  // This Escape closes the panel that F1 left open, so that F10 then acts on a clear screen.
  control::menu_keys(s, ui, pressing({Key::Escape}));
  control::menu_keys(s, ui, pressing({Key::F10}));
  EXPECT_TRUE(ui.menu_open);
  EXPECT_FALSE(s.paused);
}

TEST(PlayCamera, WheelZoomLimitsAndBottomPanel) {
  Session s = play_session();
  control::PlayUi ui;
  const control::MouseFrame f = mouse_frame();
  frame::InputState in;
  in.mouse = {960, 20};  // over the top bar: still zooms
  // One wheel step multiplies the distance by 0.88, so 120 becomes 105.6.
  in.wheel = 1.0f;
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_NEAR(s.cameras[0].distance, 120.0f * 0.88f, 1e-3);
  in.mouse = {960, 1000};  // over the bottom panel: does not
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_NEAR(s.cameras[0].distance, 120.0f * 0.88f, 1e-3);
  in.mouse = {960, 500};
  // A hundred steps either way overshoot by far, so the results are the limits themselves: 18 near
  // and 650 far.
  in.wheel = 100.0f;
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_FLOAT_EQ(s.cameras[0].distance, 18.0f);
  in.wheel = -100.0f;
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_FLOAT_EQ(s.cameras[0].distance, 650.0f);
  in.wheel = 0.0f;
  // With the wheel at rest only the held key acts, and it must not carry the distance past the far
  // limit.
  in.keys_down.insert(frame::code(Key::PageDown));
  control::camera_step(s, ui, in, f, 0.1f);
  EXPECT_FLOAT_EQ(s.cameras[0].distance, 650.0f);
}

TEST(PlayCamera, RotationClampsAndTargetStaysInSystem) {
  Session s = play_session();
  control::PlayUi ui;
  const control::MouseFrame f = mouse_frame();
  frame::InputState in;
  in.mouse = {500, 500};
  in.buttons_down[frame::kMiddle] = true;
  control::camera_step(s, ui, in, f, 0.016f);  // first frame only arms the drag
  EXPECT_FLOAT_EQ(s.cameras[0].pitch, 0.95f);
  // 100 px to the right turns the yaw by 0.6, or 0.006 per pixel. The 1000 px downwards would pass
  // the upper pitch limit, so the pitch stops at 1.45.
  in.mouse = {600, 1500};
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_NEAR(s.cameras[0].yaw, 1.5708f + 0.6f, 1e-4);
  EXPECT_FLOAT_EQ(s.cameras[0].pitch, 1.45f);
  in.mouse = {600, -2000};
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_FLOAT_EQ(s.cameras[0].pitch, 0.35f);

  s.cameras[0].target_x = 500.0f;  // beyond the 200-unit system edge
  // Letting the button go ends the rotation, so this step only has the target to correct.
  in.buttons_down = {};
  control::camera_step(s, ui, in, f, 0.016f);
  // The limit is a circle, so the check is on the distance from the centre and not on each axis.
  EXPECT_NEAR(std::hypot(s.cameras[0].target_x, s.cameras[0].target_z), 200.0f, 1e-3);
}

TEST(PlayCamera, ArrowsAndEdgeScroll) {
  Session s = play_session();
  control::PlayUi ui;
  const control::MouseFrame f = mouse_frame();
  frame::InputState in;
  in.focused = true;
  in.mouse_inside = true;
  in.mouse = {960, 500};
  in.keys_down.insert(frame::code(Key::ArrowUp));
  // Yaw pi/2 looks along -x... forward is where the eye looks: away from it.
  const glm::vec3 eye0 = session::eye(s.cameras[0]);
  control::camera_step(s, ui, in, f, 0.1f);
  const float moved_x = s.cameras[0].target_x, moved_z = s.cameras[0].target_z;
  // The bound allows about 31,600 units from the old eye. It also fails if a coordinate has become
  // NaN.
  EXPECT_LT((moved_x - eye0.x) * (moved_x - eye0.x) + (moved_z - eye0.z) * (moved_z - eye0.z),
            1e9f);
  EXPECT_GT(std::hypot(moved_x, moved_z), 0.0f);
  // Moving forward increases the distance from the old eye position on the ground.
  EXPECT_GT(std::hypot(moved_x - eye0.x, moved_z - eye0.z), std::hypot(eye0.x, eye0.z));

  // The left edge pans; with the pointer over a widget last frame only the outer 3 px do.
  Session t = play_session();
  // A held arrow key would pan in all the cases below and hide what the edge does. Each case also
  // takes a new session, so its target starts unmoved.
  in.keys_down.clear();
  in.mouse = {5, 500};
  control::camera_step(t, ui, in, f, 0.1f);
  const float panned = std::hypot(t.cameras[0].target_x, t.cameras[0].target_z);
  EXPECT_GT(panned, 0.0f);
  Session u = play_session();
  // x = 5 lies inside the normal edge band but outside the outer 3 px, so the same pointer
  // position that panned above must now do nothing.
  in.over_ui_prev = true;
  control::camera_step(u, ui, in, f, 0.1f);
  EXPECT_FLOAT_EQ(std::hypot(u.cameras[0].target_x, u.cameras[0].target_z), 0.0f);
  // No focus: no edge scroll.
  in.over_ui_prev = false;
  // The widget flag is cleared first, which leaves the lost focus as the only reason not to pan.
  in.focused = false;
  Session v = play_session();
  control::camera_step(v, ui, in, f, 0.1f);
  EXPECT_FLOAT_EQ(std::hypot(v.cameras[0].target_x, v.cameras[0].target_z), 0.0f);
}

TEST(PlayCamera, RightDragKeepsGroundUnderCursor) {
  Session s = play_session();
  control::PlayUi ui;
  const control::MouseFrame f = mouse_frame();
  frame::InputState in;
  in.mouse = {900, 500};
  in.buttons_pressed[frame::kRight] = true;
  in.buttons_down[frame::kRight] = true;
  // Taken before any step moves the camera: this ground point has to stay under the cursor for the
  // whole drag.
  const auto before = control::ground_under(s, 900, 500, f);
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_EQ(ui.pan_state, control::kPanArmed);
  // A press lasts one frame, while buttons_down stays set to show that the button is still held.
  in.buttons_pressed = {};
  in.prev_mouse = in.mouse;
  in.mouse = {905, 500};  // within 6 px: still armed
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_EQ(ui.pan_state, control::kPanArmed);
  // About 117 px from the press point, well past the 6 px limit, so the armed pan turns into a
  // drag.
  in.mouse = {1000, 560};
  control::camera_step(s, ui, in, f, 0.016f);
  EXPECT_EQ(ui.pan_state, control::kPanDragging);
  const auto after = control::ground_under(s, 1000, 560, f);
  // The comparison goes back to the press point, so the few pixels moved while the pan was only
  // armed must be made up as well.
  EXPECT_NEAR(after->x, before->x, 1e-2);
  EXPECT_NEAR(after->y, before->y, 1e-2);
}

}  // namespace
}  // namespace qv

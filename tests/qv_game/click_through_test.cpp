// Presses on the panels drawn over the 3D view belong to those panels: whatever the mode, the
// world under them is never ordered at, and the aimed power's own button cancels the aim instead
// of firing it there. Scripted through the whole match frame.
#include <gtest/gtest.h>

#include "frame_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/alerts.h"
#include "qv_game/hud/compositor.h"
#include "qv_game/hud/mission_panels.h"
#include "qv_game/hud/sector_map.h"
#include "qv_game/play/pause_menu.h"
#include "qv_game/play/play_frame.h"

namespace qv {
namespace {

constexpr float kW = 1920, kH = 1080;  // HUD scale 1: the layout's own numbers
constexpr control::Targeting kAttackMove = control::Targeting::AttackMove;
constexpr control::Targeting kAimPower = control::Targeting::Power;
constexpr std::uint8_t kStrike = 0;
using test::kBuilderCat, test::kLightCat, test::kLineCat;

struct Spot {
  const char* what;
  float x, y;
  bool in_modes_only = false;  // the click-mode banner shows only while a mode is on
  bool sheet = false;          // the controls sheet is open for this one
};

class ClickThrough : public testing::Test {
 protected:
  void SetUp() override {
    s.world.tick = 1000;
    ship = test::put(s, kLightCat, 0, 0, 0);
    builder = test::put(s, kBuilderCat, 0, 2000, 0);  // idle: the strip shows its tile
    test::settle(s);
    s.groups[1] = {ship};
    s.world.players[0].powers = {{0, 0, kStrike}};
    s.feed.push_back({FeedPlace{0, test::metres(5000), test::metres(0)}, "Under attack", 1.0f, 0});
    MissionState mission;
    mission.objectives = {{"Hold the relay station until the convoy is through", {}, true}};
    s.world.mission = mission;
    s.add_transmission("Vance", "Convoy inbound. Keep the lane clear.");
  }

  // One frame with the button going down at (x, y), then one with it coming up there.
  void click(float x, float y, std::size_t button = frame::kLeft) {
    frame::InputState press = test::mouse_at(x, y);
    press.buttons_pressed[button] = press.buttons_down[button] = true;
    test::play_frame(s, play_ui, press, ui, kW, kH, 1.0f, 0.016f);
    frame::InputState release = test::mouse_at(x, y);
    release.buttons_released[button] = true;
    release.drag_start = press.drag_start;
    test::play_frame(s, play_ui, release, ui, kW, kH, 1.0f, 0.016f);
  }
  void key(frame::Key k) {
    frame::InputState in = test::keys({k});
    test::play_frame(s, play_ui, in, ui, kW, kH, 1.0f, 0.016f);
  }

  // Where each panel drawn over the world answers at 1920 x 1080, and the two maps of the bottom
  // panel.
  std::vector<Spot> spots() {
    const frame::HudLayout l = frame::hud_layout(kW, kH);
    const float strip = l.bottom_panel.y - 48 + 20;
    const frame::Rect objectives = *hud::objectives_panel(s, ui, l, kW);
    const frame::Rect alert = hud::alert_card(l, kW, objectives.bottom() + 8, 0);
    const frame::Rect line = hud::transmission_panels(s, nullptr, ui, l, kW).at(0);
    const frame::Rect sheet = play::controls_sheet_box(kW, kH, 1);
    return {
        {"systems list row", 100, l.top_bar.h + 34 + 25 + 10},
        {"group tile", 30, strip},
        {"idle builders tile", 8 + 54 + 8 + 30, strip},
        {"army tile", 8 + 54 + 8 + 68 + 30, strip},
        {"objectives", objectives.right() - 10, objectives.bottom() - 10},
        {"alert card", alert.x + 20, alert.y + 12},
        {"transmission line", line.x + 20, line.bottom() - 10},
        {"click-mode banner", kW / 2, l.bottom_panel.y - 70, true},
        {"controls sheet", sheet.x + 30, sheet.y + 30, false, true},
        {"power button", power_button()[0], power_button()[1]},
        {"minimap", l.minimap.x + 40, l.minimap.y + 40},
        {"sector map", l.sector_map.x + 40, l.sector_map.y + 150},
    };
  }
  // Points the test at the spot: the world under it stands ready for an order, the ship is
  // selected and the controls sheet is open when the spot is on it.
  void aim_at(const Spot& spot) {
    ASSERT_TRUE(control::ground_under(s, spot.x, spot.y, test::mouse_frame(kW, kH)));
    s.pending.clear();
    s.selection = {ship};
    s.viewed_system = 0;
    play_ui.targeting = control::Targeting::None;
    play_ui.controls_open = spot.sheet;
  }
  std::array<float, 2> power_button() const {
    const frame::HudLayout l = frame::hud_layout(kW, kH);
    return {l.command.right() - 33, l.command.y - 66 - 34 + 33};
  }

  Session s = test::play_session();
  control::PlayUi play_ui;
  UiBatch ui;
  EntityId ship;
  EntityId builder;
};

TEST_F(ClickThrough, NoPanelPressReachesTheGroundInATargetingMode) {
  for (const control::Targeting mode : {kAttackMove, kAimPower}) {
    for (const Spot& spot : spots()) {
      if (mode == kAimPower && std::string_view(spot.what) == "power button") continue;
      SCOPED_TRACE(testing::Message() << spot.what << " in mode " << static_cast<int>(mode));
      aim_at(spot);
      play_ui.targeting = mode;
      play_ui.power_slot = 0;
      click(spot.x, spot.y);
      EXPECT_TRUE(s.pending.empty());
    }
  }
}

// With no mode on, a left click in the world gives the selected ship its order there in
// left-click-orders mode, and so does a right click in right-click-orders mode.
TEST_F(ClickThrough, PlainClicksOnDrawnPanelsGiveNoOrder) {
  for (const bool left_click_orders : {true, false}) {
    play_ui.left_click_orders = left_click_orders;
    for (const Spot& spot : spots()) {
      const std::string_view what = spot.what;
      if (spot.in_modes_only) continue;
      // The maps' own right click sends ships.
      if (!left_click_orders && (what == "minimap" || what == "sector map")) continue;
      SCOPED_TRACE(testing::Message() << spot.what << (left_click_orders ? " left" : " right"));
      aim_at(spot);
      click(spot.x, spot.y, left_click_orders ? frame::kLeft : frame::kRight);
      EXPECT_TRUE(s.pending.empty());
    }
  }
}

TEST_F(ClickThrough, TheAimedPowersOwnButtonOrKeyCancelsTheAim) {
  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "F5" : "button");
    s.pending.clear();
    s.sounds.clear();
    play_ui.targeting = kAimPower;
    play_ui.power_slot = 0;
    if (by_key) {
      key(frame::Key::F5);
    } else {
      click(power_button()[0], power_button()[1]);
    }
    EXPECT_EQ(play_ui.targeting, control::Targeting::None);
    EXPECT_TRUE(s.pending.empty());
    EXPECT_TRUE(s.sounds.empty());
  }
}

// "Right-click cancels", every banner says: a right click anywhere on the play screen, over every
// panel of the HUD as over the world, in either mouse mode, ends the mode and does nothing else
// (the maps send no ships, the selection and the view stay). The next hotkey then does its own
// work. Without a mode, the maps' right click sends the selection as before.
TEST_F(ClickThrough, ARightClickAnywhereEndsATargetingModeAndDoesNothingElse) {
  const frame::HudLayout l = frame::hud_layout(kW, kH);
  std::vector<Spot> where = spots();
  const std::array<float, 2> vela = hud::sector_point(l.sector_map, s.world.map.systems[1].pos);
  where.push_back({"a system on the sector map", vela[0], vela[1]});
  where.push_back({"open space", 700, 500});
  for (const bool left_click_orders : {true, false}) {
    play_ui.left_click_orders = left_click_orders;
    for (const control::Targeting mode :
         {kAttackMove, control::Targeting::Place, control::Targeting::Sweep,
          control::Targeting::Salvage, kAimPower}) {
      for (const Spot& spot : where) {
        SCOPED_TRACE(testing::Message() << spot.what << " in mode " << static_cast<int>(mode)
                                        << (left_click_orders ? "" : ", right-click orders"));
        aim_at(spot);
        play_ui.targeting = mode;
        play_ui.pending_platform = test::def_of(test::kHubCat);
        play_ui.power_slot = 0;
        const Camera camera = s.cameras[0];
        click(spot.x, spot.y, frame::kRight);
        EXPECT_EQ(play_ui.targeting, control::Targeting::None);
        EXPECT_TRUE(s.pending.empty());
        EXPECT_EQ(s.selection, std::vector<EntityId>{ship});
        EXPECT_EQ(s.viewed_system, 0);
        EXPECT_EQ(s.cameras[0].target_x, camera.target_x);
        EXPECT_EQ(s.cameras[0].target_z, camera.target_z);
      }
    }
  }
  play_ui.left_click_orders = true;

  // The way: placing a platform, a right click on the bottom panel, then F2.
  s.selection = {builder};
  play_ui.controls_open = false;
  play_ui.targeting = control::Targeting::Place;
  click(l.bottom_panel.x + l.bottom_panel.w / 2, l.bottom_panel.y + 60, frame::kRight);
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  frame::InputState f2 = test::keys({frame::Key::F2});
  UiBatch after;
  test::play_frame(s, play_ui, f2, after, kW, kH, 1.0f, 0.016f);
  EXPECT_EQ(s.selection, std::vector<EntityId>{ship}) << "the army of the viewed system";
  EXPECT_FALSE(test::centred_text_drawn(after, kW / 2, l.bottom_panel.y - 77, 15,
                                        palette::kAccent,
                                        *hud::click_mode_banner(control::Targeting::Place)));

  // No mode: the minimap and a system of the sector map still send the selection at a right
  // click, the sector map's ships attack-moving.
  for (const Spot& spot : where) {
    const std::string_view what = spot.what;
    if (what != "minimap" && what != "a system on the sector map") continue;
    SCOPED_TRACE(spot.what);
    aim_at(spot);
    click(spot.x, spot.y, frame::kRight);
    ASSERT_EQ(s.pending.size(), 1u);
    const auto* move = std::get_if<cmd::Move>(&s.pending[0].kind);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->attack_move, what != "minimap");
  }
}

TEST_F(ClickThrough, PanelsStillDoTheirOwnWorkInAttackMove) {
  const EntityId second = test::put(s, kLineCat, 0, 300, 0);
  test::settle(s);
  s.selection = {ship};
  play_ui.targeting = kAttackMove;
  const std::vector<Spot> where = spots();
  const Spot army = where[3];
  click(army.x, army.y);
  EXPECT_EQ(s.selection, (std::vector<EntityId>{ship, second}));

  const Spot row = where[0];
  click(row.x, row.y);
  EXPECT_EQ(s.viewed_system, 1);
  EXPECT_TRUE(s.pending.empty());
}

}  // namespace
}  // namespace qv

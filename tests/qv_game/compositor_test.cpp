// The HUD compositor's own layers: the fades of hints and transmissions, the banners, "Paused",
// the objectives panel with the alerts below it, and the resource bar's menu button.
#include <gtest/gtest.h>

#include "frame_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/hud/compositor.h"
#include "qv_game/hud/mission_panels.h"

namespace qv::compositor_layer_cases {
namespace {

constexpr float kW = 1920, kH = 1080;  // s = 1

// A hint is full up to 4 s and gone at 6 s, so at 5 s it is at half. A transmission is full up to
// 11 s and gone at 14 s, with half at 12.5 s. Ages far past the end must stay at 0 and not turn
// negative.
TEST(Compositor, NoticesFadeOnTheirOwnClocks) {
  struct Case {
    float age, hint, transmission;
  };
  for (const Case c : {Case{0, 1, 1}, {4, 1, 1}, {5, 0.5f, 1}, {6, 0, 1}, {11, 0, 1},
                       {12.5f, 0, 0.5f}, {14, 0, 0}, {30, 0, 0}}) {
    EXPECT_FLOAT_EQ(hud::hint_alpha(c.age), c.hint) << c.age;
    EXPECT_FLOAT_EQ(hud::transmission_alpha(c.age), c.transmission) << c.age;
  }
}

// The speed is printed without needless decimals, x1 but x1.5. Modes without a banner return no
// value, so the caller can skip drawing.
TEST(Compositor, BannersNameTheSpeedAndTheClickMode) {
  EXPECT_EQ(hud::replay_banner_text(1.0f),
            "Replay  -  speed x1  -  + and - change speed, Esc for the menu");
  EXPECT_NE(hud::replay_banner_text(1.5f).find("speed x1.5  -"), std::string::npos);
  EXPECT_NE(hud::replay_banner_text(0.5f).find("speed x0.5  -"), std::string::npos);
  EXPECT_FALSE(hud::click_mode_banner(control::Targeting::None));
  EXPECT_FALSE(hud::click_mode_banner(control::Targeting::Sweep));  // the sensor sweep has none
  EXPECT_EQ(hud::click_mode_banner(control::Targeting::AttackMove),
            "Attack-move: click a destination. Right-click cancels.");
  EXPECT_EQ(hud::click_mode_banner(control::Targeting::Power),
            "Commander power: click the map to aim it. Right-click or Esc cancels.");
}

// In a replay the speed hints stand under the replay banner instead of across it.
TEST(Compositor, ReplayHintsStandUnderTheBanner) {
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  for (const bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replay" : "match");
    // A fresh session for each pass keeps the playback and the hint of one pass out of the other.
    Session s = test::play_session();
    // The presence of a playback is what makes the session a replay; its contents do not matter
    // here.
    if (replay) s.playback = Playback{};
    s.hint("Game speed x2.0");
    control::PlayUi ui;
    frame::InputState in = test::keys({});
    UiBatch b;
    test::draw_hud(s, ui, in, b, layout, kW, kH, 1.0f);
    // The first hint starts 10 px below the top bar at y = 50. In a replay the 34 px banner comes
    // between them, which moves the hint to y = 84.
    const float first = replay ? 40 + 34 + 10 : 40 + 10;
    EXPECT_TRUE(test::centred_text_drawn(b, kW / 2, first, 16, palette::kAccent, "Game speed x2.0"));
    if (replay) test::save_picture(b, static_cast<std::uint32_t>(kW), 200, "replay_banner");
  }
}

// The session is paused in both passes and the menu alone differs, so the label must depend on
// both.
TEST(Compositor, PausedShowsOnlyWhileTheMenuIsClosed) {
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  for (const bool menu : {false, true}) {
    Session s = test::play_session();
    s.paused = true;
    control::PlayUi ui;
    ui.menu_open = menu;
    frame::InputState in = test::keys({});
    UiBatch b;
    test::draw_hud(s, ui, in, b, layout, kW, kH, 1.0f);
    EXPECT_EQ(test::centred_text_drawn(b, kW / 2, 40 + 60, 30, palette::kAccent, "Paused"), !menu);
  }
}

TEST(Compositor, MenuButtonOpensTheMenuButPausesOnlyALocalGame) {
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  for (const bool online : {false, true}) {
    Session s = test::play_session();
    // An engaged net marks the game as online, even with no link behind it.
    if (online) s.net.emplace();
    control::PlayUi ui;
    // The menu button sits at the right end of the top bar; the pointer is at x = 1893, y = 20
    // with the button pressed.
    frame::InputState in = test::mouse_at(kW - 46 + 19, 20, true);
    UiBatch b;
    test::draw_hud(s, ui, in, b, layout, kW, kH, 1.0f);
    EXPECT_TRUE(ui.menu_open);
    // The other players' game goes on, so opening the menu online must leave the session running.
    EXPECT_EQ(s.paused, !online);
  }
}

TEST(Compositor, MultiplayerLinesShowOnlyUnderTheirConditions) {
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  constexpr float kTop = 40;  // the top bar's bottom edge at scale 1
  struct Case {
    const char* what;
    bool online;
    float stall;
    bool error, desync;
  };
  // The stall limit is strict: 0.6 is still quiet and 0.61 brings the notice. The last case sets
  // all three faults at once, which shows that each notice has its own line and none replaces
  // another.
  const Case cases[] = {
      {"a local game has none", false, 0, false, false},
      {"a quiet link shows only its chat", true, 0.6f, false, false},
      {"everything wrong at once", true, 0.61f, true, true},
  };
  for (const Case& c : cases) {
    Session s = test::play_session();
    if (c.online) {
      s.net.emplace();
      s.net->chat = {{"Verel", "gl hf", 0}, {"Ossa", "Ready when you are!", 0}};
      s.net->stall = c.stall;
      if (c.error) s.net->link_error = "the relay closed the connection";
      s.net->desync = c.desync;
    }
    control::PlayUi ui;
    frame::InputState in = test::keys({});
    UiBatch b;
    test::draw_hud(s, ui, in, b, layout, kW, kH, 1.0f);
    // Chat from the newest down, no fading; the notices centred under the top bar.
    EXPECT_EQ(test::text_drawn(b, 232, kTop + 136, 16, palette::kInfo, "Verel: gl hf"), c.online)
        << c.what;
    // The entry added last stands one 20 px line below the one before it.
    EXPECT_EQ(test::text_drawn(b, 232, kTop + 156, 16, palette::kInfo, "Ossa: Ready when you are!"),
              c.online)
        << c.what;
    // The notices have fixed places 60, 90 and 120 px under the top bar, whichever of them are
    // shown.
    EXPECT_EQ(test::centred_text_drawn(b, kW / 2, kTop + 60, 22, palette::kWarning,
                                       "Waiting for the relay..."),
              c.stall > 0.6f)
        << c.what;
    EXPECT_EQ(test::centred_text_drawn(b, kW / 2, kTop + 90, 20, palette::kAlarm,
                                       "Disconnected: the relay closed the connection"),
              c.error)
        << c.what;
    EXPECT_EQ(test::centred_text_drawn(b, kW / 2, kTop + 120, 18, palette::kAlarm,
                                       "Desync: the game states differ. Save a report and restart."),
              c.desync)
        << c.what;
  }
}

TEST(Compositor, ObjectivesPanelKeepsItsHeaderWhenEveryRowIsHidden) {
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  Session s = test::play_session();
  UiBatch none;
  // Without a mission there is no panel, and the missing value tells the caller that nothing takes
  // up space there.
  EXPECT_FALSE(hud::draw_objectives(s, none, layout, kW));
  EXPECT_TRUE(none.vertices.empty());

  MissionState mission;
  mission.objectives = {{"Hidden", {}, true, true, false, false}};
  // The world gets a copy, so later changes to the local mission must be assigned again before
  // they show.
  s.world.mission = mission;
  UiBatch b;
  const auto bottom = hud::draw_objectives(s, b, layout, kW);
  ASSERT_TRUE(bottom);
  // Bar 40, gap 8 and header 34 give 82; the hidden row adds no height.
  EXPECT_FLOAT_EQ(*bottom, 40 + 8 + 34);

  // Two rows, and the alert cards 8 s below the panel.
  mission.objectives.push_back({"Shown", {}, true, false, false, false});
  // This row differs from the one above in its third flag, which gives the panel the success
  // colour looked for below.
  mission.objectives.push_back({"Also shown", {}, true, false, true, false});
  s.world.mission = mission;
  s.push_message(3, "Scouts report movement", std::nullopt);
  control::PlayUi ui;
  frame::InputState in = test::keys({});
  UiBatch hud;
  test::draw_hud(s, ui, in, hud, layout, kW, kH, 1.0f);
  // Two visible rows of 24 px put the bottom at 82 + 48 = 130, so the alerts start at 138.
  const float panel_bottom = 40 + 8 + 34 + 2 * 24;
  EXPECT_TRUE(test::colour_in(hud, palette::kSuccess, kW - 348, 40, kW, panel_bottom));
  EXPECT_TRUE(test::colour_in(hud, palette::kInfo, kW - 400, panel_bottom + 8, kW, panel_bottom + 60));
  // The same colour must be absent above that gap, which shows that the card was moved below the
  // panel and not drawn over it.
  EXPECT_FALSE(test::colour_in(hud, palette::kInfo, kW - 400, 40, kW, panel_bottom + 7));
}

}  // namespace
}  // namespace qv::compositor_layer_cases

// The end-of-match and end-of-replay screens: a victory and a defeat forced in a running match and
// shown by the frame, the Renown count-up, the retry button's difficulty step, and the replay's end.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "../common/file_faults.h"
#include "frame_fixtures.h"
#include "play_fixtures.h"
#include "text_boxes.h"
#include "qv_game/frame/notice_box.h"
#include "qv_game/play/end_screen.h"
#include "qv_game/play/play_frame.h"
#include "qv_base/safe_file.h"

namespace qv {
namespace {

using frame::Rect;
using play::PlayAction;
using test::ScratchDir;

constexpr float kW = 1600, kH = 900;
const float kS = frame::hud_scale(kH);
const float kCx = kW / 2, kY1 = 0.3f * kH, kYb = 0.55f * kH;
Rect button_row(float dy) { return {kCx - 140 * kS, kYb + dy * kS, 280 * kS, 48 * kS}; }
const Rect kRequisition = button_row(-58), kMenu = button_row(0), kAgain = button_row(58),
           kRetry = button_row(116);

bool title_drawn(const UiBatch& b, const Rgba& colour, std::string_view text) {
  return test::centred_text_drawn(b, kCx, kY1, 64 * kS, colour, text, kFontTitle);
}

// Buttons present: each label drawn over its row, in the plain, dim or accent colour of
// text_button (not hovered).
bool has_button(const UiBatch& b, const Rect& r, std::string_view label) {
  return test::button_label_drawn(b, r, kS, palette::kText, label);
}

// Whether the notes under the buttons are drawn, one after the other, in the warning colour.
bool notes_drawn(const UiBatch& b, const std::vector<std::string>& notes) {
  UiBatch ref;
  float y = kYb + 180 * kS;
  for (const std::string& n : notes) {
    y += 6 * kS + ui::draw_wrapped_text(ref, kCx - 360 * kS, y, 720 * kS, 15 * kS,
                                        palette::kWarning, n);
  }
  return test::holds_drawing(b, ref);
}

// Ticks on until the world has noticed the match is over (it looks every few ticks).
void until_decided(Session& s) {
  for (int i = 0; i < 100 && s.outcome == kOutcomeRunning; ++i) s.update(kTickSeconds);
}

// A campaign mission just lost, and an end screen that reads the progression from `file`, a
// requisition.cfg.
Session lost_mission() {
  Session s = test::play_session();
  s.mission = 7;
  s.outcome = kOutcomeDefeat;
  return s;
}
control::PlayUi reading(const std::filesystem::path& file) {
  control::PlayUi ui;
  ui.files.root = file.parent_path();
  return ui;
}

PlayAction frame(Session& s, control::PlayUi& ui, frame::InputState in, UiBatch& batch) {
  return test::play_frame(s, ui, in, batch, kW, kH, 1.0f, 0.016f);
}

TEST(EndScreen, ForcedVictoryAndDefeatEndTheMatchScreen) {
  ScratchDir dir;
  {
    // The opponent gives up: the next tick decides the match for us.
    Session s = test::recorded_skirmish(dir);
    for (int i = 0; i < 40; ++i) s.update(kTickSeconds);
    s.pending.push_back({{}, cmd::Surrender{}, 1});
    until_decided(s);
    ASSERT_EQ(s.outcome, kOutcomeVictory);
    control::PlayUi ui = test::scratch_play_ui(dir);
    UiBatch b;
    EXPECT_EQ(frame(s, ui, test::keys({}), b), PlayAction::Stay);
    EXPECT_TRUE(title_drawn(b, palette::kAccent, "Victory"));
    EXPECT_TRUE(test::centred_text_drawn(b, kCx, kY1 + 90 * kS, 20 * kS, palette::kText,
                                         "Match time 00:03"));
    EXPECT_TRUE(has_button(b, kMenu, "Return to Menu"));
    EXPECT_TRUE(has_button(b, kAgain, "Play Again"));
    EXPECT_FALSE(test::button_label_drawn(b, kRequisition, kS, palette::kText, "Requisition"));
    UiBatch clicked;
    EXPECT_EQ(frame(s, ui, test::click_on(kMenu), clicked), PlayAction::ReturnToMenu);
  }
  {
    // We give up from the pause menu; the surrender is applied by the next tick.
    Session s = test::recorded_skirmish(dir);
    control::PlayUi ui = test::scratch_play_ui(dir);
    ui.menu_open = true;
    const float s1 = frame::hud_scale(kH);
    const Rect surrender{kW / 2 - 150 * s1, 0.42f * kH - 275 * s1 + 270 * s1, 300 * s1, 42 * s1};
    UiBatch menu;
    frame(s, ui, test::click_on(surrender), menu);
    EXPECT_FALSE(s.paused);
    until_decided(s);
    ASSERT_EQ(s.outcome, kOutcomeDefeat);
    UiBatch b;
    frame(s, ui, test::keys({}), b);
    EXPECT_TRUE(title_drawn(b, palette::kAlarm, "Defeat"));
    EXPECT_TRUE(has_button(b, kMenu, "Return to Menu"));
    EXPECT_TRUE(has_button(b, kAgain, "Play Again"));
    EXPECT_EQ(frame(s, ui, test::click_on(kAgain), b), PlayAction::PlayAgain);
  }
}

TEST(EndScreen, RenownCountsUpOverTheFirstSecondAndAHalf) {
  struct Case {
    float since;
    std::uint32_t shown;
  };
  for (const Case c : {Case{-1.0f, 0}, {0.0f, 0}, {0.6f, 175}, {1.2f, 200}, {9.0f, 200}}) {
    EXPECT_EQ(play::renown_shown(200, c.since), c.shown) << c.since;
  }
  EXPECT_EQ(play::renown_shown(4294967295u, 5.0f), 4294967295u);

  Session s = test::play_session();
  s.mission = 3;
  s.outcome = kOutcomeVictory;
  s.end_time = 10.0f;
  s.clock = 10.6f;
  s.mission_result = rpg::MissionScore{100, 0, 60, 40, 0, 200, 200};
  control::PlayUi ui;
  UiBatch b;
  frame::InputState in = test::keys({});
  test::end_screen(s, ui, in, b, kW, kH);
  test::save_picture(b, kW, kH, "end_victory");
  EXPECT_TRUE(test::centred_text_drawn(b, kCx, kY1 + 124 * kS, 26 * kS, palette::kAccent,
                                       "+175 Renown", kFontTitle));
  EXPECT_TRUE(test::centred_text_drawn(b, kCx, kY1 + 160 * kS, 15 * kS, palette::kDim,
                                       "objectives +100    speed +60    low losses +40"));
  // A campaign victory offers the requisition screen first.
  EXPECT_TRUE(test::button_label_drawn(b, kRequisition, kS, palette::kText, "Requisition"));
  in = test::click_on(kRequisition);
  EXPECT_EQ(test::end_screen(s, ui, in, b, kW, kH), PlayAction::Requisition);

  // A replayed mission gains only what beats the earlier best, and says so.
  s.mission_result->gained = 50;
  s.clock = 20.0f;
  UiBatch replayed;
  in = test::keys({});
  test::end_screen(s, ui, in, replayed, kW, kH);
  EXPECT_TRUE(test::centred_text_drawn(replayed, kCx, kY1 + 124 * kS, 26 * kS, palette::kAccent,
                                       "+50 Renown (replay: only what beats your best)",
                                       kFontTitle));
  EXPECT_EQ(play::score_breakdown({}), "");
}

TEST(EndScreen, RetryAfterALostMissionStepsTheDifficultyDown) {
  struct Case {
    const char* stored;  // requisition.cfg, or nullptr for none
    const char* label;   // nullptr: no button
    std::uint8_t after;
    bool read_fails = false;  // the screen's reading as it opens fails (EIO), the next works
  };
  const Case cases[] = {
      {nullptr, nullptr, 0},
      {"level=0\n", nullptr, 0},
      {"level=1\n", "Retry on Easy", 0},
      {"level=2\n", "Retry on Normal", 1},
      {"level=3\n", "Retry on Normal", 1},  // above Hard is played as Hard
      {"renown=1,200\nlevel=2\n", "Retry on Normal", 1},  // a damaged value costs only itself
      {"renown=900\nlevel=2\n", nullptr, 2, true},  // nothing is known: nothing offered or saved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no file");
    ScratchDir dir;
    const auto file = dir / "requisition.cfg";
    if (c.stored) std::ofstream(file) << c.stored;
    Session s = lost_mission();
    control::PlayUi ui = reading(file);

    UiBatch b;
    frame::InputState in = test::keys({});
    if (c.read_fails) files::testing::fail_next_reads(file, 1, EIO);
    test::end_screen(s, ui, in, b, kW, kH);
    if (c.label) test::save_picture(b, kW, kH, "end_defeat");
    for (const char* label : {"Retry on Easy", "Retry on Normal"}) {
      const bool wanted = c.label && std::string_view(c.label) == label;
      EXPECT_EQ(test::button_label_drawn(b, kRetry, kS, palette::kText, label), wanted) << label;
    }
    in = test::click_on(kRetry);
    const PlayAction action = test::end_screen(s, ui, in, b, kW, kH);
    EXPECT_EQ(action, c.label ? PlayAction::PlayAgain : PlayAction::Stay);
    if (c.stored) {
      EXPECT_EQ(rpg::read_progress_file(file).progress.level, c.after);
    }
    if (c.read_fails) {
      EXPECT_EQ(test::slurp(file), c.stored);
      // Read again a few times a second, not every frame: then the retry the file holds shows.
      s.clock += 0.1f;
      UiBatch soon;
      in = test::keys({});
      test::end_screen(s, ui, in, soon, kW, kH);
      EXPECT_FALSE(test::button_label_drawn(soon, kRetry, kS, palette::kText, "Retry on Normal"));
      s.clock += files::kRetrySeconds;
      UiBatch later;
      test::end_screen(s, ui, in, later, kW, kH);
      EXPECT_TRUE(test::button_label_drawn(later, kRetry, kS, palette::kText, "Retry on Normal"));
    }

    // Never in multiplayer, and never in a skirmish.
    for (const bool online : {true, false}) {
      if (online) {
        s.net.emplace();
      } else {
        s.net.reset();
        s.mission.reset();
      }
      UiBatch other;
      in = test::keys({});
      test::end_screen(s, ui, in, other, kW, kH);
      EXPECT_FALSE(test::button_label_drawn(other, kRetry, kS, palette::kText, "Retry on Easy"));
    }
  }
}

// A lower difficulty that cannot be saved (a full disk) is not played as if it were: the screen
// stays, says why, and the file keeps its level; the next click, once the disk takes it, retries.
TEST(EndScreen, ARetryWhoseSaveFailsStaysAndSaysWhy) {
  ScratchDir dir;
  const auto file = dir / "requisition.cfg";
  test::spill(file, "renown=900\nlevel=2\n");
  Session s = lost_mission();
  control::PlayUi ui = reading(file);
  UiBatch b;
  frame::InputState in = test::keys({});
  test::end_screen(s, ui, in, b, kW, kH);
  files::testing::fail_next_writes(file, 1, ENOSPC);
  in = test::click_on(kRetry);
  EXPECT_EQ(test::end_screen(s, ui, in, b, kW, kH), PlayAction::Stay);
  EXPECT_EQ(test::slurp(file), "renown=900\nlevel=2\n");
  const std::string said =
      "The difficulty could not be lowered: requisition.cfg could not be written (No space left "
      "on device). Nothing was changed.";
  EXPECT_EQ(ui.end.retry_problem, said);
  UiBatch shown;
  in = test::keys({});
  test::end_screen(s, ui, in, shown, kW, kH);
  EXPECT_TRUE(notes_drawn(shown, {said})) << "under the buttons";
  EXPECT_TRUE(test::button_label_drawn(shown, kRetry, kS, palette::kText, "Retry on Normal"));
  in = test::click_on(kRetry);
  EXPECT_EQ(test::end_screen(s, ui, in, b, kW, kH), PlayAction::PlayAgain);
  EXPECT_EQ(rpg::read_progress_file(file).progress.level, 1);
  EXPECT_EQ(rpg::read_progress_file(file).progress.renown, 900u);
}

// What the player's files do not hold yet is said under the buttons, in the session's words, and
// under it what waited and is stored now, in the box of what is saved. The match goes on under
// the screen: every line of it reads over a bright moon.
TEST(EndScreen, SaysWhatTheFilesDoNotHoldYetAndWhatIsSavedNow) {
  Session s = test::play_session();
  s.mission = 3;
  s.outcome = kOutcomeVictory;
  s.mission_result = rpg::MissionScore{.base = 100, .objectives = 50, .speed = 0, .losses = 20,
                                       .catch_up = 0, .gained = 170, .total = 170};
  s.file_notes = {"The replay of this match is not stored yet: replay0.qvr could not be written "
                  "(Too many open files). The game keeps trying."};
  s.files_saved = {"Your win of mission 4 is saved"};
  control::PlayUi ui;
  UiBatch b;
  frame::InputState in = test::keys({});
  test::end_screen(s, ui, in, b, kW, kH);
  EXPECT_TRUE(notes_drawn(b, s.file_notes));
  UiBatch probe;
  const float below = kYb + 180 * kS + 6 * kS +
                      ui::wrapped_text_height(probe, 720 * kS, 15 * kS, s.file_notes[0]);
  UiBatch saved;
  frame::draw_notice_box(saved, kCx - 360 * kS, below, 720 * kS, kS, s.files_saved,
                         frame::kSavedTitle, palette::kSuccess);
  EXPECT_TRUE(test::holds_drawing(b, saved));
  for (const std::string& fault : test::washed_out_lines(b, kW, kH)) ADD_FAILURE() << fault;
  test::save_picture(b, kW, kH, "end_victory_not_saved");
}

TEST(EndScreen, TheEndOfAReplayOffersOnlyTheMenu) {
  for (const std::uint8_t outcome : {kOutcomeVictory, kOutcomeDefeat}) {
    Session s = test::play_session();
    s.playback = Playback{};
    s.outcome = outcome;
    control::PlayUi ui;
    UiBatch b;
    frame::InputState in = test::keys({});
    test::end_screen(s, ui, in, b, kW, kH);
    EXPECT_TRUE(test::centred_text_drawn(b, kCx, kY1 + 124 * kS, 22 * kS, palette::kDim,
                                         "End of replay"));
    for (const std::string& fault : test::washed_out_lines(b, kW, kH)) ADD_FAILURE() << fault;
    EXPECT_FALSE(has_button(b, kAgain, "Play Again"));
    in = test::click_on(kAgain);
    EXPECT_EQ(test::end_screen(s, ui, in, b, kW, kH), PlayAction::Stay);
    in = test::click_on(kMenu);
    EXPECT_EQ(test::end_screen(s, ui, in, b, kW, kH), PlayAction::ReturnToMenu);
  }
}

// The last order hint of the match ("Attack" over an enemy) must not follow the mouse over the
// buttons of either end screen.
TEST(EndScreen, TheEndScreensClearTheWorldsCursorHint) {
  for (const bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replay" : "match");
    Session s = test::play_session();
    const EntityId ship = test::put(s, 4, 0, 0, 0);
    const EntityId enemy = test::put(s, 4, 1, 3000, 0);
    test::settle(s);
    s.selection = {ship};
    control::PlayUi ui;
    const glm::vec2 at = test::screen_of(s, enemy, 0.6f, kW, kH);
    UiBatch b;
    frame(s, ui, test::mouse_at(at.x, at.y), b);
    ASSERT_TRUE(ui.cursor_hint);
    EXPECT_EQ(ui.cursor_hint->label, "Attack");

    if (replay) s.playback = Playback{};
    s.outcome = kOutcomeVictory;
    frame(s, ui, test::click_on(kMenu), b);
    EXPECT_FALSE(ui.cursor_hint);
  }
}

}  // namespace
}  // namespace qv

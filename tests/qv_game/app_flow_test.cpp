// The application's screens end to end through update_frame with scripted input: from the main
// menu into a skirmish and a campaign mission, their ends, and the way back.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "../common/file_faults.h"
#include "../common/scratch_dir.h"
#include "hud_fixtures.h"
#include "sound_system_fixtures.h"
#include "qv_brain/weights.h"
#include "qv_game/app/app.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/input_events.h"
#include "qv_game/app/match_end.h"
#include "qv_game/app/waiting.h"
#include "qv_game/app/scripted_clicks.h"
#include "qv_game/campaign/file_notices.h"
#include "qv_game/frame/notice_box.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/session/record.h"
#include "qv_base/safe_file.h"

namespace qv::screen_flow_cases {
namespace {

// 1920 x 1080: the menu's scale is 1, so positions are the layout's own numbers.
constexpr float kW = 1920, kH = 1080;
constexpr float kDt = 1.0f / 60.0f;
// The end screen's buttons: centred, from 55 % of the height down ("Return to Menu"), the
// requisition button one row above.
constexpr float kEndX = kW / 2, kEndButtons = 0.55f * kH;
// The pause menu's volume tracks: where each begins, how long it is, and the Music row (Voices
// and Effects follow 34 and 68 px lower).
constexpr float kTrackX = kW / 2 - 180 + 120, kTrackW = 210;
constexpr float kMusicRow = 0.42f * kH - 275 + 70 + 250 + 56;

// The game writes its small files (brain, replays, progress) into the working directory; each
// test runs in a folder of its own.
class AppFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    forget_files();  // nothing an earlier test left waiting is stored into this one's folder
  }
  void TearDown() override {
    forget_files();
    std::filesystem::current_path(previous_);
  }
  static void forget_files() {
    app::AppState& a = app();
    a.unstored = {};
    a.quit_warned = false;
    a.warning_until = 0.0f;
    a.saved.clear();
    a.brain_lost.clear();
    a.volumes_kept.reset();
  }

  static app::AppState& app() {
    // Built once: the background battle takes a while to simulate.
    static app::AppState* state = new app::AppState(app::initial_state());
    return *state;
  }

  void frame() { app::update_frame(app(), kDt, kW, kH); }
  void click(float x, float y) {
    auto& in = app().input;
    in.mouse = {x, y};
    in.mouse_inside = true;
    in.buttons_pressed[frame::kLeft] = true;
    in.buttons_down[frame::kLeft] = true;
    frame();
    in.buttons_down[frame::kLeft] = false;
  }
  // A click as the window hands it over between two frames: the cursor moved there, the left
  // button pressed and let go.
  void window_click(float x, float y, double clock) {
    app::WindowEvent e;
    e.kind = app::WindowEvent::Kind::CursorMoved;
    e.x = x;
    e.y = y;
    app::record_input(app().input, app().input_queue, e, clock);
    e.kind = app::WindowEvent::Kind::Button;
    e.code = frame::kLeft;
    for (const bool down : {true, false}) {
      e.flag = down;
      app::record_input(app().input, app().input_queue, e, clock);
    }
  }
  // A skirmish with its pause menu open.
  void open_pause_menu() {
    app::start_from_setup(app(), menu::default_skirmish_setup());
    ASSERT_NE(play(), nullptr);
    frame();
    play()->ui.menu_open = true;
  }
  // Enter skips the briefing's film, then begins its mission.
  void through_briefing(std::uint64_t mission) {
    auto* b = std::get_if<app::BriefingView>(&app().screen);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state->mission_index, mission);
    for (int i = 0; i < 20 && !play(); ++i) {
      app().input.keys_pressed.push_back(frame::code(frame::Key::Enter));
      frame();
    }
  }
  // Drags the open pause menu's "Music" slider (at s = 1) to a little right of its middle and
  // lets it go, which saves the levels.
  void drag_music() {
    auto& in = app().input;
    in.mouse = {kTrackX + 120, kMusicRow + 10};
    in.mouse_inside = true;
    in.buttons_pressed[frame::kLeft] = true;
    in.buttons_down[frame::kLeft] = true;
    frame();  // the drag
    in.buttons_down[frame::kLeft] = false;
    in.buttons_released[frame::kLeft] = true;
    frame();  // its end saves
  }
  menu::MenuState* menu() { return std::get_if<menu::MenuState>(&app().screen); }
  app::PlayScreen* play() { return std::get_if<app::PlayScreen>(&app().screen); }

  // Wins the match on the spot: the world declares the local player's team the winner.
  void force_victory() {
    Session& s = *play()->session;
    s.world.outcome = s.world.players[s.local_player].team;
    frame();
    ASSERT_EQ(s.outcome, kOutcomeVictory);
    frame();  // a decided match stays on its screen; its end work is done once
  }

  std::filesystem::path dir_path() const { return dir_.path(); }

  // Mission 1 of the campaign begun from a requisition.cfg of kRenown900, its first frame shown;
  // null when it did not start.
  Session* mission_one_begun();

 private:
  test::ScratchDir dir_;
  std::filesystem::path previous_;
};

TEST_F(AppFlow, SkirmishFromTheMenuToVictoryAndBack) {
  app().screen = menu::MenuState::create();
  frame();
  click(100, 250 + 20);  // Skirmish
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->screen, menu::MenuScreen::SkirmishSetup);
  click(100, 600 + 80);  // START below the seed row of the default setup
  ASSERT_NE(play(), nullptr);
  Session& s = *play()->session;
  EXPECT_EQ(play()->setup, menu::default_skirmish_setup());
  ASSERT_TRUE(s.recording);

  // An order by mouse reaches the recording: the own ships are selected and a left click on
  // open ground away from the base sends them there.
  for (const Entity& e : s.world.entities) {
    if (e.alive && e.owner == s.local_player &&
        !unit_category::is_platform(s.world.def_of(e).category)) {
      s.selection.push_back(e.id);
    }
  }
  ASSERT_FALSE(s.selection.empty());
  click(300, 300);
  app().input.buttons_released[frame::kLeft] = true;  // the order is given on release
  for (int i = 0; i < 10; ++i) frame();
  ASSERT_TRUE(s.recording);
  bool ordered = false;  // the neural opponent's orders are recorded too: look for the player's
  for (const TickCommands& t : s.recording->log) {
    for (const Command& c : t.commands) ordered |= c.player == s.local_player;
  }
  EXPECT_TRUE(ordered);

  force_victory();
  EXPECT_FALSE(s.recording);
  const auto replay = record::load_replay(0);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->label, "Skirmish - Victory");
  EXPECT_EQ(replay->ticks, s.world.tick);
  EXPECT_FALSE(record::load_replay(1));  // stored once, though the match stays open
  EXPECT_EQ(menu::read_campaign_progress(), 0u);

  click(kEndX, kEndButtons + 20);  // Return to Menu
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->screen, menu::MenuScreen::Main);

  // The replay list offers it, and watching it records nothing new.
  click(100, 250 + 4 * 64 + 20);
  click(100, 270 + 20);
  ASSERT_NE(play(), nullptr);
  EXPECT_TRUE(play()->session->playback);
  EXPECT_FALSE(play()->session->recording);
  EXPECT_EQ(play()->session->label, "Replay: Skirmish - Victory");
}

TEST_F(AppFlow, CampaignMissionToRequisitionAndTheNextMission) {
  app().screen = menu::MenuState::create();
  frame();
  click(100, 250 + 64 + 20);  // Campaign
  ASSERT_EQ(menu()->screen, menu::MenuScreen::Campaign);
  click(100, 292 + 20);  // mission 1
  through_briefing(0);
  ASSERT_NE(play(), nullptr);
  EXPECT_TRUE(play()->session->speech.cue_script);  // its cues start cutscenes
  EXPECT_EQ(play()->setup.mission, std::optional<std::uint64_t>(0));
  Session& s = *play()->session;
  ASSERT_TRUE(s.recording);
  EXPECT_TRUE(std::holds_alternative<CampaignSetup>(s.recording->setup));

  force_victory();
  EXPECT_EQ(menu::read_campaign_progress(), 1u);
  ASSERT_TRUE(s.mission_result);
  const rpg::Progress progress = requisition::load_requisition();
  EXPECT_EQ(progress.renown, s.mission_result->gained);
  EXPECT_GT(progress.renown, 0u);
  // Later frames of the same end pay nothing more.
  frame();
  EXPECT_EQ(requisition::load_requisition().renown, progress.renown);

  const std::optional<rpg::MissionScore> tally = s.mission_result;
  click(kEndX, kEndButtons - 58 + 20);  // Requisition; the match and its session are gone
  auto* shop = std::get_if<app::RequisitionView>(&app().screen);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->screen->next_mission, 1u);
  EXPECT_EQ(shop->screen->tally, tally);
  click(100, kH - 220 + 20);  // Continue
  through_briefing(1);
  ASSERT_NE(play(), nullptr);
  EXPECT_EQ(play()->setup.mission, std::optional<std::uint64_t>(1));
  EXPECT_EQ(play()->session->mission, std::optional<std::uint64_t>(1));
}

// Progress files that did not read cleanly do not stop the campaign, and stay as they are while
// a mission starts from what they hold: winning it keeps them aside whole, unlocks the next
// mission and pays its Renown into the new record, and the campaign list and the requisition
// screen say where the old files are. Where the folder cannot be changed, nothing is written
// over them or kept aside, both screens say what the files hold and why the win is not saved.
// (Files the game may not read are no such case: see
// AWinWhileTheFilesMayNotBeReadIsKeptUntilTheyCan.)
TEST_F(AppFlow, AWinWithProgressFilesThatDidNotReadCleanlyUnlocksTheNextMission) {
  struct Case {
    const char* name;
    std::string campaign, requisition;
    enum { kDamaged, kFolderLocked } fault;
  };
  rpg::Progress earlier;
  earlier.renown = 40;
  const std::string record = rpg::save_progress(earlier);
  const Case cases[] = {
      {"damaged values", "unlocked=12x\n",
       "renown=1,200\nspent=300\nupgrades=1,2\nsquads=1\nbest=100,200\nlevel=1\n",
       Case::kDamaged},
      {"junk and a damaged value", std::string("\x89PNG\r\n\x1a\n\0", 9),
       record + "best=100,200,abc,400\n", Case::kDamaged},
      {"folder cannot change", "unlocked=3x\n", "renown=12x\n", Case::kFolderLocked},
  };
  const std::filesystem::path top = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = top / c.name;
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    test::spill("campaign.cfg", c.campaign);
    test::spill("requisition.cfg", c.requisition);
    {
      std::optional<test::ReadOnlyFolder> locked;
      if (c.fault == Case::kFolderLocked) locked.emplace(folder);
      app::start_campaign_mission(app(), 0);
      ASSERT_NE(play(), nullptr);
      frame();
      EXPECT_EQ(test::slurp("campaign.cfg"), c.campaign) << "a start moves nothing";
      EXPECT_EQ(test::slurp("requisition.cfg"), c.requisition) << "a start moves nothing";
      EXPECT_FALSE(std::filesystem::exists("campaign.cfg.unusable"));
      EXPECT_FALSE(std::filesystem::exists("requisition.cfg.unusable"));
      force_victory();
      const campaign::FileNotices notices = campaign::file_notices(folder);
      EXPECT_TRUE(notices.trouble.empty()) << "nothing stuck";
      if (c.fault == Case::kFolderLocked) {
        EXPECT_TRUE(notices.kept.empty()) << "nothing kept aside";
      } else {
        const std::vector<std::string>& kept = notices.kept;
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_NE(kept[0].find("campaign.cfg.unusable"), std::string::npos) << kept[0];
        EXPECT_NE(kept[1].find("requisition.cfg.unusable"), std::string::npos) << kept[1];
        EXPECT_NE(kept[1].find("; everything else in it was kept."), std::string::npos)
            << kept[1];
      }
      // What the screens read of the files as they open, beside what the saves did.
      const campaign::FileRead progress_read{"requisition.cfg",
                                             requisition::read_requisition().reading};
      const std::array<campaign::FileRead, 2> both_read{
          {{"campaign.cfg", menu::read_campaign_file().reading}, progress_read}};

      click(kEndX, kEndButtons - 58 + 20);  // Requisition
      ASSERT_TRUE(std::holds_alternative<app::RequisitionView>(app().screen));
      frame();
      // Where the folder is locked, the win is not stored either, and the screen says so too.
      campaign::FileNotices in_shop =
          campaign::file_notices(folder, std::span(&progress_read, 1));
      if (c.fault == Case::kFolderLocked) {
        const auto* held = std::get_if<app::RequisitionView>(&app().screen);
        ASSERT_TRUE(held != nullptr && held->screen->wins.size() == 1u);
        in_shop.trouble.push_back(fmt::format(
            "Your win (+{} Renown) is not saved yet: requisition.cfg could not be written "
            "(Permission denied). The game keeps trying, here and after you leave.",
            held->screen->wins[0].score->gained));
      }
      UiBatch shop;
      const float box = campaign::file_notices_height(shop, 380, 1, in_shop);
      campaign::draw_file_notices(shop, 70, kH - 232 - box, 380, 1, in_shop);
      EXPECT_TRUE(test::holds_drawing(app().ui, shop)) << "on the requisition screen";

      app().input.keys_pressed.push_back(frame::code(frame::Key::Escape));
      frame();  // back to the campaign list
      ASSERT_NE(menu(), nullptr);
      frame();
      // The win, the unlock and the replay, which has no folder to go to; the campaign list
      // tells the first two, the main page all three.
      const menu::WaitingFiles& waiting = menu()->waiting;
      EXPECT_EQ(waiting.notes.size(), c.fault == Case::kFolderLocked ? 3u : 0u)
          << testing::PrintToString(waiting.notes);
      EXPECT_EQ(waiting.campaign_notes,
                std::vector<std::string>(waiting.notes.begin(),
                                         waiting.notes.begin() + (waiting.notes.empty() ? 0 : 2)));
      campaign::FileNotices in_list = campaign::file_notices(folder, both_read);
      in_list.trouble.insert(in_list.trouble.end(), waiting.campaign_notes.begin(),
                             waiting.campaign_notes.end());
      UiBatch listed;
      campaign::draw_file_notices(listed, 680, 572 + 70, 560, 1, in_list);
      EXPECT_TRUE(test::holds_drawing(app().ui, listed)) << "on the campaign list";
      app().unstored = {};  // what the locked folder keeps from being stored goes no further
    }
    if (c.fault == Case::kFolderLocked) {
      EXPECT_EQ(test::slurp("campaign.cfg"), c.campaign);
      EXPECT_EQ(test::slurp("requisition.cfg"), c.requisition);
      EXPECT_EQ(menu::read_campaign_progress(), 0u);
    } else {
      std::filesystem::permissions("campaign.cfg.unusable", std::filesystem::perms::owner_read);
      std::filesystem::permissions("requisition.cfg.unusable", std::filesystem::perms::owner_read);
      EXPECT_EQ(test::slurp("campaign.cfg.unusable"), c.campaign);
      EXPECT_EQ(test::slurp("requisition.cfg.unusable"), c.requisition);
      EXPECT_EQ(menu::read_campaign_progress(), 1u);
      const rpg::Progress now = requisition::load_requisition();
      EXPECT_GT(now.renown, 0u);
      if (std::string_view(c.name) == "damaged values") {
        // Everything the damaged file held but its Renown went on into the new record.
        EXPECT_EQ(now.spent, 300u);
        EXPECT_EQ(now.level, 1);
        EXPECT_EQ(now.upgrades[1], 2);
        EXPECT_TRUE(now.squads[0]);
        EXPECT_EQ(now.best.size(), 2u);
      }
    }
    std::filesystem::current_path(top);
  }
}

// A read that fails for a moment as a mission is won (EIO; the next read works) gave a new
// record, not the player's: nothing is written from it. A moment later (not the next frame: a few
// times a second) the end reads the file again, scores the win against the best it holds and
// saves it beside everything else.
TEST_F(AppFlow, AWinWhileTheProgressFileCannotBeReadIsSavedOnceItCan) {
  const std::string mine =
      "renown=900\nspent=450\nupgrades=1,2,0,0,0,0\nsquads=10000\nsquads_on=10000\n"
      "powers=1,0,0,0\npowers_on=1000\nbest=1000\nchoices=12:1\nlevel=2\n";
  test::spill("requisition.cfg", mine);
  app::start_campaign_mission(app(), 0);
  ASSERT_NE(play(), nullptr);
  frame();
  Session& s = *play()->session;
  files::testing::fail_next_reads("requisition.cfg", 1, EIO);
  s.world.outcome = s.world.players[s.local_player].team;
  frame();
  ASSERT_EQ(s.outcome, kOutcomeVictory);
  EXPECT_FALSE(s.mission_result) << "not scored from a reading that failed";
  EXPECT_EQ(test::slurp("requisition.cfg"), mine);
  EXPECT_EQ(menu::read_campaign_progress(), 1u) << "campaign.cfg reads apart";
  ASSERT_EQ(s.file_notes.size(), 1u);
  EXPECT_EQ(s.file_notes[0],
            "Your win of mission 1 is not saved yet: requisition.cfg could not be read "
            "(Input/output error). The game keeps trying; it is kept until it is saved.");
  frame();
  EXPECT_FALSE(s.mission_result) << "tried again a few times a second, not every frame";
  for (int i = 0; i < 15; ++i) frame();
  ASSERT_TRUE(s.mission_result);
  EXPECT_TRUE(s.file_notes.empty());
  EXPECT_EQ(s.mission_result->previous, 1000u);
  EXPECT_EQ(s.mission_result->gained, 0u) << "a replay below the best pays nothing";
  const rpg::Progress now = requisition::load_requisition();
  EXPECT_EQ(now, rpg::load_progress(mine));
}

// --- saves that fail ----------------------------------------------------------------------------

// A player's record with a best score on a later mission, as the release check tried it.
const std::string kRenown900 =
    "renown=900\nspent=0\nupgrades=0,0,0,0,0,0\nsquads=00000\nsquads_on=00000\npowers=0,0,0,0\n"
    "powers_on=0000\nbest=0,200\nchoices=\nlevel=0\n";

Session* AppFlow::mission_one_begun() {
  test::spill("requisition.cfg", kRenown900);
  app::start_campaign_mission(app(), 0);
  if (play() == nullptr) return nullptr;
  frame();
  return play()->session.get();
}

// The note under the end screen's buttons, as the end screen draws it.
bool end_note_drawn(const UiBatch& ui, const std::string& note) {
  UiBatch want;
  ui::draw_wrapped_text(want, kEndX - 360, kEndButtons + 180, 720, 15, palette::kWarning, note);
  return test::holds_drawing(ui, want);
}

// A won mission whose save fails once (EMFILE as its temporary file is made, as a moment without
// descriptors gives) and works a moment later: the file gets the win's Renown and best score
// once, however many frames the end screen is shown. (Written with the game's calls alone, so it
// runs against the code before the fix too, where the win was lost for good.)
TEST_F(AppFlow, AWinWhoseFirstSaveFailsIsSavedOnceByALaterTry) {
  Session* begun = mission_one_begun();
  ASSERT_NE(begun, nullptr);
  Session& s = *begun;
  files::testing::fail_next_writes("requisition.cfg", 1, EMFILE);
  s.world.outcome = s.world.players[s.local_player].team;
  frame();
  ASSERT_EQ(s.outcome, kOutcomeVictory);
  EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900) << "the first save failed";
  for (int i = 0; i < 60; ++i) frame();  // a second of the end screen
  ASSERT_TRUE(s.mission_result);
  EXPECT_GT(s.mission_result->gained, 0u);
  const rpg::Progress now = requisition::load_requisition();
  EXPECT_EQ(now.renown, 900u + s.mission_result->gained) << "paid once";
  ASSERT_EQ(now.best.size(), 2u);
  EXPECT_EQ(now.best[0], s.mission_result->total);
  EXPECT_EQ(now.best[1], 200u);
  EXPECT_EQ(menu::read_campaign_progress(), 1u);
}

// A win whose save keeps failing (a full disk): the end screen says so with the system's reason,
// and the win is not dropped when the player leaves it. The menus say it waits and count it in;
// the requisition screen shows it in the balance and tries to store it; quitting is refused once.
// When the disk takes it again, the file gets it once.
TEST_F(AppFlow, AWinThatCannotBeSavedIsSaidAndKeptAfterTheEndScreen) {
  Session* begun = mission_one_begun();
  ASSERT_NE(begun, nullptr);
  Session& s = *begun;
  files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
  force_victory();
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);
  EXPECT_EQ(menu::read_campaign_progress(), 1u) << "campaign.cfg is written apart";
  ASSERT_TRUE(s.mission_result) << "scored once, shown, not yet stored";
  const rpg::MissionScore score = *s.mission_result;
  const std::string note = fmt::format(
      "Your win of mission 1 (+{} Renown) is not saved yet: requisition.cfg could not be written "
      "(No space left on device). The game keeps trying; it is kept until it is saved.",
      score.gained);
  EXPECT_EQ(s.file_notes, std::vector<std::string>{note});
  EXPECT_TRUE(end_note_drawn(app().ui, note));

  click(kEndX, kEndButtons + 20);  // Return to Menu
  ASSERT_NE(menu(), nullptr);
  ASSERT_EQ(app().unstored.wins.size(), 1u) << "kept in the application";
  frame();
  EXPECT_EQ(menu()->waiting.notes, std::vector<std::string>{note});
  EXPECT_EQ(menu()->waiting.renown, score.gained);
  UiBatch main_page;
  campaign::draw_file_notices(main_page, 600, 250, 560, 1, std::vector<std::string>{note},
                              campaign::kWaitingTitle);
  EXPECT_TRUE(test::holds_drawing(app().ui, main_page)) << "said on the main page";
  const int quit_row = 250 + 6 * 64 + 20;
  click(100, quit_row);
  EXPECT_FALSE(app().quit) << "the first Quit says what would be lost";
  EXPECT_TRUE(app().quit_warned);

  // The requisition screen holds the win while it is open: in the balance, saved with its record.
  menu()->screen = menu::MenuScreen::Campaign;
  frame();
  click(270, 572 + 70 + 50 + 10);  // Requisition
  auto* shop = std::get_if<app::RequisitionView>(&app().screen);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->screen->progress.renown, 900u + score.gained);
  EXPECT_EQ(shop->screen->not_saved,
            "requisition.cfg could not be written (No space left on device)");
  EXPECT_TRUE(app().unstored.wins.empty());
  app().input.keys_pressed.push_back(frame::code(frame::Key::Escape));
  frame();  // no change of the player's: it may leave, and the win goes back
  ASSERT_NE(menu(), nullptr);
  ASSERT_EQ(app().unstored.wins.size(), 1u);
  EXPECT_EQ(app().unstored.wins[0].win.score, score) << "never scored again";
  EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);

  files::testing::fail_next_writes("requisition.cfg", 0, 0);  // the disk has room again
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(app().unstored.empty());
  const rpg::Progress now = requisition::load_requisition();
  EXPECT_EQ(now.renown, 900u + score.gained);
  EXPECT_EQ(now.best, (std::vector<std::uint32_t>{score.total, 200}));
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(requisition::load_requisition(), now) << "stored once";
  EXPECT_TRUE(menu()->waiting.notes.empty());
  EXPECT_FALSE(app().quit_warned);
  app().quit = false;
}

// Whether the box a refused close shows over the screen (at 1920 x 1080, at the right) is drawn
// with these notes, and the main menu's line that quitting now goes without them when `warned`.
bool close_box_drawn(const UiBatch& ui, std::vector<std::string> notes, bool warned = true) {
  menu::WaitingFiles said;
  said.notes = std::move(notes);
  said.quit_warned = warned;
  const std::vector<std::string> box = menu::waiting_box(said);
  UiBatch warning;
  const float h = campaign::file_notices_height(warning, 560, 1, box);
  campaign::draw_file_notices(warning, kW - 560 - 40, kH - 240 - h, 560, 1, box,
                              campaign::kWaitingTitle);
  return test::holds_drawing(ui, warning);
}

// A game of its own on the campaign page, with requisition.cfg as kRenown900, whose clicks land
// on its own state.
struct OwnGame {
  std::unique_ptr<app::App> game;
  app::AppState& st;

  explicit OwnGame(std::shared_ptr<const Defs> defs)
      : game(std::make_unique<app::App>(app::initial_state(std::move(defs)))), st(game->state()) {
    test::spill("requisition.cfg", kRenown900);
    st.screen = menu::MenuState::create();
    std::get<menu::MenuState>(st.screen).screen = menu::MenuScreen::Campaign;
  }
  void frame() { app::update_frame(st, kDt, kW, kH); }
  void click(float x, float y) {
    st.input.mouse = {x, y};
    st.input.mouse_inside = true;
    st.input.buttons_pressed[frame::kLeft] = true;
    frame();
  }
  // Ends the run as a granted close or a stop signal does: what standard error said.
  std::string end() {
    testing::internal::CaptureStderr();
    game.reset();
    return testing::internal::GetCapturedStderr();
  }
};

// A window close while something waits is refused once, with the words of the menu's Quit over
// the screen shown; the next close ends the run, and so does a first one while nothing waits.
// The requisition screen, which holds the wins it could not store, gives them back as the run
// ends: to its last try, which stores them when the disk takes them again, and else to what
// standard error says is lost.
TEST_F(AppFlow, AWindowCloseWhileAWinWaitsIsRefusedOnceAndTheEndKeepsTheWin) {
  app::WindowEvent close;
  close.kind = app::WindowEvent::Kind::Close;
  {
    app::App game(app::initial_state(app().defs));
    game.handle(close);
    EXPECT_TRUE(game.exiting()) << "nothing waits";
  }
  for (const bool disk_back : {true, false}) {
    SCOPED_TRACE(disk_back ? "the disk takes it at the end" : "the disk stays full");
    OwnGame g(app().defs);
    rpg::MissionWin win;
    win.elapsed = 600;
    g.st.unstored.wins.push_back({win, 1});
    files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
    g.frame();
    g.click(270, 572 + 70 + 50 + 10);  // Requisition
    auto* shop = std::get_if<app::RequisitionView>(&g.st.screen);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->screen->wins.size(), 1u) << "the shop holds the win";
    ASSERT_TRUE(g.st.unstored.empty());
    const std::uint32_t gained = shop->screen->wins[0].score->gained;

    g.game->handle(close);
    EXPECT_FALSE(g.game->exiting()) << "refused once";
    g.frame();
    menu::WaitingFiles warned;
    warned.notes = {"a note"};
    warned.quit_warned = true;
    ASSERT_EQ(menu::waiting_box(warned).back(), "Quitting now goes without what is not saved yet.");
    EXPECT_TRUE(close_box_drawn(
        g.st.ui, {fmt::format("Your win of mission 1 (+{} Renown) is not saved yet: "
                              "requisition.cfg could not be written (No space left on device). "
                              "The game keeps trying; it is kept until it is saved.",
                              gained)}))
        << "over the requisition screen";
    test::save_picture(g.st.ui, 1920, 1080, "close_refused_over_the_shop");
    g.game->handle(close);
    EXPECT_TRUE(g.game->exiting());

    if (disk_back) files::testing::fail_next_writes("requisition.cfg", 0, 0);
    const std::string stderr_said = g.end();
    if (disk_back) {
      EXPECT_EQ(requisition::load_requisition().renown, 900u + gained);
      EXPECT_EQ(stderr_said.find("ended before"), std::string::npos) << stderr_said;
    } else {
      EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);
      EXPECT_NE(stderr_said.find(fmt::format(
                    "Quorvane ended before it could save the win of mission 1 (+{} Renown), so "
                    "it is lost: requisition.cfg could not be written (No space left on device)",
                    gained)),
                std::string::npos)
          << stderr_said;
    }
  }
  files::testing::fail_next_writes("requisition.cfg", 0, 0);
}

// Purchases on the requisition screen that a full disk will not take (Weapons bought): a window
// close is refused once for them, as for a waiting win, and the box over the screen says so. A
// granted close and a stop signal (which asks nothing: the run just ends) both end on that
// screen's last try, which saves them as leaving it does when the disk takes them again, and
// else names them on standard error as lost.
TEST_F(AppFlow, PurchasesNotSavedAsTheRunEndsAreSavedByItsLastTryOrNamed) {
  app::WindowEvent close;
  close.kind = app::WindowEvent::Kind::Close;
  for (const bool asked : {true, false}) {
    for (const bool disk_back : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {}", asked ? "a close" : "a stop signal",
                               disk_back ? "the disk takes them at the end" : "the disk stays full"));
      OwnGame g(app().defs);
      g.frame();
      g.click(270, 572 + 70 + 50 + 10);  // Requisition
      auto* shop = std::get_if<app::RequisitionView>(&g.st.screen);
      ASSERT_NE(shop, nullptr);
      files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
      const frame::Rect weapons = requisition::card_boxes(*shop->screen, g.st.ui, kW, kH)[0].button;
      g.click(weapons.x + weapons.w / 2, weapons.y + weapons.h / 2);
      ASSERT_EQ(shop->screen->progress.upgrades[0], 1) << "bought";
      ASSERT_TRUE(shop->screen->changed) << "not saved";
      EXPECT_TRUE(g.st.unstored.empty()) << "the shop holds them";

      if (asked) {
        g.game->handle(close);
        EXPECT_FALSE(g.game->exiting()) << "refused once";
        g.frame();
        EXPECT_TRUE(close_box_drawn(
            g.st.ui, {"Your purchases are not saved yet: requisition.cfg could not be written (No "
                      "space left on device). The game keeps trying while the requisition "
                      "screen is open."}))
            << "over the requisition screen";
        if (disk_back) test::save_picture(g.st.ui, 1920, 1080, "close_refused_for_purchases");
        g.game->handle(close);
        EXPECT_TRUE(g.game->exiting());
      }

      if (disk_back) files::testing::fail_next_writes("requisition.cfg", 0, 0);
      const std::string stderr_said = g.end();
      if (disk_back) {
        const rpg::Progress now = requisition::load_requisition();
        EXPECT_EQ(now.upgrades[0], 1);
        EXPECT_EQ(now.renown, 900u - 150u);
        EXPECT_EQ(stderr_said.find("ended before"), std::string::npos) << stderr_said;
      } else {
        EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);
        EXPECT_NE(stderr_said.find("Quorvane ended before it could save your purchases, so they "
                                   "are lost: requisition.cfg could not be written (No space "
                                   "left on device)"),
                  std::string::npos)
            << stderr_said;
      }
    }
  }
  files::testing::fail_next_writes("requisition.cfg", 0, 0);
}

// The end of a won mission whose win and replay a full disk will not take. A refused close says
// what would be lost over that end screen, the replay as this match's, and its last line reads
// after the list; once the disk takes the win, the end screen says it is saved in its box of
// what is saved, where the note of it stood. On the requisition screen, purchases whose save
// failed are said saved there, once a try stores them.
TEST_F(AppFlow, WhatWaitsIsSaidAsItIsAndWhatIsSavedAtLastIsSaidWhereThePlayerIs) {
  Session* begun = mission_one_begun();
  ASSERT_NE(begun, nullptr);
  Session& s = *begun;
  files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
  files::testing::fail_next_syncs("replays/replay0.qvr", 1000000, ENOSPC);
  force_victory();
  ASSERT_EQ(s.file_notes.size(), 2u) << testing::PrintToString(s.file_notes);
  const std::string replay_note = s.file_notes[1];
  EXPECT_TRUE(replay_note.starts_with("The replay of this match is not stored yet: replay0.qvr "))
      << replay_note;

  EXPECT_FALSE(app::may_quit(app())) << "a close is refused once";
  frame();
  const menu::WaitingFiles waiting = app::waiting_files(app());
  EXPECT_EQ(waiting.notes, s.file_notes) << "the end screen's own words";
  EXPECT_TRUE(close_box_drawn(app().ui, waiting.notes));
  EXPECT_EQ(menu::waiting_box(waiting).back(), "Quitting now goes without what is not saved yet.");

  files::testing::fail_next_writes("requisition.cfg", 0, 0);
  for (int i = 0; i < 30 && s.file_notes.size() > 1; ++i) frame();
  ASSERT_EQ(s.file_notes, std::vector<std::string>{replay_note}) << "the win is stored";
  EXPECT_EQ(s.files_saved, std::vector<std::string>{"Your win of mission 1 is saved"});
  UiBatch probe;
  const float below_note = kEndButtons + 180 + 6 + ui::wrapped_text_height(probe, 720, 15, replay_note);
  UiBatch saved_box;
  frame::draw_notice_box(saved_box, kEndX - 360, below_note, 720, 1, s.files_saved,
                         frame::kSavedTitle, palette::kSuccess);
  EXPECT_TRUE(test::holds_drawing(app().ui, saved_box)) << "on the end screen";
  test::save_picture(app().ui, 1920, 1080, "end_screen_saved");

  click(kEndX, kEndButtons - 58 + 20);  // Requisition
  auto* shop = std::get_if<app::RequisitionView>(&app().screen);
  ASSERT_NE(shop, nullptr);
  const std::vector<std::string> after = app::waiting_files(app()).notes;
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].starts_with("The replay of your last match is not stored yet")) << after[0];
  files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
  const frame::Rect weapons = requisition::card_boxes(*shop->screen, app().ui, kW, kH)[0].button;
  click(weapons.x + weapons.w / 2, weapons.y + weapons.h / 2);
  ASSERT_TRUE(shop->screen->changed) << "bought, not saved";
  files::testing::fail_next_writes("requisition.cfg", 0, 0);
  for (int i = 0; i < 30 && shop->screen->changed; ++i) frame();
  ASSERT_FALSE(shop->screen->changed) << "saved by a later try";
  frame();
  const std::vector<std::string> told = app::saved_now(app());
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), "Your purchases are saved");
  UiBatch shop_box;
  const float h = frame::notice_box_height(shop_box, 380, 1, told);
  frame::draw_notice_box(shop_box, 70, kH - 232 - h, 380, 1, told, frame::kSavedTitle,
                         palette::kSuccess);
  EXPECT_TRUE(test::holds_drawing(app().ui, shop_box)) << "on the requisition screen";
  test::save_picture(app().ui, 1920, 1080, "requisition_saved");
  files::testing::fail_next_syncs("replays/replay0.qvr", 0, 0);
}

// Whether the box of what a close would lose is drawn over the screen, with or without the line
// that quitting now goes without it.
bool close_warning_drawn(const UiBatch& ui, const app::AppState& st) {
  return close_box_drawn(ui, app::unstored_notes(st.unstored), true) ||
         close_box_drawn(ui, app::unstored_notes(st.unstored), false);
}

// The box of a refused close goes after a few seconds, and with it the leave to go: a close
// minutes later is refused again and warns again, while one soon after the first goes.
TEST_F(AppFlow, ACloseAfterTheWarningHasGoneWarnsAgain) {
  app::WindowEvent close;
  close.kind = app::WindowEvent::Kind::Close;
  OwnGame g(app().defs);
  rpg::MissionWin win;
  win.elapsed = 600;
  g.st.unstored.wins.push_back({win, 1});
  files::testing::fail_next_writes("requisition.cfg", 1000000, ENOSPC);
  const auto frames = [&](float seconds) {
    for (float t = 0; t < seconds; t += 0.5f) app::update_frame(g.st, 0.5f, kW, kH);
  };
  frames(1);
  ASSERT_EQ(g.st.unstored.wins.size(), 1u);
  EXPECT_FALSE(close_warning_drawn(g.st.ui, g.st));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first close" : "a close after the box went");
    g.game->handle(close);
    EXPECT_FALSE(g.game->exiting()) << "refused";
    frames(7);
    EXPECT_TRUE(close_warning_drawn(g.st.ui, g.st)) << "still said after 7 s";
    frames(2);
    EXPECT_FALSE(close_warning_drawn(g.st.ui, g.st)) << "gone after 8 s";
    EXPECT_FALSE(g.st.quit_warned);
  }
  g.game->handle(close);
  frames(1);
  g.game->handle(close);
  EXPECT_TRUE(g.game->exiting()) << "a close while the box shows goes";
  g.end();
  files::testing::fail_next_writes("requisition.cfg", 0, 0);
}

// A file that cannot be read through the whole end screen (out of descriptors at every try): the
// win is not scored against a reading that failed, is said, and is kept when the player leaves;
// once the file reads, it is scored against what the file holds and stored once.
TEST_F(AppFlow, AWinWhileTheFileCannotBeReadAtAllIsKeptUntilItCan) {
  Session* begun = mission_one_begun();
  ASSERT_NE(begun, nullptr);
  Session& s = *begun;
  files::testing::fail_next_reads("requisition.cfg", 1000000, EMFILE);
  force_victory();
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FALSE(s.mission_result);
  EXPECT_EQ(s.file_notes,
            std::vector<std::string>{
                "Your win of mission 1 is not saved yet: requisition.cfg could not be read (Too "
                "many open files). The game keeps trying; it is kept until it is saved."});
  click(kEndX, kEndButtons + 20);  // Return to Menu
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(app().unstored.wins.size(), 1u);
  EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);

  files::testing::fail_next_reads("requisition.cfg", 0, 0);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(app().unstored.empty());
  const rpg::Progress now = requisition::load_requisition();
  ASSERT_EQ(now.best.size(), 2u);
  EXPECT_GT(now.best[0], 0u);
  EXPECT_EQ(now.renown, 900u + now.best[0]) << "a first win pays its whole score, once";
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(requisition::load_requisition(), now);
}

// Files the game may not open (no read permission) are there and hold what they hold: a win then
// moves nothing aside and writes nothing, says why, and is stored once they can be read.
TEST_F(AppFlow, AWinWhileTheFilesMayNotBeReadIsKeptUntilTheyCan) {
  test::spill("campaign.cfg", "unlocked=3\n");
  test::spill("requisition.cfg", kRenown900);
  app::start_campaign_mission(app(), 0);
  ASSERT_NE(play(), nullptr);
  frame();
  {
    ::chmod("requisition.cfg", 0);  // before the helper gives up root for both
    test::UnreadableFile unreadable(dir_path() / "campaign.cfg");
    force_victory();
    Session& s = *play()->session;
    EXPECT_EQ(s.file_notes,
              (std::vector<std::string>{
                  "Your win of mission 1 is not saved yet: requisition.cfg could not be read "
                  "(Permission denied). The game keeps trying; it is kept until it is saved.",
                  "Mission 2 is not unlocked in the file yet: campaign.cfg could not be read "
                  "(Permission denied). The game keeps trying."}));
  }
  ::chmod("requisition.cfg", 0644);
  EXPECT_EQ(test::slurp("campaign.cfg"), "unlocked=3\n");
  EXPECT_EQ(test::slurp("requisition.cfg"), kRenown900);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(app().unstored.empty());
  EXPECT_FALSE(std::filesystem::exists("campaign.cfg.unusable"));
  EXPECT_FALSE(std::filesystem::exists("requisition.cfg.unusable"));
  EXPECT_EQ(test::slurp("campaign.cfg"), "unlocked=3\n") << "3 is more than mission 1's unlock";
  const rpg::Progress now = requisition::load_requisition();
  EXPECT_EQ(now.renown, 900u + now.best[0]);
  EXPECT_GT(now.best[0], 0u);
}

// A replay that cannot be stored when the match ends is said and kept; a moment later it is
// stored once, as the newest.
TEST_F(AppFlow, AReplayThatCannotBeStoredIsSaidAndStoredLater) {
  app::start_from_setup(app(), menu::default_skirmish_setup());
  ASSERT_NE(play(), nullptr);
  files::testing::fail_next_writes("replays/replay0.qvr", 1, ENOSPC);
  force_victory();
  Session& s = *play()->session;
  EXPECT_FALSE(record::load_replay(0));
  EXPECT_EQ(s.file_notes, std::vector<std::string>{
                              "The replay of this match is not stored yet: replay0.qvr could not "
                              "be written (No space left on device). The game keeps trying."});
  for (int i = 0; i < 30; ++i) frame();
  const auto replay = record::load_replay(0);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->label, "Skirmish - Victory");
  EXPECT_FALSE(record::load_replay(1)) << "stored once";
  EXPECT_TRUE(s.file_notes.empty());
}

// The requisition screen opened from the campaign list counts a win whose unlock waits to be
// stored (campaign.cfg refuses it), as the way from the end screen does: it is before the
// mission that win unlocked, with that count's slots, and Continue opens that mission's briefing.
TEST_F(AppFlow, TheShopFromTheCampaignListCountsTheUnlockThatWaits) {
  test::spill("campaign.cfg", "unlocked=3\n");
  app().unstored.unlock = 4;
  files::testing::fail_next_writes("campaign.cfg", 1000000, ENOSPC);
  app().screen = menu::MenuState::create();
  menu()->screen = menu::MenuScreen::Campaign;
  frame();
  click(270, 572 + 70 + 50 + 10);  // Requisition
  auto* shop = std::get_if<app::RequisitionView>(&app().screen);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->screen->next_mission, 4u) << "before mission 5";
  EXPECT_EQ(shop->screen->unlocked, 4u);
  click(100, kH - 220 + 20);  // Continue
  auto* briefing = std::get_if<app::BriefingView>(&app().screen);
  ASSERT_NE(briefing, nullptr);
  EXPECT_EQ(briefing->state->mission_index, 4u);
  EXPECT_EQ(test::slurp("campaign.cfg"), "unlocked=3\n");
  files::testing::fail_next_writes("campaign.cfg", 0, 0);
}

// What the computer players learned, when brain.bin takes it neither at the match's end nor when
// the match is left, is told on the menu too, not only on standard error.
TEST_F(AppFlow, ABrainThatCannotBeSavedWhenTheMatchIsLeftIsToldOnTheMenu) {
  app::start_from_setup(app(), menu::default_skirmish_setup());
  ASSERT_NE(play(), nullptr);
  ASSERT_TRUE(play()->session->neural);
  files::testing::fail_next_writes(neural::kBrainFile, 1000000, ENOSPC);
  Session& s = *play()->session;
  s.world.outcome = s.world.players[s.local_player].team;
  app::update_frame(app(), 2 * kTickSeconds, kW, kH);  // the ticks that see the match decided
  ASSERT_EQ(s.outcome, kOutcomeVictory);
  EXPECT_EQ(play()->session->file_notes,
            std::vector<std::string>{"What the computer players learned is not saved yet: "
                                     "brain.bin could not be written (No space left on device). "
                                     "It is tried again when you leave the match."});
  testing::internal::CaptureStderr();
  click(kEndX, kEndButtons + 20);  // Return to Menu
  testing::internal::GetCapturedStderr();
  ASSERT_NE(menu(), nullptr);
  frame();
  const std::string lost =
      "What the computer players learned in your last match could not be saved: brain.bin could "
      "not be written (No space left on device). It is lost.";
  EXPECT_EQ(menu()->waiting.lost, std::vector<std::string>{lost});
  UiBatch want;
  campaign::draw_notice_box(want, 600, 250, 560, 1, std::vector<std::string>{lost},
                            campaign::kLostTitle, palette::kWarning);
  EXPECT_TRUE(test::holds_drawing(app().ui, want)) << "said on the main page, on a panel";
  files::testing::fail_next_writes(neural::kBrainFile, 0, 0);
}

// A click in the pause menu that moves no slider writes no settings.cfg: on a disk that refuses
// writes, Save Game says nothing of volumes.
TEST_F(AppFlow, APauseMenuClickThatMovesNoSliderWritesNoSettings) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  app::start_from_setup(app(), menu::default_skirmish_setup());
  ASSERT_NE(play(), nullptr);
  frame();  // the match screen takes the levels the sound system read
  play()->ui.menu_open = true;
  files::testing::fail_next_writes("settings.cfg", 1, ENOSPC);
  const float x0 = kW / 2 - 180, y0 = 0.42f * kH - 275;
  click(x0 + 60, y0 + 70 + 2 * 50 + 20);  // Save Game
  app().input.buttons_released[frame::kLeft] = true;
  frame();
  EXPECT_TRUE(play()->ui.save_open) << "the click landed";
  for (const Hint& h : play()->session->hints) {
    EXPECT_EQ(h.text.find("volumes"), std::string::npos) << h.text;
  }
  EXPECT_FALSE(std::filesystem::exists("settings.cfg"));
  files::testing::fail_next_writes("settings.cfg", 0, 0);
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// The main menu counts the replays that wait and titles its box for what waits; a waiting win
// that goes through at last is said there for a few seconds, on a panel of its own as the other
// notices are (plain text would be crossed by the battle behind the menu).
TEST_F(AppFlow, TheMenuCountsWhatWaitsAndSaysWhenItGoesThrough) {
  test::spill("requisition.cfg", kRenown900);
  app::Unstored& u = app().unstored;
  GameRecord r;
  r.label = "Skirmish - Victory";
  r.setup = SkirmishSetup{{{1, 1}}, {}, 3, 3, 0};
  // Of two matches before the run's latest: the state is shared, and earlier tests may have
  // played some.
  app().matches_shown += 3;
  u.replays = {{r, app().matches_shown - 2}, {r, app().matches_shown - 1}};
  rpg::MissionWin win;
  win.mission = 3;
  win.elapsed = 600;
  u.wins.push_back({win, 2});
  files::testing::fail_next_writes("replays/replay0.qvr", 1000000, ENOSPC);
  files::testing::fail_next_syncs("requisition.cfg", 1000000, EIO);
  app().screen = menu::MenuState::create();
  frame();
  frame();
  ASSERT_EQ(u.wins.size(), 1u);
  ASSERT_TRUE(u.wins[0].win.score);
  const std::vector<std::string> notes{
      fmt::format("Your win of mission 4 (+{} Renown) is not saved yet: requisition.cfg could not "
                  "be written (Input/output error). The game keeps trying; it is kept until it is "
                  "saved.",
                  u.wins[0].win.score->gained),
      "The replays of 2 earlier matches are not stored yet: replay0.qvr could not be written (No "
      "space left on device). The game keeps trying."};
  EXPECT_EQ(menu()->waiting.notes, notes);
  UiBatch box;
  campaign::draw_file_notices(box, 600, 250, 560, 1, notes, "Not saved yet");
  EXPECT_TRUE(test::holds_drawing(app().ui, box));
  test::save_picture(app().ui, 1920, 1080, "menu_waiting");

  files::testing::fail_next_syncs("requisition.cfg", 0, 0);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(menu()->waiting.notes, std::vector<std::string>{notes[1]});
  EXPECT_EQ(menu()->waiting.saved, std::vector<std::string>{"Your win of mission 4 is saved"});
  UiBatch saved;
  const float h = campaign::draw_notice_box(saved, 600, 250, 560, 1, std::span(&notes[1], 1),
                                            campaign::kWaitingTitle, palette::kAlarm);
  saved.vertices.clear();
  campaign::draw_notice_box(saved, 600, 250 + h, 560, 1, menu()->waiting.saved,
                            campaign::kSavedTitle, palette::kSuccess);
  EXPECT_TRUE(test::holds_drawing(app().ui, saved)) << "on a panel of its own, under the box";
  test::save_picture(app().ui, 1920, 1080, "menu_saved_at_last");
  app().clock += 6.0f;
  frame();
  EXPECT_TRUE(menu()->waiting.saved.empty()) << "said for a few seconds";
  files::testing::fail_next_writes("replays/replay0.qvr", 0, 0);
}

// While a win waits on the menu (the disk refuses every sync), each try opens requisition.cfg
// once, to read it (the write takes the file as that reading found it), and the folder is
// looked through for leftovers of killed writes once, not at every try. Counted as the system
// sees them: the folder's open events (with the closes between them, which keep two opens in a
// row from being told as one).
TEST_F(AppFlow, EachTryOfAWaitingWinReadsTheFileOnceAndTheFolderIsNotListedEachTime) {
  test::spill("requisition.cfg", kRenown900);
  app::Unstored& u = app().unstored;
  rpg::MissionWin win;
  win.elapsed = 600;
  u.wins.push_back({win, 1});
  files::testing::fail_next_syncs("requisition.cfg", 1000000, EIO);
  app().screen = menu::MenuState::create();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_path().c_str(), IN_OPEN | IN_CLOSE), 0);
  int tries = 0;
  for (float t = 0; t < 5.0f; t += kDt) {
    const float next = u.retry.at;
    frame();
    tries += u.retry.at != next;
  }
  ASSERT_EQ(u.wins.size(), 1u);
  int file_opens = 0, folder_listings = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if ((e->mask & IN_OPEN) != 0) {
        if (e->len == 0 && (e->mask & IN_ISDIR) != 0) ++folder_listings;
        if (e->len > 0 && std::string_view(e->name) == "requisition.cfg") ++file_opens;
      }
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_GE(tries, 19) << "a few times a second";
  EXPECT_EQ(file_opens, tries);
  EXPECT_LE(folder_listings, 1);
  files::testing::fail_next_syncs("requisition.cfg", 0, 0);
}

// A side choice whose save failed waits in the application: the mission starts from it, and it is
// stored a moment later, its reward once.
TEST_F(AppFlow, ASideChoiceThatCouldNotBeSavedIsStoredLater) {
  test::spill("requisition.cfg", "renown=900\n");
  app::Unstored u;
  u.choices.push_back({12, 1});  // the second card of mission 13: 250 Renown
  files::testing::fail_next_writes("requisition.cfg", 1, ENOSPC);
  app::store_unstored(u, 0.0f);
  EXPECT_EQ(u.choices.size(), 1u);
  EXPECT_EQ(app::unstored_notes(u),
            std::vector<std::string>{"Your side choice is not saved yet: requisition.cfg could not "
                                     "be written (No space left on device). The game keeps "
                                     "trying."});
  EXPECT_EQ(app::known_progress(u).renown, 1150u) << "what the mission starts from";
  EXPECT_EQ(requisition::load_requisition().renown, 900u);
  app::store_unstored(u, 0.1f);
  EXPECT_EQ(u.choices.size(), 1u) << "not tried again at once";
  app::store_unstored(u, 0.3f);
  EXPECT_TRUE(u.empty());
  EXPECT_EQ(requisition::load_requisition().renown, 1150u);
  u.choices.push_back({12, 1});
  app::store_unstored(u, 1.0f);
  EXPECT_EQ(requisition::load_requisition().renown, 1150u) << "the reward is paid once";
  EXPECT_EQ(app::unstored_at_exit(u), "");
}

using test::names_in;

// Mission 13 won in ten minutes, not scored yet.
rpg::MissionWin mission_13_won() {
  rpg::MissionWin win;
  win.mission = 12;
  win.elapsed = 600;
  return win;
}

// What waits after `win`: the win, and the unlock of the next mission.
app::Unstored waiting_for(const rpg::MissionWin& win) {
  app::Unstored u;
  u.wins.push_back({win, 1});
  u.unlock = win.mission + 1;
  return u;
}

// A won mission waits to be stored in damaged progress files while their writes fail, N tries in
// a row, in each way a disk fails a write (no space, no quota, an I/O error as the file is made,
// a sync the disk refuses, a rename it refuses), then work. Every failed try leaves the file as it
// was and keeps nothing aside, so the game may end at any moment without losing it; the try that
// works keeps every value that read, keeps the old file aside once, and never replaces a kept
// file already there.
TEST(Unstored, AWinStoredInDamagedFilesAfterFailedTriesKeepsWhatTheyHeld) {
  const std::string requisition =
      "renown=12x\nspent=300\nupgrades=2,0,0,0,0,0\nsquads=10000\nsquads_on=10000\n"
      "powers=1,0,0,0\nbest=0,150\nchoices=12:1\nlevel=1\n";
  const std::string campaign = "unlocked=5\nunlocked=5x\n";
  struct Fault {
    const char* name;
    void (*plan)(const std::filesystem::path&, unsigned, int);
    int error;
  };
  const Fault faults[] = {
      {"no space", files::testing::fail_next_writes, ENOSPC},
      {"no quota", files::testing::fail_next_writes, EDQUOT},
      {"I/O error", files::testing::fail_next_writes, EIO},
      {"sync refused", files::testing::fail_next_syncs, EIO},
      {"rename refused", files::testing::fail_next_renames, EIO},
  };
  for (const char* failing : {"requisition.cfg", "campaign.cfg"}) {
    for (const Fault& f : faults) {
      for (const unsigned tries : {1u, 3u}) {
        SCOPED_TRACE(fmt::format("{}, {}, {} tries", failing, f.name, tries));
        test::ScratchDir dir;
        test::spill(dir / "requisition.cfg", requisition);
        test::spill(dir / "campaign.cfg", campaign);
        test::spill(dir / "requisition.cfg.unusable", "kept last week");
        test::spill(dir / "campaign.cfg.unusable", "kept last week");
        const std::vector<std::string> before = names_in(dir.path());
        rpg::MissionWin win = mission_13_won();
        app::Unstored u = waiting_for(win);
        f.plan(dir / failing, tries, f.error);
        float clock = 0.0f;
        for (unsigned i = 0; i < tries; ++i, clock += files::kRetrySeconds) {
          app::store_unstored(u, clock, dir.path());
          EXPECT_FALSE(u.empty());
          EXPECT_EQ(test::slurp(dir / failing), failing == std::string_view("campaign.cfg")
                                                    ? campaign
                                                    : requisition)
              << "after try " << i + 1;
          EXPECT_EQ(test::slurp(dir / (std::string(failing) + ".unusable")), "kept last week");
          EXPECT_FALSE(std::filesystem::exists(dir / (std::string(failing) + ".unusable.1")));
        }
        app::store_unstored(u, clock, dir.path());
        EXPECT_TRUE(u.empty());
        rpg::Progress want = rpg::load_progress(requisition);
        rpg::record_win(want, win);
        EXPECT_EQ(requisition::load_requisition(dir / "requisition.cfg"), want);
        EXPECT_EQ(test::slurp(dir / "campaign.cfg"), "unlocked=13\n");
        for (const char* name : {"requisition.cfg", "campaign.cfg"}) {
          EXPECT_EQ(test::slurp(dir / (std::string(name) + ".unusable")), "kept last week");
        }
        EXPECT_EQ(test::slurp(dir / "requisition.cfg.unusable.1"), requisition);
        EXPECT_EQ(test::slurp(dir / "campaign.cfg.unusable.1"), campaign);
        std::vector<std::string> after = before;
        after.insert(after.end(), {"campaign.cfg.unusable.1", "requisition.cfg.unusable.1"});
        std::sort(after.begin(), after.end());
        EXPECT_EQ(names_in(dir.path()), after) << "each kept once";
      }
    }
  }
}

// The damaged record of the release check: a Renown that does not read beside values that do.
const std::string kDamagedRecord =
    "renown=12x\nspent=300\nupgrades=2,0,0,0,0,0\nbest=0,200\nchoices=12:0\nlevel=2\n";

// A won mission waits to be stored in damaged progress files on a file system without second
// names (FAT refuses every link with EPERM), while the rename of the new file into the damaged
// one's place fails 1, 2 or 3 tries in a row (a move back would be the next rename onto it), and
// whether the system would let a kept copy be dropped again or not. The damaged file stays in its
// place until its replacement is in: after every failed try it holds what it held, the one copy
// of it the first try made stays beside it either way, and nothing says the win is saved; the try
// that works keeps every value that read and the old file once, under the first free kept name.
TEST(Unstored, AWinStoredInDamagedFilesWithoutSecondNamesKeepsEveryValueThatRead) {
  const std::string campaign = "unlocked=5\nunlocked=5x\n";
  for (const char* failing : {"requisition.cfg", "campaign.cfg"}) {
    for (const unsigned renames : {1u, 2u, 3u}) {
      for (const bool droppable : {true, false}) {
        SCOPED_TRACE(fmt::format("{}, {} renames fail, a copy {} be dropped", failing, renames,
                                 droppable ? "could" : "could not"));
        test::ScratchDir dir;
        const std::filesystem::path file = dir / failing;
        const std::string old = failing == std::string_view("campaign.cfg") ? campaign
                                                                            : kDamagedRecord;
        test::spill(dir / "requisition.cfg", kDamagedRecord);
        test::spill(dir / "campaign.cfg", campaign);
        test::spill(dir / (std::string(failing) + ".unusable"), "kept last week");
        const std::filesystem::path copy = dir / (std::string(failing) + ".unusable.1");
        rpg::MissionWin win = mission_13_won();
        app::Unstored u = waiting_for(win);
        files::testing::fail_next_links(file, 1000000, EPERM);
        files::testing::fail_next_renames_onto(file, renames, EIO);
        files::testing::fail_next_removes(copy, droppable ? 0 : 1000000, EIO);
        float clock = 0.0f;
        for (unsigned i = 0; i < renames; ++i, clock += files::kRetrySeconds) {
          testing::internal::CaptureStderr();
          app::store_unstored(u, clock, dir.path());
          testing::internal::GetCapturedStderr();
          EXPECT_FALSE(u.empty()) << "after try " << i + 1;
          EXPECT_EQ(test::slurp(file), old) << "in its place after try " << i + 1;
          EXPECT_TRUE(std::filesystem::exists(copy)) << "kept for the next try";
          EXPECT_TRUE(u.stored_late.empty()) << "nothing is said saved";
        }
        testing::internal::CaptureStderr();
        app::store_unstored(u, clock, dir.path());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(u.empty());
        rpg::Progress want = rpg::load_progress(kDamagedRecord);
        rpg::record_win(want, win);
        EXPECT_EQ(requisition::load_requisition(dir / "requisition.cfg"), want);
        EXPECT_EQ(test::slurp(dir / "campaign.cfg"), "unlocked=13\n");
        EXPECT_EQ(test::slurp(dir / (std::string(failing) + ".unusable")), "kept last week");
        EXPECT_EQ(test::slurp(copy), old) << "kept once";
        EXPECT_FALSE(std::filesystem::exists(copy.string() + ".2"));
        EXPECT_NE(said.find(fmt::format("kept as {}, and a new one is started", copy.string())),
                  std::string::npos)
            << said;
        const std::string other =
            failing == std::string_view("campaign.cfg") ? "requisition.cfg" : "campaign.cfg";
        std::vector<std::string> names{"campaign.cfg", "requisition.cfg", other + ".unusable",
                                       copy.filename(), std::string(failing) + ".unusable"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names_in(dir.path()), names) << "no more copies than one of each file";
        files::testing::fail_next_links(file, 0, 0);
        files::testing::fail_next_removes(copy, 0, 0);
      }
    }
  }
}

// What the first reading of a damaged file held goes on with the win that waits: a try that
// finds the file gone (the player moved it away, or a disk dropped it) stores the win on those
// values, not on a new record, whether the application's next try stores it, the requisition
// screen opened meanwhile does, or that screen could not either and handed the win back as it
// closed, before the file went.
TEST_F(AppFlow, ATryThatFindsTheFileGoneGoesOnFromWhatAnEarlierTryRead) {
  enum Stores { kNextTry, kShop, kTryAfterTheShop };
  for (const Stores stores : {kNextTry, kShop, kTryAfterTheShop}) {
    SCOPED_TRACE(stores == kNextTry ? "the next try stores it"
                 : stores == kShop  ? "the requisition screen stores it"
                                    : "a try after the requisition screen stores it");
    test::spill("requisition.cfg", kDamagedRecord);
    app::Unstored& u = app().unstored;
    rpg::MissionWin win;
    win.mission = 12;
    win.elapsed = 600;
    u.wins.push_back({win, 1});
    // The try of the application; then the screen's save as it opens and as it is left.
    files::testing::fail_next_writes("requisition.cfg", stores == kTryAfterTheShop ? 3 : 1,
                                     ENOSPC);
    app().screen = menu::MenuState::create();
    menu()->screen = menu::MenuScreen::Campaign;
    frame();
    ASSERT_EQ(u.wins.size(), 1u) << "the first try failed";
    if (stores == kTryAfterTheShop) {
      click(270, 572 + 70 + 50 + 10);  // Requisition
      ASSERT_TRUE(std::holds_alternative<app::RequisitionView>(app().screen));
      app().input.keys_pressed.push_back(frame::code(frame::Key::Escape));
      frame();
      ASSERT_NE(menu(), nullptr);
      ASSERT_EQ(u.wins.size(), 1u) << "handed back";
    }
    std::filesystem::rename("requisition.cfg", "elsewhere.cfg");
    if (stores == kShop) {
      click(270, 572 + 70 + 50 + 10);  // Requisition
      ASSERT_TRUE(std::holds_alternative<app::RequisitionView>(app().screen));
    } else {
      for (int i = 0; i < 20; ++i) frame();
    }
    EXPECT_TRUE(u.wins.empty());
    rpg::Progress want = rpg::load_progress(kDamagedRecord);
    rpg::record_win(want, win);
    EXPECT_EQ(requisition::load_requisition(), want);
    app().screen = menu::MenuState::create();
    std::filesystem::remove("requisition.cfg");
    forget_files();
  }
}

// Once the waiting wins are stored, what the tries read of the file is theirs no more: a file the
// player then removes (to start the campaign afresh) stays a new campaign for the next win, which
// does not bring back the record the file held before.
TEST(Unstored, AFileRemovedAfterTheWinsAreStoredStartsAfresh) {
  test::ScratchDir dir;
  test::spill(dir / "requisition.cfg", kRenown900);
  rpg::MissionWin first = mission_13_won();
  app::Unstored u = waiting_for(first);
  app::store_unstored(u, 0.0f, dir.path());
  ASSERT_TRUE(u.empty());
  std::filesystem::remove(dir / "requisition.cfg");

  rpg::MissionWin next;
  next.elapsed = 300;
  u.wins.push_back({next, 2});
  app::store_unstored(u, files::kRetrySeconds, dir.path());
  ASSERT_TRUE(u.empty());
  rpg::Progress want;
  rpg::record_win(want, next);
  EXPECT_EQ(requisition::load_requisition(dir / "requisition.cfg"), want);
}

// A replay that waits because an older one will not move up (another user's file in a shared
// folder): the note names that file, and the tries, each of which writes and syncs the whole new
// replay, come less and less often while it keeps failing, up to kLongestReplayWait apart. It is
// stored once the move works, and the list keeps every replay it had but the oldest; the next
// replay that fails is tried again soon.
TEST(Unstored, AReplayThatWillNotMoveIsNamedAndTriedLessOften) {
  test::ScratchDir dir;
  GameRecord r;
  r.setup = SkirmishSetup{{{1, 1}}, {}, 3, 3, 0};
  for (int n = 0; n < 6; ++n) {
    r.label = fmt::format("match {}", n);
    ASSERT_TRUE(record::store_replay(r, dir.path()));
  }
  app::Unstored u;
  r.label = "match 6";
  u.replays.push_back({r, 7});
  constexpr unsigned kFailures = 10;
  files::testing::fail_next_renames(record::replay_path(2, dir.path()), kFailures, EACCES);
  app::store_unstored(u, 0.0f, dir.path());
  EXPECT_EQ(app::unstored_notes(u, 7),
            std::vector<std::string>{"The replay of this match is not stored yet: replay2.qvr "
                                     "could not be moved to replay3.qvr (Permission denied). The "
                                     "game keeps trying."});
  float stored_at = -1.0f;
  for (float clock = 0.0f; clock < 60.0f && stored_at < 0.0f; clock += 0.05f) {
    app::store_unstored(u, clock, dir.path());
    if (u.replays.empty()) stored_at = clock;
  }
  // Ten failures four times a second would be over in 2.5 s. Waiting twice as long each time, up
  // to 8 s, the tenth try comes 0.25 + 0.5 + 1 + 2 + 4 + 8 x 4 s after the first, and the
  // eleventh, which works, 8 s after that.
  EXPECT_NEAR(stored_at, 47.75f, 0.6f) << "each try comes at the first frame it is due";
  for (std::size_t k = 0; k < record::kReplays; ++k) {
    const auto stored = record::load_replay(k, dir.path());
    ASSERT_TRUE(stored) << k;
    EXPECT_EQ(stored->label, fmt::format("match {}", 6 - k));
  }
  EXPECT_EQ(u.stored_late, std::vector<std::string>{"The waiting replay is stored"});

  // The back-off ends with the try that worked: the next match's replay, which a full disk
  // refuses once, is tried again a quarter of a second later, not 8 s.
  r.label = "match 7";
  u.replays.push_back({r, 8});
  u.replay_retry.now();  // as the end of that match makes its first try at once
  files::testing::fail_next_writes(record::replay_path(0, dir.path()), 1, ENOSPC);
  const float failed_at = stored_at + 1.0f;
  app::store_unstored(u, failed_at, dir.path());
  ASSERT_EQ(u.replays.size(), 1u);
  app::store_unstored(u, failed_at + files::kRetrySeconds, dir.path());
  EXPECT_TRUE(u.replays.empty()) << "tried again soon";
}

// What is said on standard error when the game ends with something still unsaved: every part
// that waits, alone or with others, and nothing when none does, as Unstored::empty() says; the
// reasons after the list, with no brackets inside brackets.
TEST(Unstored, WhatIsLostAtExitIsSaid) {
  rpg::MissionWin win;
  win.mission = 2;
  win.score = rpg::MissionScore{100, 0, 50, 0, 0, 150, 150, 0};
  GameRecord replay;
  const std::string full = "requisition.cfg could not be written (No space left on device)";
  const auto with = [&](auto change) {
    app::Unstored u;
    change(u);
    return u;
  };
  const struct {
    app::Unstored u;
    std::string said;
  } cases[] = {
      {{}, ""},
      {with([&](app::Unstored& u) { u.wins.push_back({win, 1}); }),
       "Quorvane ended before it could save the win of mission 3 (+150 Renown), so it is lost"},
      {with([&](app::Unstored& u) { u.choices.push_back({4, 1}); }),
       "Quorvane ended before it could save a side choice, so it is lost"},
      {with([&](app::Unstored& u) { u.purchases = true; }),
       "Quorvane ended before it could save your purchases, so they are lost"},
      {with([&](app::Unstored& u) { u.unlock = 3; }),
       "Quorvane ended before it could save the unlock of mission 4, so it is lost"},
      {with([&](app::Unstored& u) {
         u.replays.push_back({replay, 1});
         u.replays.push_back({replay, 2});
         u.replay_problem = "replay0.qvr could not be written (No space left on device)";
       }),
       "Quorvane ended before it could save 2 replays, so they are lost: replay0.qvr could not "
       "be written (No space left on device)"},
      {with([&](app::Unstored& u) {
         u.wins.push_back({win, 1});
         u.unlock = 3;
         u.progress_problem = full;
         u.unlock_problem = "campaign.cfg could not be read (Permission denied)";
       }),
       "Quorvane ended before it could save the win of mission 3 (+150 Renown) and the unlock of "
       "mission 4, so they are lost: requisition.cfg could not be written (No space left on "
       "device); campaign.cfg could not be read (Permission denied)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::unstored_at_exit(c.u), c.said);
    EXPECT_EQ(c.u.empty(), c.said.empty()) << c.said;
  }
}

TEST_F(AppFlow, ReplayedMissionOpensTheShopWithEveryMissionWonSoFar) {
  ASSERT_TRUE(menu::raise_campaign_progress(12));
  app::start_campaign_mission(app(), 0);
  ASSERT_NE(play(), nullptr);
  force_victory();
  EXPECT_EQ(menu::read_campaign_progress(), 12u);  // a replay never lowers the count
  click(kEndX, kEndButtons - 58 + 20);           // Requisition
  auto* shop = std::get_if<app::RequisitionView>(&app().screen);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->screen->next_mission, 1u);
  // Twelve missions won give three squadron and three power slots; mission 1's own count would
  // give one and two.
  EXPECT_EQ(shop->screen->unlocked, 12u);
  EXPECT_EQ(requisition::squad_slots(shop->screen->unlocked), 3u);
  EXPECT_EQ(requisition::power_slots(shop->screen->unlocked), 3u);
}

// The replay list reads only each file's header; a replay damaged further on is found when it is
// chosen: nothing starts, and its entry says "Damaged", and why, from then on.
TEST_F(AppFlow, AReplayDamagedPastItsHeaderIsMarkedWhenChosen) {
  GameRecord r;
  r.label = "Skirmish - Victory";
  r.setup = SkirmishSetup{{{1, 1}}, {}, 3, 3, 0};
  r.ticks = 100;
  std::vector<std::uint8_t> bytes = record::encode(r);
  bytes[bytes.size() - 4] = 1;  // one log entry, at a tick past the end of the match
  bytes.insert(bytes.end(), {200, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(record::write_file("replay0", bytes));

  app().screen = menu::MenuState::create();
  menu()->screen = menu::MenuScreen::Replays;
  frame();
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->replays[0].listing.label,
            std::optional<std::string>("Skirmish - Victory  (00:05)"));
  click(100, 270 + 20);
  frame();
  ASSERT_NE(menu(), nullptr) << "nothing to play";
  EXPECT_EQ(record::listing_text(menu()->replays[0].listing), "Damaged");
  EXPECT_TRUE(menu()->replays[0].told) << "and it says why beside it";
}

// Which writing of the file is there: a save writes a fresh file beside it and renames it over,
// so every save leaves another file in its place, even with the same bytes.
std::optional<ino_t> written_file(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_ino;
}

// Only a match the player plays keeps what its neural player learned. The menu's background
// battle read brain.bin when the run began, and a replay builds a neural player of its own: were
// either to write back, the played match would be lost from the count and from the weights.
TEST_F(AppFlow, OnlyAPlayedMatchWritesTheBrain) {
  const std::filesystem::path brain = neural::kBrainFile;
  const std::uint32_t shipped = neural::default_brain().games;
  auto run = std::make_unique<app::AppState>(app::initial_state());
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) app::update_frame(*run, kDt, kW, kH);
  };
  frames(3);  // the background battle behind the menu learns too, in memory

  // A match left half-way, as the end of the run leaves it: what it learned so far is kept,
  // without a game to count.
  app::start_from_setup(*run, menu::default_skirmish_setup());
  ASSERT_TRUE(std::holds_alternative<app::PlayScreen>(run->screen));
  frames(3);
  run->screen = menu::MenuState::create();
  ASSERT_TRUE(written_file(brain));
  EXPECT_EQ(neural::load_brain_file(brain)->games, shipped);

  // A match played to its end counts one game more.
  app::start_from_setup(*run, menu::default_skirmish_setup());
  auto* play = std::get_if<app::PlayScreen>(&run->screen);
  ASSERT_NE(play, nullptr);
  Session& s = *play->session;
  s.world.outcome = s.world.players[s.local_player].team;
  const std::optional<ino_t> before_end = written_file(brain);
  app::update_frame(*run, 2 * kTickSeconds, kW, kH);  // the ticks that see the match decided
  const std::optional<ino_t> played = written_file(brain);
  ASSERT_NE(played, before_end) << "the match's end saves the brain";
  EXPECT_EQ(neural::load_brain_file(brain)->games, shipped + 1);

  // Its replay, watched to the menu, and the end of the run write nothing.
  const std::optional<GameRecord> replay = record::load_replay(0);
  ASSERT_TRUE(replay);
  app::start_replay(*run, *replay);
  ASSERT_TRUE(std::holds_alternative<app::PlayScreen>(run->screen));
  frames(3);
  run->screen = menu::MenuState::create();
  frames(3);
  EXPECT_EQ(written_file(brain), played);
  run.reset();
  EXPECT_EQ(written_file(brain), played);
  EXPECT_EQ(neural::load_brain_file(brain)->games, shipped + 1);
}

TEST_F(AppFlow, MenuKeepsNoBackgroundSoundAndQuits) {
  app().screen = menu::MenuState::create();
  // Nothing plays the background battle's requests; they must not pile up behind the menu.
  Session& back = *app().backdrop;
  back.voice_queue.push_back("line");
  back.barks.push_back({"compact", "select"});
  back.announcements.push_back({});
  frame();
  EXPECT_TRUE(back.voice_queue.empty());
  EXPECT_TRUE(back.barks.empty());
  EXPECT_TRUE(back.announcements.empty());

  app::start_campaign_mission(app(), 999);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->screen, menu::MenuScreen::Main);
  click(100, 250 + 6 * 64 + 20);
  EXPECT_TRUE(app().quit);
  app().quit = false;
}

TEST_F(AppFlow, MusicFollowsTheScreenAndMKeyMutes) {
  test::TestSound sound(true);
  app().sound = std::move(sound.system);
  app().music_key.clear();
  app().screen = menu::MenuState::create();
  frame();
  EXPECT_EQ(app().music_key, "menu");
  EXPECT_EQ(app().sound->expected_track(), std::optional<std::string>("frontier"));

  // The campaign list's way into the shop keeps the menu's music.
  click(100, 250 + 64 + 20);
  click(300, 572 + 70 + 50 + 10);
  ASSERT_TRUE(std::holds_alternative<app::RequisitionView>(app().screen));
  EXPECT_EQ(app().music_key, "menu");

  app::start_campaign_mission(app(), 11);  // not unlocked, but a start by index plays it
  ASSERT_NE(play(), nullptr);
  frame();
  EXPECT_EQ(app().music_key, "mission11");
  EXPECT_EQ(app().sound->expected_track(), std::optional<std::string>("requiem"));
  // The map's attack alerts are asked for once, three per star system.
  const std::size_t systems = play()->session->world.map.systems.size();
  ASSERT_NE(sound.voice, nullptr);
  EXPECT_EQ(sound.voice->asked.size(), 3 * systems);
  frame();
  EXPECT_EQ(sound.voice->asked.size(), 3 * systems);

  const bool muted = app().sound->muted();
  app().input.keys_pressed.push_back(frame::code(frame::Key::M));
  frame();
  EXPECT_NE(app().sound->muted(), muted);
  app().input.keys_pressed.push_back(frame::code(frame::Key::M));
  frame();
  EXPECT_EQ(app().sound->muted(), muted);

  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// Volumes that cannot be kept for the next game (a full disk) still hold in this one, and the
// match says the next will not have them.
TEST_F(AppFlow, VolumesThatCannotBeSavedAreSaid) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  app::start_from_setup(app(), menu::default_skirmish_setup());
  ASSERT_NE(play(), nullptr);
  play()->ui.menu_open = true;
  files::testing::fail_next_writes("settings.cfg", 1, ENOSPC);
  drag_music();
  EXPECT_FALSE(std::filesystem::exists("settings.cfg"));
  ASSERT_FALSE(play()->session->hints.empty());
  EXPECT_EQ(play()->session->hints.back().text,
            "The volumes are not saved for the next game (No space left on device)");
  EXPECT_GT(app().sound->volumes().music, 0.5f) << "in force all the same";
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// A volume moved and saved is what settings.cfg holds from then on: a later click in the pause
// menu that moves no slider (Save Game) writes the file no second time.
TEST_F(AppFlow, AVolumeSavedOnceIsNotWrittenAgainByAClickThatMovesNoSlider) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  app::start_from_setup(app(), menu::default_skirmish_setup());
  ASSERT_NE(play(), nullptr);
  play()->ui.menu_open = true;
  drag_music();
  const std::optional<ino_t> saved = written_file("settings.cfg");
  ASSERT_TRUE(saved) << "the moved level is kept for the next game";
  const float x0 = kW / 2 - 180, y0 = 0.42f * kH - 275;
  click(x0 + 60, y0 + 70 + 2 * 50 + 20);  // Save Game
  app().input.buttons_released[frame::kLeft] = true;
  frame();
  EXPECT_TRUE(play()->ui.save_open) << "the click landed";
  EXPECT_EQ(written_file("settings.cfg"), saved) << "written once";
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// A click on the Music track whose press and release both come before one frame (a slow frame of
// the software renderer) moves the level there, and saves it once the release is seen.
TEST_F(AppFlow, AClickOnAVolumeTrackWithinOneFrameMovesAndSavesTheLevel) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  ASSERT_NO_FATAL_FAILURE(open_pause_menu());
  window_click(kTrackX + 0.8f * kTrackW, kMusicRow + 10, app().clock);
  frame();
  EXPECT_NEAR(app().sound->volumes().music, 0.8f, 0.01f) << "the click moved the level";
  frame();  // the release
  EXPECT_NE(test::slurp("settings.cfg").find("volumes="), std::string::npos)
      << "kept for the next game";
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// Clicks on the Effects, Voices and Music tracks 200 ms apart, all before one frame (a frame of
// the software renderer on a loaded processor lasts longer): each moves its own level, in turn.
TEST_F(AppFlow, ClicksOnThreeVolumeTracksWithinOneFrameEachMoveTheirLevel) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  ASSERT_NO_FATAL_FAILURE(open_pause_menu());
  const struct {
    float row, level;
  } clicks[] = {{kMusicRow + 68, 0.2f}, {kMusicRow + 34, 0.5f}, {kMusicRow, 0.8f}};
  double clock = app().clock;
  for (const auto& c : clicks) {
    window_click(kTrackX + c.level * kTrackW, c.row + 10, clock);
    clock += 0.2;
  }
  for (int f = 0; f < 8; ++f) frame();
  const Volumes v = app().sound->volumes();
  EXPECT_NEAR(v.effects, 0.2f, 0.01f);
  EXPECT_NEAR(v.voices, 0.5f, 0.01f);
  EXPECT_NEAR(v.music, 0.8f, 0.01f);
  EXPECT_NE(test::slurp("settings.cfg").find("volumes=0.80,0.50,0.20"), std::string::npos)
      << "kept for the next game";
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

// A click sound started in the last frame: the mixer has not moved it on yet.
bool click_sounded(const SoundSystem& sound) {
  const ClipRef click = sound.effects()[7];
  for (const ActiveSound& a : sound.mixer().sounds()) {
    if (a.clip == click && a.position == 0.0) return true;
  }
  return false;
}

TEST_F(AppFlow, ClicksSoundOnButtonsAndPanelsButNotOverTheWorld) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  app::start_campaign_mission(app(), 0);
  ASSERT_NE(play(), nullptr);
  app::Screen match = std::move(app().screen);
  enum Kind { kMenu, kShop, kBriefing, kMatch };
  struct Case {
    Kind screen;
    float y;
    bool sounds;
  };
  // At 1080 px the top bar is 36 px high and the bottom panel 222 px.
  const Case cases[] = {
      {kMenu, 540, true},      {kShop, 540, true},      {kBriefing, 20, true},
      {kBriefing, 540, false}, {kBriefing, 1000, true}, {kMatch, 20, true},
      {kMatch, 540, false},    {kMatch, 857, false},    {kMatch, 859, true},
  };
  for (const Case& c : cases) {
    switch (c.screen) {
      case kMenu: app().screen = menu::MenuState::create(); break;
      case kShop:
        app().screen = app::RequisitionView{std::make_unique<requisition::RequisitionScreen>(
            requisition::RequisitionScreen::create(1, 1, std::nullopt))};
        break;
      case kBriefing:
        app().screen = app::BriefingView{std::make_unique<briefing::BriefingState>(
            briefing::BriefingState::create(app().defs, 0, requisition::kProgressFile,
                                            app().clips, app().art))};
        break;
      case kMatch: std::swap(app().screen, match); break;
    }
    click(kW / 2, c.y);
    EXPECT_EQ(click_sounded(*app().sound), c.sounds) << "screen " << c.screen << " at y " << c.y;
    if (c.screen == kMatch) std::swap(app().screen, match);
  }
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

TEST_F(AppFlow, CutsceneSilencesWhatWasQueuedBeforeItAndCutsItsLineAtOnce) {
  test::TestSound sound(false);
  app().sound = std::move(sound.system);
  app::start_campaign_mission(app(), 0);
  ASSERT_NE(play(), nullptr);
  Session& s = *play()->session;
  // A line the match queued in the tick that also starts a scene: the scene begins over silence.
  s.voice_queue.push_back("voice/before_the_scene");
  Cinematic scene;
  scene.lines = {{"Admiral Okonkwo", "Hold the line."}, {"Captain Vance", "Holding."}};
  s.cinematic = scene;
  frame();
  ASSERT_TRUE(s.cinematic && s.cinematic->started);
  for (const std::string& line : app().sound->queued_lines()) {
    EXPECT_NE(line, "voice/before_the_scene");
  }
  // Escape skips the scene; the voice is stopped in the frame of the key, not one later.
  app().input.keys_pressed.push_back(frame::code(frame::Key::Escape));
  frame();
  EXPECT_FALSE(s.voice_stop);
  EXPECT_FALSE(play()->ui.menu_open) << "the scene takes the key, not the pause menu";
  EXPECT_TRUE(!s.cinematic || s.cinematic->next_line == scene.lines.size());
  app().screen = menu::MenuState::create();
  app().sound.reset();
}

TEST(ScriptedClicks, ReadsWellFormedEntriesOnly) {
  using app::ScriptedClick;
  EXPECT_EQ(app::parse_scripted_clicks("3:150:225, 8:150.5:570"),
            (std::vector<ScriptedClick>{{3, 150, 225}, {8, 150.5f, 570}}));
  EXPECT_EQ(app::parse_scripted_clicks("1:2,x:1:1,2:nan:1,4:1:1:1,,5:1:-1"),
            (std::vector<ScriptedClick>{{5, 1, -1}}));
  frame::InputState in;
  app::InputQueue later;
  const auto clicks = app::parse_scripted_clicks("2:10:20");
  app::apply_scripted_clicks(clicks, 1, in, later, 0.0);
  EXPECT_FALSE(in.buttons_pressed[frame::kLeft]);
  app::apply_scripted_clicks(clicks, 2, in, later, 0.0);
  EXPECT_TRUE(in.buttons_pressed[frame::kLeft]);
  EXPECT_TRUE(in.buttons_down[frame::kLeft]) << "a whole click, as quick as a player's";
  EXPECT_EQ(in.mouse, (std::array<float, 2>{10, 20}));
  app::end_input_frame(in, later);
  EXPECT_TRUE(in.buttons_released[frame::kLeft]);
}

}  // namespace
}  // namespace qv::screen_flow_cases

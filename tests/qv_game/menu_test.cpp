// The front-end menu driven by scripted mouse frames: the main page, the skirmish setup and its
// random seats, the campaign list's unlocks and difficulty, and the save and replay lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <fstream>
#include <memory>

#include "../common/file_faults.h"
#include "../common/scratch_dir.h"
#include "hud_fixtures.h"
#include "text_boxes.h"
#include "qv_data/campaign/campaign.h"
#include "qv_data/data.h"
#include "qv_game/campaign/file_notices.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/menu/pages.h"
#include "qv_game/session/record.h"
#include "qv_base/safe_file.h"
#include "qv_sim/pcg32.h"

namespace qv::scripted_menu_cases {
namespace {

using menu::MenuAction;
using menu::MenuScreen;
using menu::ListEntry;
using menu::MenuState;

// 1920 x 1080 gives the menu a scale of 1, so the positions below are the layout's own numbers.
constexpr float kW = 1920, kH = 1080;

const Defs& defs() {
  static const Defs d = data::build_defs();
  return d;
}

struct MenuFixture : ::testing::Test {
  test::ScratchDir dir;
  MenuState menu = [this] {
    MenuState m = MenuState::create();
    m.root = dir.path();
    return m;
  }();
  UiBatch ui;
  float time = 0.0f;  // the application's clock, which only a retry of a failed reading needs

  MenuAction frame(float x, float y, bool click) {
    ui.vertices.clear();
    return menu::menu_frame(menu, defs(), test::mouse_at(x, y, click), ui, kW, kH, time);
  }
  // The campaign page reads its files as it opens, and after its own saves: a file changed behind
  // its back shows once it is opened again.
  void reopen_campaign_page() { menu.campaign_files.reset(); }
  MenuAction click(float x, float y) { return frame(x, y, true); }
  // Whether the last frame drew the campaign list's notice box holding these notices (the
  // troubles, then what was kept), right of the Renown and difficulty block of an act of five
  // missions.
  bool shows_notices(const std::vector<std::string>& trouble,
                     const std::vector<std::string>& kept = {}) const {
    UiBatch want;
    campaign::draw_file_notices(want, 680, 572 + 70, 560, 1, campaign::FileNotices{trouble, kept});
    return test::holds_drawing(ui, want);
  }
  // The rows of the load or replay list beside which the last frame drew a note under `title`.
  std::vector<int> notes_beside(std::string_view title) const {
    std::vector<int> rows;
    for (int i = 0; i < 6; ++i) {
      if (test::text_drawn(ui, 660 + 12, 270 + 76.0f * i + 12, 17, palette::kWarning, title)) {
        rows.push_back(i);
      }
    }
    return rows;
  }
};

bool is_none(const MenuAction& a) { return std::holds_alternative<menu::action::None>(a); }

TEST_F(MenuFixture, MainPageButtonsOpenTheirPagesAndQuitActsAtOnce) {
  const std::pair<int, MenuScreen> rows[] = {
      {0, MenuScreen::SkirmishSetup}, {1, MenuScreen::Campaign}, {2, MenuScreen::LoadGame},
      {3, MenuScreen::Lobby},         {4, MenuScreen::Replays},  {5, MenuScreen::Factions},
  };
  for (const auto& [k, page] : rows) {
    menu.screen = MenuScreen::Main;
    menu.codex_faction = 3;
    EXPECT_TRUE(is_none(click(100, 250 + 64.0f * k + 20)));
    EXPECT_EQ(menu.screen, page) << k;
    if (page == MenuScreen::Factions) {
      EXPECT_EQ(menu.codex_faction, 0);
    }
  }
  // The footer is drawn in an ordinary frame and not in the frame that quits.
  menu.screen = MenuScreen::Main;
  frame(0, 0, false);
  EXPECT_TRUE(test::colour_in(ui, palette::kDim, 80, kH - 40, 700, kH));
  EXPECT_TRUE(std::holds_alternative<menu::action::Quit>(click(100, 250 + 64 * 6 + 20)));
  EXPECT_FALSE(test::colour_in(ui, palette::kDim, 80, kH - 40, 700, kH));
  // Below the seventh button nothing answers.
  EXPECT_TRUE(is_none(click(100, 250 + 64 * 7 + 20)));
  EXPECT_EQ(menu.screen, MenuScreen::Main);
}

TEST_F(MenuFixture, SkirmishSetupEditsAndStarts) {
  const menu::StartSetup d = menu::default_skirmish_setup();
  EXPECT_FALSE(d.mission);
  ASSERT_EQ(d.opponents.size(), 1u);
  EXPECT_FALSE(d.opponents[0]);
  EXPECT_TRUE(d.ally_seats.empty());
  EXPECT_EQ(d.systems, 3u);
  EXPECT_EQ(d.seed, 1u);
  EXPECT_FALSE(d.autoplay);
  EXPECT_EQ(d.difficulty, 1);
  EXPECT_EQ(d.faction, 0);
  EXPECT_EQ(menu.setup, d);

  menu.screen = MenuScreen::SkirmishSetup;
  std::ofstream(dir / "brain.bin") << "not a brain";  // falls back to the built-in weights
  frame(0, 0, false);
  ASSERT_TRUE(menu.brain_games.has_value());

  // The first seat row cycles Random -> faction 0 -> faction 1.
  click(300, 450);
  click(300, 450);
  EXPECT_EQ(menu.setup.opponents[0], std::optional<std::uint8_t>(1));
  // Three opponents, then one: the first keeps its choice.
  click(360, 400);
  EXPECT_EQ(menu.setup.opponents.size(), 3u);
  click(270, 400);
  ASSERT_EQ(menu.setup.opponents.size(), 1u);
  EXPECT_EQ(menu.setup.opponents[0], std::optional<std::uint8_t>(1));
  // The last faction cycles back to Random.
  menu.setup.opponents[0] = static_cast<std::uint8_t>(defs().factions.size() - 1);
  click(300, 450);
  EXPECT_FALSE(menu.setup.opponents[0]);
  // One ally adds a row; the AI level, systems and seed rows move down with it.
  click(590, 400);
  ASSERT_EQ(menu.setup.ally_seats.size(), 1u);
  const float y_ai = 438 + 2 * 40 + 6;
  click(170 + 2 * 110 + 10, y_ai + 10);
  EXPECT_EQ(menu.setup.difficulty, 2);
  const float y_sys = y_ai + 70;
  click(200 + 5 * 54 + 10, y_sys + 10);
  EXPECT_EQ(menu.setup.systems, 8u);
  const float y_seed = y_sys + 46;
  click(250, y_seed + 10);
  EXPECT_EQ(menu.setup.seed, 2u);
  menu.setup.seed = 999;
  click(250, y_seed + 10);
  EXPECT_EQ(menu.setup.seed, 1u);
  // A second faction row: faction 5 sits in column 1 of row 1.
  click(80 + 158 + 20, 258 + 48 + 20);
  EXPECT_EQ(menu.setup.faction, 5);

  const MenuAction start = click(100, y_seed + 80);
  ASSERT_TRUE(std::holds_alternative<menu::action::Start>(start));
  EXPECT_EQ(std::get<menu::action::Start>(start).setup, menu.setup);
  EXPECT_EQ(menu.screen, MenuScreen::SkirmishSetup);
  click(420, y_seed + 80);
  EXPECT_EQ(menu.screen, MenuScreen::Main);
}

TEST(MenuSetup, RandomSeatsComeFromSeedAndFaction) {
  const menu::StartSetup d = menu::default_skirmish_setup();
  Pcg32 g = Pcg32::from_seed(31);  // seed 1 * 31 + faction 0
  const auto first = static_cast<std::uint8_t>((7ull * g.next_u32()) >> 32);
  const auto second = static_cast<std::uint8_t>((7ull * g.next_u32()) >> 32);
  EXPECT_EQ(menu::resolve_random_choices(d, 7).opponents, std::vector<std::uint8_t>{first});
  EXPECT_EQ(menu::resolve_random_choices(d, 7), menu::resolve_random_choices(d, 7));

  // Set seats draw nothing; allies continue the opponents' stream.
  menu::StartSetup s = d;
  s.opponents = {std::uint8_t{6}, std::nullopt};
  s.ally_seats = {std::nullopt, std::uint8_t{2}};
  const menu::ResolvedSeats r = menu::resolve_random_choices(s, 7);
  EXPECT_EQ(r.opponents, (std::vector<std::uint8_t>{6, first}));
  EXPECT_EQ(r.ally_seats, (std::vector<std::uint8_t>{second, 2}));

  // The player's faction feeds the stream: some faction draws differently.
  bool differs = false;
  for (std::uint8_t f = 1; f < 7; ++f) {
    s = d;
    s.faction = f;
    differs |= menu::resolve_random_choices(s, 7).opponents[0] != first;
  }
  EXPECT_TRUE(differs);
  s = d;
  s.opponents = {std::nullopt, std::nullopt};
  EXPECT_EQ(menu::resolve_random_choices(s, 0).opponents, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(MenuFixture, CampaignListFollowsTheUnlockNumber) {
  menu.screen = MenuScreen::Campaign;
  // A fresh profile: only the first mission is playable, acts 2 to 6 are locked.
  EXPECT_TRUE(is_none(click(100, 292 + 70 + 20)));  // mission 2 is locked
  click(80 + 128 + 20, 210);                        // the act 2 tab is locked
  EXPECT_FALSE(menu.campaign_act);
  const MenuAction first = click(100, 292 + 20);
  ASSERT_TRUE(std::holds_alternative<menu::action::ChooseMission>(first));
  EXPECT_EQ(std::get<menu::action::ChooseMission>(first).mission, 0u);

  std::ofstream(dir / "campaign.cfg") << "unlocked=6\n";
  frame(5, 5, false);
  EXPECT_EQ(menu.campaign_files->unlock.unlocked, 0u) << "read as the page opened, not each frame";
  reopen_campaign_page();
  click(80 + 128 + 20, 210);
  EXPECT_EQ(menu.campaign_act, std::optional<std::uint64_t>(2));
  // Act 2 starts at mission 5: its first button is completed, its second the current one.
  const MenuAction second = click(100, 292 + 70 + 20);
  ASSERT_TRUE(std::holds_alternative<menu::action::ChooseMission>(second));
  EXPECT_EQ(std::get<menu::action::ChooseMission>(second).mission, 6u);
  EXPECT_TRUE(is_none(click(100, 292 + 2 * 70 + 20)));

  const Mission m = campaign::default_campaign()[6];
  EXPECT_EQ(menu::mission_subtitle(m, 7), m.label + " - completed");
  EXPECT_EQ(menu::mission_subtitle(m, 6), m.label);
  EXPECT_EQ(menu::mission_subtitle(m, 5), "Locked");
}

TEST_F(MenuFixture, SelectedMissionShowsItsActUntilATabIsChosen) {
  menu.screen = MenuScreen::Campaign;
  std::ofstream(dir / "campaign.cfg") << "unlocked=6\n";
  // The act shown decides what the second button of the list is: mission 1 in act 1, mission 6
  // in act 2.
  const auto second_button = [&] {
    const MenuAction a = click(100, 292 + 70 + 20);
    EXPECT_TRUE(std::holds_alternative<menu::action::ChooseMission>(a));
    return std::holds_alternative<menu::action::ChooseMission>(a)
               ? std::get<menu::action::ChooseMission>(a).mission
               : 999;
  };
  menu.campaign_mission = 1;
  EXPECT_EQ(second_button(), 1u);
  menu.campaign_mission = 6;
  EXPECT_EQ(second_button(), 6u);
  menu.campaign_mission = 99;  // no such mission: the act of the furthest unlocked one
  EXPECT_EQ(second_button(), 6u);
  menu.campaign_mission = 0;
  menu.campaign_act = 2;  // a tab the player chose wins
  EXPECT_EQ(second_button(), 6u);
}

TEST_F(MenuFixture, CampaignDifficultyIsSavedOnlyWhenItChanges) {
  menu.screen = MenuScreen::Campaign;
  // Act 1 has five missions, so the difficulty row stands at 572 + 70 + 96.
  const float y = 572 + 70 + 96 + 10;
  const auto button = [&](int k) { return 190 + 116.0f * k + 10; };
  const auto file = dir / "requisition.cfg";
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto written = [&] { return std::filesystem::last_write_time(file) != old; };

  click(button(1), y);  // a new campaign is Easy: Normal is a change
  EXPECT_EQ(requisition::load_requisition(file).level, 1);
  std::filesystem::last_write_time(file, old);
  click(button(1), y);  // already chosen: nothing is written
  EXPECT_FALSE(written());

  // A stored level above Hard plays as Hard and shows as Hard.
  rpg::ProgressFile hard;
  hard.progress.level = 7;
  ASSERT_TRUE(requisition::save_requisition(hard, file));
  std::filesystem::last_write_time(file, old);
  reopen_campaign_page();
  click(button(2), y);
  EXPECT_FALSE(written());
  click(button(0), y);
  EXPECT_EQ(requisition::load_requisition(file).level, 0);

  const MenuAction open = click(300, 572 + 70 + 50 + 10);
  EXPECT_TRUE(std::holds_alternative<menu::action::OpenRequisition>(open));
}

// Visiting the campaign list moves nothing, whatever the progress files hold, and plays from what
// they hold. It says at once what a file that did not read cleanly lost and what it reads as;
// after a save, where the old file is kept and what went on into the new one, or, where the
// folder may not change, why the save failed. The box stands right of the Renown and difficulty
// block.
TEST_F(MenuFixture, CampaignListMovesNothingAndSaysWhatTheFilesHold) {
  menu.screen = MenuScreen::Campaign;
  const std::string unlock = "unlocked=12x\n", progress = "renown=1,200\nlevel=1\n";
  test::spill(dir / "campaign.cfg", unlock);
  test::spill(dir / "requisition.cfg", progress);
  const float difficulty_y = 572 + 70 + 96 + 10;
  for (int i = 0; i < 3; ++i) frame(5, 5, false);
  click(190 + 116.0f * 1 + 10, difficulty_y);  // Normal, as stored: nothing to save
  EXPECT_EQ(test::slurp(dir / "campaign.cfg"), unlock);
  EXPECT_EQ(test::slurp(dir / "requisition.cfg"), progress);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_TRUE(campaign::file_notices(dir.path()).empty()) << "no save has kept anything";
  frame(5, 5, false);
  test::save_picture(ui, 1920, 1080, "campaign_damaged_read");
  EXPECT_TRUE(shows_notices({"campaign.cfg cannot be used: its \"unlocked\" line is damaged, so it reads "
                     "as a new one. When progress is next saved, it is kept aside as it is now "
                     "and a new one is started.",
                     "requisition.cfg has a damaged \"renown\" line (read as 0 Renown). When "
                     "progress is next saved, this file is kept aside as it is now."}));

  ASSERT_TRUE(menu::raise_campaign_progress(1, dir / "campaign.cfg"));  // a win
  click(190 + 116.0f * 2 + 10, difficulty_y);                           // Hard
  EXPECT_EQ(test::slurp(dir / "campaign.cfg.unusable"), unlock);
  EXPECT_EQ(test::slurp(dir / "requisition.cfg.unusable"), progress);
  frame(5, 5, false);
  test::save_picture(ui, 1920, 1080, "campaign_damaged_saved");
  // The new files are in: where the old ones lie is told in the text's colour, not as a fault.
  EXPECT_TRUE(shows_notices({}, {"campaign.cfg could not be used: its \"unlocked\" line is "
                                 "damaged. It is kept as campaign.cfg.unusable, and a new one was "
                                 "started.",
                                 "requisition.cfg had a damaged \"renown\" line (read as 0 "
                                 "Renown); everything else in it was kept. The file as it was is "
                                 "kept as requisition.cfg.unusable."}));
  EXPECT_FALSE(test::colour_in(ui, palette::kAlarm, 680, 0, kW, kH)) << "no red box";
  menu.waiting.saved = {"Your win is saved"};  // a save that waited and went through since
  frame(5, 5, false);
  test::save_picture(ui, 1920, 1080, "campaign_kept_and_saved");
  EXPECT_FALSE(test::colour_in(ui, palette::kAlarm, 680, 0, kW, kH)) << "no red over the green";
  menu.waiting.saved.clear();

  menu.root = dir / "game";
  std::filesystem::create_directory(menu.root);
  test::spill(menu.root / "requisition.cfg", "renown=12x\n");
  test::ReadOnlyFolder locked(menu.root);
  reopen_campaign_page();
  click(190 + 116.0f * 2 + 10, difficulty_y);  // Hard: a save, which may not write there
  frame(5, 5, false);
  EXPECT_TRUE(shows_notices(
      {"requisition.cfg has a damaged \"renown\" line (read as 0 Renown). When progress is next "
       "saved, this file is kept aside as it is now.",
       "Hard is not saved: requisition.cfg could not be written (Permission denied). The "
       "difficulty stays as it was."}));
}

// While requisition.cfg cannot be read (a read fails with EMFILE, the next works), the list shows
// a new record and says why; a difficulty chosen from that reading saves nothing, says so, and
// the page reads again after it, showing the player's record. The same for campaign.cfg, whose
// number a failed reading shows as 0 until the page reads again, a moment later.
TEST_F(MenuFixture, ADifficultyChosenWhileTheFileCannotBeReadSavesNothing) {
  menu.screen = MenuScreen::Campaign;
  const std::string mine = "renown=900\nupgrades=1,2,0,0,0,0\nbest=150\nlevel=1\n";
  const auto file = dir / "requisition.cfg";
  test::spill(file, mine);
  test::spill(dir / "campaign.cfg", "unlocked=3\n");
  const float difficulty_y = 572 + 70 + 96 + 10;
  files::testing::fail_next_reads(file, 2, EMFILE);  // the page's reading and the save's
  click(190 + 116.0f * 2 + 10, difficulty_y);         // Hard
  EXPECT_EQ(test::slurp(file), mine);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_TRUE(shows_notices({"requisition.cfg could not be read just now (Too many open files); "
                             "nothing is saved until it can be."}));
  frame(5, 5, false);
  EXPECT_TRUE(shows_notices({"Hard is not saved: requisition.cfg could not be read (Too many open "
                             "files). The difficulty stays as it was."}));
  click(190 + 116.0f * 2 + 10, difficulty_y);  // read again: Hard is a change from Normal
  EXPECT_EQ(requisition::load_requisition(file).level, 2);
  EXPECT_EQ(requisition::load_requisition(file).renown, 900u);
  frame(5, 5, false);
  EXPECT_FALSE(shows_notices({"Hard is not saved: requisition.cfg could not be read (Too many "
                              "open files). The difficulty stays as it was."}));

  files::testing::fail_next_reads(dir / "campaign.cfg", 1, EIO);
  reopen_campaign_page();
  EXPECT_TRUE(is_none(click(100, 292 + 70 + 20))) << "mission 2 shows as locked";
  EXPECT_TRUE(shows_notices({"campaign.cfg could not be read just now (Input/output error); "
                             "nothing is saved until it can be."}));
  EXPECT_TRUE(is_none(click(100, 292 + 70 + 20))) << "read again only a moment later";
  time += files::kRetrySeconds;
  EXPECT_FALSE(is_none(click(100, 292 + 70 + 20)));
}

// A record the game may not read (no permission, a reason that lasts) holds a balance and a
// difficulty nobody knows: the way to the requisition screen does not show a new record's 0, no
// difficulty is shown as chosen (the new record's Easy too is a choice to try to save), and the
// box says why in words that do not promise it will pass. Once it reads, the balance and the
// difficulty show.
TEST_F(MenuFixture, ARecordTheGameMayNotReadShowsNoBalanceNorDifficulty) {
  menu.screen = MenuScreen::Campaign;
  test::spill(dir / "requisition.cfg", "renown=900\nlevel=1\n");
  // The page's reading, then a save's and the page's again after it.
  files::testing::fail_next_reads(dir / "requisition.cfg", 3, EACCES);
  frame(5, 5, false);
  test::save_picture(ui, 1920, 1080, "campaign_may_not_read");
  EXPECT_TRUE(shows_notices({"requisition.cfg cannot be read (Permission denied); nothing is saved "
                             "until the game may read it."}));
  const auto shop_button = [&](const char* label) {
    UiBatch want;
    frame::menu_small_button(want, test::mouse_at(5, 5), {260, 572 + 70 + 50, 340, 40}, label, 1,
                             false);
    return test::holds_drawing(ui, want);
  };
  // The difficulty row of an act of five missions, the line under it where a hovered choice
  // says what it does.
  const float row = 572 + 70 + 96;
  const auto chosen = [&](std::size_t d) {
    UiBatch want;
    frame::menu_small_button(want, test::mouse_at(5, 5), {190 + 116.0f * d, row, 108, 36},
                             rpg::kDifficulties[d].name, 1, true);
    return test::holds_drawing(ui, want);
  };
  const auto under_row = [&](std::string_view line) {
    UiBatch want;
    frame::draw_backed_text(want, 190, row + 42, 14, palette::kDim, line);
    return test::holds_drawing(ui, want);
  };
  EXPECT_TRUE(shop_button("Requisition (Renown unknown)"));
  for (std::size_t d = 0; d < rpg::kDifficulties.size(); ++d) EXPECT_FALSE(chosen(d)) << d;
  EXPECT_TRUE(under_row("Difficulty not known"));
  click(190 + 10, row + 10);  // Easy
  frame(5, 5, false);
  EXPECT_TRUE(shows_notices({"requisition.cfg cannot be read (Permission denied); nothing is saved "
                             "until the game may read it.",
                             "Easy is not saved: requisition.cfg could not be read (Permission "
                             "denied). The difficulty stays as it was."}));
  EXPECT_FALSE(chosen(0));
  time += files::kRetrySeconds;
  frame(5, 5, false);
  EXPECT_TRUE(shop_button("Requisition (900 Renown)"));
  EXPECT_TRUE(chosen(1));
  EXPECT_FALSE(under_row("Difficulty not known"));
}

// Every note the campaign page's Campaign files box can hold goes the frame its trouble is found
// gone, read again a few times a second while the box holds one (never in the frames between),
// not once the page is opened again: a file that could not be read, just now or for a reason
// that lasts; a file damaged or unusable, mended by hand; a file a save could not move aside; a
// difficulty refused for each of the reasons a save has, the file that may not be read (the way
// the player met it: "Easy is not saved" stayed after the file read again), the file that could
// not be moved aside, the folder the game may not change and the full disk; and what waits to be
// saved, which the application takes away the frame it stores it.
TEST_F(MenuFixture, EveryNoteOfTheCampaignFilesBoxGoesWithItsTrouble) {
  menu.screen = MenuScreen::Campaign;
  const auto progress = dir / "requisition.cfg", unlock = dir / "campaign.cfg";
  const std::string clean_progress = "renown=900\nlevel=1\n", clean_unlock = "unlocked=3\n";
  test::spill(progress, clean_progress);
  test::spill(unlock, clean_unlock);
  const float row = 572 + 70 + 96;
  const auto choose = [&](std::size_t d) { click(190 + 116.0f * d + 10, row + 10); };
  // A click on difficulty `d` of the page opened afresh, and the frame drawn after it.
  const auto choose_on_a_new_page = [&](std::size_t d) {
    reopen_campaign_page();
    frame(5, 5, false);
    choose(d);
    frame(5, 5, false);
  };
  const auto red_box = [&] { return test::colour_in(ui, palette::kAlarm, 680, 0, kW, kH); };
  // The next try of the page's reading, and the frame drawn after it.
  const auto later = [&] {
    time += files::kRetrySeconds;
    frame(5, 5, false);
  };
  const auto shop_button = [&](const char* label) {
    UiBatch want;
    frame::menu_small_button(want, test::mouse_at(5, 5), {260, 572 + 70 + 50, 340, 40}, label, 1,
                             false);
    return test::holds_drawing(ui, want);
  };
  const auto chosen = [&](std::size_t d) {
    UiBatch want;
    frame::menu_small_button(want, test::mouse_at(5, 5), {190 + 116.0f * d, row, 108, 36},
                             rpg::kDifficulties[d].name, 1, true);
    return test::holds_drawing(ui, want);
  };
  frame(5, 5, false);
  EXPECT_FALSE(red_box());

  {
    SCOPED_TRACE("campaign.cfg could not be read just now");
    files::testing::fail_next_reads(unlock, 2, EIO);  // this reading and the next try's
    reopen_campaign_page();
    frame(5, 5, false);
    const std::string note = "campaign.cfg could not be read just now (Input/output error); "
                             "nothing is saved until it can be.";
    EXPECT_TRUE(shows_notices({note}));
    frame(5, 5, false);
    EXPECT_TRUE(shows_notices({note})) << "not read again before its time";
    later();
    EXPECT_TRUE(shows_notices({note}));
    later();
    EXPECT_FALSE(red_box());
  }
  {
    SCOPED_TRACE("damaged and unusable files, mended by hand");
    test::spill(progress, "renown=12x\nlevel=1\n");
    test::spill(unlock, "unlocked=12x\n");
    reopen_campaign_page();
    frame(5, 5, false);
    const std::string unusable =
        "campaign.cfg cannot be used: its \"unlocked\" line is damaged, so it reads as a new "
        "one. When progress is next saved, it is kept aside as it is now and a new one is "
        "started.";
    const std::string damaged =
        "requisition.cfg has a damaged \"renown\" line (read as 0 Renown). When progress is "
        "next saved, this file is kept aside as it is now.";
    EXPECT_TRUE(shows_notices({unusable, damaged}));
    later();
    EXPECT_TRUE(shows_notices({unusable, damaged}));
    test::spill(progress, clean_progress);
    later();
    EXPECT_TRUE(shows_notices({unusable}));
    EXPECT_TRUE(shop_button("Requisition (900 Renown)"));
    test::spill(unlock, clean_unlock);
    later();
    EXPECT_FALSE(red_box());
  }
  {
    SCOPED_TRACE("Easy refused: requisition.cfg may not be read");
    const std::string may_not = "requisition.cfg cannot be read (Permission denied); nothing is "
                                "saved until the game may read it.";
    const std::string refused = "Easy is not saved: requisition.cfg could not be read "
                                "(Permission denied). The difficulty stays as it was.";
    {
      test::UnreadableFile locked(progress);
      choose_on_a_new_page(0);
      EXPECT_TRUE(shows_notices({may_not, refused}));
      for (int i = 0; i < 3; ++i) later();
      EXPECT_TRUE(shows_notices({may_not, refused}));
      EXPECT_TRUE(shop_button("Requisition (Renown unknown)"));
    }
    later();  // it reads again: the difficulty and the Renown show, and the box is gone
    test::save_picture(ui, 1920, 1080, "campaign_refused_then_readable");
    EXPECT_TRUE(chosen(1));
    EXPECT_TRUE(shop_button("Requisition (900 Renown)"));
    EXPECT_FALSE(red_box());
    EXPECT_EQ(test::slurp(progress), clean_progress);
  }
  {
    SCOPED_TRACE("Hard refused: requisition.cfg damaged and not moved aside");
    const std::string damaged = "renown=12x\nlevel=1\n";
    test::spill(progress, damaged);
    reopen_campaign_page();
    frame(5, 5, false);
    files::testing::fail_next_links(progress, 1, EIO);
    testing::internal::CaptureStderr();
    choose(2);
    testing::internal::GetCapturedStderr();
    frame(5, 5, false);
    const std::vector<std::string> notes = {
        "requisition.cfg has a damaged \"renown\" line (read as 0 Renown), and it could not be "
        "moved aside (Input/output error), so campaign progress is not being saved.",
        "Hard is not saved: requisition.cfg could not be moved aside (Input/output error). The "
        "difficulty stays as it was."};
    EXPECT_TRUE(shows_notices(notes));
    later();
    EXPECT_TRUE(shows_notices(notes)) << "still damaged, still where it was";
    EXPECT_EQ(test::slurp(progress), damaged);
    test::spill(progress, clean_progress);
    later();
    EXPECT_FALSE(red_box());
  }
  {
    SCOPED_TRACE("Hard refused: the folder may not change");
    const std::string refused = "Hard is not saved: requisition.cfg could not be written "
                                "(Permission denied). The difficulty stays as it was.";
    {
      test::ReadOnlyFolder locked(dir.path());
      choose_on_a_new_page(2);
      EXPECT_TRUE(shows_notices({refused}));
      later();
      EXPECT_TRUE(shows_notices({refused}));
    }
    later();
    EXPECT_FALSE(red_box());
    EXPECT_EQ(test::slurp(progress), clean_progress) << "the difficulty stays as it was";
    EXPECT_EQ(test::names_in(dir.path()),
              (std::vector<std::string>{"campaign.cfg", "requisition.cfg"}));
  }
  {
    SCOPED_TRACE("Hard refused: a full disk");
    const std::string refused = "Hard is not saved: requisition.cfg could not be written (No "
                                "space left on device). The difficulty stays as it was.";
    files::testing::fail_next_writes(progress, 2, ENOSPC);  // the save's and the next try's
    choose(2);
    frame(5, 5, false);
    EXPECT_TRUE(shows_notices({refused}));
    later();
    EXPECT_TRUE(shows_notices({refused}));
    later();
    EXPECT_FALSE(red_box());
    EXPECT_EQ(test::slurp(progress), clean_progress);
    choose(2);  // the choice again, now that it can be saved
    EXPECT_EQ(requisition::load_requisition(progress).level, 2);
    frame(5, 5, false);
    EXPECT_TRUE(chosen(2));
    EXPECT_FALSE(red_box());
  }
  {
    SCOPED_TRACE("what waits to be saved");
    const std::string waits = "Your win of mission 4 is not saved yet: requisition.cfg could not "
                              "be written (No space left on device). The game keeps trying.";
    menu.waiting.campaign_notes = {waits};
    frame(5, 5, false);
    EXPECT_TRUE(shows_notices({waits}));
    menu.waiting.campaign_notes.clear();  // the application stored it
    frame(5, 5, false);
    EXPECT_FALSE(red_box());
  }
}

GameRecord sample_record(std::string label, std::uint64_t ticks) {
  GameRecord r;
  r.label = std::move(label);
  r.setup = SkirmishSetup{{{1, 1}}, {}, 3, 3, 0};
  r.ticks = ticks;
  return r;
}

// Opens the load or the replay page from the main page, as the player does: the page reads its
// files as it opens.
void open_list(MenuFixture& f, MenuScreen page) {
  f.menu.screen = MenuScreen::Main;
  f.click(100, 250 + 64.0f * (page == MenuScreen::LoadGame ? 2 : 4) + 20);
  ASSERT_EQ(f.menu.screen, page);
  f.frame(5, 5, false);  // its first frame
}

TEST_F(MenuFixture, SaveAndReplayListsOfferOnlyReadableFiles) {
  menu.screen = MenuScreen::LoadGame;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(is_none(click(100, 270 + 76.0f * i + 20)));
  ASSERT_TRUE(record::store_save(sample_record("Skirmish", 4830), 1, dir.path()));
  open_list(*this, MenuScreen::LoadGame);
  const MenuAction load = click(100, 270 + 76 + 20);
  ASSERT_TRUE(std::holds_alternative<menu::action::LoadSave>(load));
  EXPECT_EQ(std::get<menu::action::LoadSave>(load).slot, 1u);

  // A file that changed is read again as the page opens: a damaged slot says so, and is offered
  // no more.
  std::ofstream(record::save_path(1, dir.path()), std::ios::trunc) << "damaged";
  open_list(*this, MenuScreen::LoadGame);
  EXPECT_TRUE(is_none(click(100, 270 + 76 + 20)));
  EXPECT_EQ(record::listing_text(menu.saves[1].listing), "Damaged");
  EXPECT_EQ(record::listing_text(menu.saves[2].listing), "Empty") << "an empty slot is no damaged one";

  menu.screen = MenuScreen::Replays;
  EXPECT_TRUE(is_none(click(100, 270 + 20)));
  ASSERT_TRUE(record::store_replay(sample_record("Skirmish - Victory", 90060), dir.path()));
  open_list(*this, MenuScreen::Replays);
  const MenuAction watch = click(100, 270 + 20);
  ASSERT_TRUE(std::holds_alternative<menu::action::WatchReplay>(watch));
  EXPECT_EQ(std::get<menu::action::WatchReplay>(watch).index, 0u);
  EXPECT_EQ(menu.replays[0].listing.label, std::optional<std::string>("Skirmish - Victory  (75:03)"));
  EXPECT_TRUE(is_none(click(100, 270 + 76 + 20)));
  click(100, 270 + 6 * 76 + 70);
  EXPECT_EQ(menu.screen, MenuScreen::Main);
}

// A save or replay the game may not read is no damaged one: the list says it cannot be read and
// why, on either page. A click on it, or on a damaged one, says beside it why it cannot be loaded
// (or watched), naming the entry as the list does and then its file, and for a slot that saving
// there keeps the file aside first. While the game may not read the file the list reads it again
// a few times a second, and once it reads, the note goes and the entry is the record it holds and
// loads.
TEST_F(MenuFixture, AFileTheGameMayNotReadSaysSoAndAClickSaysWhy) {
  ASSERT_TRUE(record::store_save(sample_record("Skirmish", 4830), 0, dir.path()));
  std::filesystem::create_directories(dir / "replays");
  std::ofstream(record::replay_path(1, dir.path())) << "damaged";
  ASSERT_TRUE(record::store_replay(sample_record("Skirmish - Victory", 90060), dir.path()));
  const auto note_drawn = [&](float y, std::string_view title, std::string line) {
    UiBatch want;
    campaign::draw_notice_box(want, 660, y, 520, 1, std::span(&line, 1), title,
                              palette::kWarning);
    return test::holds_drawing(ui, want);
  };
  struct Case {
    MenuScreen page;
    std::filesystem::path file;
    std::string title, why;
  };
  const Case cases[] = {
      {MenuScreen::LoadGame, record::save_path(0, dir.path()), "Cannot be loaded",
       "Slot 1 (save0.qvr) cannot be read (Permission denied), so it cannot be loaded. Saving "
       "into slot 1 keeps this file aside first, under a name of its own."},
      {MenuScreen::Replays, record::replay_path(0, dir.path()), "Cannot be watched",
       "Replay 1 (replay0.qvr) cannot be read (Permission denied), so it cannot be watched."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    {
      test::UnreadableFile locked(c.file);
      open_list(*this, c.page);
      const ListEntry& e = c.page == MenuScreen::LoadGame ? menu.saves[0] : menu.replays[0];
      EXPECT_EQ(record::listing_text(e.listing), "Cannot be read (Permission denied)");
      EXPECT_TRUE(is_none(click(100, 270 + 20)));
      EXPECT_TRUE(e.told);
      frame(5, 5, false);
      EXPECT_TRUE(note_drawn(270, c.title, c.why));
    }
    test::save_picture(ui, kW, kH,
                       c.page == MenuScreen::LoadGame ? "menu_load_unreadable"
                                                      : "menu_replays_unreadable");
    time += files::kRetrySeconds;
    frame(5, 5, false);
    EXPECT_EQ(notes_beside(c.title), std::vector<int>{}) << "read again: it is a record";
    EXPECT_FALSE(is_none(click(100, 270 + 20)));
  }
  // A damaged replay says so as well when clicked.
  open_list(*this, MenuScreen::Replays);
  EXPECT_EQ(record::listing_text(menu.replays[1].listing), "Damaged");
  EXPECT_TRUE(is_none(click(100, 270 + 76 + 20)));
  frame(5, 5, false);
  EXPECT_TRUE(note_drawn(270 + 76, "Cannot be watched",
                         "Replay 2 (replay1.qvr): it is damaged, so it cannot be watched."));
}

// Clicking one broken slot after another leaves one note, beside the slot clicked last, in words
// true of it: a folder in a slot's place takes no save. A click on a slot that loads, or leaving
// the page, takes the note away.
TEST_F(MenuFixture, OneNoteAtATimeBesideTheSlotClickedLast) {
  ASSERT_TRUE(record::store_save(sample_record("Skirmish", 4830), 2, dir.path()));
  test::spill(record::save_path(0, dir.path()), "damaged");
  std::filesystem::create_directory(record::save_path(1, dir.path()));
  const auto note_drawn = [&](int row, std::string line) {
    UiBatch want;
    campaign::draw_notice_box(want, 660, 270 + 76.0f * row, 520, 1, std::span(&line, 1),
                              "Cannot be loaded", palette::kWarning);
    return test::holds_drawing(ui, want);
  };
  open_list(*this, MenuScreen::LoadGame);
  EXPECT_TRUE(is_none(click(100, 270 + 20)));
  EXPECT_EQ(notes_beside("Cannot be loaded"), std::vector<int>{0});
  EXPECT_TRUE(is_none(click(100, 270 + 76 + 20)));
  EXPECT_EQ(notes_beside("Cannot be loaded"), std::vector<int>{1});
  EXPECT_TRUE(note_drawn(1, "Slot 2 (save1.qvr): it is not a file, so it cannot be loaded. Saving "
                            "into slot 2 saves nothing while it is there."));
  test::save_picture(ui, kW, kH, "menu_load_two_broken_slots");
  EXPECT_TRUE(is_none(click(100, 270 + 20)));
  frame(5, 5, false);
  EXPECT_EQ(notes_beside("Cannot be loaded"), std::vector<int>{0});
  EXPECT_TRUE(note_drawn(0, "Slot 1 (save0.qvr): it is damaged, so it cannot be loaded. Saving "
                            "into slot 1 keeps this file aside first, under a name of its own."));

  EXPECT_TRUE(std::holds_alternative<menu::action::LoadSave>(click(100, 270 + 2 * 76 + 20)));
  EXPECT_FALSE(menu.saves[0].told) << "the slot that loads moves the player on";
  click(100, 270 + 20);
  click(100, 270 + 3 * 76 + 70);  // Back
  open_list(*this, MenuScreen::LoadGame);
  EXPECT_EQ(notes_beside("Cannot be loaded"), std::vector<int>{});
}

TEST_F(MenuFixture, ReplaysSayHowManyGamesAgo) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(record::store_replay(sample_record("Skirmish - Victory", 90060), dir.path()));
  }
  menu.screen = MenuScreen::Replays;
  frame(5, 5, false);
  const char* titles[] = {"Latest", "1 game ago", "2 games ago"};
  for (int i = 0; i < 3; ++i) {
    UiBatch want;
    ui::draw_text_font(want, 98, 270 + 76.0f * i + 8, 21, palette::kText, titles[i], 1);
    EXPECT_TRUE(test::holds_drawing(ui, want)) << titles[i];
  }
}

TEST_F(MenuFixture, CodexShowsTheChosenFaction) {
  menu.screen = MenuScreen::Factions;
  click(100, 230 + 2 * 50 + 20);
  EXPECT_EQ(menu.codex_faction, 2);
  // The panel's heading is drawn in the faction's colour.
  frame(0, 0, false);
  EXPECT_TRUE(test::colour_in(ui, menu::faction_colour(defs().factions[2]), 430, 246, 900, 280));
  click(100, 230 + 50.0f * static_cast<float>(defs().factions.size()) + 20);
  EXPECT_EQ(menu.screen, MenuScreen::Main);
}

// Every faction's description fits the two lines between the faction buttons and the OPPONENTS
// row of the skirmish setup.
TEST_F(MenuFixture, FactionDescriptionsFitTheirTwoSetupLines) {
  for (const FactionDef& f : defs().factions) {
    EXPECT_LE(ui::wrapped_text_height(ui, 640, 14, f.description), 2 * 1.2f * 14) << f.name;
  }
  menu.screen = MenuScreen::SkirmishSetup;
  menu.setup.faction = 3;  // the longest description
  ui.vertices.clear();
  menu::menu_frame(menu, defs(), test::mouse_at(5, 5), ui, 1600, 900, 1.0f);
  test::save_picture(ui, 1600, 900, "menu_setup_kesh");
}

// Every page at the window's default size reads over the brightest moon the battle behind it may
// turn past: no line of text is drawn straight over the battle. The pictures are kept for a look
// by eye (QV_PICTURE_DIR).
TEST_F(MenuFixture, EveryPageReadsOverABrightMoon) {
  const std::pair<MenuScreen, const char*> pages[] = {
      {MenuScreen::Main, "menu_main"},          {MenuScreen::SkirmishSetup, "menu_setup"},
      {MenuScreen::Factions, "menu_codex"},     {MenuScreen::Campaign, "menu_campaign"},
      {MenuScreen::LoadGame, "menu_load"},      {MenuScreen::Replays, "menu_replays"},
      {MenuScreen::Lobby, "menu_lobby"},        {MenuScreen::Lobby, "menu_lobby_room"},
  };
  ASSERT_TRUE(record::store_replay(sample_record("Skirmish - Victory", 90060), dir.path()));
  std::ofstream(dir / "campaign.cfg") << "unlocked=2\n";
  menu.lobby.settings_problem =
      "Your name and address are not kept for the next game (No space left on device).";
  LobbyPlayer me;
  me.name = "Verel";
  me.client_id = 3;
  LobbyPlayer guest = me;
  guest.name = "Kesh";
  guest.client_id = 5;
  guest.slot = 1;
  // The default window, and one so small that the menu's scale stops at its least.
  for (const auto& [w, h] : {std::pair{1600.0f, 900.0f}, std::pair{1000.0f, 560.0f}}) {
    const float s = std::max(h / 1080.0f, 0.6f);
    for (const auto& [page, name] : pages) {
      SCOPED_TRACE(testing::Message() << name << " at " << w << " x " << h);
      menu.screen = page;
      const bool room = std::string_view(name) == "menu_lobby_room";
      menu.lobby.room.reset();
      if (room) menu.lobby.room = lobby::RoomView{"QX7PA", {me, guest}, 5, GameSettings{4, 17, 200}};
      menu.lobby.client_id = 3;
      menu.lobby.status = room ? "That game has already started" : "Could not connect: refused";
      // On the campaign page the mouse rests on a difficulty, whose line shows under it.
      const auto mouse = page == MenuScreen::Campaign ? test::mouse_at(200 * s, 748 * s)
                                                      : test::mouse_at(120 * s, 270 * s);
      ui.vertices.clear();
      menu::menu_frame(menu, defs(), mouse, ui, w, h, 1.0f);
      EXPECT_FALSE(ui.vertices.empty());
      if (w == 1600.0f) test::save_picture(ui, 1600, 900, name);
      for (const std::string& fault : test::washed_out_lines(ui, w, h)) ADD_FAILURE() << fault;
    }
  }
}

}  // namespace
}  // namespace qv::scripted_menu_cases

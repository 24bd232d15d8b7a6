// The requisition screen: purchases, slots, keys, saving, and its picture.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "../common/file_faults.h"
#include "hud_fixtures.h"
#include "qv_game/campaign/buttons.h"
#include "qv_game/campaign/file_notices.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/notice_box.h"
#include "qv_game/view/research_emblem.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"

namespace qv::requisition {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
constexpr float kW = 1920, kH = 1080;  // scale 1: three card columns of width 431.33

struct Requisition : ::testing::Test {
  fs::path dir;
  fs::path file;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("qv_requisition_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "requisition.cfg";
  }
  void TearDown() override { fs::remove_all(dir); }

  RequisitionScreen open(std::uint32_t renown, std::uint64_t unlocked = 12) {
    rpg::ProgressFile record;
    record.progress.renown = renown;
    EXPECT_TRUE(save_requisition(record, file));
    return RequisitionScreen::create(4, unlocked, std::nullopt, file);
  }
  // One frame; a click at (x, y) when given, plus keys.
  static std::uint8_t frame(RequisitionScreen& sc, std::optional<std::array<float, 2>> click = {},
                            std::vector<std::uint8_t> keys = {}) {
    UiBatch ui;
    frame::InputState in;
    in.mouse = click.value_or(std::array<float, 2>{5, 5});
    in.buttons_pressed[frame::kLeft] = click.has_value();
    in.keys_pressed.assign(keys.begin(), keys.end());
    return requisition_screen(sc, in, ui, kW, kH, 0.016f);
  }
  // The centre of card i's action button (its left half on a split power card).
  static std::array<float, 2> button(std::size_t i, bool right_half = false) {
    const float c = (1330.0f - 36.0f) / 3.0f;
    const float x = 520.0f + static_cast<float>(i % 3) * (c + 18.0f) + 18.0f;
    const float y = 130.0f + static_cast<float>(i / 3) * 218.0f + 142.0f + 21.0f;
    return {right_half ? x + 12.0f + (c - 48.0f) / 2.0f + 20.0f : x + 20.0f, y};
  }
  std::string toast(const RequisitionScreen& sc) { return sc.toast ? sc.toast->text : ""; }
  // The notice box as the screen draws it for these notices, in the left column above
  // "Continue": the troubles, then what was kept.
  static bool shows_notices(const UiBatch& ui, const std::vector<std::string>& trouble,
                            const std::vector<std::string>& kept = {}) {
    UiBatch want;
    const campaign::FileNotices notices{trouble, kept};
    const float box = campaign::file_notices_height(want, 380, 1, notices);
    campaign::draw_file_notices(want, 70, kH - 232 - box, 380, 1, notices);
    return test::holds_drawing(ui, want);
  }
  // Whether the toast at the foot of the cards says `text` this frame.
  static bool toast_drawn(const UiBatch& ui, std::string_view text) {
    return test::centred_text_drawn(ui, 520 + (kW - 590) / 2, kH - 110, 20,
                                    campaign::colours::kOrange, text);
  }
  // One frame without input, drawn into `ui`.
  static void draw(RequisitionScreen& sc, UiBatch& ui) {
    frame::InputState in;
    requisition_screen(sc, in, ui, kW, kH, 0.016f);
  }
};

// A campaign with something of everything, as a player's file holds it.
const std::string kPlayersFile =
    "renown=900\nspent=450\nupgrades=1,2,0,0,0,0\nsquads=10000\nsquads_on=10000\n"
    "powers=1,0,0,0\npowers_on=1000\nbest=150,200\nchoices=12:1\nlevel=2\n";

TEST_F(Requisition, UpgradePricesAndShortfall) {
  EXPECT_EQ(shortfall_label(150, 149), "Need 1 more Renown");
  EXPECT_FALSE(shortfall_label(150, 150));
  auto sc = open(149);
  frame(sc, button(0));
  EXPECT_EQ(toast(sc), "Not enough Renown");
  EXPECT_EQ(sc.progress.renown, 149u);
  EXPECT_EQ(load_requisition(file).renown, 149u);

  sc = open(150 + 300 + 500);
  for (std::uint32_t paid : {150u, 300u, 500u}) {
    const auto before = sc.progress.renown;
    frame(sc, button(0));
    EXPECT_EQ(before - sc.progress.renown, paid);
    EXPECT_EQ(toast(sc), "Upgrade bought");
  }
  EXPECT_EQ(sc.progress.upgrades[0], 3);
  EXPECT_EQ(load_requisition(file).upgrades[0], 3) << "every purchase is saved at once";
  frame(sc, button(0));  // "Maxed": no button any more
  EXPECT_EQ(sc.progress.spent, 950u);
}

TEST_F(Requisition, PowersUnlockThenRankUpAndEquip) {
  auto sc = open(1000, 3);
  frame(sc, {}, {frame::code(frame::Key::Digit1), frame::code(frame::Key::Digit3)});
  EXPECT_EQ(sc.tab, 2u) << "the last digit pressed wins";
  frame(sc, button(0));
  EXPECT_EQ(sc.progress.powers[0], 1);
  EXPECT_EQ(sc.progress.renown, 750u);
  frame(sc, button(0, true));
  EXPECT_TRUE(sc.progress.powers_on[0]);
  frame(sc, button(0));
  EXPECT_EQ(sc.progress.renown, 550u) << "rank up costs 200";
  frame(sc, button(1));
  frame(sc, button(2));
  frame(sc, button(1, true));
  frame(sc, button(2, true));
  EXPECT_EQ(toast(sc), "No free power slot: unequip another first") << "two slots below 6";
  EXPECT_FALSE(sc.progress.powers_on[2]);
}

TEST_F(Requisition, SquadronSlotsFollowUnlockedMissions) {
  EXPECT_EQ(squad_slots(1), 1u);
  EXPECT_EQ(squad_slots(9), 2u);
  EXPECT_EQ(squad_slots(10), 3u);
  EXPECT_EQ(power_slots(0), 1u);
  EXPECT_EQ(power_slots(5), 2u);
  EXPECT_EQ(power_slots(6), 3u);
  auto sc = open(1000, 1);
  frame(sc, {}, {frame::code(frame::Key::Digit2)});
  frame(sc, button(0));
  frame(sc, button(3));
  EXPECT_EQ(toast(sc), "Squadron recruited");
  frame(sc, button(0));
  frame(sc, button(3));
  EXPECT_TRUE(sc.progress.squads_on[0]);
  EXPECT_FALSE(sc.progress.squads_on[3]);
  EXPECT_EQ(toast(sc), "No free squadron slot: leave another one home");
  // Refund all gives everything back.
  frame(sc, std::array<float, 2>{100, kH - 120});
  EXPECT_EQ(toast(sc), "Everything refunded");
  EXPECT_EQ(sc.progress.renown, 1000u);
  EXPECT_FALSE(sc.progress.squads[0]);
}

TEST_F(Requisition, EnterAndEscapeSaveBeforeLeaving) {
  for (auto [key, want] : {std::pair{frame::Key::Enter, kContinue}, {frame::Key::Escape, kBack}}) {
    auto sc = open(5);
    sc.progress.renown = 77;  // a change only the leaving save can store
    EXPECT_EQ(frame(sc, {}, {frame::code(key)}), want);
    EXPECT_EQ(load_requisition(file).renown, 77u);
  }
  auto sc = open(5);
  EXPECT_EQ(frame(sc), kStay);
}

// A damaged value costs only itself: the screen shows everything else the file holds, and the
// file stays as it is until the screen saves. The first save keeps its bytes aside, once, and the
// screen says where.
TEST_F(Requisition, ADamagedValueCostsOnlyItselfAndTheFirstSaveKeepsTheFile) {
  EXPECT_EQ(load_requisition(dir / "missing.cfg"), rpg::Progress{});
  rpg::ProgressFile fresh;
  EXPECT_FALSE(save_requisition(fresh, dir / "no" / "such" / "folder.cfg"));
  const std::string mine =
      "renown=1,200\nspent=300\nupgrades=1,2,0,0,0,0\nsquads=10000\nsquads_on=10000\n"
      "powers=0,0,0,0\npowers_on=0000\nbest=100,200\nchoices=\nlevel=1\n";
  test::spill(file, mine);
  auto sc = RequisitionScreen::create(4, 12, std::nullopt, file);
  rpg::Progress want;
  want.spent = 300;
  want.upgrades = {1, 2, 0, 0, 0, 0};
  want.squads[0] = true;
  want.squads_on[0] = true;
  want.best = {100, 200};
  want.level = 1;
  EXPECT_EQ(sc.progress, want);
  // Said on reading, before anything is saved: what is damaged, what it reads as, and what the
  // next save does with the file.
  UiBatch before;
  draw(sc, before);
  test::save_picture(before, 1920, 1080, "requisition_damaged_read");
  EXPECT_TRUE(shows_notices(
      before, {"requisition.cfg has a damaged \"renown\" line (read as 0 Renown). When progress "
               "is next saved, this file is kept aside as it is now."}));
  EXPECT_EQ(test::slurp(file), mine) << "reading and drawing move nothing";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
  EXPECT_TRUE(campaign::file_notices(dir).empty()) << "no save has kept anything";
  EXPECT_TRUE(test::colour_in(before, palette::kAlarm, 70, 0, 450, kH - 232))
      << "the damaged value is told in red";

  frame(sc, std::array<float, 2>{100, kH - 120});  // Refund all: the 300 spent come back
  frame(sc, button(0));
  EXPECT_EQ(toast(sc), "Upgrade bought");
  EXPECT_EQ(test::slurp(dir / "requisition.cfg.unusable"), mine);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2) << "kept once";
  EXPECT_EQ(load_requisition(file), sc.progress);
  EXPECT_EQ(sc.progress.renown, 150u);
  EXPECT_EQ(sc.progress.best, want.best);
  EXPECT_EQ(sc.progress.level, 1);

  // After the save: which value was lost, that the rest went on, and where the original is. The
  // new file is in, so that is no trouble any more: the box is in the text's colour, not red.
  const std::vector<std::string> after{
      "requisition.cfg had a damaged \"renown\" line (read as 0 Renown); everything else in it "
      "was kept. The file as it was is kept as requisition.cfg.unusable."};
  const campaign::FileNotices notes = campaign::file_notices(dir);
  EXPECT_TRUE(notes.trouble.empty());
  EXPECT_EQ(notes.kept, after);
  UiBatch saved;
  draw(sc, saved);
  test::save_picture(saved, 1920, 1080, "requisition_damaged_saved");
  EXPECT_TRUE(shows_notices(saved, {}, after));
  EXPECT_FALSE(test::colour_in(saved, palette::kAlarm, 70, 0, 450, kH - 232))
      << "nothing in the left column is red";
}

// The Campaign files box's note of what a reading found goes with its trouble here too: while the
// file reads damaged or as no record, and the screen holds nothing the file does not, it is read
// again a few times a second, so that once the player mends it (or puts a good copy back) the
// note goes and the screen shows what the file holds, without being left and opened again.
TEST_F(Requisition, AFileMendedWhileTheScreenIsOpenShowsAsItIs) {
  struct Case {
    const char* what;
    std::string file, note;
  };
  const Case cases[] = {
      {"damaged", "renown=12x\nlevel=1\n",
       "requisition.cfg has a damaged \"renown\" line (read as 0 Renown). When progress is next "
       "saved, this file is kept aside as it is now."},
      {"no record", std::string("\x01\x02\x03 no record", 14),
       "requisition.cfg cannot be used: it is not a campaign record, so it reads as a new one. "
       "When progress is next saved, it is kept aside as it is now and a new one is started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::spill(file, c.file);
    testing::internal::CaptureStderr();
    RequisitionScreen sc = RequisitionScreen::create(4, 12, std::nullopt, file);
    testing::internal::GetCapturedStderr();
    UiBatch before;
    draw(sc, before);
    EXPECT_TRUE(shows_notices(before, {c.note}));
    for (int i = 0; i < 40; ++i) frame(sc);  // read again meanwhile, as it was
    UiBatch still;
    draw(sc, still);
    EXPECT_TRUE(shows_notices(still, {c.note}));
    EXPECT_EQ(test::slurp(file), c.file) << "reading moves nothing";

    test::spill(file, kPlayersFile);
    for (int i = 0; i < 20; ++i) frame(sc);
    UiBatch mended;
    draw(sc, mended);
    EXPECT_FALSE(test::colour_in(mended, palette::kAlarm, 70, 0, 450, kH - 232)) << "no red box";
    EXPECT_EQ(sc.progress.renown, 900u);
    EXPECT_EQ(test::slurp(file), kPlayersFile) << "and writes nothing";
  }
}

// Out of descriptors (EMFILE) as the screen opens, the record it reads is a new one, not the
// player's: it says so, and whichever way it is left once the file reads again, the file keeps
// its bytes. The screen reads again every frame and shows the player's record once it can.
TEST_F(Requisition, OpenedWhileTheFileCannotBeReadItNeverWritesOverIt) {
  struct Leave {
    const char* how;
    std::optional<std::array<float, 2>> click;
    std::vector<std::uint8_t> keys;
    std::uint8_t code;
  };
  const Leave leaves[] = {
      {"Back", std::array<float, 2>{300, kH - 120}, {}, kBack},
      {"Continue", std::array<float, 2>{100, kH - 200}, {}, kContinue},
      {"Escape", {}, {frame::code(frame::Key::Escape)}, kBack},
      {"Enter", {}, {frame::code(frame::Key::Enter)}, kContinue},
  };
  for (const Leave& leave : leaves) {
    SCOPED_TRACE(leave.how);
    test::spill(file, kPlayersFile);
    std::optional<RequisitionScreen> sc;
    UiBatch ui;
    {
      test::OutOfDescriptors exhausted;
      sc = RequisitionScreen::create(4, 12, std::nullopt, file);
      draw(*sc, ui);
      EXPECT_EQ(frame(*sc, button(0)), kStay);  // a purchase on the new record saves nothing
    }
    EXPECT_TRUE(sc->stored.reading.failed());
    EXPECT_EQ(sc->progress.renown, 0u);
    test::save_picture(ui, 1920, 1080, "requisition_unreadable");
    EXPECT_TRUE(shows_notices(ui, {"requisition.cfg could not be read just now (Too many open "
                                   "files); nothing is saved until it can be."}));
    EXPECT_EQ(frame(*sc, leave.click, leave.keys), leave.code);
    EXPECT_EQ(test::slurp(file), kPlayersFile);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "nothing kept aside";
    EXPECT_EQ(sc->progress.renown, 900u) << "read again, the player's record is shown";
  }
}

// A record the game may not read (no permission: a reason that lasts, not a moment's) holds a
// balance nobody knows: the screen shows it as not known rather than a new record's 0, asks for
// no more Renown on any card, buys nothing, and says why in words that do not promise it will
// pass. Once the file reads, the player's balance shows.
TEST_F(Requisition, WhileTheFileMayNotBeReadTheBalanceIsNotKnown) {
  test::spill(file, kPlayersFile);
  files::testing::fail_next_reads(file, 1, EACCES);
  RequisitionScreen sc = RequisitionScreen::create(4, 12, std::nullopt, file);
  ASSERT_TRUE(sc.stored.reading.failed());
  UiBatch ui;
  draw(sc, ui);
  test::save_picture(ui, 1920, 1080, "requisition_may_not_read");
  EXPECT_TRUE(shows_notices(ui, {"requisition.cfg cannot be read (Permission denied); nothing is "
                                 "saved until the game may read it."}));
  UiBatch zero;
  ui::draw_text_font(zero, 92, 210, 52, campaign::colours::kOrange, "0", 1);
  EXPECT_FALSE(test::holds_drawing(ui, zero));
  EXPECT_FALSE(test::colour_in(ui, campaign::colours::kAlarm, 520, 130, kW, kH - 100))
      << "no card says how much Renown it needs";
  frame(sc, button(0));
  EXPECT_EQ(toast(sc), "Nothing can be bought until requisition.cfg can be read");
  for (int i = 0; i < 20; ++i) frame(sc);  // read again a moment later
  EXPECT_EQ(sc.progress.renown, 900u);
  EXPECT_EQ(test::slurp(file), kPlayersFile);

  UiBatch readable;  // what a balance of 0 that reads does show
  RequisitionScreen broke = open(0);
  draw(broke, readable);
  EXPECT_TRUE(test::colour_in(readable, campaign::colours::kAlarm, 520, 130, kW, kH - 100));
}

// While the file may not be read, what the player owns is not known any more than the balance:
// no card shows ranks at 0 (the player would think them gone), owned squadrons or equipped
// powers, every button says it is not known and buys nothing, the footers' counts are not
// known, and neither is the tally of the mission just won. Once the file reads, all of it shows,
// the tally from the win scored at last.
TEST_F(Requisition, WhileTheFileMayNotBeReadRanksAndTheLastMissionAreNotKnown) {
  test::spill(file, kPlayersFile);  // Weapons at rank 1, a squadron taken along, a power equipped
  files::testing::fail_next_reads(file, 1, EACCES);
  rpg::MissionWin win;
  win.mission = 0;  // best 150 so far: this one beats it
  win.elapsed = 600;
  win.destroyed = 100.0f;
  RequisitionScreen sc = RequisitionScreen::create(1, 12, std::nullopt, file, {win}, {}, true);
  ASSERT_TRUE(sc.stored.reading.failed());
  // Orange on the cards is a rank's pip, a card outlined as maxed, taken along or equipped, or
  // a squadron's line of ships (which says what it is, not what the player has).
  const auto cards_show_orange = [&](const UiBatch& ui) {
    return test::colour_in(ui, campaign::colours::kOrange, 520, 130, kW, kH - 130);
  };
  const auto outlined = [](const UiBatch& ui, const frame::Rect& card) {
    return test::colour_in(ui, campaign::colours::kOrange, card.x, card.y, card.right(), card.y + 1);
  };
  for (std::uint64_t tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    sc.tab = tab;
    UiBatch ui;
    draw(sc, ui);
    if (tab == 0) test::save_picture(ui, 1920, 1080, "requisition_ranks_not_known");
    const std::vector<CardBox> cards = card_boxes(sc, ui, kW, kH);
    const frame::Rect card = cards[0].card, first = cards[0].button;
    if (tab != 1) {
      EXPECT_FALSE(cards_show_orange(ui)) << "no rank or power shown as the player's";
    }
    EXPECT_FALSE(outlined(ui, card)) << "the card is not outlined as the player's";
    EXPECT_TRUE(test::centred_text_drawn(ui, first.x + first.w / 2, first.y + first.h / 2 - 9, 16,
                                         campaign::colours::kLight, "Not known"));
    EXPECT_TRUE(test::text_drawn(ui, 80, 332, 17, campaign::colours::kDim,
                                 "not known while requisition.cfg cannot be read"))
        << "the last mission's tally";
    if (tab == 0) {
      EXPECT_TRUE(test::text_drawn(ui, card.x + 18, card.y + 49, 14, campaign::colours::kDim,
                                   "Rank not known"));
    } else {
      EXPECT_TRUE(test::text_drawn(ui, 520, kH - 60, 16, campaign::colours::kDim,
                                   tab == 1 ? "Squadrons taken along: ? of 3 (more slots open as "
                                              "the campaign goes on). They start beside your HQ."
                                            : "Powers equipped: ? of 3. In a mission they sit "
                                              "above the command card (F5, F6, F7)."));
    }
    frame(sc, button(0));
    EXPECT_EQ(toast(sc), "Nothing can be bought until requisition.cfg can be read");
    sc.toast.reset();
  }
  for (int i = 0; i < 20 && sc.stored.reading.failed(); ++i) frame(sc);  // read again later
  ASSERT_FALSE(sc.stored.reading.failed());
  sc.tab = 1;
  UiBatch squads;
  draw(sc, squads);
  EXPECT_TRUE(outlined(squads, card_boxes(sc, squads, kW, kH)[0].card)) << "taken along";
  sc.tab = 0;
  UiBatch ui;
  draw(sc, ui);
  EXPECT_TRUE(cards_show_orange(ui)) << "Weapons' rank";
  ASSERT_TRUE(sc.tally) << "the win is scored at last";
  EXPECT_TRUE(test::text_drawn(ui, 70, 302, 18, campaign::colours::kLight, "Last mission"));
  EXPECT_EQ(load_requisition(file).renown, 900u + sc.tally->gained) << "and stored";
}

// A held win and the player's changes whose saves fail are both named on the screen, the win
// with its Renown; once a try stores them the screen says what it stored, in a box of its own
// where their notes stood.
TEST_F(Requisition, AWinAndChangesNotSavedAreBothNamedAndToldOnceSaved) {
  test::spill(file, kPlayersFile);
  rpg::MissionWin win;
  win.mission = 0;  // best 150 so far: this one beats it
  win.elapsed = 600;
  win.destroyed = 100.0f;
  files::testing::fail_next_writes(file, 1000, ENOSPC);
  RequisitionScreen sc = RequisitionScreen::create(1, 1, std::nullopt, file, {win});
  ASSERT_EQ(sc.wins.size(), 1u);
  const std::uint32_t gained = sc.wins[0].score->gained;
  frame(sc, button(0));  // Weapons to rank 2; its save fails too
  ASSERT_TRUE(sc.changed);
  const std::string why = "requisition.cfg could not be written (No space left on device)";
  UiBatch ui;
  draw(sc, ui);
  EXPECT_TRUE(shows_notices(
      ui, {fmt::format("Your win (+{} Renown) is not saved yet: {}. The game keeps trying, here "
                       "and after you leave.",
                       gained, why),
           fmt::format("Your changes are not saved yet: {}. The game keeps trying; leaving now "
                       "goes without them.",
                       why)}));
  EXPECT_TRUE(sc.stored_late.empty());

  files::testing::fail_next_writes(file, 0, 0);
  frame::InputState idle;
  requisition_screen(sc, idle, ui, kW, kH, files::kRetrySeconds);
  EXPECT_EQ(sc.stored_late, (std::vector<std::string>{
                                fmt::format("Your win (+{} Renown) is saved", gained),
                                "Your purchases are saved"}));
  // Handed back by the application, they stand in the box of what is saved above "Continue".
  sc.saved = std::exchange(sc.stored_late, {});
  UiBatch told;
  draw(sc, told);
  UiBatch want;
  const float h = frame::notice_box_height(want, 380, 1, sc.saved);
  frame::draw_notice_box(want, 70, kH - 232 - h, 380, 1, sc.saved, frame::kSavedTitle,
                         palette::kSuccess);
  EXPECT_TRUE(test::holds_drawing(told, want));

  frame(sc, button(1));  // a save nothing was said of tells nothing
  EXPECT_TRUE(sc.stored_late.empty());
}

// Leaving by any way without a change writes nothing: not the clean file, and not a damaged one,
// which stays where it is. A change is saved on leaving if its own save did not get through.
TEST_F(Requisition, AVisitWithoutAChangeWritesNothing) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& text : {kPlayersFile, "renown=1,200\nlevel=1\n"s}) {
    for (const auto key : {frame::Key::Enter, frame::Key::Escape}) {
      SCOPED_TRACE(text);
      test::spill(file, text);
      fs::last_write_time(file, old);
      auto sc = RequisitionScreen::create(4, 12, std::nullopt, file);
      frame(sc, {}, {frame::code(frame::Key::Digit2)});  // a tab is no change to the record
      frame(sc);
      frame(sc, {}, {frame::code(key)});
      EXPECT_EQ(fs::last_write_time(file), old);
      EXPECT_EQ(test::slurp(file), text);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    }
  }
  auto sc = open(500);
  {
    test::ReadOnlyFolder locked(dir);
    frame(sc, button(0));  // bought, but the save cannot get through
  }
  EXPECT_EQ(load_requisition(file).upgrades[0], 0);
  frame(sc, {}, {frame::code(frame::Key::Escape)});
  EXPECT_EQ(load_requisition(file).upgrades[0], 1);
}

// A purchase whose save fails (a full disk) says so with the system's reason, in the box and in
// the toast of the purchase alike, is tried again a few times a second (not every frame), and the
// box and the toast's "not saved yet" go once it is saved. Leaving while the player's change is
// not saved is refused once, with a word; leaving again goes without it.
TEST_F(Requisition, AChangeThatCannotBeSavedIsSaidTriedAgainAndNotLeftSilently) {
  auto sc = open(900);
  const std::string stored = test::slurp(file);
  files::testing::fail_next_writes(file, 1, ENOSPC);
  frame(sc, button(0));
  EXPECT_EQ(sc.progress.upgrades[0], 1);
  EXPECT_EQ(test::slurp(file), stored);
  EXPECT_EQ(sc.not_saved, "requisition.cfg could not be written (No space left on device)");
  UiBatch ui;
  draw(sc, ui);
  test::save_picture(ui, 1920, 1080, "requisition_bought_not_saved");
  EXPECT_TRUE(shows_notices(ui, {"Your changes are not saved yet: requisition.cfg could not be "
                                 "written (No space left on device). The game keeps trying; "
                                 "leaving now goes without them."}));
  EXPECT_TRUE(toast_drawn(ui, "Upgrade bought, not saved yet"));
  EXPECT_EQ(test::slurp(file), stored) << "not tried again the next frame";
  frame::InputState idle;
  ui.vertices.clear();
  requisition_screen(sc, idle, ui, kW, kH, files::kRetrySeconds);
  EXPECT_EQ(load_requisition(file).upgrades[0], 1) << "a moment later it is";
  EXPECT_EQ(sc.not_saved, "");
  ui.vertices.clear();
  draw(sc, ui);
  EXPECT_TRUE(toast_drawn(ui, "Upgrade bought")) << "the toast, still up, says it as it is now";

  for (const auto key : {frame::Key::Enter, frame::Key::Escape}) {
    SCOPED_TRACE(static_cast<int>(key));
    auto shop = open(900);
    files::testing::fail_next_writes(file, 1000, ENOSPC);
    frame(shop, button(1));
    EXPECT_EQ(frame(shop, {}, {frame::code(key)}), kStay);
    EXPECT_EQ(toast(shop), "Your changes are not saved. Leave again to go without them.");
    EXPECT_NE(frame(shop, {}, {frame::code(key)}), kStay);
    files::testing::fail_next_writes(file, 0, 0);
    EXPECT_EQ(load_requisition(file).upgrades[1], 0);
  }
}

// A won mission the file does not hold yet is handed to the screen: scored against the file's
// record once, shown in the balance and stored at once. While its save fails the screen says
// so, and leaving keeps the win for the application, unscored again never.
TEST_F(Requisition, AWinHandedOverIsShownAndStoredOnce) {
  test::spill(file, kPlayersFile);
  rpg::MissionWin win;
  win.mission = 0;  // best 150 so far
  win.elapsed = 600;
  win.destroyed = 100.0f;
  files::testing::fail_next_writes(file, 1, EIO);
  auto sc = RequisitionScreen::create(1, 1, std::nullopt, file, {win});
  ASSERT_EQ(sc.wins.size(), 1u);
  ASSERT_TRUE(sc.wins[0].score);
  const rpg::MissionScore score = *sc.wins[0].score;
  EXPECT_EQ(score.previous, 150u);
  EXPECT_EQ(sc.progress.renown, 900u + score.gained);
  EXPECT_EQ(test::slurp(file), kPlayersFile);
  EXPECT_EQ(sc.not_saved, "requisition.cfg could not be written (Input/output error)");
  UiBatch ui;
  draw(sc, ui);
  EXPECT_TRUE(shows_notices(ui, {fmt::format("Your win (+{} Renown) is not saved yet: "
                                             "requisition.cfg could not be written (Input/output "
                                             "error). The game keeps trying, here and after you "
                                             "leave.",
                                             score.gained)}));
  frame::InputState idle;
  requisition_screen(sc, idle, ui, kW, kH, files::kRetrySeconds);
  EXPECT_TRUE(sc.wins.empty());
  const rpg::Progress now = load_requisition(file);
  EXPECT_EQ(now.renown, 900u + score.gained);
  EXPECT_EQ(now.best[0], std::max(150u, score.total));
  requisition_screen(sc, idle, ui, kW, kH, files::kRetrySeconds);
  EXPECT_EQ(load_requisition(file), now) << "stored once";

  // Never stored: leaving gives it back as it was scored, and writes nothing.
  test::spill(file, kPlayersFile);
  files::testing::fail_next_writes(file, 1000, ENOSPC);
  rpg::MissionWin again = win;
  auto kept = RequisitionScreen::create(1, 1, std::nullopt, file, {again});
  EXPECT_EQ(frame(kept, {}, {frame::code(frame::Key::Escape)}), kBack);
  files::testing::fail_next_writes(file, 0, 0);
  ASSERT_EQ(kept.wins.size(), 1u);
  EXPECT_EQ(kept.wins[0].score, score);
  EXPECT_EQ(test::slurp(file), kPlayersFile);
}

// What an earlier try read of the file, handed over with the win, counts only while the file is
// gone: a file that is there is the record the win goes onto, whatever an earlier try read. The
// same when the screen's own first reading failed and the file went before its next one.
TEST_F(Requisition, AWinGoesOnFromAnEarlierReadingOnlyWhileTheFileIsGone) {
  rpg::MissionWin win;
  win.elapsed = 600;
  const EarlierReading earlier{rpg::load_progress("renown=100\nlevel=2\n")};
  enum Case { kThere, kGone, kGoneAfterAFailedReading };
  for (const Case c : {kThere, kGone, kGoneAfterAFailedReading}) {
    SCOPED_TRACE(c == kThere ? "the file is there"
                 : c == kGone ? "the file is gone"
                              : "the file went after a reading that failed");
    if (c != kGone) test::spill(file, kPlayersFile);
    if (c == kGoneAfterAFailedReading) files::testing::fail_next_reads(file, 1, EIO);
    auto sc = RequisitionScreen::create(1, 1, std::nullopt, file, {win}, earlier);
    if (c == kGoneAfterAFailedReading) {
      ASSERT_EQ(sc.wins.size(), 1u);
      fs::remove(file);
      frame::InputState idle;
      UiBatch ui;
      requisition_screen(sc, idle, ui, kW, kH, files::kRetrySeconds);
    }
    EXPECT_TRUE(sc.wins.empty()) << "stored";
    rpg::Progress want = c == kThere ? rpg::load_progress(kPlayersFile) : *earlier.progress;
    rpg::MissionWin scored = win;
    rpg::record_win(want, scored);
    EXPECT_EQ(load_requisition(file), want);
    fs::remove(file);
  }
}

TEST_F(Requisition, ToastFadesAndTallyPulses) {
  auto sc = open(10);
  sc.tally = rpg::MissionScore{.base = 100, .objectives = 50, .speed = 0, .losses = 20,
                               .catch_up = 0, .gained = 120, .total = 170};
  frame(sc, button(0));
  ASSERT_TRUE(sc.toast);
  UiBatch ui;
  frame::InputState in;
  requisition_screen(sc, in, ui, kW, kH, 2.0f);
  EXPECT_TRUE(sc.toast) << "shown for 2.5 s";
  requisition_screen(sc, in, ui, kW, kH, 0.6f);
  EXPECT_FALSE(sc.toast);
}

// A replay that does not beat the stored best pays nothing, and names that best, not its own
// score.
TEST_F(Requisition, AWeakerReplayNamesTheBestAsItStoodBeforeTheRun) {
  auto sc = open(300);
  // Mission 1 a little over par with heavy losses: 100 for the mission and 25 for speed.
  sc.tally = rpg::mission_score(0, 0, 1000, 900, 500.0f, 400.0f, 150, 1000);
  ASSERT_EQ(sc.tally->total, 125u);
  ASSERT_EQ(sc.tally->gained, 0u);
  sc.time = 5.0f;
  UiBatch ui;
  draw(sc, ui);
  test::save_picture(ui, 1920, 1080, "requisition_weaker_replay");
  UiBatch want;
  ui::draw_wrapped_text(want, 80, 332 + 2 * 26, 360, 15, campaign::colours::kDim,
                        "Replay: 0 paid (only what beats your best of 150).");
  EXPECT_TRUE(test::holds_drawing(ui, want));
}

TEST_F(Requisition, EachUpgradeCardWearsItsOwnLinesEmblem) {
  auto sc = open(0);
  sc.progress.upgrades = {0, 1, 2, 3, 0, 1};
  UiBatch ui;
  frame::InputState in;
  requisition_screen(sc, in, ui, kW, kH, 0.016f);
  const float c = (1330.0f - 36.0f) / 3.0f;
  // The emblem's strokes are its line's colour, at 0.45 strength while the line is unbought.
  const auto stroke = [&](std::size_t line) {
    const auto rgb = view::research_colour(static_cast<std::uint8_t>(line));
    const float d = sc.progress.upgrades[line] == 0 ? 0.45f : 1.0f;
    return Rgba{rgb[0] * d, rgb[1] * d, rgb[2] * d, 1.0f};
  };
  for (std::size_t i = 0; i < rpg::kUpgradeLines; ++i) {
    const float cx = 520.0f + static_cast<float>(i % 3) * (c + 18.0f) + c - 44.0f;
    const float cy = 130.0f + static_cast<float>(i / 3) * 218.0f + 40.0f;
    for (std::size_t line = 0; line < rpg::kUpgradeLines; ++line) {
      EXPECT_EQ(test::colour_in(ui, stroke(line), cx - 22, cy - 22, cx + 22, cy + 22), line == i)
          << "card " << i << ", colour of line " << line;
    }
  }
}

TEST_F(Requisition, Picture) {
  auto sc = open(420);
  sc.tally = rpg::MissionScore{.base = 200, .objectives = 75, .speed = 40, .losses = 25,
                               .catch_up = 0, .gained = 140, .total = 340};
  sc.progress.upgrades = {3, 1, 0, 2, 0, 0};
  sc.toast = Toast{"Upgrade bought", 2.0f};
  UiBatch ui;
  frame::InputState in;
  in.mouse = button(1);
  requisition_screen(sc, in, ui, 1280, 720, 0.016f);  // scale 2/3
  const auto img = ui::rasterize_batch(ui.vertices, ui.text.atlas, 1280, 720);
  if (const char* d = std::getenv("QV_PICTURE_DIR")) {
    const auto png = png::encode_png(img, 1280, 720);
    std::ofstream(std::string(d) + "/requisition.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The Renown box's orange outline and a maxed card's orange frame are on the picture.
  auto px = [&](int x, int y) { return &img[(static_cast<std::size_t>(y) * 1280 + x) * 4]; };
  EXPECT_GT(px(130, 113)[0], 150);
  EXPECT_GT(px(450, 87)[0], px(450, 87)[2] + 50) << "orange frame of the maxed card";
  EXPECT_LT(px(450, 87)[2], 100);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < img.size(); i += 4) lit += img[i] + img[i + 1] + img[i + 2] > 200;
  EXPECT_GT(lit, 5000u) << "text and cards, not a blank screen";
}

}  // namespace
}  // namespace qv::requisition

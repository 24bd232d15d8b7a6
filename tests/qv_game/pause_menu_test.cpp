// The pause menu and the controls sheet, driven through the match screen's frame with scripted
// input: the menu keys, the buttons, saving into a slot and loading it back, the volume sliders
// and the mouse-mode switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include "../common/file_faults.h"
#include "frame_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/menu/pages.h"
#include "qv_game/play/pause_menu.h"
#include "qv_game/play/play_frame.h"
#include "qv_game/session/record_load.h"
#include "qv_base/safe_file.h"

namespace qv {
namespace {

using frame::Key;
using frame::Rect;
using play::PlayAction;
using test::ScratchDir;

constexpr float kW = 1920, kH = 1080;  // s = 1

// The menu's geometry at s = 1.
constexpr float kX0 = kW / 2 - 180;
constexpr float kY0 = 0.42f * kH - 275;
Rect menu_button(int k) { return {kX0 + 30, kY0 + 70 + 50.0f * k, 300, 42}; }
Rect slot_button(int i) { return {kX0 + 372 + 16, kY0 + 56 + 58.0f * i, 298, 48}; }
constexpr float kSliderTop = kY0 + 70 + 250 + 56;  // the "Music" row; "Quit to Menu" is row 5
constexpr float kTrackX = kX0 + 120;
Rect mouse_mode_button() { return {kX0 + 30, kSliderTop + 68 + 38, 300, 38}; }

PlayAction frame(Session& s, control::PlayUi& ui, frame::InputState in, UiBatch& batch) {
  return test::play_frame(s, ui, in, batch, kW, kH, 1.0f, 0.016f);
}

PlayAction frame(Session& s, control::PlayUi& ui, frame::InputState in) {
  UiBatch batch;
  return frame(s, ui, std::move(in), batch);
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(PauseMenu, EscapeClosesTheControlsSheetFirstThenOpensTheMenuAndPauses) {
  Session s = test::play_session();
  control::PlayUi ui;
  ui.controls_open = true;

  const auto sheet_shown = [](const UiBatch& b) {
    return test::centred_text_drawn(b, kW / 2, 0.46f * kH - 350 + 14, 22, palette::kAccent,
                                    "CONTROLS", kFontTitle);
  };
  UiBatch sheet;
  frame(s, ui, test::keys({}), sheet);
  EXPECT_TRUE(sheet_shown(sheet));

  UiBatch first;
  frame(s, ui, test::keys({Key::Escape}), first);
  EXPECT_FALSE(ui.controls_open);
  EXPECT_FALSE(ui.menu_open);
  EXPECT_FALSE(s.paused);
  EXPECT_FALSE(sheet_shown(first));

  UiBatch second;
  frame(s, ui, test::keys({Key::Escape}), second);
  EXPECT_TRUE(ui.menu_open);
  EXPECT_TRUE(s.paused);
  test::save_picture(sheet, kW, kH, "controls_sheet");
  test::save_picture(second, kW, kH, "pause_menu");
  EXPECT_TRUE(test::centred_text_drawn(second, kW / 2, kY0 + 18, 26, palette::kAccent, "Paused",
                                       kFontTitle));

  frame(s, ui, test::keys({Key::Escape}));
  EXPECT_FALSE(ui.menu_open);
  EXPECT_FALSE(s.paused);
}

// The sheet names the button that gives orders in the mouse mode in force, and the other one as
// the one that deselects.
TEST(PauseMenu, TheControlsSheetFollowsTheMouseMode) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left-click orders" : "right-click orders");
    const auto rows = play::controls_sheet_rows(left);
    ASSERT_EQ(rows.size(), 17u);
    const auto row = [&](std::string_view name) {
      for (const auto& [label, text] : rows) {
        if (label == name) return text;
      }
      return std::string{};
    };
    EXPECT_TRUE(row("Command").starts_with(left ? "Left-click does what the cursor shows"
                                                : "Right-click does what the cursor shows"));
    const std::string camera = row("Camera");
    EXPECT_NE(camera.find(left ? "Right-click deselects." : "Left-click on open space deselects."),
              std::string::npos);
    EXPECT_NE(camera.find(left ? "switch to right-click orders" : "switch to left-click orders"),
              std::string::npos);
    EXPECT_EQ(row("Production").find(left ? "Right-click open space" : " Click open space"),
              std::string::npos);
    EXPECT_EQ(row("Attack-move"), "A then left-click. Units fight anything on the way.");
  }
  // Drawn by the frame in the mode of the match: the first lines of its rows as the sheet wraps
  // them.
  Session s = test::play_session();
  control::PlayUi ui;
  ui.controls_open = true;
  ui.left_click_orders = false;
  UiBatch sheet;
  frame(s, ui, test::keys({}), sheet);
  const auto command_row = [&](bool left) {
    const auto rows = play::controls_sheet_rows(left);
    UiBatch b;
    const float select = ui::wrapped_text_height(b, 590, 15, rows[0].second);
    const float y = 0.46f * kH - 350 + 54 + std::max(32.0f, select + 6);
    ui::draw_wrapped_text(b, kW / 2 - 230, y, 590, 15, palette::kText, rows[1].second);
    return b;
  };
  EXPECT_TRUE(test::holds_drawing(sheet, command_row(false)));
  EXPECT_FALSE(test::holds_drawing(sheet, command_row(true)));
  test::save_picture(sheet, kW, kH, "controls_sheet_right_click");
}

TEST(PauseMenu, ButtonsCloseTheMenuOrEndTheFrameWithTheirAction) {
  enum class Match { Local, Replay, Networked };
  struct Case {
    int row;
    Match match;
    PlayAction action;
    bool menu_open_after;
    bool surrender_queued;
  };
  const Case cases[] = {
      {0, Match::Local, PlayAction::Stay, false, false},          // Resume
      {1, Match::Local, PlayAction::Stay, false, false},          // Controls (F1)
      {3, Match::Local, PlayAction::PlayAgain, true, false},      // Restart
      {4, Match::Local, PlayAction::Stay, false, true},           // Surrender
      {5, Match::Local, PlayAction::ReturnToMenu, true, false},   // Quit to Menu
      {3, Match::Replay, PlayAction::Stay, true, false},          // Restart: greyed out in a replay
      {4, Match::Replay, PlayAction::Stay, true, false},          // so is Surrender
      {5, Match::Replay, PlayAction::ReturnToMenu, true, false},
      // A networked match cannot start again for every peer: Restart is greyed out there too.
      {3, Match::Networked, PlayAction::Stay, true, false},
      {5, Match::Networked, PlayAction::ReturnToMenu, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " match " << static_cast<int>(c.match));
    Session s = test::play_session();
    if (c.match == Match::Replay) s.playback = Playback{};
    if (c.match == Match::Networked) s.net.emplace();
    control::PlayUi ui;
    ui.menu_open = true;
    s.paused = true;
    UiBatch batch;
    EXPECT_EQ(frame(s, ui, test::click_on(menu_button(c.row)), batch), c.action);
    if (c.row == 3) {
      // Under the mouse an offered button lights up; one not offered stays dim.
      const bool offered = c.match == Match::Local;
      EXPECT_TRUE(test::button_label_drawn(batch, menu_button(3), 1,
                                           offered ? palette::kAccent : palette::kDim, "Restart"));
      if (c.match == Match::Networked) test::save_picture(batch, kW, kH, "pause_menu_networked");
    }
    EXPECT_EQ(ui.menu_open, c.menu_open_after);
    EXPECT_EQ(s.paused, c.menu_open_after);
    EXPECT_EQ(ui.controls_open, c.row == 1);
    const bool surrendered = !s.pending.empty() &&
                             std::holds_alternative<cmd::Surrender>(s.pending.back().kind);
    EXPECT_EQ(surrendered, c.surrender_queued);
  }
}

TEST(PauseMenu, SavingIntoSlotTwoShowsItsLabelAndLoadsTheSameMatch) {
  ScratchDir dir;
  Session s = test::recorded_skirmish(dir);
  control::PlayUi ui = test::scratch_play_ui(dir);
  while (s.world.tick < 4830) {
    if (s.world.tick == 100) {
      std::vector<EntityId> mine;
      for (const Entity& e : s.world.entities) {
        if (e.alive && e.owner == 0) mine.push_back(e.id);
      }
      s.issue(cmd::Move{false, false, 0, test::metres(3000), test::metres(2000)}, mine);
    }
    s.update(kTickSeconds);
  }
  ASSERT_EQ(s.world.tick, 4830u);
  ASSERT_FALSE(s.recording->log.empty());
  const std::uint64_t hash = s.world.state_hash();

  ui.menu_open = true;
  frame(s, ui, test::click_on(menu_button(2)));  // "Save Game" opens the slots
  ASSERT_TRUE(ui.save_open);
  UiBatch empty_slots;
  frame(s, ui, test::keys({}), empty_slots);
  EXPECT_TRUE(test::button_label_drawn(empty_slots, slot_button(1), 1, palette::kText, "2: Empty"));

  frame(s, ui, test::click_on(slot_button(1)));
  EXPECT_FALSE(ui.save_open);
  ASSERT_FALSE(s.hints.empty());
  EXPECT_EQ(s.hints.back().text, "Saved to slot 2");

  frame(s, ui, test::click_on(menu_button(2)));
  UiBatch listed;
  frame(s, ui, test::keys({}), listed);
  EXPECT_EQ(play::save_slot_label(1, dir.path()), "2: Skirmish  (04:01)");
  test::save_picture(listed, kW, kH, "save_slots");
  EXPECT_TRUE(test::button_label_drawn(listed, slot_button(1), 1, palette::kText,
                                       "2: Skirmish  (04:01)"));

  const auto saved = record::load_save(1, dir.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->ticks, 4830u);
  auto loaded = session::session_from_record(saved->setup, test::game_defs(), nullptr,
                                             dir.path() / "brain2.bin");
  ASSERT_TRUE(loaded);
  session::replay_fast_forward(*loaded, saved->log, saved->ticks);
  EXPECT_EQ(loaded->world.tick, 4830u);
  EXPECT_EQ(loaded->world.state_hash(), hash);
}

TEST(PauseMenu, ASaveThatCannotBeWrittenSaysSo) {
  ScratchDir dir;
  Session s = test::recorded_skirmish(dir);
  control::PlayUi ui = test::scratch_play_ui(dir);
  ui.files.root = dir.path() / "not-a-folder";
  std::ofstream(ui.files.root) << "x";
  ui.menu_open = true;
  ui.save_open = true;
  frame(s, ui, test::click_on(slot_button(0)));
  ASSERT_FALSE(s.hints.empty());
  EXPECT_EQ(s.hints.back().text, "Could not save to slot 1 (Not a directory)");

  // A full disk at the write itself: the slot keeps what it held, and no "Saved" is said.
  ui.files.root = dir.path();
  const std::filesystem::path slot2 = record::save_path(1, dir.path());
  GameRecord earlier = *s.recording;
  earlier.label = "Earlier";
  ASSERT_TRUE(record::store_save(earlier, 1, dir.path()));
  const std::string before = test::slurp(slot2);
  files::testing::fail_next_writes(slot2, 1, ENOSPC);
  ui.menu_open = true;
  ui.save_open = true;
  frame(s, ui, test::click_on(slot_button(1)));
  EXPECT_EQ(s.hints.back().text, "Could not save to slot 2 (No space left on device)");
  EXPECT_EQ(test::slurp(slot2), before);
  EXPECT_FALSE(ui.save_open);
  // The next click saves.
  ui.save_open = true;
  frame(s, ui, test::click_on(slot_button(1)));
  EXPECT_EQ(s.hints.back().text, "Saved to slot 2");
  EXPECT_NE(test::slurp(slot2), before);
}

// A folder or a FIFO in a slot's place is no save: the slot says "Damaged", as the load page
// does, and saving there leaves it alone and fails.
TEST(PauseMenu, ASlotThatIsNoFileSaysDamagedAndIsNeverReplaced) {
  ScratchDir dir;
  std::filesystem::create_directories(record::save_path(0, dir.path()));
  ASSERT_EQ(::mkfifo(record::save_path(2, dir.path()).c_str(), 0644), 0);
  GameRecord r;
  r.label = "Skirmish";
  r.setup = SkirmishSetup{{{1, 1}}, {}, 3, 3, 0};
  const char* labels[] = {"1: Damaged", "2: Empty", "3: Damaged"};
  for (std::size_t slot = 0; slot < 3; ++slot) {
    const std::filesystem::path path = record::save_path(slot, dir.path());
    EXPECT_EQ(play::save_slot_label(slot, dir.path()), labels[slot]);
    EXPECT_EQ(record::list_file(path).reading.kind,
              slot != 1 ? files::ReadingKind::unusable : files::ReadingKind::clean)
        << "the load page's reading of it";
    const auto type = std::filesystem::symlink_status(path).type();
    EXPECT_EQ(record::store_save(r, slot, dir.path()).ok(), slot == 1) << slot;
    if (slot != 1) {
      EXPECT_EQ(std::filesystem::symlink_status(path).type(), type) << slot;
    }
  }
  EXPECT_EQ(play::save_slot_label(1, dir.path()), "2: Skirmish  (00:00)");
}

// A recorded skirmish whose save slot 1 holds an earlier save of it.
struct EarlierSave {
  EarlierSave() {
    GameRecord earlier = *s.recording;
    earlier.label = "Earlier";
    EXPECT_TRUE(record::store_save(earlier, 0, dir.path()));
  }
  ScratchDir dir;
  Session s = test::recorded_skirmish(dir);
  control::PlayUi ui = test::scratch_play_ui(dir);
  std::filesystem::path slot = record::save_path(0, dir.path());

  // A save into slot 1 from the open Save panel, made while the slot's file may not be read: it
  // cannot be linked aside, so it is renamed aside, and the first `failed_renames` renames onto
  // the slot (the new file's, then the one that puts the old file back) fail.
  void save_while_locked(int failed_renames) {
    files::testing::fail_next_links(slot, 1, EPERM);
    files::testing::fail_next_renames_onto(slot, failed_renames, EIO);
    ui.menu_open = true;
    ui.save_open = true;
    test::UnreadableFile locked(slot);
    testing::internal::CaptureStderr();
    frame(s, ui, test::click_on(slot_button(0)));
    testing::internal::GetCapturedStderr();
  }
};

// A slot whose file the game may not read says so with the system's reason, not "Damaged": it
// may be an intact save. Saving into it, or into one that reads but does not load, keeps that
// file aside under the first free ".unusable" name first, and the hint says where; the slot then
// holds the new save. When the file cannot be kept aside (here its second name fails with an
// I/O error), nothing is saved, the file stays, and the hint says why.
TEST(PauseMenu, SavingIntoASlotThatDoesNotLoadKeepsItsFileAside) {
  struct Case {
    const char* name;
    std::string old;  // the slot's file; empty for a save of another match
    bool locked;
    const char* label;
  };
  const Case cases[] = {
      {"unreadable", "", true, "1: Cannot be read (Permission denied)"},
      {"damaged", "damaged", false, "1: Damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EarlierSave m;
    auto& [dir, s, ui, slot] = m;
    if (!c.old.empty()) test::spill(slot, c.old);
    const std::string before = test::slurp(slot);
    ui.menu_open = true;
    UiBatch slots;
    {
      std::optional<test::UnreadableFile> locked;
      if (c.locked) locked.emplace(slot);
      frame(s, ui, test::click_on(menu_button(2)));  // "Save Game" opens the slots
      frame(s, ui, test::keys({}), slots);
      EXPECT_TRUE(test::button_label_drawn(slots, slot_button(0), 1, palette::kText, c.label));
      frame(s, ui, test::click_on(slot_button(0)));
    }
    test::save_picture(slots, kW, kH, std::string("save_slot_") + c.name);
    EXPECT_EQ(s.hints.back().text, "Saved to slot 1; the file it held is kept as save0.qvr.unusable");
    EXPECT_EQ(test::slurp(slot.string() + ".unusable"), before);
    const auto saved = record::load_save(0, dir.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->label, s.recording->label);

    test::spill(slot, "damaged again");
    files::testing::fail_next_links(slot, 1, EIO);
    ui.menu_open = true;
    ui.save_open = true;
    frame(s, ui, test::click_on(slot_button(0)));
    EXPECT_EQ(s.hints.back().text,
              "Could not save to slot 1: save0.qvr could not be moved aside (Input/output error)");
    EXPECT_EQ(test::slurp(slot), "damaged again");
    EXPECT_FALSE(std::filesystem::exists(slot.string() + ".unusable.1"));
  }
}

// The pause menu's Save panel and the load list as the player sees them: slot 1's button and
// second line, and its load-list entry, drawn from a fresh reading of the folder.
struct SlotOne {
  UiBatch panel, list;
};
SlotOne look_at_slot_one(Session& s, control::PlayUi& ui, const std::filesystem::path& root) {
  SlotOne seen;
  ui.menu_open = true;
  ui.save_open = false;
  frame(s, ui, test::click_on(menu_button(2)));  // "Save Game" opens the slots
  frame(s, ui, test::keys({}), seen.panel);
  menu::MenuState m = menu::MenuState::create();
  m.root = root;
  const frame::InputState away = test::mouse_at(5, 5);
  menu::Page page{m, *test::game_defs(), away, seen.list, kW, kH, 1.0f, 0.0f};
  menu::load_page(page);
  return seen;
}

// Slot 1 reads `label` in the Save panel, with `kept` under it when not empty, and `entry` in the
// load list, where it is offered when it `loads`.
void expect_slot_one(const SlotOne& seen, std::string_view label, std::string_view kept,
                     std::string_view entry, bool loads = false) {
  const Rect b = slot_button(0);
  if (kept.empty()) {
    EXPECT_TRUE(test::button_label_drawn(seen.panel, b, 1, palette::kText, label));
  } else {
    EXPECT_TRUE(test::centred_text_drawn(seen.panel, b.x + b.w / 2, b.y + 6, 15, palette::kText,
                                         label));
    EXPECT_TRUE(test::centred_text_drawn(seen.panel, b.x + b.w / 2, b.y + 27, 12.5f,
                                         palette::kWarning, kept));
  }
  UiBatch want;
  frame::menu_button(want, test::mouse_at(5, 5), {80, 270, 560, 58}, "Slot 1", entry, 1, loads);
  EXPECT_TRUE(test::holds_drawing(seen.list, want));
}

// A save into a slot the game may not read, on a file system without second names, moves the
// slot's file to its kept name first. When the new save then cannot take the slot's place, the
// file goes back: the slot holds what it held, and the hint says only that nothing was saved.
// When it cannot go back either, the hint says where it lies, and so does the slot where the
// player looks for the game: the Save panel, which reads its slots again after every save it
// tries, and the load list.
TEST(PauseMenu, ASaveThatFailsAfterMovingTheSlotsFileLeavesItFindable) {
  for (const bool back_fails : {false, true}) {
    SCOPED_TRACE(back_fails ? "it cannot go back" : "it goes back");
    EarlierSave m;
    auto& [dir, s, ui, slot] = m;
    const std::string before = test::slurp(slot);
    m.save_while_locked(back_fails ? 2 : 1);
    files::testing::fail_next_renames_onto(slot, 0, 0);
    const std::filesystem::path at = back_fails ? slot.string() + ".unusable" : slot.string();
    std::error_code missing;
    std::filesystem::permissions(at, std::filesystem::perms::owner_read, missing);
    EXPECT_EQ(s.hints.back().text,
              back_fails ? "Could not save to slot 1 (Input/output error); the file it held is "
                           "kept as save0.qvr.unusable"
                         : "Could not save to slot 1 (Input/output error)");
    EXPECT_EQ(test::slurp(at), before);
    EXPECT_EQ(test::names_in(slot.parent_path()), std::vector<std::string>{at.filename()});

    // Read again after the save it tried (the file still locked), not when it next opens.
    ASSERT_EQ(ui.save_slots.size(), record::kSaveSlots);
    EXPECT_EQ(record::listing_text(ui.save_slots[0]),
              back_fails ? "Empty. The file it held is kept as save0.qvr.unusable"
                         : "Cannot be read (Permission denied)");
    const SlotOne seen = look_at_slot_one(s, ui, dir.path());
    test::save_picture(seen.panel, kW, kH,
                       back_fails ? "save_slot_kept_aside" : "save_slot_moved_back");
    test::save_picture(seen.list, kW, kH,
                       back_fails ? "load_slot_kept_aside" : "load_slot_moved_back");
    if (back_fails) {
      expect_slot_one(seen, "1: Empty", "The file it held is kept as save0.qvr.unusable",
                      "Empty. The file it held is kept as save0.qvr.unusable");
    } else {
      expect_slot_one(seen, "1: Earlier  (00:00)", "", "Earlier  (00:00)", true);
    }
  }
}

// A slot whose kept file is gone again (the player moved it back, or away) reads as what is at its
// name: the kept name is looked at as the slot is.
TEST(PauseMenu, ASlotSaysWhereItsFileLiesOnlyWhileItLiesThere) {
  EarlierSave m;
  auto& [dir, s, ui, slot] = m;
  m.save_while_locked(2);
  const std::filesystem::path kept = slot.string() + ".unusable";
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
  EXPECT_EQ(play::save_slot_label(0, dir.path()),
            "1: Empty. The file it held is kept as save0.qvr.unusable");
  std::filesystem::rename(kept, slot);  // the player puts it back
  EXPECT_EQ(play::save_slot_label(0, dir.path()), "1: Earlier  (00:00)");
  std::filesystem::rename(slot, dir.path() / "elsewhere.qvr");
  EXPECT_EQ(play::save_slot_label(0, dir.path()), "1: Empty");
  expect_slot_one(look_at_slot_one(s, ui, dir.path()), "1: Empty", "", "Empty");
}

TEST(PauseMenu, SaveGameIsOfferedOnlyForARecordedLocalRunningMatch) {
  ScratchDir dir;
  Session s = test::recorded_skirmish(dir);
  EXPECT_TRUE(play::can_save(s));
  s.outcome = kOutcomeDefeat;
  EXPECT_FALSE(play::can_save(s));
  s.outcome = kOutcomeRunning;
  s.recording.reset();
  EXPECT_FALSE(play::can_save(s));

  // A greyed-out "Save Game" opens nothing.
  control::PlayUi ui = test::scratch_play_ui(dir);
  ui.menu_open = true;
  frame(s, ui, test::click_on(menu_button(2)));
  EXPECT_FALSE(ui.save_open);
}

TEST(PauseMenu, SlidersClampAndReportTheirValues) {
  Session s = test::play_session();
  control::PlayUi ui;
  ui.menu_open = true;
  frame(s, ui, test::keys({}));
  EXPECT_FALSE(ui.volumes_changed);

  // 7 px left of the "Music" track still grabs it, and clamps to 0.
  frame(s, ui, test::mouse_at(kTrackX - 7, kSliderTop + 10, true));
  ASSERT_TRUE(ui.volumes_changed);
  EXPECT_EQ(*ui.volumes_changed, (std::array{0.0f, 1.0f, 0.85f}));

  // Dragged past the right end of "Effects": 1; halfway along "Voices": 0.5.
  frame::InputState held = test::mouse_at(kTrackX + 215, kSliderTop + 68 + 10);
  held.buttons_down[frame::kLeft] = true;
  frame(s, ui, held);
  EXPECT_FLOAT_EQ(ui.effects, 1.0f);
  frame(s, ui, test::mouse_at(kTrackX + 105, kSliderTop + 34 + 10, true));
  EXPECT_FLOAT_EQ(ui.voices, 0.5f);
  EXPECT_EQ(*ui.volumes_changed, (std::array{0.0f, 0.5f, 1.0f}));
}

TEST(PauseMenu, MouseModeButtonFlipsTheModeAndRewritesTheSettings) {
  ScratchDir dir;
  Session s = test::play_session();
  control::PlayUi ui = test::scratch_play_ui(dir);
  std::ofstream(ui.files.settings) << "name=Ada\nmouse=left\n";
  ui.menu_open = true;

  frame(s, ui, test::click_on(mouse_mode_button()));
  EXPECT_FALSE(ui.left_click_orders);
  EXPECT_EQ(read_all(ui.files.settings), "name=Ada\nmouse=right\n");
  UiBatch batch;
  frame(s, ui, test::keys({}), batch);
  EXPECT_TRUE(test::button_label_drawn(batch, mouse_mode_button(), 1, palette::kText,
                                       "Mouse: right click orders"));

  frame(s, ui, test::click_on(mouse_mode_button()));
  EXPECT_TRUE(ui.left_click_orders);
  EXPECT_EQ(read_all(ui.files.settings), "name=Ada\nmouse=left\n");

  // A file that cannot be written keeps the mode for this match, and says the next will not.
  files::testing::fail_next_writes(ui.files.settings, 1, ENOSPC);
  frame(s, ui, test::click_on(mouse_mode_button()));
  EXPECT_FALSE(ui.left_click_orders);
  EXPECT_EQ(read_all(ui.files.settings), "name=Ada\nmouse=left\n");
  ASSERT_FALSE(s.hints.empty());
  EXPECT_EQ(s.hints.back().text,
            "The mouse mode is not saved for the next game (No space left on device)");
}

}  // namespace
}  // namespace qv

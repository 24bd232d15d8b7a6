// The pause menu with its save slots, volume sliders and mouse-mode switch, and the controls sheet.
#include "qv_game/play/pause_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "qv_game/frame/fit_text.h"
#include "qv_game/hud/compositor.h"
#include "qv_game/control/mouse_setting.h"
#include "qv_game/session/record.h"

namespace qv::play {
namespace {

constexpr Rgba kTrackFill{0.0033f, 0.0052f, 0.008f, 0.94f};
constexpr Rgba kKnobFill{0.011f, 0.0176f, 0.0296f, 0.96f};

// The save slots as they are now, as the load page reads them.
std::vector<record::Listing> read_slots(const std::filesystem::path& root) {
  std::vector<record::Listing> slots;
  for (std::size_t i = 0; i < record::kSaveSlots; ++i) slots.push_back(record::list_save(i, root));
  return slots;
}

// A slot's button: its label, and under it, for an empty slot whose file a save left aside,
// where that file lies, so that the player looking at the slot knows the game is not gone.
bool slot_button(UiBatch& ui, frame::InputState& input, const frame::Rect& r, std::size_t i,
                 const record::Listing& slot, float s) {
  const std::string kept = record::kept_text(slot);
  if (kept.empty()) {
    const std::string label = fmt::format("{}: {}", i + 1, record::listing_text(slot));
    return frame::text_button(ui, input, r, label, true, false, s);
  }
  record::Listing empty = slot;
  empty.kept.clear();
  const std::string label = fmt::format("{}: {}", i + 1, record::listing_text(empty));
  // The button as text_button draws it, its label raised to make room for the line under it.
  const bool clicked = frame::text_button(ui, input, r, "", true, false, s);
  const bool hovered = r.contains(input.mouse[0], input.mouse[1]);
  ui::draw_text_centered(ui, r.x + r.w / 2.0f, r.y + 6.0f * s, 15.0f * s,
                         hovered ? palette::kAccent : palette::kText,
                         frame::fitted_text(ui, label, 15.0f * s, r.w - 10.0f * s), 0);
  ui::draw_text_centered(ui, r.x + r.w / 2.0f, r.y + 27.0f * s, 12.5f * s, palette::kWarning,
                         frame::fitted_text(ui, kept, 12.5f * s, r.w - 10.0f * s), 0);
  return clicked;
}

// Offers the save slots while "Save Game" is open; a click stores the match as it stands.
void save_panel(Session& session, control::PlayUi& play_ui, frame::InputState& input, UiBatch& ui,
                float x0, float y0, float s) {
  const float xs = x0 + 372.0f * s;
  ui::draw_panel(ui, xs, y0, 330.0f * s, 244.0f * s);
  ui::draw_text_centered(ui, xs + 165.0f * s, y0 + 18.0f * s, 20.0f * s, palette::kAccent,
                         "Save to slot", kFontTitle);
  // Opened without its button (a picture of the panel): read as it is first drawn.
  if (play_ui.save_slots.size() != record::kSaveSlots) {
    play_ui.save_slots = read_slots(play_ui.files.root);
  }
  for (std::size_t i = 0; i < record::kSaveSlots; ++i) {
    const frame::Rect r{xs + 16.0f * s, y0 + 56.0f * s + 58.0f * s * static_cast<float>(i),
                        298.0f * s, 48.0f * s};
    if (!slot_button(ui, input, r, i, play_ui.save_slots[i], s)) continue;
    GameRecord saved = *session.recording;
    saved.ticks = session.world.tick;
    play_ui.save_open = false;
    // Only a slot that was really written may say so: a full disk or a read-only folder must
    // not leave the player believing the game is safe. A file the slot held that did not load is
    // kept aside, and the hint says where, also when the save failed and left it there.
    const record::SavedToSlot stored = record::store_save(saved, i, play_ui.files.root);
    // What the save left is what the slots show from now on, the slot whose file it left aside
    // saying where that lies.
    play_ui.save_slots = read_slots(play_ui.files.root);
    const std::string kept =
        stored.kept.empty()
            ? std::string{}
            : fmt::format("; the file it held is kept as {}", stored.kept.filename().string());
    if (!stored) {
      // The system's reason in brackets; the game's own sentence, which may hold brackets of its
      // own, after a colon.
      session.hint(
          stored.system_error != 0
              ? fmt::format("Could not save to slot {} ({}){}", i + 1, stored.reason(), kept)
              : fmt::format("Could not save to slot {}: {}{}", i + 1, stored.error, kept));
    } else {
      session.hint(fmt::format("Saved to slot {}{}", i + 1, kept));
    }
  }
}

// One volume row; returns whether a drag moved it this frame.
bool volume_slider(UiBatch& ui, const frame::InputState& input, std::string_view label,
                   float& value, float x0, float ry, float s) {
  ui::draw_text(ui, x0 + 30.0f * s, ry + 2.0f * s, 15.0f * s, palette::kText, label);
  const float tx = x0 + 120.0f * s;
  const float ty = ry + 6.0f * s;
  const float tw = 210.0f * s;
  // Starting the drag a little beside the track still grabs it.
  bool changed = false;
  if (input.buttons_down[frame::kLeft] &&
      input.mouse_in(tx - 8.0f * s, ty - 10.0f * s, tw + 16.0f * s, 30.0f * s)) {
    value = std::clamp((input.mouse[0] - tx) / tw, 0.0f, 1.0f);
    changed = true;
  }
  ui::draw_chamfered_panel(ui, tx, ty, tw, 10.0f * s, 3.0f * s, kTrackFill, palette::kOutline);
  ui::fill_rect(ui, tx + 2.0f * s, ty + 2.0f * s, (tw - 4.0f * s) * value, 6.0f * s,
                palette::kAccent);
  ui::draw_chamfered_panel(ui, tx + tw * value - 6.0f * s, ty - 5.0f * s, 12.0f * s, 20.0f * s,
                           3.0f * s, kKnobFill, palette::kAccent);
  return changed;
}

}  // namespace

std::vector<std::pair<std::string_view, std::string>> controls_sheet_rows(bool left_click_orders) {
  // The button that gives orders; the other one deselects.
  const std::string_view order = left_click_orders ? "Left-click" : "Right-click";
  const std::string_view deselect =
      left_click_orders ? "Right-click deselects." : "Left-click on open space deselects.";
  const std::string_view other_mode = left_click_orders ? "right-click" : "left-click";
  const std::string_view rally = left_click_orders ? "Click" : "Right-click";
  const std::string_view send = left_click_orders ? "clicking" : "right-clicking";
  return {
      {"Select",
       "Click a unit or drag a box. Shift+click adds or removes. Double-click (or Ctrl+click) "
       "selects every unit of that type on screen; add Shift to add them to the selection."},
      {"Command",
       fmt::format("{} does what the cursor shows: move, attack, harvest, repair, resupply, "
                   "board, jump, rally. Shift queues orders as waypoints. Ctrl+click an ally's "
                   "ship to escort it.",
                   order)},
      {"Attack-move", "A then left-click. Units fight anything on the way."},
      {"Stop / Hold", "S / H"},
      {"Abilities", "F uses the selected ships' ability. G makes a heavy ship an Admiral."},
      {"Research", "Build a Research Lab and pick upgrades there."},
      {"Groups", "Ctrl+1-9 to set, 1-9 to select, tap twice to jump to them."},
      {"Camera",
       fmt::format("Right-drag, screen edges or arrows to pan. {} Wheel zooms, middle-drag "
                   "rotates. (Esc menu: switch to {} orders.)",
                   deselect, other_mode)},
      {"Jump", "Space: to selection.  Home: to your Command Hub.  Tab: next system."},
      {"Systems",
       "Sector map: left-click to view a system, right-click to send the selection there."},
      {"Building",
       "Select builders, pick a platform (Q W E R T...), click a planet orbit or open space. Hold "
       "Shift to place several: they queue up, shared between the selected builders."},
      {"Production",
       fmt::format("Select a shipyard or hub, click a ship or its hotkey (Shift: five). {} open "
                   "space to set the rally flag, shown while the yard is selected. To rally in "
                   "another system, look at it and {} there, or right-click it on the sector map.",
                   rally, left_click_orders ? "click" : "right-click")},
      {"Supply", "Ships use supply when firing. Depots and your hub refill ships in supplied systems."},
      {"Repair",
       fmt::format("Hubs and depots mend nearby ships once they are out of the fight; send "
                   "damaged ships by {} one. Platforms mend slowly in supplied space. Builders "
                   "repair fastest.",
                   send)},
      {"Supply lines", "Build Jump Gates on wormholes to carry supply into the next system."},
      {"Info", "Rest the mouse on anything, in space or on the HUD, to see what it is."},
      {"Speed", "+ / - change game speed. Esc opens the menu. M mutes sound."},
  };
}

bool can_save(const Session& session) {
  return !session.net && !session.playback && session.recording &&
         session.outcome == kOutcomeRunning;
}

std::string save_slot_label(std::size_t slot, const std::filesystem::path& root) {
  // The load page's reading of the slot, so that both say the same of it.
  return fmt::format("{}: {}", slot + 1, record::listing_text(record::list_save(slot, root)));
}

PlayAction pause_menu(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                      const frame::HudLayout& layout, float alpha) {
  frame::InputState& input = ctx.input;
  const float width = ctx.width();
  const float height = ctx.height();
  hud::draw_hud(session, play_ui, ctx, ui, layout, alpha);
  ui::fill_rect(ui, 0.0f, 0.0f, width, height, {0.0f, 0.0f, 0.0f, 0.5f});

  const float s = layout.scale;
  const float x0 = width / 2.0f - 180.0f * s;
  const float y0 = 0.42f * height - 275.0f * s;
  ui::draw_panel(ui, x0, y0, 360.0f * s, 550.0f * s);
  ui::draw_text_centered(ui, width / 2.0f, y0 + 18.0f * s, 26.0f * s, palette::kAccent, "Paused",
                         kFontTitle);

  const bool replay = session.playback.has_value();
  const bool saving = can_save(session);
  auto row = [&](int k) {
    return frame::Rect{x0 + 30.0f * s, y0 + 70.0f * s + 50.0f * s * static_cast<float>(k),
                       300.0f * s, 42.0f * s};
  };
  PlayAction result = PlayAction::Stay;
  if (frame::text_button(ui, input, row(0), "Resume", true, false, s)) {
    play_ui.menu_open = false;
    session.pause_for_menu(false);
  }
  if (frame::text_button(ui, input, row(1), "Controls (F1)", true, false, s)) {
    play_ui.menu_open = false;
    play_ui.controls_open = true;
    session.pause_for_menu(false);
  }
  if (frame::text_button(ui, input, row(2), "Save Game", saving, play_ui.save_open, s)) {
    play_ui.save_open = !play_ui.save_open;
    // The slots are read as the panel opens, never while it is drawn.
    play_ui.save_slots = play_ui.save_open ? read_slots(play_ui.files.root)
                                           : std::vector<record::Listing>{};
  }
  // A networked match cannot start again for every peer at once: Restart would only leave it.
  if (frame::text_button(ui, input, row(3), "Restart", !replay && !session.net, false, s))
    result = PlayAction::PlayAgain;
  if (frame::text_button(ui, input, row(4), "Surrender", !replay, false, s)) {
    session.issue(cmd::Surrender{}, {});
    play_ui.menu_open = false;
    session.pause_for_menu(false);
  }
  const frame::Rect quit = row(5);
  if (frame::text_button(ui, input, quit, "Quit to Menu", true, false, s)) {
    result = PlayAction::ReturnToMenu;
  }

  if (saving && play_ui.save_open) save_panel(session, play_ui, input, ui, x0, y0, s);

  const float ry = quit.y + 56.0f * s;
  bool changed = false;
  changed |= volume_slider(ui, input, "Music", play_ui.music, x0, ry, s);
  changed |= volume_slider(ui, input, "Voices", play_ui.voices, x0, ry + 34.0f * s, s);
  changed |= volume_slider(ui, input, "Effects", play_ui.effects, x0, ry + 68.0f * s, s);
  if (changed) play_ui.volumes_changed = std::array{play_ui.music, play_ui.voices, play_ui.effects};

  const frame::Rect mode{x0 + 30.0f * s, ry + 68.0f * s + 38.0f * s, 300.0f * s, 38.0f * s};
  const char* mode_label = play_ui.left_click_orders ? "Mouse: left click orders"
                                                     : "Mouse: right click orders";
  if (frame::text_button(ui, input, mode, mode_label, true, false, s)) {
    play_ui.left_click_orders = !play_ui.left_click_orders;
    // The mode holds for this run either way; the hint says when the next run will not have it.
    const files::WriteResult written =
        control::write_mouse_setting(!play_ui.left_click_orders, play_ui.files.settings);
    if (!written) {
      session.hint(fmt::format("The mouse mode is not saved for the next game ({})",
                               written.reason()));
    }
  }
  return result;
}

frame::Rect controls_sheet_box(float width, float height, float s) {
  return {width / 2.0f - 380.0f * s, 0.46f * height - 350.0f * s, 760.0f * s, 700.0f * s};
}

void draw_controls_sheet(UiBatch& ui, float width, float height, float s, bool left_click_orders) {
  const frame::Rect box = controls_sheet_box(width, height, s);
  const float y0 = box.y;
  ui::draw_panel(ui, box.x, box.y, box.w, box.h);
  ui::draw_text_centered(ui, width / 2.0f, y0 + 14.0f * s, 22.0f * s, palette::kAccent, "CONTROLS",
                         kFontTitle);
  // Rows are 32 apart; one whose text wraps takes the room its lines need, so that no row runs
  // into the next, and the sheet is wide enough for all of them to fit.
  float y = y0 + 54.0f * s;
  for (const auto& [name, text] : controls_sheet_rows(left_click_orders)) {
    ui::draw_text(ui, width / 2.0f - 360.0f * s, y, 15.0f * s, palette::kAccent, name);
    const float used = ui::draw_wrapped_text(ui, width / 2.0f - 230.0f * s, y, 590.0f * s,
                                             15.0f * s, palette::kText, text);
    y += std::max(32.0f * s, used + 6.0f * s);
  }
  ui::draw_text_centered(ui, width / 2.0f, y0 + 674.0f * s, 13.0f * s, palette::kDim,
                         "Press F1 or Esc to close", 0);
}

}  // namespace qv::play

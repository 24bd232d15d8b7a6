// The pause menu (resume, controls, save slots, restart, surrender, quit, volume sliders and the
// mouse-mode switch) and the controls sheet of the match screen.
//
// The frame shows the menu instead of handling the world's input while `menu_open` is set, and
// draws the sheet after the HUD while `controls_open` is set and the menu is closed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/layout.h"
#include "qv_game/play/play_action.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::play {

// Draws the HUD, a dimming veil and the menu over it, and handles the menu's clicks. Returns
// ReturnToMenu for "Quit to Menu", PlayAgain for "Restart" (offered neither in a replay nor in a
// networked match), else Stay. "Resume", "Controls (F1)"
// and "Surrender" close the menu and unpause; saving writes the slot under `play_ui.files.root`
// and says in a hint whether it worked; a moved slider leaves the new volumes in
// `play_ui.volumes_changed`; the mouse-mode button flips the mode and rewrites settings.cfg.
PlayAction pause_menu(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                      const frame::HudLayout& layout, float alpha);

// Whether "Save Game" is offered: a local, recorded match that is still running.
bool can_save(const Session& session);

// A save slot's words: "2: Skirmish  (04:01)", "2: Empty" when nothing is there, "2: Damaged"
// when something is that no game could load, or "2: Cannot be read (Permission denied)" when the
// game may not read what is there; "2: Empty. The file it held is kept as save1.qvr.unusable"
// when a save of this run moved its file aside and could put nothing back (the load page's words
// for it). The Save panel's button shows that last sentence on a line of its own under "2:
// Empty". The panel reads its slots as it opens and again after every save it tries.
std::string save_slot_label(std::size_t slot, const std::filesystem::path& root);

// The seventeen rows of the controls sheet, worded for the mouse mode in force.
std::vector<std::pair<std::string_view, std::string>> controls_sheet_rows(bool left_click_orders);
// Where the sheet stands, centred across the window; the frame keeps clicks on it from the world.
frame::Rect controls_sheet_box(float width, float height, float s);
// The sheet of those rows that explains the controls.
void draw_controls_sheet(UiBatch& ui, float width, float height, float s, bool left_click_orders);

}  // namespace qv::play

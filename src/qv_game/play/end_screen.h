// The screens shown over the last scene once a match is decided: the result of a played match
// (title, match time, the Renown count-up of a won campaign mission, the buttons to go on) and
// the end of a watched replay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "qv_data/rpg.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/frame/context.h"
#include "qv_game/play/play_action.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::play {

// Draws the end screen and handles its buttons:
//   Requisition   "Requisition" (a won campaign mission),
//   ReturnToMenu  "Return to Menu",
//   PlayAgain     "Play Again", or "Retry on Easy/Normal" after a lost campaign mission, which
//                 first lowers the difficulty stored in requisition.cfg under
//                 `play_ui.files.root` by one step (when that cannot be saved the screen stays,
//                 and says why),
//   Stay          nothing clicked.
// A replay's end offers only "Return to Menu". The HUD is not drawn. Below the buttons it says
// what the player's files do not hold yet (the session's file_notes), and what waited and is
// stored now (its files_saved). The progression is read
// into `play_ui.end` when the screen opens, after its save and, while that reading fails, again
// every files::kRetrySeconds of the session's clock; drawing reads no file.
PlayAction end_screen(Session& session, control::PlayUi& play_ui, frame::Context& ctx,
                      UiBatch& ui);

// The Renown shown `since` seconds after the outcome: it climbs from 0 to `gained` over 1.2 s,
// fast at first and slowing down.
std::uint32_t renown_shown(std::uint32_t gained, float since);

// The score components that are not 0, as "objectives +40    speed +20".
std::string score_breakdown(const rpg::MissionScore& score);

// The label of the retry button for a stored difficulty: none on Easy; a stored value above Hard
// counts as Hard.
std::optional<std::string> retry_label(std::uint8_t stored_level);

}  // namespace qv::play

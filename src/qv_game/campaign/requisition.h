// The between-missions requisition screen, where Renown buys fleet upgrades, veteran squadrons
// and commander powers, and the two file operations every part of the game reads and writes the
// campaign progression through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qv_base/retry.h"
#include "qv_base/safe_file.h"
#include "qv_data/rpg.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::requisition {

using rpg::kProgressFile;

// The stored progression, read leniently (a damaged value costs only itself); a missing file, or
// one that is no record at all or could not be read, gives a new campaign. Reading moves nothing.
rpg::Progress load_requisition(const std::filesystem::path& path = kProgressFile);
// The same with how the reading went, for a caller that may save: a record is saved only
// together with the reading it came from.
rpg::ProgressFile read_requisition(const std::filesystem::path& path = kProgressFile);
// Writes the record in place of the file it was read from, in one step; on failure the old file
// stays as it was. Nothing is written from a reading that failed. A file there that did not read
// cleanly is moved aside first, and never replaced when it cannot be. Fails, saying why, when
// nothing was written.
files::WriteResult save_requisition(rpg::ProgressFile& record,
                                    const std::filesystem::path& path = kProgressFile);
// The same for a record read a moment ago in the same try: the file is taken as that reading
// found it and is not read again.
files::WriteResult save_requisition_as_read(rpg::ProgressFile& record,
                                            const std::filesystem::path& path = kProgressFile);


// What the tries to store waiting wins read of requisition.cfg, and the rule they go by when the
// file goes missing between two of them (the player moved it away, a disk dropped it): the wins
// go onto the good values the last try that found the file read, not onto a new record. The
// application's tries and the requisition screen hold the wins in turn (the screen takes this
// with them as it opens and hands it back as it closes), so every reading the wins go onto passes
// through here. Once they are stored it is forgotten: a file removed from then on is the player's
// choice, and the next win starts a new campaign.
struct EarlierReading {
  std::optional<rpg::Progress> progress;  // of the last reading that found the file; none yet

  // A try's reading, before the wins go onto it: one that found the file is kept, and one that
  // found none goes on from the last one kept. A reading the system failed does neither, since
  // nothing is stored from it.
  void go_on_from(rpg::ProgressFile& reading);
  // The wins are in the file.
  void stored() { progress.reset(); }
};

struct Toast {
  std::string text;
  float timer = 0.0f;  // seconds left
  // Said of a purchase or refund: it reads "Upgrade bought, not saved yet" while the file does
  // not hold the player's changes, as the box beside it says, and "Upgrade bought" once it does.
  bool of_a_change = false;
};

struct RequisitionScreen {
  rpg::Progress progress;    // as shown, with this visit's changes
  rpg::ProgressFile stored;  // what the file holds, as read or as last saved
  std::optional<Toast> toast;
  std::optional<rpg::MissionScore> tally;  // of the mission just won; none from the menu
  // Won missions the file does not hold yet (a save failed, or the file could not be read when
  // they were won): in the record shown, each scored once, and stored by the screen's next save.
  // The application hands them over as it opens the screen and takes back what is still here
  // when the screen closes.
  std::vector<rpg::MissionWin> wins;
  EarlierReading earlier;  // for the wins while the screen holds them
  std::uint64_t next_mission = 0;
  std::uint64_t unlocked = 0;  // missions unlocked: sets the squadron and power slots
  std::uint64_t tab = 0;       // 0 fleet upgrades, 1 veteran squadrons, 2 commander powers
  float time = 0.0f;           // since the screen opened
  // Why the record shown is not in the file, in the player's words ("requisition.cfg could not
  // be written (No space left on device)"); empty while the file holds it.
  std::string not_saved;
  files::Retry retry;         // when a failed reading or save is tried again (on `time`)
  bool changed = false;       // the player changed the record since it was last stored
  bool warned_leaving = false;  // told that leaving now drops the changes that are not saved
  // Opened after a win the file could not score yet (it could not be read): the last mission's
  // tally is not known, and shows once a reading scores the win (the newest of `wins`).
  bool awaits_tally = false;
  // What a save stored that the screen had said was not saved ("Your win is saved"), one line
  // each, for the application to tell; it takes them.
  std::vector<std::string> stored_late;
  // What waited and is stored now, this screen's and the application's, as the application tells
  // it for a few seconds: set by it every frame, drawn under the screen's notices.
  std::vector<std::string> saved;
  std::filesystem::path file = kProgressFile;

  // Reads the file; a win handed over is scored against the reading (once it works) and the
  // record with it is saved at once. `earlier` comes with the wins, from the tries that held
  // them before. `awaits_tally`: opened after a win that has no score yet, the newest of `wins`.
  static RequisitionScreen create(std::uint64_t next_mission, std::uint64_t unlocked,
                                  std::optional<rpg::MissionScore> tally,
                                  const std::filesystem::path& file = kProgressFile,
                                  std::vector<rpg::MissionWin> wins = {},
                                  EarlierReading earlier = {}, bool awaits_tally = false);
};

inline constexpr std::uint8_t kStay = 0;
inline constexpr std::uint8_t kContinue = 1;
inline constexpr std::uint8_t kBack = 2;

// The red line above a card's button when its price exceeds the balance.
std::optional<std::string> shortfall_label(std::uint32_t price, std::uint32_t balance);

std::size_t squad_slots(std::uint64_t unlocked);
std::size_t power_slots(std::uint64_t unlocked);

// One card of the tab shown, and the place of its action button (the whole row under the card's
// text; a power card at rank 1 or 2 splits it in two).
struct CardBox {
  frame::Rect card;
  frame::Rect button;
};
// The cards of the tab shown in a w x h window: two or three columns, each row as tall as its
// longest text needs, so that no wrapped line runs into the line or button under it.
std::vector<CardBox> card_boxes(const RequisitionScreen& screen, UiBatch& ui, float w, float h);

// Draws the screen and reads its input: kStay, kContinue or kBack. Every change is saved at
// once, and a change not saved yet is saved before leaving; a visit that changes nothing writes
// nothing. While the file cannot be read, or the record shown could not be saved, the screen
// says so with the system's reason (naming the wins it holds with their Renown, and the
// player's changes) and tries again every files::kRetrySeconds (and at every save), and shows
// what the file holds once it can read it; until the file reads, the balance, the ranks and
// what is owned or equipped show as not known and nothing can be bought. A save that stores what
// was said not saved says so (stored_late). Leaving while the player's changes are not saved is
// refused once, with a word that a second try leaves without them.
std::uint8_t requisition_screen(RequisitionScreen& screen, frame::InputState& input, UiBatch& ui,
                                float w, float h, float dt);

// The screen's last try as the game ends on it (a stop signal, a granted close): saves what it
// shows that the file does not hold, the player's purchases and the wins it holds, as leaving it
// does. True when the file holds them now; otherwise `changed` still says whether the player's
// purchases are among what is lost, and `not_saved` why.
bool save_before_closing(RequisitionScreen& screen);

}  // namespace qv::requisition

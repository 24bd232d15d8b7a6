// What the application holds that the player's files do not, and whether the run may end now.
//
// A save that fails is never taken as done. What the end of a match could not store (the win's
// Renown and best score in requisition.cfg, the next mission's unlock in campaign.cfg, the
// replay, a side choice of a briefing) waits in the application's `Unstored`, is tried again on
// whatever screen is shown (a few times a second, a replay less often the longer it keeps
// failing), and is said on the end screen, the menus and the requisition screen until it is
// stored, and on standard error if the game ends first. While the requisition screen is open,
// the waiting wins are that screen's, which stores them with its own record. Ending the run then
// loses what waits, so a quit or a window close is refused once and the screen says what would be
// lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_base/retry.h"
#include "qv_data/rpg.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/session/record.h"

namespace qv::app {

struct AppState;  // app_state.h, which holds an Unstored and so includes this

// A side choice of a briefing that requisition.cfg does not hold yet.
struct SideChoice {
  std::uint64_t mission = 0;
  std::uint8_t option = 0;
};

// The longest a replay that keeps failing waits between tries: a player who frees space sees it
// stored within this, and a full disk is not written a whole replay four times a second.
inline constexpr float kLongestReplayWait = 8.0f;

// What the player's files do not hold yet. Each part is applied to a fresh reading of its file at
// every try (a win is scored against the first reading that works, and never again), so a
// write that fails costs nothing and one that works stores each part once.
struct Unstored {
  struct Win {
    rpg::MissionWin win;
    std::uint64_t match = 0;  // the run's number of the match it was won in
  };
  struct Replay {
    GameRecord record;
    std::uint64_t match = 0;  // the run's number of the match it records
  };
  std::vector<Win> wins;           // oldest first
  std::vector<SideChoice> choices;  // in the order they were made
  std::uint64_t unlock = 0;        // the count campaign.cfg must reach; 0 when nothing waits
  std::vector<Replay> replays;     // oldest first
  // What the tries read of requisition.cfg, for a try that finds the file gone.
  requisition::EarlierReading earlier;
  // Why the last try of each file failed, in the player's words; empty when it worked.
  std::string progress_problem, unlock_problem, replay_problem;
  // When requisition.cfg and campaign.cfg are tried again, and when the replays are: each try of
  // those writes and syncs a whole replay, so they wait longer while they keep failing.
  files::Retry retry;
  files::Retry replay_retry{kLongestReplayWait};
  // The requisition screen is open: it holds the wins (it saves them with its record) and keeps
  // a record of its own, so nothing else writes requisition.cfg meanwhile.
  bool progress_held = false;
  // The player's purchases on the requisition screen that requisition.cfg does not hold (why:
  // progress_problem). The screen keeps and saves them itself; they are only told from here,
  // while it is open and, when its last try failed too, as the run ends.
  bool purchases = false;
  // What tries stored after earlier ones had failed, one line each in the player's words ("Your
  // win of mission 4 is saved"), for the application to tell briefly; it takes them.
  std::vector<std::string> stored_late;

  bool empty() const {
    return wins.empty() && choices.empty() && unlock == 0 && replays.empty() && !purchases;
  }
};

// The requisition screen shown, when it is; null otherwise.
const requisition::RequisitionScreen* open_shop(const AppState& app);

// What the shop could not store goes back to the application as it closes, to be tried again.
void take_back_from_shop(AppState& app, requisition::RequisitionScreen& shop);
// The same as the run ends on the shop: first its last try to save what it shows, as leaving it
// does; purchases that this try could not save either are kept in the application's note of
// what is lost.
void end_on_shop(AppState& app, requisition::RequisitionScreen& shop);

// What tries stored after earlier ones had failed, the application's and the requisition
// screen's, taken into what the screens say is saved now, for a few seconds from now.
void take_saved(AppState& app);
// What the screens say is saved now: nothing once those seconds are over.
std::vector<std::string> saved_now(const AppState& app);

// Whether ending the run now would lose something the player's files do not hold.
bool something_waits(const AppState& app);

// What waits, in the terms the menu and a refused close tell it.
menu::WaitingFiles waiting_files(const AppState& app);

// Whether the game may end now because the player asked (the menu's Quit, the window's close):
// at once when nothing waits to be stored, the requisition screen's wins and the player's
// purchases there included. Otherwise the
// first ask is refused and the screens say what would be lost, and the next one, while they do,
// is granted.
bool may_quit(AppState& app);

// A refused ask holds while the player is told what would be lost: once the box is gone, or
// nothing waits any more, the next ask is refused again. Called every frame.
void age_close_warning(AppState& app);

// After a refused close, the main menu's box of what would be lost, over whatever screen is
// shown but that page, which has it beside its Quit button; for a few seconds.
void draw_close_warning(AppState& app, float width, float height);

}  // namespace qv::app

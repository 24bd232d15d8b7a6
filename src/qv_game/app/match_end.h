// What happens when a match is decided: the replay is stored and a won campaign mission raises
// the unlocked count and pays its Renown; and what the application keeps of these until the
// player's files hold them.
//
// A save that fails is never taken as done. What the end of a match could not store (the win's
// Renown and best score in requisition.cfg, the next mission's unlock in campaign.cfg, the
// replay, a side choice of a briefing) waits in the application's `Unstored`, is tried again on
// whatever screen is shown (a few times a second, a replay less often the longer it keeps
// failing), and is said on the end screen, the menus and the requisition screen until it is
// stored, and on standard error if the game ends first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_base/retry.h"
#include "qv_data/rpg.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/session/record.h"
#include "qv_game/session/session.h"

namespace qv::app {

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

// Called every frame while the outcome is decided and the session is not a playback. The first
// call takes the match's results into `unstored`: the recording, labelled "<label> - Victory" or
// "<label> - Defeat", as the newest replay, and for a won campaign mission the win and the unlock
// of mission + 1. Every call then tries to store what waits (store_unstored), keeps the win's
// score in the session once it is known, and leaves in the session's file_notes what is still
// not stored. `match` is the run's number of the match. Files live under `root`.
void finish_match(Session& session, std::optional<std::uint64_t> mission, Unstored& unstored,
                  std::uint64_t match, float clock, const std::filesystem::path& root = {});

// Tries to store what waits whose try is due at `clock`: replays oldest first, the unlock, and
// (unless the requisition screen holds them) the choices and the wins in one write of
// requisition.cfg. The wins scored by this try, with the number of the match each was won in.
std::vector<std::pair<std::uint64_t, rpg::MissionScore>> store_unstored(
    Unstored& unstored, float clock, const std::filesystem::path& root = {});

// One sentence per part that waits, in the player's words, with the reason its last try failed:
// the campaign's parts (campaign_notes), then the replays, of which the one of match `match`
// (the run's latest; 0: none) is "this match" on that match's end screen (`on_its_end`) and
// "your last match" after it.
std::vector<std::string> unstored_notes(const Unstored& unstored, std::uint64_t match = 0,
                                        bool on_its_end = true);
std::vector<std::string> campaign_notes(const Unstored& unstored);
// The Renown the waiting wins add, those already scored.
std::uint64_t unstored_renown(const Unstored& unstored);

// What is lost if the game ends now, for standard error; empty when nothing waits.
std::string unstored_at_exit(const Unstored& unstored);

// The campaign progression as the application knows it: requisition.cfg as it reads now, with the
// choices and the scored wins that it does not hold yet.
rpg::Progress known_progress(const Unstored& unstored, const std::filesystem::path& root = {});

// The bonus objectives a mission's world has completed: not required, and done.
std::uint32_t optional_objectives_done(const World& world);

}  // namespace qv::app

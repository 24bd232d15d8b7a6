// What happens when a match is decided: the replay is stored and a won campaign mission raises
// the unlocked count and pays its Renown. What a save could not store waits in the application's
// `Unstored` (waiting.h); the tries to store it, and the words that tell it, are here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_data/rpg.h"
#include "qv_game/app/waiting.h"
#include "qv_game/session/session.h"

namespace qv::app {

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

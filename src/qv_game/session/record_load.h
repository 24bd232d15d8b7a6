// Starting a match from a saved game or replay, and catching a loaded game up to its saved tick.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qv_game/session/record.h"
#include "qv_game/session/session.h"
#include "qv_sim/defs.h"
#include "qv_sim/mission.h"

namespace qv::session {

// The campaign's missions, in index order, for the recorded branch choices (key, value). The
// campaign content provides it; a null builder makes campaign records unloadable.
using CampaignBuilder =
    std::vector<Mission> (*)(std::span<const std::pair<std::uint8_t, std::uint8_t>> choices);

// The match of the record's setup at tick 0, or none when it cannot be rebuilt: a mission index
// beyond the rebuilt campaign, or a faction outside the faction table.
//   campaign: the mission's world at the progression's difficulty, with its loadout for player 0;
//             the session's `mission` is set and its label is the mission's title.
//   skirmish: Session::new_skirmish without autoplay and without a neural player; whoever
//             continues the match gives it a fresh one. The one the skirmish builder makes reads
//             `brain_file` and is dropped at once, writing nothing.
std::optional<Session> session_from_record(
    const GameSetup& setup, std::shared_ptr<const Defs> defs, CampaignBuilder build_campaign,
    const std::filesystem::path& brain_file = neural::kBrainFile);

// Re-runs the world up to `target` with the logged commands, keeping only the value totals of
// destroyed units from the events, then refreshes the fog and the poses and empties the effect
// and sound queues, so the first frame after loading shows the match as it stands.
void replay_fast_forward(Session& session, std::span<const TickCommands> log, std::uint64_t target);

}  // namespace qv::session

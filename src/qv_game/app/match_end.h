// What happens once when a match is decided: the replay is stored and a won campaign mission
// raises the unlocked count and pays its Renown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "qv_game/session/session.h"

namespace qv::app {

// Called every frame while the outcome is decided and the session is not a playback; each step
// acts once. The recording (when there is one) is taken out of the session, labelled
// "<label> - Victory" or "<label> - Defeat" and stored as the newest replay. For a won campaign
// mission the unlocked count is raised to mission + 1 and, the first time, the mission's score
// is added to the progression and kept in the session for the end screen. Files live under `root`.
void finish_match(Session& session, std::optional<std::uint64_t> mission,
                  const std::filesystem::path& root = {});

// The bonus objectives a mission's world has completed: not required, and done.
std::uint32_t optional_objectives_done(const World& world);

}  // namespace qv::app

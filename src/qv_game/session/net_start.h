// A networked match's session, built from what the relay's game start froze.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "qv_game/session/neural.h"
#include "qv_game/session/session.h"
#include "qv_net/link.h"

namespace qv {

// The world every peer builds from the seats and settings, seen from `local_slot`, playing relay
// turns over `link`; `turns` are the ones that came before the session existed. Only the host's
// client (the seat at `local_slot` has the host's client id) runs the computer seats, with the
// neural player. None when the seats cannot be played (a bad slot or faction).
std::optional<Session> multiplayer_session(std::shared_ptr<const Defs> defs,
                                           std::span<const LobbyPlayer> players,
                                           const GameSettings& settings, std::unique_ptr<Link> link,
                                           std::int32_t host_id, std::uint8_t local_slot,
                                           std::vector<relay_msg::Turn> turns,
                                           const std::filesystem::path& brain_file = neural::kBrainFile);

}  // namespace qv

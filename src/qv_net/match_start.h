// A network match's start: the world every peer builds from the relay's game start, and the turns
// that may arrive together with it. The match session plays the turns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "qv_net/link.h"
#include "qv_sim/world.h"

namespace qv::net {

// The starting world of a network match: the lobby's players in slot order (computer seats
// flagged, none driven by the rule-based computer player), 600 ore, 400 gas and 400 crew each,
// the lobby's command limit and seed. The same inputs give the same world on every machine.
World new_world(std::shared_ptr<const Defs> defs, std::span<const LobbyPlayer> players,
                const GameSettings& settings);

// A started match as the lobby hands it over: the game start and the turns that arrived with it.
// Turns can share a poll with their GameStart; dropping them would leave this peer behind the
// others for ever.
struct MatchStart {
  relay_msg::GameStart start;
  std::vector<relay_msg::Turn> turns;
};
// Takes the first GameStart out of `polled` together with every Turn after it, in order; the other
// messages stay. Nothing when `polled` holds no GameStart.
std::optional<MatchStart> take_game_start(std::vector<RelayMsg>& polled);

}  // namespace qv::net

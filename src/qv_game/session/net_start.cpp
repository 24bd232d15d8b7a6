// A networked match's session: the shared start world, the host's computer seats and the link.
#include "qv_game/session/net_start.h"

#include <algorithm>

#include "qv_net/match_start.h"
#include "qv_net/net_client.h"

namespace qv {

// Checks the start data, builds the world and wraps it in a session, adds the neural player on the
// host alone, then attaches the link and queues the early turns. Ownership of the definitions and
// the link moves in only after the check has passed.
std::optional<Session> multiplayer_session(std::shared_ptr<const Defs> defs,
                                           std::span<const LobbyPlayer> players,
                                           const GameSettings& settings, std::unique_ptr<Link> link,
                                           std::int32_t host_id, std::uint8_t local_slot,
                                           std::vector<relay_msg::Turn> turns,
                                           const std::filesystem::path& brain_file) {
  relay_msg::GameStart start{{players.begin(), players.end()}, settings, local_slot};
  if (!net::valid_game_start(start)) return std::nullopt;

  Session s = Session::from_world(net::new_world(std::move(defs), players, settings), local_slot,
                                  "Multiplayer");
  // Both the slot and the client id must match, so a client in another seat gets false.
  const bool host = std::any_of(players.begin(), players.end(), [&](const LobbyPlayer& p) {
    return p.slot == local_slot && p.client_id == host_id;
  });
  if (host) {
    std::vector<BotSeat> seats;
    for (const LobbyPlayer& p : players) {
      if (p.computer()) seats.push_back(BotSeat{p.slot, p.ai_level});
    }
    s.neural = make_neural_player(seats, static_cast<std::uint64_t>(settings.seed), brain_file);
  }
  s.net.emplace();
  s.net->link = std::move(link);
  // Pushed in the order received, after the net state exists, so these turns come first in its
  // queue.
  for (relay_msg::Turn& turn : turns) s.net->push_turn(std::move(turn.commands));
  return s;
}

}  // namespace qv

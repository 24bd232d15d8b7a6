// The network match's starting world and the turns that came with its start.
#include "qv_net/match_start.h"

#include <algorithm>

#include "qv_sim/map.h"

namespace qv::net {

World new_world(std::shared_ptr<const Defs> defs, std::span<const LobbyPlayer> players,
                const GameSettings& settings) {
  std::vector<PlayerSetup> setups;
  setups.reserve(players.size());
  for (const LobbyPlayer& p : players) {
    setups.push_back(PlayerSetup{p.name, p.computer(), p.faction, p.team});
  }
  WorldRules rules;
  rules.command_cap = settings.command_limit;
  rules.start_ore = Fixed::from_int(600);
  rules.start_gas = Fixed::from_int(400);
  rules.start_crew = Fixed::from_int(400);
  rules.seed = static_cast<std::uint64_t>(settings.seed);
  Map map = map::generate(static_cast<std::uint64_t>(settings.seed),
                          static_cast<std::uint32_t>(players.size()), settings.systems);
  World world = World::from_map(std::move(defs), std::move(map), setups, rules);
  world.spawn_start_bases();
  // The host's neural player drives the computer seats; the rule-based one only takes over the
  // seats of players who leave, through the relay's Leave commands.
  world.ai.clear();
  return world;
}

std::optional<MatchStart> take_game_start(std::vector<RelayMsg>& polled) {
  const auto at = std::find_if(polled.begin(), polled.end(), [](const RelayMsg& m) {
    return std::holds_alternative<relay_msg::GameStart>(m);
  });
  if (at == polled.end()) return std::nullopt;
  MatchStart match{std::get<relay_msg::GameStart>(std::move(*at)), {}};
  std::vector<RelayMsg> rest(std::make_move_iterator(polled.begin()), std::make_move_iterator(at));
  for (auto it = at + 1; it != polled.end(); ++it) {
    if (auto* turn = std::get_if<relay_msg::Turn>(&*it)) {
      match.turns.push_back(std::move(*turn));
    } else {
      rest.push_back(std::move(*it));
    }
  }
  polled = std::move(rest);
  return match;
}

}  // namespace qv::net

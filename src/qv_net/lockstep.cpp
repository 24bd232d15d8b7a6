// The network match's starting world and the relay-turn driver.
#include "qv_net/lockstep.h"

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

void LockstepSession::push_turn(std::uint32_t turn, std::vector<Command> commands) {
  queue_.emplace_back(turn, std::move(commands));
}

std::size_t LockstepSession::turns_due(float ms) {
  accumulator_ += ms;
  if (queue_.empty()) {
    // A stall never banks more than one turn's worth of time.
    accumulator_ = std::min(accumulator_, kTurnMs);
    return 0;
  }
  std::size_t n = 0;
  while (accumulator_ >= kTurnMs && n < queue_.size()) {
    accumulator_ -= kTurnMs;
    ++n;
  }
  // A long queue is run down to its two newest turns at once, without charging the clock.
  if (queue_.size() >= 4) return std::max(n, queue_.size() - 2);
  return n;
}

std::optional<std::pair<std::uint32_t, std::uint64_t>> LockstepSession::next_turn(World& world) {
  if (queue_.empty()) return std::nullopt;
  auto [turn, commands] = std::move(queue_.front());
  queue_.pop_front();
  // One turn is two ticks, 100 ms of game time: the turn's commands, then an empty tick.
  world.tick_once(commands);
  world.tick_once({});
  next_ = turn + 1;
  if (turn % checksum_interval_ != 0) return std::nullopt;
  return std::pair{turn, world.state_hash()};
}

}  // namespace qv::net

// Lockstep play over the relay: the match world every peer builds from the game start, and a small
// driver that runs relay turns against frame time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>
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

// Queues relay turns and paces them: one turn (two ticks) per 100 ms of frame time, catching up at
// once when the queue grows long.
class LockstepSession {
 public:
  static constexpr float kTurnMs = 100.0f;

  explicit LockstepSession(std::uint32_t checksum_interval = 10)
      : checksum_interval_(checksum_interval == 0 ? 1 : checksum_interval) {}

  void push_turn(std::uint32_t turn, std::vector<Command> commands);
  // How many queued turns to run in a frame of `ms` milliseconds.
  std::size_t turns_due(float ms);
  // Runs the oldest queued turn; its number and the state hash when the turn is a checkpoint.
  std::optional<std::pair<std::uint32_t, std::uint64_t>> next_turn(World& world);

  std::size_t queued() const { return queue_.size(); }
  std::uint32_t next() const { return next_; }
  float accumulator() const { return accumulator_; }

 private:
  std::deque<std::pair<std::uint32_t, std::vector<Command>>> queue_;
  std::uint32_t next_ = 0;
  std::uint32_t checksum_interval_;
  float accumulator_ = 0.0f;
};

}  // namespace qv::net

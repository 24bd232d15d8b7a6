// Relay turns against frame time: what one turn is in ticks, and a small driver that queues the
// turns a relay sends and runs them as the frames' time allows.
//
// The match session paces its turns with a loop of its own, which also snapshots poses, turns
// events into effects and keeps the neural player's timing; this driver is the plain form, for a
// caller that needs only the world to follow the relay. Both step a turn as `turn_ticks` says.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "qv_net/turns.h"
#include "qv_sim/command.h"
#include "qv_sim/world.h"

namespace qv::net {

// A relay turn as the ticks a peer steps: the turn's commands on the first, none on the others.
std::array<std::vector<Command>, kTicksPerTurn> turn_ticks(std::vector<Command> commands);

class LockstepSession {
 public:
  // Frame time that pays for one turn: the relay's period, so the world keeps the relay's pace.
  static constexpr float kTurnMs = std::chrono::duration<float, std::milli>(kTurnPeriod).count();
  // With this many turns queued the driver runs the queue down at once to its newest few.
  static constexpr std::size_t kCatchUpFrom = 4;
  static constexpr std::size_t kCatchUpKeeps = 2;

  // `checksum_interval`: a turn whose number is a multiple of it reports the state hash. It is
  // at least 1: 0 is taken as 1, every turn.
  explicit LockstepSession(std::uint32_t checksum_interval);

  // Appends a received turn at the back of the queue.
  void push_turn(std::uint32_t turn, std::vector<Command> commands);
  // Runs the oldest queued turn on `world`. Its number and the state hash after it when the turn
  // is a checkpoint; nothing for any other turn, and nothing (the world untouched) when none is
  // queued.
  std::optional<std::pair<std::uint32_t, std::uint64_t>> next_turn(World& world);
  // How many queued turns to run in a frame of `ms` milliseconds: one per turn period of frame
  // time, banking at most one period while the queue is empty, and all but the newest
  // kCatchUpKeeps at once when kCatchUpFrom or more are queued, without charging the time.
  std::size_t turns_due(float ms);

  std::size_t queued() const { return queue_.size(); }
  // The number after the last turn run.
  std::uint32_t next() const { return next_; }
  // Frame milliseconds not yet spent on turns.
  float accumulator() const { return accumulator_; }

 private:
  std::deque<std::pair<std::uint32_t, std::vector<Command>>> queue_;
  std::uint32_t next_ = 0;
  std::uint32_t checksum_interval_;
  float accumulator_ = 0.0f;
};

}  // namespace qv::net

// The relay-turn driver: a queue of turns run as two ticks each, paced by frame time.
#include "qv_net/lockstep.h"

#include <algorithm>

namespace qv::net {

std::array<std::vector<Command>, kTicksPerTurn> turn_ticks(std::vector<Command> commands) {
  std::array<std::vector<Command>, kTicksPerTurn> ticks;
  ticks[0] = std::move(commands);
  return ticks;
}

LockstepSession::LockstepSession(std::uint32_t checksum_interval)
    : checksum_interval_(std::max<std::uint32_t>(checksum_interval, 1)) {}

void LockstepSession::push_turn(std::uint32_t turn, std::vector<Command> commands) {
  queue_.emplace_back(turn, std::move(commands));
}

std::optional<std::pair<std::uint32_t, std::uint64_t>> LockstepSession::next_turn(World& world) {
  if (queue_.empty()) return std::nullopt;
  auto [turn, commands] = std::move(queue_.front());
  queue_.pop_front();
  for (const std::vector<Command>& tick : turn_ticks(std::move(commands))) world.tick_once(tick);
  next_ = turn + 1;
  if (turn % checksum_interval_ != 0) return std::nullopt;
  return std::pair{turn, world.state_hash()};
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
  if (queue_.size() >= kCatchUpFrom) return std::max(n, queue_.size() - kCatchUpKeeps);
  return n;
}

}  // namespace qv::net

// The bot's levels, its construction per seat and the close of its trajectory.
#include <array>

#include "qv_brain/bot.h"

namespace qv {

namespace {

// Easy, Normal, Hard, Neural, Garrison.
constexpr std::array<BotLevel, 5> kLevels = {{{60, 2}, {15, 4}, {0, 6}, {0, 6}, {15, 4}}};
constexpr std::uint8_t kFallbackLevel = 1;

// Terminal reward of a match's last decision.
constexpr float kWinReward = 1.0f;
constexpr float kLossReward = -1.0f;

}  // namespace

void Bot::finish_episode(std::uint8_t outcome) {
  if (finished) return;
  finished = true;
  if (!pending) return;
  Step last = std::move(*pending);
  pending.reset();
  if (outcome == 0) last.reward += kLossReward;
  if (outcome == 1) last.reward += kWinReward;
  steps.push_back(std::move(last));
}

namespace bot {

BotLevel level_settings(std::uint8_t level) {
  return level < kLevels.size() ? kLevels[level] : kLevels[kFallbackLevel];
}

bool learns(const Bot& bot) { return bot.think_delay == 0 && bot.orders_per_think >= 6; }

std::vector<Bot> new_bots(std::span<const BotSeat> seats, std::uint64_t seed) {
  std::vector<Bot> bots;
  bots.reserve(seats.size());
  for (const BotSeat& seat : seats) {
    Bot b;
    const BotLevel level = level_settings(seat.level);
    b.slot = seat.slot;
    b.think_delay = level.think_delay;
    b.orders_per_think = level.orders_per_think;
    // Seats start thinking on different ticks so that their work spreads over the ticks.
    b.next_think = 20 + (7 * std::uint64_t{seat.slot}) % 20;
    b.rng = (((std::uint64_t{seat.slot} * 7919) ^ seed) * 0x9E3779B97F4A7C15ULL) | 1;
    bots.push_back(std::move(b));
  }
  return bots;
}

}  // namespace bot
}  // namespace qv

// The stages of one bot decision: the action mask, the observation, the chosen action's
// commands and the standing orders that follow every decision.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qv_brain/bot_targets.h"

namespace qv {

// The bot's 24 actions; the numbers are the brain's output indices and the mask's entries.
enum class BotAction : std::uint8_t {
  Nothing = 0,
  TrainHarvester = 1,
  TrainBuilder = 2,
  TrainLight = 3,
  TrainLine = 4,
  TrainHeavy = 5,
  TrainCapital = 6,
  TrainUnique = 7,
  TrainSupply = 8,
  TrainScout = 9,
  BuildRefinery = 10,
  BuildHabitat = 11,
  BuildLightYard = 12,
  BuildHeavyYard = 13,
  BuildSensor = 14,
  BuildDepot = 15,
  BuildTurret = 16,
  Research = 17,
  Extend = 18,
  GroupAttack = 19,
  Raid = 20,
  Regroup = 21,
  Scout = 22,
  Admiral = 23,
};

using Observation = std::array<float, kBrainFeatures>;
using ActionMask = std::array<std::uint8_t, kBrainActions>;

namespace bot {

// The fleet's home point lies this far from the hub toward the star.
inline constexpr Fixed kHomeInset = Fixed::from_int(2500);

// The unit category a training (1-9) or building (10-16) action makes; kNoCategory otherwise.
std::uint8_t action_category(std::uint64_t action);

// Which actions can do something now (1) and which cannot (0); action 0 always can.
ActionMask action_mask(const BotView& view, std::size_t enemy_economy_count);

// The 128 features the brain sees, scaled to about 0..1: economy, forces, memory of the enemy,
// timers, plan, previous action and this decision's mask, then zeros from feature 119 on. Read
// after the bot's memory and worth bookkeeping were refreshed for this tick, and before the new
// action is recorded.
Observation observation(const Bot& bot, const BotView& view, const ActionMask& mask);

// The commands of one action (possibly none); also keeps the bot's class preferences, plan and
// staging point up to date.
void perform_action(Bot& bot, const BotView& view, std::uint64_t action, std::vector<Command>& out);

// Sends the ships (scouts left out) toward the target, through a staging point at the near side of
// the next wormhole when the fleet is elsewhere; switches the plan to Attack there.
void order_attack(Bot& bot, const BotView& view, const Units& ships, BotSpot target,
                  std::vector<Command>& out);

// The routines that follow every decision: plan machine, staging release and focus fire,
// repair, automatic production, mobile bases, harvesters and the home guard.
void standing_orders(Bot& bot, const BotView& view, std::vector<Command>& out);

// What an entity is worth to the reward: its ore, gas and crew costs together.
float worth(const World& world, const Entity& e);

}  // namespace bot
}  // namespace qv

// Bot: the per-seat record of a neural computer player, its levels, and its decision cycle.
//
// A bot reads the World and answers with Commands; it never changes the world itself. It runs in
// floating point outside the lockstep arithmetic, yet it is deterministic for a given world,
// seed and brain: every scan goes in slot order and every tie has a fixed winner.
//
// Files: bot_record.cpp (levels, construction, end of a trajectory), bot_decide.cpp (think),
// bot_knowledge.h with bot_knowledge.cpp (view, memory) and bot_queries.cpp (shared queries),
// bot_targets.h with bot_targets.cpp (choices) and bot_units.cpp (unit queries), bot_cycle.h
// with bot_observation.cpp, bot_mask.cpp, bot_actions.cpp and bot_orders.cpp; bot_common.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qv_brain/brain.h"
#include "qv_math/fixed.h"
#include "qv_sim/command.h"
#include "qv_sim/entity.h"

namespace qv {

struct World;

// What the fleet is doing. Attack and Defend carry a target (Bot::plan_system, plan_target).
enum class BotPlan : std::uint8_t { Gather = 0, Attack = 1, Defend = 2, Retreat = 3 };

// A point in a star system, in that system's coordinates.
struct BotSpot {
  std::uint16_t system = 0;
  Vec2 pos;
  friend bool operator==(const BotSpot&, const BotSpot&) = default;
};

// Where an attacking fleet gathers before it takes the next wormhole.
struct Staging {
  Vec2 pos;
  std::uint16_t system = 0;
  std::uint64_t tick = 0;  // when it was set
};

// A visible enemy at the latest decision, remembered so that its death can be credited.
struct EnemyValue {
  float worth = 0.0f;
  std::uint16_t system = 0;
  Vec2 pos;
};

// Where and when an enemy entity was last seen.
struct Sighting {
  Vec2 pos;
  std::uint64_t tick = 0;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
};

// A place worth looking at: a body or a wormhole mouth.
struct ScoutPoint {
  Vec2 pos;
  std::uint16_t system = 0;
  std::uint64_t tick = 0;  // when vision last covered it; 0 = never
};

// The strongest enemy warship group seen at one decision.
struct ArmySighting {
  Vec2 pos;  // mean position of its members
  float strength = 0.0f;
  std::uint16_t system = 0;
  std::uint64_t tick = 0;
};

// Orders ids by slot, then generation, like the number slot * 2^32 + generation.
struct EntityIdLess {
  bool operator()(EntityId a, EntityId b) const {
    return a.index != b.index ? a.index < b.index : a.generation < b.generation;
  }
};
template <class T>
using IdMap = std::map<EntityId, T, EntityIdLess>;

struct Bot {
  std::uint8_t slot = 0;  // the player it plays
  std::uint64_t think_delay = 0;
  std::uint64_t orders_per_think = 0;
  std::uint64_t next_think = 0;
  std::uint64_t rng = 1;  // xorshift64*: scheduling jitter and action sampling
  bool finished = false;

  std::vector<Step> steps;      // closed decisions waiting for the driver
  std::optional<Step> pending;  // the latest decision, its reward still open
  std::uint64_t prev_action = 0;
  float last_value = 0.0f;

  // Worth bookkeeping behind the reward.
  IdMap<float> own_values;
  IdMap<EnemyValue> enemy_values;
  float destroyed_avg = 0.0f;
  float lost_avg = 0.0f;
  float potential = 0.0f;

  // Memory of the world (bot_knowledge.h keeps it).
  std::optional<ArmySighting> enemy_army;
  std::vector<std::uint64_t> system_looks;  // per system, last tick an eye was there
  std::vector<ScoutPoint> scout_points;
  IdMap<Sighting> enemy_platforms;
  IdMap<Sighting> enemy_economy;  // builders, harvesters, supply ships
  std::uint64_t last_enemy_seen = 0;
  float enemy_strength = 0.0f;

  // The fleet's plan.
  BotPlan plan = BotPlan::Gather;
  std::uint16_t plan_system = 0;
  Vec2 plan_target;
  std::uint64_t plan_since = 0;
  std::optional<Staging> staging;
  std::uint8_t small_class = 5;  // preferred small warship: light (4) or line (5)
  std::uint8_t big_class = 7;    // preferred big warship: heavy, capital or unique

  // Closes the trajectory at the end of a match: 0 lost, 1 won, 2 unfinished. The pending
  // decision gets the terminal reward and joins `steps`; later calls do nothing.
  void finish_episode(std::uint8_t outcome);
};

// One computer seat of a match: the player it plays and its level (0 Easy, 1 Normal, 2 Hard,
// 3 Neural, 4 Garrison).
struct BotSeat {
  std::uint8_t slot = 0;
  std::uint8_t level = 0;
};

struct BotLevel {
  std::uint64_t think_delay = 0;
  std::uint64_t orders_per_think = 0;
};

namespace bot {

// The level's think delay and orders per decision. Callers pass 0 to 4; anything else plays
// as Normal.
BotLevel level_settings(std::uint8_t level);
// Only the quick, unrestricted levels feed the brain: the others' decisions are shaped by their
// handicaps and would teach it to play badly.
bool learns(const Bot& bot);

// One bot per seat, in seat order, scheduled and seeded from the seat and the match seed.
std::vector<Bot> new_bots(std::span<const BotSeat> seats, std::uint64_t seed);

// The bot's turn: nothing unless a decision is due; otherwise one complete decision, whose
// commands (all for the bot's player) come back cut to its orders per decision.
std::vector<Command> think(Bot& bot, const World& world, const Brain& brain);

}  // namespace bot
}  // namespace qv

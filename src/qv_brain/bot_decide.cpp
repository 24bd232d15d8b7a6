// The decision cycle: schedule, view, memory, worth bookkeeping and reward, observation and mask,
// the brain's choice with the economic overrides, the action's commands, the standing orders,
// and the cut to the level's command count.
#include <algorithm>

#include "qv_brain/bot_cycle.h"

namespace qv::bot {
namespace {

// Decisions come this many ticks apart, plus up to 7 ticks of jitter and the level's delay.
constexpr std::uint64_t kThinkInterval = 30;
// Worth and potential scales of the reward, and the discount of its shaping term.
constexpr float kRewardScale = 2000.0f;
constexpr float kPotentialScale = 8000.0f;
constexpr float kLossWeight = -0.8f;
constexpr float kShapingDiscount = 0.995f;
constexpr float kAverageDecay = 0.9f;
// Below this much crew the bot builds habitats before anything else.
constexpr float kCrewShortage = 150.0f;

struct Worths {
  float destroyed = 0.0f;
  float lost = 0.0f;
};

// Replaces the worth maps with this decision's and returns what was lost and destroyed since the
// previous one: own units that are gone, and enemies that are gone from a spot the player sees.
Worths update_values(Bot& bot, const BotView& view) {
  const World& world = view.world;
  IdMap<float> own;
  for (const Entity& e : world.entities) {
    if (owned(e, view.player)) own[e.id] = worth(world, e);
  }
  Worths w;
  for (const auto& [id, value] : bot.own_values) {
    if (!own.contains(id)) w.lost += value;
  }
  for (const auto& [id, seen] : bot.enemy_values) {
    if (world.entity(id) == nullptr && view.covers(seen.system, seen.pos)) {
      w.destroyed += seen.worth;
    }
  }
  bot.own_values = std::move(own);
  bot.enemy_values.clear();
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    const Entity& e = world.entities[i];
    if (e.alive && view.enemy(e.owner) && view.sees(i)) {
      bot.enemy_values[e.id] = EnemyValue{worth(world, e), e.system, e.pos};
    }
  }
  bot.destroyed_avg = w.destroyed + kAverageDecay * bot.destroyed_avg;
  bot.lost_avg = w.lost + kAverageDecay * bot.lost_avg;
  return w;
}

float potential(const Bot& bot) {
  float sum = 0.0f;
  for (const auto& [id, value] : bot.own_values) sum += value;
  return sum / kPotentialScale;
}

// Without a refinery nothing else pays off, and without crew nothing can be manned: the bot
// fixes those first, unless it asked for harvesters or has to pull its fleet together.
std::uint64_t override_action(std::uint64_t action, const BotView& view, const ActionMask& mask) {
  const World& world = view.world;
  const auto regroup = static_cast<std::uint64_t>(BotAction::Regroup);
  const auto harvester = static_cast<std::uint64_t>(BotAction::TrainHarvester);
  const auto refinery = static_cast<std::uint64_t>(BotAction::BuildRefinery);
  const auto habitat = static_cast<std::uint64_t>(BotAction::BuildHabitat);
  const bool no_refinery =
      count_category(world, view.player, static_cast<std::uint8_t>(UnitCategory::Refinery)) == 0;
  if (no_refinery && mask[refinery] == 1 && action != harvester && action != regroup) {
    return refinery;
  }
  const bool short_of_crew =
      float_from_fixed(world.players[view.player].crew) < kCrewShortage &&
      count_category(world, view.player, static_cast<std::uint8_t>(UnitCategory::Habitat)) <= 1;
  if (short_of_crew && mask[habitat] == 1 && action != regroup) return habitat;
  return action;
}

}  // namespace

float worth(const World& world, const Entity& e) {
  const UnitDef* d = def_of(world, e);
  if (d == nullptr) return 0.0f;
  return static_cast<float>(d->ore_cost + d->gas_cost + d->crew_cost);
}

std::vector<Command> think(Bot& bot, const World& world, const Brain& brain) {
  const std::uint64_t tick = world.tick;
  const Player* player = player_of(world, bot.slot);
  if (bot.finished || tick < bot.next_think || player == nullptr || !player->alive ||
      bot.slot >= kMaxPlayers) {
    return {};
  }
  const std::uint64_t jitter = nn::xorshift64star(bot.rng) & 7;
  bot.next_think = tick + bot.think_delay + jitter + kThinkInterval;

  const BotView view = make_view(world, bot.slot);
  refresh_knowledge(bot, view, tick);

  const Worths w = update_values(bot, view);
  const float p_old = bot.potential;
  const float p_new = potential(bot);
  bot.potential = p_new;

  const ActionMask mask = action_mask(view, bot.enemy_economy.size());
  const Observation obs = observation(bot, view, mask);

  float reward = (w.destroyed + w.lost * kLossWeight) / kRewardScale;
  if (p_old != 0.0f) reward = (p_new * kShapingDiscount - p_old) * 0.5f + reward;
  if (bot.pending) {
    Step closed = std::move(*bot.pending);
    bot.pending.reset();
    closed.reward += reward;
    bot.steps.push_back(std::move(closed));
  }

  const BrainChoice choice = brain.act(obs, mask, bot.rng);
  const std::uint64_t action = override_action(choice.action, view, mask);

  bot.last_value = choice.value;
  Step step;
  step.features = obs;
  step.mask = mask;
  step.action = action;
  step.value = choice.value;
  bot.pending = std::move(step);
  bot.prev_action = action;

  std::vector<Command> out;
  perform_action(bot, view, action, out);
  standing_orders(bot, view, out);
  if (out.size() > bot.orders_per_think) out.resize(bot.orders_per_think);
  return out;
}

}  // namespace qv::bot

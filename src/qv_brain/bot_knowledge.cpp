// The bot's view and its memory update: looks per system, scouting points, enemy sightings,
// forgetting, and the strongest enemy group.
#include "qv_brain/bot_knowledge.h"

#include <cmath>
#include <map>

namespace qv::bot {
namespace {

// An economy sighting this old is stale: harvesters move on.
constexpr std::uint64_t kEconomyMemoryTicks = 1800;
// Applied once per refresh, not per tick: without new sightings the remembered strength halves in
// about 34 decisions.
constexpr float kStrengthDecay = 0.98f;

// Running sums of one system's visible enemy warships.
struct Group {
  I128 sum_x = 0;
  I128 sum_y = 0;
  // Negative zero is the exact identity of float addition; starting from +0 would turn a sum of -0
  // into +0, which total_order_key ranks differently.
  float strength = -0.0f;
  std::int64_t members = 0;
};

// Appends system by system, bodies before wormhole mouths. A lane between two systems gives one
// point in each.
void build_scout_points(Bot& bot, const World& world) {
  const std::vector<System>& systems = world.map.systems;
  for (std::size_t s = 0; s < systems.size(); ++s) {
    const auto sys = static_cast<std::uint16_t>(s);
    for (const Body& b : systems[s].bodies) bot.scout_points.push_back({b.pos, sys, 0});
    for (const Lane& l : world.map.lanes) {
      if (l.a_system == sys) {
        bot.scout_points.push_back({l.a_end, sys, 0});
      } else if (l.b_system == sys) {
        bot.scout_points.push_back({l.b_end, sys, 0});
      }
    }
  }
}

// The remembered entity is not seen where it is, and the eyes are on the remembered spot.
bool disproved(const BotView& view, EntityId id, const Sighting& s) {
  // Sight is tested by slot alone, so the full id is checked too: the slot may hold another entity
  // by now.
  const bool seen = view.sees(id.index) && view.world.entity(id) != nullptr;
  return !seen && view.covers(s.system, s.pos);
}

}  // namespace

// The first completed hub in slot order wins; one still under construction does not count.
std::optional<BotSpot> find_home(const World& world, std::uint8_t player) {
  for (const Entity& e : world.entities) {
    if (owned(e, player) && e.complete() && category_of(world, e) == UnitCategory::Hub) {
      return BotSpot{e.system, e.pos};
    }
  }
  return std::nullopt;
}

BotView make_view(const World& world, std::uint8_t player) {
  BotView view{world, player, vision::compute(world, player), find_home(world, player)};
  return view;
}

void refresh_knowledge(Bot& bot, const BotView& view, std::uint64_t tick) {
  const World& world = view.world;
  const std::size_t systems = world.map.systems.size();

  // A changed system count discards all looks and restarts them at 0.
  if (bot.system_looks.size() != systems) bot.system_looks.assign(systems, 0);
  for (const Eye& eye : view.vis.eyes) {
    if (eye.system < systems) bot.system_looks[eye.system] = tick;
  }

  if (bot.scout_points.empty() && systems > 0) build_scout_points(bot, world);
  for (ScoutPoint& p : bot.scout_points) {
    if (view.covers(p.system, p.pos)) p.tick = tick;
  }

  std::map<std::uint16_t, Group> groups;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    const Entity& e = world.entities[i];
    if (!e.alive || !view.enemy(e.owner) || !view.sees(i)) continue;
    // Set before the category is examined, so any visible enemy counts, even one that none of the
    // branches below remembers.
    bot.last_enemy_seen = tick;
    const std::uint8_t c = category_of(world, e);
    const Sighting seen{e.pos, tick, e.def, e.system};
    if (unit_category::is_platform(c)) {
      bot.enemy_platforms[e.id] = seen;
    } else if (unit_category::is_warship(c)) {
      Group& g = groups[e.system];
      g.sum_x += e.pos.x.raw;
      g.sum_y += e.pos.y.raw;
      g.strength += unit_strength(world, e);
      g.members += 1;
    } else if (c == UnitCategory::Builder || c == UnitCategory::Harvester ||
               c == UnitCategory::Supply) {
      bot.enemy_economy[e.id] = seen;
    }
  }

  // Runs after the new sightings are stored, so an enemy that moved is judged by its present spot.
  // Platforms stay until disproved; economy units also expire, one seen at tick 1000 going at
  // 2800.
  std::erase_if(bot.enemy_platforms,
                [&](const auto& kv) { return disproved(view, kv.first, kv.second); });
  std::erase_if(bot.enemy_economy, [&](const auto& kv) {
    return disproved(view, kv.first, kv.second) || tick >= kv.second.tick + kEconomyMemoryTicks;
  });

  // Decay comes before the maximum below: a remembered 100 becomes 98, and a visible group of 60
  // leaves it there, while enemy_army records the 60.
  bot.enemy_strength *= kStrengthDecay;

  const std::pair<const std::uint16_t, Group>* best = nullptr;
  for (const auto& entry : groups) {
    if (best == nullptr ||
        total_order_key(entry.second.strength) >= total_order_key(best->second.strength)) {
      best = &entry;
    }
  }
  if (best != nullptr) {
    const Group& g = best->second;
    bot.enemy_strength = std::fmax(bot.enemy_strength, g.strength);
    // A group exists only once a ship was added, so members is at least 1.
    const Vec2 mean = Vec2::from_raw(low64(g.sum_x / g.members), low64(g.sum_y / g.members));
    // With no warship in view this is skipped, and the last army sighting stays with its old tick.
    bot.enemy_army = ArmySighting{mean, g.strength, best->first, tick};
  }
}

}  // namespace qv::bot

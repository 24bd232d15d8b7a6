// The computer player's fighting: attack waves and their targets, gathering at home, home
// defence, and the garrison personality that guards posts and nothing else.
#include <algorithm>
#include <limits>
#include <vector>

#include "qv_sim/ai_internal.h"

namespace qv::ai {

namespace {

// Each launched wave raises the bar for the next, up to three times, while command points are
// left to grow the army with; a seat at its cap attacks with what it has.
constexpr std::uint64_t kThresholdPerWave = 500;
constexpr std::uint32_t kThresholdWaves = 3;
constexpr std::int64_t kCapMargin = 6;

const Fixed kThreatReach = Fixed::from_int(9000);
// The army gathers this far from the HQ towards the star, and only stragglers are called in.
constexpr std::int64_t kStagingOffset = 2500;
const Fixed kStagingSlack = Fixed::from_int(3000);

const Fixed kGarrisonReach = Fixed::from_int(5500);
const Fixed kGarrisonLeash = Fixed::from_int(1200);

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}

// What the army cost: ore, gas and crew of every unit still alive.
std::uint64_t army_value(const World& w, const Survey& own) {
  std::uint64_t value = 0;
  for (const ArmyUnit& a : own.army) {
    const Entity* e = w.entity(a.id);
    if (e == nullptr) continue;
    const UnitDef& d = w.def_of(*e);
    value = saturating_add(value, d.ore_cost);
    value = saturating_add(value, d.gas_cost);
    value = saturating_add(value, d.crew_cost);
  }
  return value;
}

std::uint64_t attack_threshold(const Player& pl, const AiController& c, const Personality& rules) {
  const bool room_to_grow = static_cast<I128>(pl.command_used) + kCapMargin < pl.command_cap;
  if (!room_to_grow) return rules.attack_threshold;
  return rules.attack_threshold + kThresholdPerWave * std::min(c.waves, kThresholdWaves);
}

// The first armed enemy in slot order close to the HQ.
const Entity* home_threat(const World& w, std::uint8_t p, const Hub& hq) {
  const U128 reach = squared(kThreatReach);
  for (const Entity& e : w.entities) {
    if (e.alive && e.system == hq.system && !w.allied(p, e.owner) &&
        distance_squared(e.pos, hq.pos) <= reach && !w.def_of(e).weapons.empty()) {
      return &e;
    }
  }
  return nullptr;
}

void attack_move(World& w, std::uint8_t p, std::span<const EntityId> units, std::uint16_t system,
                 Vec2 to) {
  if (units.empty()) return;
  order(w, p, units, cmd::Move{true, false, system, to.x, to.y});
}

}  // namespace

std::optional<AttackTarget> pick_attack_target(const World& world, std::uint8_t player) {
  // Hubs first, then other platforms, then anything; the lowest slot within a class.
  const Entity* best = nullptr;
  int best_class = 3;
  for (const Entity& e : world.entities) {
    if (!e.alive || world.allied(player, e.owner)) continue;
    const std::uint8_t c = world.def_of(e).category;
    const int cls = c == UnitCategory::Hub ? 0 : unit_category::is_platform(c) ? 1 : 2;
    if (cls >= best_class) continue;
    best = &e;
    best_class = cls;
    if (cls == 0) break;
  }
  if (best == nullptr) return std::nullopt;
  return AttackTarget{best->system, best->pos.x, best->pos.y};
}

void army_step(World& w, AiController& c, const Survey& own, const Hub& hq) {
  const Personality& rules = *personality(c.personality);
  const std::uint8_t p = c.player;
  const std::uint64_t value = army_value(w, own);
  const std::uint64_t threshold = attack_threshold(w.players[p], c, rules);
  thread_local std::vector<EntityId> units;
  units.clear();

  if (const Entity* threat = home_threat(w, p, hq)) {
    // A wave under way carries on; the home army answers only on its defence beat.
    if (c.attacking || !due(p, w.tick, kHomeDefencePeriod)) return;
    const Vec2 at = threat->pos;
    for (const ArmyUnit& a : own.army) {
      if (a.system == hq.system) units.push_back(a.id);
    }
    attack_move(w, p, units, hq.system, at);
    return;
  }

  if (c.attacking) {
    const std::size_t idle = static_cast<std::size_t>(
        std::count_if(own.army.begin(), own.army.end(), [](const ArmyUnit& a) { return a.idle; }));
    const bool spent = own.army.empty() || 2 * idle > own.army.size() || value < threshold / 4;
    if (!spent) return;
    c.attacking = false;
    c.next_attack_tick = w.tick + rules.attack_cooldown;
    // Idle ships left out in the field press on rather than wait for the next wave.
    const auto target = pick_attack_target(w, p);
    if (!target) return;
    for (const ArmyUnit& a : own.army) {
      if (a.idle && a.system != hq.system) units.push_back(a.id);
    }
    attack_move(w, p, units, target->system, Vec2{target->x, target->y});
    return;
  }

  if (value >= threshold && w.tick >= c.next_attack_tick) {
    const auto target = pick_attack_target(w, p);
    if (!target) return;
    c.attacking = true;
    if (c.waves < std::numeric_limits<std::uint32_t>::max()) ++c.waves;
    for (const ArmyUnit& a : own.army) units.push_back(a.id);
    attack_move(w, p, units, target->system, Vec2{target->x, target->y});
    if (!own.army.empty() && !own.supply_ships.empty()) {
      units.clear();
      for (const OwnUnit& s : own.supply_ships) units.push_back(s.id);
      order(w, p, units, cmd::Escort{own.army.front().id});
    }
    return;
  }

  // Between waves the idle ships gather between the HQ and the star.
  const Vec2 staging = hq.pos + (-hq.pos).normalized() * kStagingOffset;
  const U128 slack = squared(kStagingSlack);
  for (const ArmyUnit& a : own.army) {
    if (a.idle && a.system == hq.system && distance_squared(a.pos, staging) > slack) {
      units.push_back(a.id);
    }
  }
  attack_move(w, p, units, hq.system, staging);
}

namespace {

struct Enemy {
  Vec2 pos;
  std::uint16_t system = 0;
};

struct GarrisonMove {
  EntityId ship;
  std::uint16_t system = 0;
  Vec2 to;
};

bool id_less(EntityId a, EntityId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// The enemy nearest the ship, by whole metres, among those within reach of its post; the first in
// slot order among equals.
const Enemy* garrison_target(const std::vector<Enemy>& enemies, const AiSquad& post, Vec2 ship) {
  const U128 reach = squared(kGarrisonReach);
  const Vec2 at{post.x, post.y};
  const Enemy* best = nullptr;
  std::int64_t best_d = 0;
  for (const Enemy& e : enemies) {
    if (e.system != post.system || distance_squared(e.pos, at) > reach) continue;
    const std::int64_t d = (e.pos - ship).length().whole();
    if (best == nullptr || d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

void garrison_step(World& w, AiController& c) {
  const std::uint8_t p = c.player;
  std::erase_if(c.posts, [&](const AiSquad& s) { return w.entity(s.ship) == nullptr; });

  // Ships in the mission's groups follow the mission's script, not their posts.
  thread_local std::vector<EntityId> scripted;
  thread_local std::vector<Enemy> enemies;
  thread_local std::vector<GarrisonMove> moves;
  thread_local std::vector<EntityId> harvesters;
  scripted.clear();
  enemies.clear();
  moves.clear();
  harvesters.clear();
  if (w.mission) {
    for (const GroupMember& g : w.mission->groups) scripted.push_back(g.id);
    std::sort(scripted.begin(), scripted.end(), id_less);
  }
  for (const Entity& e : w.entities) {
    if (e.alive && e.jump_timer == 0 && !w.allied(p, e.owner) &&
        w.def_of(e).category != UnitCategory::Drone) {
      enemies.push_back({e.pos, e.system});
    }
  }

  const U128 leash = squared(kGarrisonLeash);
  for (const Entity& e : w.entities) {
    if (!e.alive || e.owner != p || e.jump_timer != 0) continue;
    const std::uint8_t category = w.def_of(e).category;
    const bool idle = order_kind(e.order) == OrderKind::Idle;
    if (category == UnitCategory::Harvester) {
      if (idle) harvesters.push_back(e.id);
      continue;
    }
    if (!is_army(category) || e.parent ||
        std::binary_search(scripted.begin(), scripted.end(), e.id, id_less)) {
      continue;
    }
    auto post = std::find_if(c.posts.begin(), c.posts.end(),
                             [&](const AiSquad& s) { return s.ship == e.id; });
    if (post == c.posts.end()) {
      // A post is where the ship first stood idle; a busy ship is not posted yet.
      if (!idle) continue;
      c.posts.push_back(AiSquad{e.id, e.system, e.pos.x, e.pos.y});
      post = c.posts.end() - 1;
    }
    if (!idle) continue;
    if (const Enemy* target = garrison_target(enemies, *post, e.pos)) {
      moves.push_back({e.id, post->system, target->pos});
    } else if (e.system != post->system ||
               distance_squared(e.pos, Vec2{post->x, post->y}) > leash) {
      moves.push_back({e.id, post->system, Vec2{post->x, post->y}});
    }
  }

  for (const GarrisonMove& m : moves) {
    order(w, p, m.ship, cmd::Move{true, false, m.system, m.to.x, m.to.y});
  }
  for (const EntityId h : harvesters) w.assign_harvester(h);
}

}  // namespace qv::ai

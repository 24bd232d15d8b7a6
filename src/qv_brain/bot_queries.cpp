// The bot's shared queries over the world: counts, strength, affordability, producers, fleet,
// platform systems, hop distances, the fleet's centre and the balance of strength there.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <variant>

#include "qv_brain/bot_knowledge.h"

namespace qv::bot {
namespace {

// The front is judged within this distance of the fleet's centre.
constexpr Fixed kFrontReach = Fixed::from_int(8000);

// Serves ids that have no entity yet, such as queued units. An id without a definition matches no
// category.
bool has_category(const World& world, std::uint16_t def, std::uint8_t category) {
  const UnitDef* d = def_by_id(world, def);
  return d != nullptr && d->category == category;
}

}  // namespace

// Counts what exists, what waits in production queues and what is being ordered, so that something
// already on its way is not asked for twice. One refinery, a second in a production queue and a
// builder whose order is to build a third give 3.
std::uint64_t count_category(const World& world, std::uint8_t player, std::uint8_t category) {
  std::uint64_t n = 0;
  for (const Entity& e : world.entities) {
    if (!owned(e, player)) continue;
    if (category_of(world, e) == category) ++n;
    for (const std::uint16_t queued : e.production) {
      if (has_category(world, queued, category)) ++n;
    }
    // Looks at the builder's current order; builds waiting further back in its order queue add
    // nothing.
    if (const auto* b = std::get_if<order::Build>(&e.order);
        b != nullptr && has_category(world, b->def, category)) {
      ++n;
    }
  }
  return n;
}

// Strength is the square root of durability times damage per second, so doubling both doubles it.
// With 300 hull, 200 shield and 100 damage per second it is sqrt((300 + 100) * 100) = 200. Units
// without a definition, without weapons or still unfinished give 0, which other queries use as
// their test for an unarmed unit.
float unit_strength(const World& world, const Entity& e) {
  const UnitDef* d = def_of(world, e);
  if (d == nullptr || d->weapons.empty() || !e.complete()) return 0.0f;
  // Negative zero is the neutral start of a float sum: adding the first term to it yields that
  // term unchanged, even a signed zero.
  float dps = -0.0f;
  for (const WeaponDef& w : d->weapons) {
    // Zero shots or a zero cooldown count as 1, which also keeps the division below defined.
    const auto shots = static_cast<float>(std::max<std::uint8_t>(w.shots, 1));
    const auto cooldown = static_cast<float>(std::max<std::uint32_t>(w.cooldown_ticks, 1));
    dps += shots * float_from_fixed(w.damage) * static_cast<float>(kTicksPerSecond) /
           cooldown;  // per second
  }
  // A ship that carries supply but has run out keeps a quarter of its damage. Because of the
  // square root this halves its strength.
  if (e.supply <= Fixed::zero() && d->supply_store > Fixed::zero()) dps *= 0.25f;
  // Current hull counts in full, with a floor of 1, while the shield is the definition's value at
  // half weight.
  return std::sqrt((std::max(float_from_fixed(e.hull), 1.0f) + 0.5f * float_from_fixed(d->shield)) *
                   dps);
}

// All three resources must cover the cost, and a faction without a unit of the category can afford
// none. The player number indexes world.players directly, so it must be a valid one.
bool can_afford(const World& world, std::uint8_t player, std::uint8_t category) {
  const UnitDef* d = faction_def(world, player, category);
  if (d == nullptr) return false;
  const Player& p = world.players[player];
  return covers_cost(p.ore, d->ore_cost) && covers_cost(p.gas, d->gas_cost) &&
         covers_cost(p.crew, d->crew_cost);
}

bool is_mobile_category(const World& world, std::uint8_t player, std::uint8_t category) {
  const UnitDef* d = faction_def(world, player, category);
  return d != nullptr && d->mobile;
}

// Picks the completed producer with the shortest queue; on a tie the earlier entity stays. Queues
// of length 1, 0 and 0 select the second producer.
std::optional<EntityId> find_producer(const World& world, std::uint8_t player,
                                      std::uint8_t category) {
  const UnitDef* made = faction_def(world, player, category);
  if (made == nullptr) return std::nullopt;
  const Entity* best = nullptr;
  for (const Entity& e : world.entities) {
    // Producers with two or more queued items are passed over, so an empty result can mean that
    // all are busy, not just that none exists.
    if (!owned(e, player) || !e.complete() || e.production.size() >= 2) continue;
    const UnitDef* d = def_of(world, e);
    if (d == nullptr || !contains_id(d->buildable, made->id)) continue;
    if (best == nullptr || e.production.size() < best->production.size()) best = &e;
  }
  return best != nullptr ? std::optional(best->id) : std::nullopt;
}

// Platforms still under construction count too, since completion is not tested.
std::vector<std::uint16_t> platform_systems(const World& world, std::uint8_t player) {
  std::vector<std::uint16_t> out;
  for (const Entity& e : world.entities) {
    if (owned(e, player) && unit_category::is_platform(category_of(world, e))) {
      out.push_back(e.system);
    }
  }
  // std::unique removes adjacent duplicates, so the sort has to come first: 4, 2, 4 becomes 2, 4.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Breadth-first search over the lanes, which can be travelled both ways. The result is indexed by
// system; on a chain 0-1-2 starting at 0 it is 0, 1, 2, and systems without a connection stay at
// kUnreached.
std::vector<std::uint32_t> hop_distances(const World& world, std::uint16_t from) {
  const std::size_t n = world.map.systems.size();
  std::vector<std::uint32_t> d(n, kUnreached);
  if (from >= n) return d;
  d[from] = 0;
  std::deque<std::uint16_t> queue{from};
  while (!queue.empty()) {
    const std::uint16_t s = queue.front();
    queue.pop_front();
    for (const Lane& l : world.map.lanes) {
      std::uint16_t other;
      if (l.a_system == s) {
        other = l.b_system;
      } else if (l.b_system == s) {
        other = l.a_system;
      } else {
        continue;
      }
      // A distance that is already set marks a visited system. The queue is first in, first out,
      // so the first distance written is the shortest. The range test skips lane ends outside the
      // map.
      if (other >= n || d[other] != kUnreached) continue;
      d[other] = d[s] + 1;
      queue.push_back(other);
    }
  }
  return d;
}

// Ships in the middle of a jump are left out. The result points into world.entities and is valid
// while that vector is unchanged.
Units fleet(const BotView& view) {
  Units out;
  for (const Entity& e : view.world.entities) {
    if (owned(e, view.player) && e.jump_timer == 0 && unit_category::is_warship(category_of(view.world, e))) {
      out.push_back(&e);
    }
  }
  return out;
}

// Unlike find_producer, this accepts any non-empty build list and any queue length.
Units producers(const World& world, std::uint8_t player) {
  Units out;
  for (const Entity& e : world.entities) {
    if (!owned(e, player) || !e.complete()) continue;
    const UnitDef* d = def_of(world, e);
    if (d != nullptr && !d->buildable.empty()) out.push_back(&e);
  }
  return out;
}

// Finds the system holding the most ships, then averages the positions of the ships there. Ships
// elsewhere do not pull the centre.
std::optional<BotSpot> fleet_center(const Units& ships) {
  if (ships.empty()) return std::nullopt;
  std::map<std::uint16_t, std::uint64_t> per_system;
  for (const Entity* e : ships) ++per_system[e->system];
  std::uint16_t system = 0;
  std::uint64_t most = 0;
  for (const auto& [s, n] : per_system) {
    // The map runs in ascending system order, so with >= a tie goes to the higher number: three
    // ships each in systems 2 and 5 give 5.
    if (n >= most) {
      system = s;
      most = n;
    }
  }
  // The sums are 128 bits wide so that adding many raw coordinates does not overflow.
  I128 sx = 0;
  I128 sy = 0;
  for (const Entity* e : ships) {
    if (e->system != system) continue;
    sx += e->pos.x.raw;
    sy += e->pos.y.raw;
  }
  // The winning count equals the number of ships summed above, and it is at least 1 because the
  // list is not empty.
  const auto n = static_cast<I128>(most);
  return BotSpot{system, Vec2::from_raw(low64(sx / n), low64(sy / n))};
}

// Compares own and visible enemy strength around the fleet's centre. 1 means even and more favours
// the bot: own 3 against enemy 1 gives (4 / 2) squared = 4. Without ships it returns 0.5, less
// than even.
float front_ratio(const BotView& view, const Units& fleet) {
  const std::optional<BotSpot> c = fleet_center(fleet);
  if (!c) return 0.5f;
  float own = -0.0f;
  for (const Entity* e : fleet) {
    if (e->system == c->system && within(e->pos, c->pos, kFrontReach)) {
      own += unit_strength(view.world, *e);
    }
  }
  float enemy = -0.0f;
  const std::vector<Entity>& all = view.world.entities;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    const Entity& e = all[i];
    // Enemies the player cannot see do not lower the ratio. The loop runs by index because
    // view.sees takes the slot number.
    if (e.alive && view.enemy(e.owner) && view.sees(i) && e.system == c->system &&
        within(e.pos, c->pos, kFrontReach)) {
      enemy += unit_strength(view.world, e);
    }
  }
  // Adding 1 on both sides avoids a division by zero and gives 1 when neither side has any
  // strength nearby.
  const float q = (1.0f + own) / (1.0f + enemy);
  return q * q;
}

float visible_enemy_strength(const BotView& view) {
  float sum = -0.0f;
  const std::vector<Entity>& all = view.world.entities;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    if (all[i].alive && view.enemy(all[i].owner) && view.sees(i)) {
      sum += unit_strength(view.world, all[i]);
    }
  }
  return sum;
}

// The same sum as visible_enemy_strength, limited to the given systems; an empty list gives zero.
float home_threat(const BotView& view, std::span<const std::uint16_t> systems) {
  float sum = -0.0f;
  const std::vector<Entity>& all = view.world.entities;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    const Entity& e = all[i];
    if (e.alive && view.enemy(e.owner) && view.sees(i) &&
        std::find(systems.begin(), systems.end(), e.system) != systems.end()) {
      sum += unit_strength(view.world, e);
    }
  }
  return sum;
}

}  // namespace qv::bot

// The bot's unit queries: which own or enemy units match a condition, in slot or list order.
#include <algorithm>
#include <variant>

#include "qv_brain/bot_targets.h"

namespace qv::bot {
namespace {

// Filters the world's entities, or a list the caller already holds, down to the units that meet a
// condition. Three templates own the loops, for own units, for a given list and for visible
// enemies, and most queries just hand them a predicate. Results keep the order of their source.
// They hold pointers into world.entities, so they must be used before that vector changes.
constexpr Fixed kEngageReach = Fixed::from_int(6000);
// Shared by idle_far and idle_near, so an idle ship in the system falls into exactly one of the
// two.
constexpr Fixed kHomeReach = Fixed::from_int(3000);
constexpr Fixed kHostileReach = Fixed::from_int(5000);

// Looks at the current order alone; choose_builder additionally considers auto_order.
bool idle(const Entity& e) { return order_kind(e.order) == OrderKind::Idle; }

template <class Pred>
Units own_units(const World& world, std::uint8_t player, Pred pred) {
  Units out;
  for (const Entity& e : world.entities) {
    if (owned(e, player) && pred(e)) out.push_back(&e);
  }
  return out;
}

// Dereferences every pointer in the list, so none may be null.
template <class Pred>
Units select(const Units& ships, Pred pred) {
  Units out;
  for (const Entity* e : ships) {
    if (pred(*e)) out.push_back(e);
  }
  return out;
}

// The predicate runs last, so costly tests such as unit_strength are made just for living enemies
// in sight. The index is needed for view.sees.
template <class Pred>
Units visible_enemies(const BotView& view, Pred pred) {
  Units out;
  const std::vector<Entity>& all = view.world.entities;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    const Entity& e = all[i];
    if (e.alive && view.enemy(e.owner) && view.sees(i) && pred(e)) out.push_back(&e);
  }
  return out;
}

}  // namespace

// Finds candidates for switching resource: with wanted_gas true it returns harvesters that are not
// on gas. The limit is tested before adding, so n = 0 gives an empty list.
Units harvesters_on(const World& world, std::uint8_t player, bool wanted_gas, std::size_t n) {
  Units out;
  for (const Entity& e : world.entities) {
    if (out.size() >= n) break;
    const auto* h = std::get_if<order::Harvest>(&e.order);
    if (owned(e, player) && h != nullptr && h->gas != wanted_gas) out.push_back(&e);
  }
  return out;
}

Units light_ships(const World& world, const Units& ships, std::size_t n) {
  Units out;
  for (const Entity* e : ships) {
    if (out.size() >= n) break;
    if (category_of(world, *e) == UnitCategory::Light) out.push_back(e);
  }
  return out;
}

Units idle_supply_ships(const World& world, std::uint8_t player) {
  return own_units(world, player, [&](const Entity& e) {
    return idle(e) && category_of(world, e) == UnitCategory::Supply;
  });
}

Units non_scouts(const World& world, const Units& ships) {
  return select(ships,
                [&](const Entity& e) { return category_of(world, e) != UnitCategory::Scout; });
}

Units ships_within(const Units& ships, std::uint16_t system, Vec2 point) {
  return select(ships, [&](const Entity& e) {
    return e.system == system && within(e.pos, point, kEngageReach);
  });
}

// Both limits are strict. With a full hull of 1000 a ship qualifies below 300, and with a supply
// store of 200 below 20.
Units needing_repair(const World& world, const Units& ships) {
  return select(ships, [&](const Entity& e) {
    const UnitDef* d = def_of(world, e);
    if (d == nullptr) return false;
    // A plain move is left undisturbed, which keeps a retreating ship from being picked again. A
    // ship on an attack move can still be picked.
    if (const auto* m = std::get_if<order::Move>(&e.order); m != nullptr && !m->attack_move) {
      return false;  // already on its way somewhere
    }
    if (float_from_fixed(e.hull) < 0.3f * float_from_fixed(d->hull)) return true;
    // Units without a supply store are judged by hull alone.
    return d->supply_store > Fixed::zero() &&
           float_from_fixed(e.supply) < 0.1f * float_from_fixed(d->supply_store);
  });
}

Units idle_far(const Units& ships, std::uint16_t system, Vec2 point) {
  return select(ships, [&](const Entity& e) {
    return idle(e) && e.system == system && !within(e.pos, point, kHomeReach);
  });
}

Units idle_near(const Units& ships, std::uint16_t system, Vec2 point) {
  return select(ships, [&](const Entity& e) {
    return idle(e) && e.system == system && within(e.pos, point, kHomeReach);
  });
}

Units idle_harvesters(const World& world, std::uint8_t player) {
  return own_units(world, player, [&](const Entity& e) {
    return idle(e) && category_of(world, e) == UnitCategory::Harvester;
  });
}

// Positive strength also requires completion, so unfinished armed enemies are not threats.
Units threats(const BotView& view, std::span<const std::uint16_t> systems) {
  return visible_enemies(view, [&](const Entity& e) {
    return std::find(systems.begin(), systems.end(), e.system) != systems.end() &&
           unit_strength(view.world, e) > 0.0f;
  });
}

// Supply ships are named separately because an unarmed one has zero strength and would otherwise
// drop out.
Units hostiles_near(const BotView& view, std::uint16_t system, Vec2 point) {
  return visible_enemies(view, [&](const Entity& e) {
    return e.system == system && within(e.pos, point, kHostileReach) &&
           (unit_strength(view.world, e) > 0.0f ||
            category_of(view.world, e) == UnitCategory::Supply);
  });
}

// Units are matched by id, not by pointer. Every ship is checked against the whole second list, so
// the cost grows with the product of both lengths.
Units not_listed(const Units& ships, const Units& listed) {
  return select(ships, [&](const Entity& e) {
    return std::none_of(listed.begin(), listed.end(),
                        [&](const Entity* l) { return l->id == e.id; });
  });
}

// Loops by index because the slot is recorded next to the entity's id.
std::vector<MobileBase> mobile_bases(const World& world, std::uint8_t player) {
  std::vector<MobileBase> out;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    const Entity& e = world.entities[i];
    if (!owned(e, player) || !idle(e) || !e.complete()) continue;
    const UnitDef* d = def_of(world, e);
    if (d == nullptr || !d->mobile) continue;
    // Other mobile units, warships included, also pass the test above; the category narrows the
    // result to bases.
    if (d->category == UnitCategory::Hub || d->category == UnitCategory::Refinery ||
        d->category == UnitCategory::Habitat) {
      out.push_back({i, e.id, e.system});
    }
  }
  return out;
}

// Ids come out in the order of the list, duplicates included.
std::vector<EntityId> ids_of(const Units& units) {
  std::vector<EntityId> out;
  out.reserve(units.size());
  for (const Entity* e : units) out.push_back(e->id);
  return out;
}

}  // namespace qv::bot

// Combat target choice: following an Attack order, keeping or dropping a target, and the search
// for a new one (spread over four ticks by slot), with enemy gates across a lane as the fallback.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "qv_sim/combat.h"
#include "qv_sim/tech.h"

namespace qv::combat {
namespace {

constexpr std::uint32_t kSearchSpread = 4;

bool is_attack(const Entity& e) { return order_kind(e.order) == OrderKind::Attack; }

// Ships that are out to fight look as far as they see; everything else (platforms, holding
// units, workers, plain movers) only as far as it shoots.
Fixed search_radius(const Entity& e, const UnitDef& def) {
  const Fixed weapons = def.max_weapon_range();
  const Fixed wide = std::max(weapons, def.sensor_range);
  if (def.is_platform()) return weapons;
  switch (order_kind(e.order)) {
    case OrderKind::Hold:
    case OrderKind::Build:
    case OrderKind::Construct:
    case OrderKind::Harvest: return weapons;
    case OrderKind::Move: return std::get<order::Move>(e.order).attack_move ? wide : weapons;
    default: return wide;
  }
}

// Whether the unit holds on to its present target; false sends it searching.
bool keeps_target(const World& world, std::uint32_t slot) {
  const Entity& e = world.entities[slot];
  const Entity* t = e.target ? world.entity(*e.target) : nullptr;
  if (t && world.gate_across_lane(slot, *t)) return true;
  if (t && t->system == e.system && t->jump_timer == 0) {
    if (is_attack(e)) return true;
    const UnitDef& def = world.def_of(e);
    return within(t->pos, e.pos, std::max(def.max_weapon_range(), def.sensor_range));
  }
  // Under an Attack order the order owns the target, even one that is out of reach for now.
  return is_attack(e);
}

// The nearest hostile in reach, armed ones first; ties go to the lowest slot.
std::optional<EntityId> nearest_hostile(const World& world, std::uint32_t slot, Fixed radius) {
  const Entity& e = world.entities[slot];
  if (e.system >= world.grids.size()) return std::nullopt;
  const U128 reach = squared(radius);
  std::optional<EntityId> best;
  bool best_armed = false;
  U128 best_d2 = 0;
  // The slot breaks ties, so the cells may be walked in any order.
  world.grids[e.system].visit(e.pos.x, e.pos.y, radius, [&](std::uint32_t s) {
    const Entity& c = world.entities[s];
    if (!c.alive || world.allied(e.owner, c.owner) || c.jump_timer != 0) return;
    const U128 d2 = distance_squared(c.pos, e.pos);
    if (d2 > reach) return;
    const bool armed = !world.def_of(c).weapons.empty();
    if (best && (best_armed != armed ? best_armed : (best_d2 != d2 ? best_d2 < d2 : best->index < s))) {
      return;
    }
    if (c.cloaked && !tech::detects(world, e.owner, s)) return;
    best = c.id;
    best_armed = armed;
    best_d2 = d2;
  });
  return best;
}

}  // namespace

void upkeep_target(World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) return;
  Entity& e = world.entities[slot];
  if (!e.alive) return;
  if (const auto* attack = std::get_if<order::Attack>(&e.order)) {
    if (world.entity(attack->target)) {
      e.target = attack->target;
    } else {
      e.next_order();
    }
  }
  const UnitDef& def = world.def_of(e);
  if (def.weapons.empty() || keeps_target(world, slot)) return;
  if ((static_cast<std::uint32_t>(world.tick) + slot) % kSearchSpread != 0) return;
  std::optional<EntityId> found = nearest_hostile(world, slot, search_radius(e, def));
  // With nothing in reach, a unit near a lane mouth takes on an enemy gate guarding the far mouth.
  if (!found) found = world.gate_across(slot);
  e.target = found;
}

}  // namespace qv::combat

// Hull and supply support: repair and escort orders, Brood regeneration, the automatic support of
// supply ships, repair ships and builders, resupply from suppliers, and the Ember nebula's burn.
#include <algorithm>
#include <optional>
#include <vector>

#include "qv_sim/economy.h"
#include "qv_sim/standing_index.h"
#include "qv_sim/tech.h"

namespace qv::economy {

namespace {

constexpr Fixed kRepairReach = Fixed::from_int(650);  // beyond the target's radius
constexpr Fixed kMinRepairStep = Fixed::from_int(2);
constexpr std::uint64_t kBroodQuiet = 60;      // ticks since the last hit
constexpr std::uint64_t kBuilderQuiet = 60;
constexpr std::uint64_t kResupplyRepairQuiet = 100;
constexpr Fixed kBuilderSearch = Fixed::from_int(3500);
constexpr Fixed kSupportSearch = Fixed::from_int(7000);
constexpr Fixed kFieldRepairReach = Fixed::from_int(2000);
constexpr Fixed kPlatformRefill = Fixed::from_int(40);
constexpr Fixed kEmberBurn = Fixed::one();

// value < max × num / den, exact in 128 bits even for scripted hulls near the top of the range.
bool below(Fixed value, Fixed max, std::int64_t num, std::int64_t den) {
  return static_cast<I128>(value.raw) * den < static_cast<I128>(max.raw) * num;
}

// Not hit for more than `ticks` ticks.
bool quiet_for(const Entity& e, std::uint64_t ticks, std::uint64_t now) {
  return e.last_hit < now && now - e.last_hit > ticks;
}

void heal(Entity& e, Fixed amount, Fixed max) {
  if (e.hull < max) e.hull = std::min(e.hull + amount, max);
}

bool in_nebula(const World& w, const Entity& e, NebulaKind kind) {
  if (e.system >= w.map.systems.size()) return false;
  const std::vector<Nebula>& nebulae = w.map.systems[e.system].nebulae;
  return std::any_of(nebulae.begin(), nebulae.end(), [&](const Nebula& n) {
    return n.kind == kind && within(n.pos, e.pos, n.radius);
  });
}

bool is_supplier(const UnitDef& d) { return d.resupply_rate > Fixed::zero(); }

enum class Role { None, Supplier, FieldRepairer, Builder };

Role role_of(const UnitDef& d) {
  if (d.category == UnitCategory::Supply && is_supplier(d)) return Role::Supplier;
  if (d.category == UnitCategory::Builder) return Role::Builder;
  if (d.ability == AbilityKind::FieldRepair) return Role::FieldRepairer;
  return Role::None;
}

// Below 20 % of its store: time to go and be refilled.
bool low_supplier(const Entity& e, const UnitDef& d) {
  return below(e.supply, d.supply_store, 1, 5);
}

// Whether an automatic order is still worth keeping.
bool keep_auto_order(const World& w, const Entity& e, Role role) {
  const UnitDef& d = w.def_of(e);
  switch (order_kind(e.order)) {
    case OrderKind::Move:
      return role == Role::Supplier && below(e.supply, d.supply_store, 9, 10);
    case OrderKind::Construct:
    case OrderKind::Repair:
      return true;
    case OrderKind::Escort: {
      if (role == Role::Supplier && low_supplier(e, d)) return false;
      const Entity* t = w.entity(std::get<order::Escort>(e.order).target);
      if (t == nullptr) return false;
      const UnitDef& td = w.def_of(*t);
      return role == Role::Supplier ? below(t->supply, td.supply_store, 19, 20)
                                    : below(t->hull, td.hull, 19, 20);
    }
    default:
      return false;
  }
}

// The slots of every complete supplying platform, ascending: the few places where supply ships
// refill. Valid while no entity is born, dies, finishes, changes hands or moves.
std::vector<std::uint32_t> supplying_platforms(const World& w) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < w.entities.size(); ++i) {
    const Entity& p = w.entities[i];
    if (!p.alive || !p.complete()) continue;
    const UnitDef& pd = w.def_of(p);
    if (pd.is_platform() && is_supplier(pd)) out.push_back(i);
  }
  return out;
}

// What the automatic support rules look around with; each part is built on its first use, and
// the rules change orders, hulls and supply only, so both serve a whole pass.
struct SupportSearch {
  const World& w;
  std::optional<StandingIndex> index;
  std::optional<std::vector<std::uint32_t>> platforms;

  const StandingIndex& positions() {
    if (!index) index.emplace(w);
    return *index;
  }
  const std::vector<std::uint32_t>& suppliers() {
    if (!platforms) platforms = supplying_platforms(w);
    return *platforms;
  }
};

// A low supplier heads for the nearest of its owner's supplying platforms, unless already close.
void seek_refill(World& w, Entity& e, SupportSearch& search) {
  std::optional<std::uint32_t> best;
  U128 best_d = 0;
  for (const std::uint32_t i : search.suppliers()) {
    const Entity& p = w.entities[i];
    if (p.owner != e.owner || p.system != e.system) continue;
    const U128 d = distance_squared(p.pos, e.pos);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  if (!best) return;
  const Entity& p = w.entities[*best];
  const Fixed radius = w.def_of(p).resupply_radius;
  if (within(p.pos, e.pos, radius * 3 / 4)) return;
  const Vec2 to = p.pos + (e.pos - p.pos).scaled_to(radius / 2);
  e.order = order::Move{false, e.system, to.x, to.y};
  e.auto_order = true;
}

bool wants_support(const World& w, const Entity& c, Role role) {
  const UnitDef& cd = w.def_of(c);
  switch (role) {
    case Role::Supplier:
      return !cd.is_platform() && cd.resupply_rate == Fixed::zero() &&
             cd.supply_store > Fixed::zero() && below(c.supply, cd.supply_store, 1, 2);
    case Role::FieldRepairer:
      return !cd.is_platform() && below(c.hull, cd.hull, 7, 10);
    case Role::Builder:
      return c.complete() && below(c.hull, cd.hull, 8, 10) && quiet_for(c, kBuilderQuiet, w.tick);
    default:
      return false;
  }
}

// The nearest allied unit in the same system that this role can help (ties: the lowest slot).
std::optional<EntityId> support_candidate(const World& w, std::uint32_t slot, Role role,
                                          SupportSearch& search) {
  const Entity& e = w.entities[slot];
  const Fixed reach = role == Role::Builder ? kBuilderSearch : kSupportSearch;
  std::optional<EntityId> best;
  U128 best_d = 0;
  search.positions().visit_near(e.system, e.pos, reach, [&](std::uint32_t i) {
    const Entity& c = w.entities[i];
    if (i == slot || !c.alive || c.system != e.system || c.jump_timer != 0) return true;
    if (!w.allied(e.owner, c.owner) || !within(c.pos, e.pos, reach)) return true;
    const U128 d = distance_squared(c.pos, e.pos);
    if (best && (best_d != d ? best_d < d : best->index < i)) return true;
    if (!wants_support(w, c, role)) return true;
    best = c.id;
    best_d = d;
    return true;
  });
  return best;
}

void auto_support_one(World& w, std::uint32_t slot, SupportSearch& search) {
  Entity& e = w.entities[slot];
  const UnitDef& d = w.def_of(e);
  const Role role = role_of(d);
  if (role == Role::None) return;

  if (e.auto_order) {
    if (!keep_auto_order(w, e, role)) {
      // Queue and route stay: they were the player's.
      e.order = order::Idle{};
      e.auto_order = false;
      e.target.reset();
    }
    return;
  }
  // A player's order, or orders waiting in the queue, always win.
  if (order_kind(e.order) != OrderKind::Idle || !e.order_queue.empty()) return;

  if (role == Role::Supplier && low_supplier(e, d)) {
    seek_refill(w, e, search);
    return;
  }
  const std::optional<EntityId> c = support_candidate(w, slot, role, search);
  if (!c) return;
  if (role == Role::Builder) {
    e.order = order::Repair{*c};
  } else {
    e.order = order::Escort{*c};
  }
  e.auto_order = true;
}

// Whether a ship (itself included) of an ally stands badly damaged within reach of the repairer.
bool field_repair_wanted(const World& w, const Entity& e, const StandingIndex& index) {
  bool wanted = false;
  index.visit_near(e.system, e.pos, kFieldRepairReach, [&](std::uint32_t i) {
    const Entity& s = w.entities[i];
    if (!s.alive || s.system != e.system || !w.allied(e.owner, s.owner)) return true;
    const UnitDef& sd = w.def_of(s);
    wanted = !sd.is_platform() && within(s.pos, e.pos, kFieldRepairReach) &&
             below(s.hull, sd.hull, 6, 10);
    return !wanted;
  });
  return wanted;
}

// Hands supply from one supplier to the allied ships around it.
void resupply_from(World& w, std::uint32_t slot, std::vector<std::uint32_t>& near) {
  Entity& sup = w.entities[slot];
  const UnitDef& sd = w.def_of(sup);
  const bool platform = sd.is_platform();
  if (platform && !w.supplied(sup.owner, sup.system)) return;
  if (in_nebula(w, sup, NebulaKind::Cold)) return;
  if (sup.system >= w.grids.size()) return;

  const Fixed radius = sd.resupply_radius;
  const Fixed rate = sd.resupply_rate * 10;
  const auto serve = [&](std::uint32_t i) {
    if (i == slot) return;
    Entity& r = w.entities[i];
    if (!r.alive || r.system != sup.system || !within(r.pos, sup.pos, radius)) return;
    const UnitDef& rd = w.def_of(r);
    if (!w.allied(sup.owner, r.owner) || rd.is_platform() || is_supplier(rd)) return;

    const Fixed need = rd.supply_store - r.supply;
    if (need > Fixed::zero()) {
      Fixed amount = std::min(rate, need);
      if (!platform) {
        amount = std::clamp(amount, Fixed::zero(), std::max(sup.supply, Fixed::zero()));
        sup.supply -= amount;
      }
      r.supply = std::min(r.supply + amount, rd.supply_store);
    }
    if (platform && quiet_for(r, kResupplyRepairQuiet, w.tick)) heal(r, rd.hull / 200, rd.hull);
  };
  if (platform) {
    // A platform's stock is endless, so what each ship receives does not depend on the others.
    w.grids[sup.system].visit(sup.pos.x, sup.pos.y, radius, serve);
    return;
  }
  // A ship's own stock runs out: the lowest slots are served first.
  w.grids[sup.system].query(sup.pos.x, sup.pos.y, radius, near);
  for (const std::uint32_t i : near) serve(i);
}

// A supply ship within reach of one of its owner's supplying platforms is topped up.
void refill_supplier(World& w, Entity& e, Fixed store,
                     const std::vector<std::uint32_t>& platforms) {
  for (const std::uint32_t i : platforms) {
    const Entity& p = w.entities[i];
    if (p.owner != e.owner || p.system != e.system) continue;
    if (!within(p.pos, e.pos, w.def_of(p).resupply_radius)) continue;
    if (w.supplied(e.owner, e.system)) e.supply = std::min(e.supply + kPlatformRefill, store);
    return;
  }
}

bool active_supplier(const World& w, const Entity& e) {
  return e.alive && e.complete() && e.jump_timer == 0 && is_supplier(w.def_of(e));
}

}  // namespace

void upkeep_repair(World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) return;
  Entity& e = world.entities[slot];
  const auto* o = std::get_if<order::Repair>(&e.order);
  if (o == nullptr) return;
  Entity* t = world.entity_mut(o->target);
  if (t == nullptr || t->hull >= world.def_of(*t).hull) {
    e.next_order();
    return;
  }
  const UnitDef& td = world.def_of(*t);
  if (t->system != e.system || !within(t->pos, e.pos, td.radius + kRepairReach)) return;
  heal(*t, std::max(td.hull / 500, kMinRepairStep), td.hull);
}

void upkeep_escort(World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) return;
  Entity& e = world.entities[slot];
  const auto* o = std::get_if<order::Escort>(&e.order);
  if (o != nullptr && world.entity(o->target) == nullptr) e.next_order();
}

void brood_regeneration(World& world) {
  const std::optional<std::uint8_t> brood = world.defs->faction_by_key("brood");
  if (!brood) return;
  for (Entity& e : world.entities) {
    if (!e.alive) continue;
    const UnitDef& d = world.def_of(e);
    if (d.faction != *brood || !quiet_for(e, kBroodQuiet, world.tick)) continue;
    heal(e, d.hull / 200, d.hull);
  }
}

void auto_support(World& world) {
  SupportSearch search{world, {}, {}};
  for (std::uint32_t slot = 0; slot < world.entities.size(); ++slot) {
    const Entity& e = world.entities[slot];
    if (e.alive && e.complete() && e.jump_timer == 0) auto_support_one(world, slot, search);
  }
  // Human players' repair ships mend on their own; computer players decide in their own pass.
  for (std::uint32_t slot = 0; slot < world.entities.size(); ++slot) {
    const Entity& e = world.entities[slot];
    if (!e.alive || e.ability_cooldown != 0) continue;
    if (world.def_of(e).ability != AbilityKind::FieldRepair) continue;
    if (e.owner >= world.players.size() || world.players[e.owner].computer) continue;
    const StandingIndex& index = search.positions();
    if (field_repair_wanted(world, e, index)) {
      tech::use_ability(world, e.owner, slot, e.id.generation, &index);
    }
  }
}

void resupply(World& world) {
  std::vector<std::uint32_t> near;
  for (std::uint32_t slot = 0; slot < world.entities.size(); ++slot) {
    if (active_supplier(world, world.entities[slot])) resupply_from(world, slot, near);
  }
  // Handing out supply moves nothing and ends nothing, so the platforms found now stay valid.
  std::optional<std::vector<std::uint32_t>> platforms;
  for (Entity& e : world.entities) {
    if (!active_supplier(world, e)) continue;
    const UnitDef& d = world.def_of(e);
    if (d.is_platform() || e.supply >= d.supply_store) continue;
    if (!platforms) platforms = supplying_platforms(world);
    refill_supplier(world, e, d.supply_store, *platforms);
  }
  for (Entity& e : world.entities) {
    if (e.alive && in_nebula(world, e, NebulaKind::Ember)) e.hull -= kEmberBurn;
  }
}

}  // namespace qv::economy

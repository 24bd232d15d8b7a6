// Harvesters mining and delivering, platform income from bodies, platform repair and bodies refilling.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "qv_sim/drift.h"
#include "qv_sim/economy.h"

namespace qv::economy {

namespace {

constexpr Fixed kMinePerTick = Fixed::from_raw(Fixed::kOne / 2);
constexpr Fixed kFullLoad = Fixed::from_int(100);  // a trip never ends below this
constexpr Fixed kDeliveryReach = Fixed::from_int(1100);
constexpr Fixed kRefineryBonus = Fixed::from_raw(78643);  // 1.2
constexpr Fixed kBodyMineReach = Fixed::from_int(900);
constexpr Fixed kFieldMineReach = Fixed::from_int(300);
constexpr Fixed kBodySpent = Fixed::from_int(20);  // ore + gas at or below: not worth the trip
constexpr Fixed kFieldSpent = Fixed::from_int(5);

// Per 20 ticks, (ore, gas, crew) by body kind.
constexpr Fixed kQuarter = Fixed::from_raw(Fixed::kOne / 4);
constexpr Fixed kHalf = Fixed::from_raw(Fixed::kOne / 2);
constexpr Fixed kThreeQuarters = Fixed::from_raw(Fixed::kOne * 3 / 4);
constexpr std::array<std::array<Fixed, 3>, 6> kBodyRegrowth = {{
    {kQuarter, kQuarter, kHalf},
    {Fixed::zero(), Fixed::zero(), kThreeQuarters},
    {kHalf, Fixed::zero(), Fixed::zero()},
    {Fixed::zero(), kHalf, Fixed::zero()},
    {kQuarter, kQuarter, Fixed::zero()},
    {kHalf, Fixed::zero(), Fixed::zero()},
}};

constexpr std::uint64_t kPlatformRepairQuiet = 200;  // ticks since the last hit

Player* owner_of(World& w, const Entity& e) {
  return e.owner < w.players.size() ? &w.players[e.owner] : nullptr;
}

Fixed& resource(Player& p, std::uint8_t kind) {
  if (kind == 0) return p.ore;
  if (kind == 1) return p.gas;
  return p.crew;
}

// Moves up to `wanted` out of `from`, never more than it holds and never a negative amount.
Fixed take(Fixed& from, Fixed wanted) {
  const Fixed t = std::clamp(from, Fixed::zero(), std::max(wanted, Fixed::zero()));
  from -= t;
  return t;
}

// Whether the source an order names is spent (a source that does not exist counts as spent).
bool source_spent(const World& w, const order::Harvest& o) {
  if (o.system >= w.map.systems.size()) return true;
  const System& s = w.map.systems[o.system];
  if (o.field) return o.index >= s.fields.size() || s.fields[o.index].amount <= kFieldSpent;
  if (o.index >= s.bodies.size()) return true;
  const Body& b = s.bodies[o.index];
  return b.ore + b.gas <= kBodySpent;
}

void deliver(World& w, std::uint32_t slot, const order::Harvest& o) {
  Entity& h = w.entities[slot];
  const std::optional<std::uint32_t> depot = w.nearest_depot(h.owner, h.system, h.pos);
  if (!depot || !within(w.entities[*depot].pos, h.pos, kDeliveryReach)) return;

  const bool refinery = w.def_of(w.entities[*depot]).category == UnitCategory::Refinery;
  if (Player* p = owner_of(w, h)) {
    Fixed& stock = resource(*p, h.load_kind);
    stock += refinery ? h.load * kRefineryBonus : h.load;
  }
  h.order = order::Harvest{w.harvest_gas(h.owner, o.system, o.field, o.index), false, o.system,
                           o.field, o.index};
  h.load = Fixed::zero();
  if (source_spent(w, o)) w.assign_harvester(h.id);
}

// The amount left at the source the harvester is working, when it stands close enough to mine.
Fixed* source_in_reach(World& w, const Entity& h, const order::Harvest& o) {
  if (h.system != o.system || o.system >= w.map.systems.size()) return nullptr;
  System& s = w.map.systems[o.system];
  if (o.field) {
    if (o.index >= s.fields.size()) return nullptr;
    AsteroidField& f = s.fields[o.index];
    return within(f.pos, h.pos, f.radius + kFieldMineReach) ? &f.amount : nullptr;
  }
  if (o.index >= s.bodies.size()) return nullptr;
  Body& b = s.bodies[o.index];
  if (!within(b.pos, h.pos, b.radius + kBodyMineReach)) return nullptr;
  return o.gas ? &b.gas : &b.ore;
}

void mine(World& w, std::uint32_t slot, const order::Harvest& o) {
  Entity& h = w.entities[slot];
  Fixed* source = source_in_reach(w, h, o);
  if (source == nullptr) return;

  const bool had_some = *source > Fixed::zero();
  const Fixed t = take(*source, kMinePerTick);
  h.load_kind = o.gas ? 1 : 0;
  h.load += t;
  h.vel = Vec2::zero();  // it halts while mining

  auto* harvest = std::get_if<order::Harvest>(&h.order);
  if (had_some) {
    if (h.load >= std::max(w.def_of(h).harvest_load, kFullLoad)) harvest->returning = true;
  } else if (h.load > Fixed::zero()) {
    harvest->returning = true;
  } else {
    w.assign_harvester(h.id);
  }
}

// Income of one finished entity from the body it orbits or grazes.
void earn(World& w, std::uint32_t slot, std::uint8_t brood) {
  const Entity& e = w.entities[slot];
  const UnitDef& d = w.def_of(e);
  const std::uint8_t c = d.category;
  if (c != UnitCategory::Hub && c != UnitCategory::Refinery && c != UnitCategory::Habitat) return;
  if (e.system >= w.map.systems.size()) return;
  std::vector<Body>& bodies = w.map.systems[e.system].bodies;

  std::optional<std::uint8_t> body;
  if (e.orbit) {
    body = e.orbit->body;
  } else if (d.mobile) {
    body = drift::graze_target(w, slot);
  }
  if (!body || *body >= bodies.size()) return;
  Body& b = bodies[*body];
  Player* p = owner_of(w, e);
  if (p == nullptr) return;

  // Flying bases work their body half as hard again as orbital ones.
  const std::int64_t f2 = d.mobile ? 3 : 2;  // twice the rate factor, to keep 1.5 exact
  if (c == UnitCategory::Hub) {
    p->crew += take(b.crew, Fixed::from_int(2));
    if (d.mobile) {
      const Fixed g = take(b.gas, Fixed::one());
      p->gas += g;
      p->ore += take(b.ore, Fixed::from_int(2) - g);
    }
  } else if (c == UnitCategory::Refinery) {
    const Fixed total = Fixed::from_raw(Fixed::kOne * 3 * f2 / 2);
    const Fixed gas_share = Fixed::from_raw(Fixed::kOne * 3 * f2 / 4);
    const Fixed ore_budget = total - std::min(gas_share, b.gas);
    const bool ore_short = b.ore < ore_budget;
    const Fixed ore = take(b.ore, ore_budget);
    const Fixed gas_budget = ore_short ? total - ore : gas_share;
    p->ore += ore;
    p->gas += take(b.gas, gas_budget);
  } else if (p->faction == brood) {
    p->crew += Fixed::from_int(6);  // the Brood breed their crews; the body is not touched
  } else {
    p->crew += take(b.crew, Fixed::from_int(2 * f2));
  }
}

void repair_platforms(World& w) {
  for (Entity& e : w.entities) {
    if (!e.alive || !e.complete()) continue;
    const UnitDef& d = w.def_of(e);
    if (!d.is_platform() || e.hull >= d.hull) continue;
    if (e.last_hit + kPlatformRepairQuiet > w.tick || !w.supplied(e.owner, e.system)) continue;
    e.hull = std::min(e.hull + d.hull / 240, d.hull);
  }
}

void regrow(Fixed& amount, Fixed step, Fixed max) {
  if (amount < max) amount = std::min(amount + step, max);
}

void regrow_bodies(World& w) {
  for (System& s : w.map.systems) {
    for (Body& b : s.bodies) {
      if (b.kind >= kBodyRegrowth.size()) continue;
      const std::array<Fixed, 3>& r = kBodyRegrowth[b.kind];
      regrow(b.ore, r[0], b.ore_max);
      regrow(b.gas, r[1], b.gas_max);
      regrow(b.crew, r[2], b.crew_max);
    }
  }
}

}  // namespace

void upkeep_harvest(World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) return;
  const auto* o = std::get_if<order::Harvest>(&world.entities[slot].order);
  if (o == nullptr) return;
  const order::Harvest copy = *o;  // the order is rewritten below
  if (copy.returning) {
    deliver(world, slot, copy);
  } else {
    mine(world, slot, copy);
  }
}

void income(World& world) {
  const std::uint8_t brood = world.defs->faction_by_key("brood").value_or(0xff);
  for (std::uint32_t slot = 0; slot < world.entities.size(); ++slot) {
    const Entity& e = world.entities[slot];
    if (e.alive && e.complete()) earn(world, slot, brood);
  }
  repair_platforms(world);
  regrow_bodies(world);
}

}  // namespace qv::economy

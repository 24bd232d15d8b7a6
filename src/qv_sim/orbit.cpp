// Orbit slot geometry and occupancy, harvest source choice, and jump gates at wormhole mouths.
#include <array>
#include <string>

#include "qv_sim/gate_geometry.h"
#include "qv_sim/placement.h"
#include "qv_sim/world.h"

namespace qv {

namespace {

constexpr Fixed kBodyMinimum = Fixed::from_int(20);   // a body at or below this is spent
constexpr Fixed kFieldMinimum = Fixed::from_int(5);   // a field at or below this is spent

const System* system_at(const Map& m, std::uint16_t system) {
  return system < m.systems.size() ? &m.systems[system] : nullptr;
}

const Body* body_at(const Map& m, std::uint16_t system, std::uint8_t body) {
  const System* s = system_at(m, system);
  return s != nullptr && body < s->bodies.size() ? &s->bodies[body] : nullptr;
}

// The run's centre angle: halfway between its first and last slot.
Angle16 run_angle(const Body& b, std::uint8_t first_slot, std::uint8_t width) {
  const std::uint32_t s = b.slots == 0 ? 1U : b.slots;
  const std::uint32_t w = width == 0 ? 1U : width;
  const std::uint32_t num = (2U * first_slot + w - 1U) * 65536U;
  return static_cast<Angle16>(num / (2U * s));
}

// Which of the body's s slots are covered by live platforms in orbit around it. An occupant's run
// wraps past the last slot back to slot 0.
using SlotMap = std::array<bool, 256>;

SlotMap occupied_slots(const World& w, std::uint16_t system, std::uint8_t body, std::uint32_t s) {
  SlotMap taken{};
  if (s == 0) return taken;
  for (const Entity& e : w.entities) {
    if (!e.alive || e.system != system || !e.orbit || e.orbit->body != body) continue;
    const std::uint32_t m = w.defs->slot_width(e.def);
    const std::uint32_t run = m < s ? m : s;
    for (std::uint32_t k = 0; k < run; ++k) taken[(e.orbit->slot + k) % s] = true;
  }
  return taken;
}

bool run_free(const SlotMap& taken, std::uint32_t s, std::uint8_t first_slot, std::uint8_t width) {
  if (s < width) return false;
  for (std::uint32_t i = 0; i < width; ++i) {
    // The run's slot numbers wrap as bytes before they wrap round the body.
    const std::uint32_t h = static_cast<std::uint8_t>(first_slot + i) % s;
    if (taken[h]) return false;
  }
  return true;
}

// The far system and the far mouth of a lane.
struct FarMouth {
  std::uint16_t system = 0;
  Vec2 pos;
};

// A lane seen from one of its ends: the mouth there and where the lane leads.
struct LaneEnd {
  Vec2 mouth;
  FarMouth far;
};

// The lane seen from its a end (`from_b` false) or its b end, when that end lies in `system`.
// A lane may join a system to itself, so a caller that wants either end asks for both.
std::optional<LaneEnd> lane_end(const Lane& l, bool from_b, std::uint16_t system) {
  if (!from_b) {
    if (l.a_system != system) return std::nullopt;
    return LaneEnd{l.a_end, {l.b_system, l.b_end}};
  }
  if (l.b_system != system) return std::nullopt;
  return LaneEnd{l.b_end, {l.a_system, l.a_end}};
}

// The first lane whose mouth in the gate's system (its a end when both lie there) is within reach
// of the gate.
std::optional<FarMouth> gate_lane(const Map& m, std::uint16_t system, Vec2 pos) {
  for (const Lane& l : m.lanes) {
    std::optional<LaneEnd> end = lane_end(l, false, system);
    if (!end) end = lane_end(l, true, system);
    if (end && within(end->mouth, pos, kGateLaneReach)) return end->far;
  }
  return std::nullopt;
}

bool is_gate(const World& w, const Entity& e) {
  return e.def < w.defs->units.size() && w.defs->units[e.def].category == UnitCategory::Gate;
}

// The far end of the lane when a shooter at `pos` of `system` stands near enough to its mouth
// there to fire across it; the lane's a end is asked first.
std::optional<FarMouth> mouth_across(const Lane& l, std::uint16_t system, Vec2 pos) {
  for (const bool from_b : {false, true}) {
    const std::optional<LaneEnd> end = lane_end(l, from_b, system);
    if (end && within(pos, end->mouth, kShooterMouthReach)) return end->far;
  }
  return std::nullopt;
}

}  // namespace

Vec2 World::orbit_slot_position(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                                std::uint8_t width) const {
  const Body* b = body_at(map, system, body);
  if (b == nullptr) return Vec2::zero();
  return b->pos + fixed::polar(run_angle(*b, first_slot, width), b->radius + kOrbitRingGap);
}

Angle16 World::orbit_slot_facing(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                                 std::uint8_t width) const {
  const Body* b = body_at(map, system, body);
  if (b == nullptr) return 0;
  // Along the ring, so a platform's front follows the orbit.
  return angle_add(run_angle(*b, first_slot, width), 16384);
}

bool World::orbit_slots_free(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                             std::uint8_t width) const {
  const Body* b = body_at(map, system, body);
  if (b == nullptr) return false;
  if (b->slots < width) return false;
  if (width == 0) return true;
  return run_free(occupied_slots(*this, system, body, b->slots), b->slots, first_slot, width);
}

std::optional<std::uint8_t> World::find_free_orbit_slot(std::uint16_t system, std::uint8_t body,
                                                        std::uint8_t width) const {
  const Body* b = body_at(map, system, body);
  if (b == nullptr || b->slots == 0) return std::nullopt;
  if (b->slots < width) return std::nullopt;
  if (width == 0) return 0;
  const SlotMap taken = occupied_slots(*this, system, body, b->slots);
  for (std::uint32_t j = 0; j < b->slots; ++j) {
    const auto first = static_cast<std::uint8_t>(j);
    if (run_free(taken, b->slots, first, width)) return first;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> World::nearest_body(std::uint16_t system, Fixed x, Fixed y) const {
  const System* s = system_at(map, system);
  if (s == nullptr || s->bodies.empty()) return std::nullopt;
  const Vec2 p{x, y};
  // A body's index travels as a byte, so only the first 256 can be named.
  const std::size_t count = s->bodies.size() < 256 ? s->bodies.size() : 256;
  std::size_t best = 0;
  U128 best_d = distance_squared(s->bodies[0].pos, p);
  for (std::size_t i = 1; i < count; ++i) {
    const U128 d = distance_squared(s->bodies[i].pos, p);
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

bool World::harvest_gas(std::uint8_t player, std::uint16_t system, bool field,
                        std::uint8_t index) const {
  const System* s = system_at(map, system);
  if (s == nullptr) return false;
  if (field) return index < s->fields.size() && s->fields[index].is_gas == 1;
  if (index >= s->bodies.size()) return false;
  const Body& b = s->bodies[index];
  if (b.ore <= kBodyMinimum) return b.gas > kBodyMinimum;
  if (b.gas <= kBodyMinimum) return false;
  // Both are there: mine what the owner has less of (ore on a tie).
  if (player >= players.size()) return false;
  return players[player].gas < players[player].ore;
}

std::optional<HarvestTarget> World::choose_harvest_body(EntityId harvester) const {
  const Entity* h = entity(harvester);
  if (h == nullptr) return std::nullopt;
  const System* s = system_at(map, h->system);
  if (s == nullptr) return std::nullopt;

  Fixed ore, gas;
  if (h->owner < players.size()) {
    ore = players[h->owner].ore;
    gas = players[h->owner].gas;
  }
  const bool want_gas = !(ore < gas);
  // One resource at less than a third of the other pulls hard towards it.
  const I128 low = ore < gas ? ore.raw : gas.raw;
  const I128 high = ore < gas ? gas.raw : ore.raw;
  const U128 divisor = 3 * low < high ? 20 : 3;

  std::optional<HarvestTarget> best;
  U128 best_cost = 0;
  const auto offer = [&](bool is_field, std::size_t index, Vec2 centre, bool wanted) {
    const U128 d = distance_squared(h->pos, centre);
    const U128 cost = wanted ? d / divisor : d;
    if (!best || cost < best_cost) {
      best = HarvestTarget{h->system, is_field, static_cast<std::uint8_t>(index)};
      best_cost = cost;
    }
  };

  // Indices travel as bytes, so only the first 256 fields and bodies can be named.
  for (std::size_t i = 0; i < s->fields.size() && i < 256; ++i) {
    const AsteroidField& f = s->fields[i];
    if (f.amount > kFieldMinimum) offer(true, i, f.pos, (f.is_gas == 1) == want_gas);
  }
  for (std::size_t i = 0; i < s->bodies.size() && i < 256; ++i) {
    const Body& b = s->bodies[i];
    if (b.ore > kBodyMinimum) offer(false, i, b.pos, !want_gas);
    if (b.gas > kBodyMinimum) offer(false, i, b.pos, want_gas);
  }
  return best;
}

void World::assign_harvester(EntityId harvester) {
  const std::optional<HarvestTarget> target = choose_harvest_body(harvester);
  Entity* h = entity_mut(harvester);
  if (h == nullptr) return;
  if (!target) {
    h->order = order::Idle{};
    return;
  }
  h->order = order::Harvest{harvest_gas(h->owner, target->system, target->field, target->index),
                            false, target->system, target->field, target->index};
}

std::optional<std::uint32_t> World::twin_gate(std::uint32_t gate_slot) const {
  // The gate itself may already be dead: the tick asks after its death pass.
  if (gate_slot >= entities.size()) return std::nullopt;
  const Entity& g = entities[gate_slot];
  const std::optional<FarMouth> far = gate_lane(map, g.system, g.pos);
  if (!far) return std::nullopt;
  for (std::uint32_t i = 0; i < entities.size(); ++i) {
    const Entity& e = entities[i];
    if (i == gate_slot || !e.alive || e.owner != g.owner || e.system != far->system) continue;
    if (is_gate(*this, e) && within(e.pos, far->pos, kGateLaneReach)) return i;
  }
  return std::nullopt;
}

void World::open_twin_gate(EntityId platform) {
  const Entity* e = entity(platform);
  if (e == nullptr || !is_gate(*this, *e)) return;
  const std::optional<FarMouth> far = gate_lane(map, e->system, e->pos);
  if (!far || far->system >= map.systems.size()) return;
  for (const Entity& other : entities) {
    if (other.alive && other.system == far->system && is_gate(*this, other) &&
        within(other.pos, far->pos, kGateGuardReach)) {
      return;
    }
  }
  const std::uint16_t def = e->def;
  const std::uint8_t owner = e->owner;
  const Vec2 at = placement::gate_spot(far->pos);
  const EntityId twin = spawn(def, owner, far->system, at.x, at.y);
  if (Entity* t = entity_mut(twin)) t->progress = Fixed::one();
  events.emplace_back(event::ConstructionComplete{twin});
  message(owner, "Twin gate opened in " + map.systems[far->system].name);
}

bool World::gate_across_lane(std::uint32_t shooter_slot, const Entity& target) const {
  if (shooter_slot >= entities.size()) return false;
  const Entity& a = entities[shooter_slot];
  if (target.system == a.system || !is_gate(*this, target)) return false;
  for (const Lane& l : map.lanes) {
    const std::optional<FarMouth> far = mouth_across(l, a.system, a.pos);
    if (far && far->system == target.system && within(target.pos, far->pos, kGateGuardReach)) {
      return true;
    }
  }
  return false;
}

std::optional<EntityId> World::gate_across(std::uint32_t shooter_slot) const {
  if (shooter_slot >= entities.size()) return std::nullopt;
  const Entity& a = entities[shooter_slot];
  for (const Lane& l : map.lanes) {
    const std::optional<FarMouth> far = mouth_across(l, a.system, a.pos);
    if (!far) continue;
    for (const Entity& g : entities) {
      if (g.alive && g.system == far->system && !allied(a.owner, g.owner) && is_gate(*this, g) &&
          within(g.pos, far->pos, kGateGuardReach)) {
        return g.id;
      }
    }
  }
  return std::nullopt;
}

}  // namespace qv

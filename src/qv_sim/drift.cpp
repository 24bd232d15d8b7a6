// Mobile bases that graze the body they are parked beside, and the drones carriers keep on a leash.
#include "qv_sim/drift.h"
#include "qv_sim/standing_index.h"

#include <limits>
#include <vector>

#include "qv_sim/tech.h"

namespace qv::drift {
namespace {

const Fixed kGrazingBand = Fixed::from_int(2200);
const Fixed kParkingOffset = Fixed::from_int(1600);
// 3 m per tick, squared, with the 32 fractional bits of a squared Fixed length.
constexpr U128 kParkedSpeedSquared = U128{9} << 32;
const Fixed kEnemyExclusion = Fixed::from_int(4500);
// (16384 m)^2: what a body already worked by a sibling costs on top of its distance.
constexpr U128 kTakenPenalty = U128{1} << 60;
constexpr U128 kU128Max = std::numeric_limits<U128>::max();

const Fixed kDroneLeash = Fixed::from_int(11400);
const Fixed kDroneReach = Fixed::from_int(3800);
const Fixed kDroneLaunchDistance = Fixed::from_int(400);
constexpr std::uint64_t kFirstRelaunch = 20;
constexpr std::uint64_t kLaterRelaunch = 160;

bool is_moving_order(const Order& o) {
  const OrderKind k = order_kind(o);
  return k == OrderKind::Move || k == OrderKind::Attack || k == OrderKind::Escort;
}

// Whether the body holds enough for a base of that category to be worth parking beside.
bool rich_enough(const Body& b, std::uint8_t category) {
  if (category == UnitCategory::Hub) return b.ore + b.gas + b.crew > Fixed::from_int(300);
  if (category == UnitCategory::Habitat) return b.crew > Fixed::from_int(150);
  return b.ore + b.gas > Fixed::from_int(250);
}

bool armed_enemy_near(const World& world, std::uint8_t player, std::uint16_t system, Vec2 at) {
  for (const Entity& e : world.entities) {
    if (e.alive && e.system == system && !world.allied(player, e.owner) &&
        !world.def_of(e).weapons.empty() && within(e.pos, at, kEnemyExclusion)) {
      return true;
    }
  }
  return false;
}

// Saturating cost * 16 + 2^60: a sibling's body stays a last resort, never unreachable.
U128 taken_cost(U128 cost) {
  if (cost > (kU128Max >> 4)) return kU128Max;
  const U128 scaled = cost << 4;
  return scaled > kU128Max - kTakenPenalty ? kU128Max : scaled + kTakenPenalty;
}

// Carrier's own target when it is close enough, else the nearest enemy the owner can see (ties:
// the lowest slot). `index` is built on the first search of the pass.
std::optional<EntityId> drone_target(const World& world, const Entity& drone,
                                     const Entity& carrier, std::optional<StandingIndex>& index) {
  if (carrier.target) {
    const Entity* t = world.entity(*carrier.target);
    if (t != nullptr && t->system == carrier.system && within(t->pos, carrier.pos, kDroneReach)) {
      return t->id;
    }
  }
  std::optional<EntityId> best;
  U128 best_d = 0;
  const auto consider = [&](std::uint32_t j) {
    const Entity& e = world.entities[j];
    if (!e.alive || e.system != carrier.system || world.allied(drone.owner, e.owner) ||
        e.jump_timer != 0 || !within(e.pos, carrier.pos, kDroneReach)) {
      return true;
    }
    const U128 d = distance_squared(e.pos, drone.pos);
    if (best && (best_d != d ? best_d < d : best->index < j)) return true;
    if (!tech::detects(world, drone.owner, j)) return true;
    best = e.id;
    best_d = d;
    return true;
  };
  if (!index) index.emplace(world);
  index->visit_near(carrier.system, carrier.pos, kDroneReach, consider);
  return best;
}

// Where an idle drone circles: a slowly turning point around the carrier, a ring per slot mod 3.
Vec2 orbit_point(std::uint32_t slot, std::uint64_t tick, Vec2 carrier) {
  const std::uint64_t turns = (37 * static_cast<std::uint64_t>(slot) + tick / 5) * 300;
  const Angle16 a = static_cast<Angle16>(turns);
  const Fixed d = Fixed::from_int(800 + 250 * static_cast<std::int64_t>(slot % 3));
  return carrier + fixed::polar(a, d);
}

void drone_orders(World& world) {
  // Orders move nothing here and only drones leave, so one index of positions serves the pass.
  std::optional<StandingIndex> index;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    Entity& drone = world.entities[i];
    if (!drone.alive || !drone.parent) continue;
    const Entity* carrier = world.entity(*drone.parent);
    if (carrier == nullptr) {
      drone.hull = Fixed::zero();  // the death pass removes it with the usual event
      continue;
    }
    if (carrier->jump_timer != 0 || carrier->system != drone.system ||
        !within(drone.pos, carrier->pos, kDroneLeash)) {
      // Out of reach of its carrier it simply winks out: no wreck, no event.
      drone.alive = false;
      drone.production.clear();
      world.free_slots.push_back(i);
      continue;
    }
    if (const auto target = drone_target(world, drone, *carrier, index)) {
      drone.target = *target;
      drone.order = order::Attack{*target};
    } else {
      const Vec2 p = orbit_point(i, world.tick, carrier->pos);
      drone.order = order::Move{false, carrier->system, p.x, p.y};
    }
  }
}

// Live drones per carrier slot, counted once per launch pass: a carrier's count changes only by
// its own launch, and each carrier is visited once.
std::vector<std::uint32_t> drones_per_carrier(const World& world) {
  std::vector<std::uint32_t> n(world.entities.size(), 0);
  for (const Entity& e : world.entities) {
    if (!e.alive || !e.parent || e.parent->index >= n.size()) continue;
    if (world.entities[e.parent->index].id == *e.parent) ++n[e.parent->index];
  }
  return n;
}

void launch_drones(World& world) {
  std::optional<std::vector<std::uint32_t>> counts;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    const Entity& carrier = world.entities[i];
    if (!carrier.alive || !carrier.complete() || carrier.jump_timer != 0 ||
        carrier.next_drone > world.tick) {
      continue;
    }
    const UnitDef& def = world.def_of(carrier);
    if (def.drone_count == 0) continue;
    if (!counts) counts = drones_per_carrier(world);
    const std::size_t n = i < counts->size() ? (*counts)[i] : 0;
    if (n >= def.drone_count) continue;
    const auto drone_def = world.defs->def_for(def.faction, UnitCategory::Drone);
    if (!drone_def) continue;
    const Angle16 b = static_cast<Angle16>(n * 11000);
    const Vec2 at = carrier.pos + fixed::polar(b, kDroneLaunchDistance);
    const EntityId carrier_id = carrier.id;
    const EntityId drone = world.spawn(*drone_def, carrier.owner, carrier.system, at.x, at.y);
    // spawn may have grown the slot list: re-read both by slot
    world.entities[drone.index].parent = carrier_id;
    world.entities[i].next_drone = world.tick + (n == 0 ? kFirstRelaunch : kLaterRelaunch);
  }
}

}  // namespace

std::optional<std::uint8_t> graze_target(const World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) return std::nullopt;
  const Entity& e = world.entities[slot];
  if (!e.alive || !world.def_of(e).mobile || !e.complete() || e.jump_timer != 0 ||
      is_moving_order(e.order) || e.vel.length_squared() > kParkedSpeedSquared ||
      e.system >= world.map.systems.size()) {
    return std::nullopt;
  }
  const std::vector<Body>& bodies = world.map.systems[e.system].bodies;
  std::optional<std::uint8_t> best;
  U128 best_d = 0;
  for (std::size_t b = 0; b < bodies.size() && b <= 255; ++b) {
    const U128 d = distance_squared(e.pos, bodies[b].pos);
    if (d > squared(bodies[b].radius + kGrazingBand)) continue;
    if (!best || d < best_d) {
      best = static_cast<std::uint8_t>(b);
      best_d = d;
    }
  }
  return best;
}

std::optional<Vec2> choose_graze_body(const World& world, std::uint8_t player, std::uint32_t slot,
                                      std::uint32_t generation, std::uint16_t system) {
  if (slot >= world.entities.size() || system >= world.map.systems.size()) return std::nullopt;
  const Entity& base = world.entities[slot];
  if (!base.alive || base.id.generation != generation) return std::nullopt;
  const std::uint8_t category = world.def_of(base).category;
  const std::vector<Body>& bodies = world.map.systems[system].bodies;

  // Bodies a sibling of the same kind already grazes.
  std::vector<bool> taken(bodies.size(), false);
  for (std::uint32_t j = 0; j < world.entities.size(); ++j) {
    const Entity& e = world.entities[j];
    if (!e.alive || e.owner != player || e.id == base.id || e.system != system ||
        world.def_of(e).category != category) {
      continue;
    }
    if (const auto b = graze_target(world, j); b && *b < taken.size()) taken[*b] = true;
  }

  std::optional<Vec2> best;
  U128 best_cost = 0;
  for (std::size_t b = 0; b < bodies.size() && b <= 255; ++b) {
    const Body& body = bodies[b];
    if (!rich_enough(body, category)) continue;
    if (armed_enemy_near(world, player, system, body.pos)) continue;
    const Fixed r = body.radius + kParkingOffset;
    Vec2 point;
    U128 cost;
    if (base.system == system) {
      const Vec2 dir = (base.pos - body.pos).normalized();
      point = body.pos + dir * r;
      cost = distance_squared(base.pos, point);
    } else {
      // Arriving from another system: the side of the parking circle that faces the star.
      const Vec2 dir = (-body.pos).normalized();
      point = body.pos + dir * r;
      cost = point.length_squared();
    }
    if (taken[b]) cost = taken_cost(cost);
    if (!best || cost < best_cost) {
      best = point;
      best_cost = cost;
    }
  }
  return best;
}

void update_drones(World& world) {
  drone_orders(world);
  launch_drones(world);
}

}  // namespace qv::drift

namespace qv::ai {

namespace {
const Fixed kRelocationFloor = Fixed::from_int(60);

bool relocatable(const World& world, const Entity& e, std::uint8_t player) {
  if (!e.alive || e.owner != player || !e.complete() || order_kind(e.order) != OrderKind::Idle) {
    return false;
  }
  const UnitDef& d = world.def_of(e);
  return d.mobile && (d.category == UnitCategory::Hub || d.category == UnitCategory::Refinery ||
                      d.category == UnitCategory::Habitat);
}
}  // namespace

void move_mobile_bases(World& world, std::uint8_t player, std::uint16_t home_system) {
  if (player >= world.players.size()) return;
  std::vector<std::uint32_t> bases;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    if (relocatable(world, world.entities[i], player)) bases.push_back(i);
  }
  for (const std::uint32_t slot : bases) {
    const Entity& base = world.entities[slot];
    if (const auto body = drift::graze_target(world, slot)) {
      const Body& b = world.map.systems[base.system].bodies[*body];
      if (b.ore + b.gas + b.crew > kRelocationFloor) continue;
    }
    std::vector<std::uint16_t> systems = {base.system, home_system};
    const std::vector<bool>& supplied = world.players[player].supplied;
    for (const Lane& lane : world.map.lanes) {
      std::optional<std::uint16_t> other;
      if (lane.a_system == base.system) {
        other = lane.b_system;
      } else if (lane.b_system == base.system) {
        other = lane.a_system;
      }
      if (other && *other < supplied.size() && supplied[*other]) systems.push_back(*other);
    }
    const EntityId id = base.id;
    for (const std::uint16_t s : systems) {
      const auto point = drift::choose_graze_body(world, player, id.index, id.generation, s);
      if (!point) continue;
      world.apply(Command{{id}, cmd::Move{false, false, s, point->x, point->y}, player});
      break;
    }
  }
}

}  // namespace qv::ai

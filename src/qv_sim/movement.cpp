// Movement and wormhole jumps: where each unit wants to go, the lane it takes, and the jump.
//
// A unit's goal is recomputed from its order and combat target every tick; nothing is cached, so
// an order changed by a command or by the upkeep takes effect on the same tick.
#include <algorithm>
#include <optional>
#include <variant>

#include "qv_sim/movement.h"
#include "qv_sim/movement_steer.h"
#include "qv_sim/tech.h"

namespace qv::movement {

namespace {

constexpr Fixed kStandOffFactor = Fixed::from_raw(55706);  // 0.85 of the longest range
constexpr Fixed kAttackArrival = Fixed::from_int(500);
constexpr Fixed kMoveArrival = Fixed::from_int(150);
constexpr Fixed kBuildArrival = Fixed::from_int(700);
constexpr Fixed kDropOffArrival = Fixed::from_int(900);
constexpr Fixed kBodyMiningMargin = Fixed::from_int(700);
constexpr Fixed kEscortArrival = Fixed::from_int(900);
constexpr Fixed kServiceMargin = Fixed::from_int(500);  // repair and salvage
constexpr Fixed kLaneMouthArrival = Fixed::from_int(250);
constexpr Fixed kJumpReach = Fixed::from_int(600);
constexpr Fixed kArrivalOffset = Fixed::from_int(400);
constexpr std::uint16_t kJumpTicks = 30;
constexpr Fixed kSlowestApproach = Fixed::from_int(5);
constexpr std::int64_t kBrakingTicks = 8;

struct Destination {
  Vec2 point;
  Fixed radius;
  std::uint16_t system = 0;
};

// The point a unit heads for this tick, and the lane it jumps through when that is a lane mouth.
struct Steering {
  Vec2 point;
  Fixed radius;
  bool through_lane = false;
  Vec2 far_mouth;
  std::uint16_t next_system = 0;
};

bool is_mover(const UnitDef& d) {
  return d.speed != Fixed::zero() && (!d.is_platform() || d.mobile);
}

// The nearest complete hub or refinery of the harvester's owner in its system.
std::optional<Destination> drop_off(const World& w, const Entity& e) {
  const std::optional<std::uint32_t> depot = w.nearest_depot(e.owner, e.system, e.pos);
  if (!depot) return std::nullopt;
  return Destination{w.entities[*depot].pos, kDropOffArrival, e.system};
}

std::optional<Destination> mining_site(const World& w, const order::Harvest& h) {
  if (h.system >= w.map.systems.size()) return std::nullopt;
  const System& sys = w.map.systems[h.system];
  if (h.field) {
    if (h.index >= sys.fields.size()) return std::nullopt;
    const AsteroidField& f = sys.fields[h.index];
    return Destination{f.pos, f.radius, h.system};
  }
  if (h.index >= sys.bodies.size()) return std::nullopt;
  const Body& b = sys.bodies[h.index];
  return Destination{b.pos, b.radius + kBodyMiningMargin, h.system};
}

// Where the unit's order alone sends it.
std::optional<Destination> order_destination(const World& w, const Entity& e) {
  if (const auto* m = std::get_if<order::Move>(&e.order)) {
    return Destination{{m->x, m->y}, kMoveArrival, m->system};
  }
  if (const auto* b = std::get_if<order::Build>(&e.order)) {
    return Destination{{b->x, b->y}, kBuildArrival, b->system};
  }
  if (const auto* h = std::get_if<order::Harvest>(&e.order)) {
    return h->returning ? drop_off(w, e) : mining_site(w, *h);
  }
  if (const auto* o = std::get_if<order::Escort>(&e.order)) {
    const Entity* t = w.entity(o->target);
    if (t == nullptr) return std::nullopt;
    return Destination{t->pos, kEscortArrival, t->system};
  }
  std::optional<EntityId> serviced;
  if (const auto* r = std::get_if<order::Repair>(&e.order)) serviced = r->target;
  if (const auto* s = std::get_if<order::Salvage>(&e.order)) serviced = s->target;
  if (serviced) {
    const Entity* t = w.entity(*serviced);
    if (t == nullptr) return std::nullopt;
    return Destination{t->pos, w.def_of(*t).radius + kServiceMargin, t->system};
  }
  return std::nullopt;  // Idle, Hold, Construct, and an Attack without a live target
}

std::optional<Destination> destination(const World& w, const Presences& near, const Entity& e,
                                       const UnitDef& d) {
  const Presence* target = e.target ? presence_of(near, *e.target) : nullptr;
  const OrderKind kind = order_kind(e.order);
  const auto* move = std::get_if<order::Move>(&e.order);
  const bool hunting = kind == OrderKind::Idle || kind == OrderKind::Attack ||
                       (move != nullptr && move->attack_move);
  if (target != nullptr && hunting) {
    if (!d.weapons.empty() && target->system == e.system) {
      const Fixed stand_off = d.max_weapon_range() * kStandOffFactor;
      if (distance_squared(target->pos, e.pos) > squared(stand_off)) {
        return Destination{target->pos, stand_off, e.system};
      }
      return std::nullopt;  // in range: hold here and coast to a stop
    }
    if (kind == OrderKind::Attack) return Destination{target->pos, kAttackArrival, target->system};
  }
  return order_destination(w, e);
}

// Toward the destination in the unit's own system, or toward the mouth of the first lane of the
// shortest path. Without a path the unit heads for the same coordinates in its own system.
Steering steering(const World& w, const Entity& e, const Destination& dest) {
  Steering s;
  s.point = dest.point;
  s.radius = dest.radius;
  if (dest.system == e.system) return s;
  const auto path = map::route(w.map, e.system, dest.system);
  if (!path || path->size() < 2) return s;
  const auto lane_id = map::find_lane(w.map, (*path)[0], (*path)[1]);
  if (!lane_id) return s;
  const Lane& lane = w.map.lanes[*lane_id];
  const bool from_a = lane.a_system == e.system;
  s.point = from_a ? lane.a_end : lane.b_end;
  s.radius = kLaneMouthArrival;
  s.through_lane = true;
  s.far_mouth = from_a ? lane.b_end : lane.a_end;
  s.next_system = (*path)[1];
  return s;
}

// A finished hostile gate near the far mouth holds the lane shut for the unit's owner.
bool lane_guarded(const World& w, std::uint8_t owner, std::uint16_t system, Vec2 far_mouth) {
  for (const Entity& o : w.entities) {
    if (!o.alive || o.system != system || !o.complete() || w.allied(o.owner, owner)) continue;
    if (w.def_of(o).category != UnitCategory::Gate) continue;
    if (within(o.pos, far_mouth, kGateGuardReach)) return true;
  }
  return false;
}

void jump(World& w, Presences& near, Entity& e, std::uint16_t to, Vec2 far_mouth) {
  const std::uint16_t from = e.system;
  const auto a = static_cast<Angle16>(w.rng.next_u32() >> 16);
  w.enter_system(e.id.index, to);
  e.pos = far_mouth + fixed::polar(a, kArrivalOffset);
  e.vel = Vec2::zero();
  e.jump_timer = kJumpTicks;
  Presence& p = near[e.id.index];
  p.pos = e.pos;
  p.system = e.system;
  p.jump_timer = e.jump_timer;
  e.target.reset();
  w.events.emplace_back(event::WormholeJump{e.owner, from, to});
}

void move_one(World& w, Presences& near, std::uint32_t slot) {
  Entity& e = w.entities[slot];
  const UnitDef& d = w.def_of(e);
  const Fixed top = d.speed * tech::speed_multiplier(w, slot);
  Wish wish{Vec2::zero(), top};

  if (const auto dest = destination(w, near, e, d)) {
    const Steering s = steering(w, e, *dest);
    const Vec2 to = s.point - e.pos;
    const Fixed dist = to.length();
    if (s.through_lane && dist < kJumpReach &&
        !lane_guarded(w, e.owner, s.next_system, s.far_mouth)) {
      jump(w, near, e, s.next_system, s.far_mouth);
      return;
    }
    if (dist > s.radius) {
      wish.direction = to.normalized();
      // Brake toward the goal, but never plan so slowly that the last metres take forever.
      wish.speed = std::min(std::max((dist - s.radius) / kBrakingTicks, kSlowestApproach), top);
    } else if (dest->system == e.system && order_kind(e.order) == OrderKind::Move &&
               !e.target) {
      e.next_order();
    }
  }

  // Asteroids slow everyone to half the hull's base speed, whatever research or aura adds.
  const Fixed rubble_speed = d.speed / 2;
  for (const AsteroidField& f : w.map.systems[e.system].fields) {
    if (f.is_gas == 0 && distance_squared(e.pos, f.pos) <= squared(f.radius)) {
      wish.speed = std::min(wish.speed, rubble_speed);
    }
  }

  steer(w, near, slot, wish, top);
}

}  // namespace

void run(World& w, Presences& near) {
  gather_presences(w, near);
  w.for_each_live_slot(kFetchAhead, [&](std::uint32_t slot, std::uint32_t ahead) {
    if (ahead != World::kNoSlot) fetch_early(near, w.entities[ahead].target);
    Entity& e = w.entities[slot];
    if (!e.alive || !is_mover(w.def_of(e))) return;
    if (e.jump_timer > 0) {
      near[slot].jump_timer = --e.jump_timer;
      return;
    }
    if (e.stun > 0) return;
    if (e.system >= w.map.systems.size() || e.system >= w.grids.size()) return;
    move_one(w, near, slot);
  });
}

void run(World& w) {
  Presences near;
  run(w, near);
}

}  // namespace qv::movement

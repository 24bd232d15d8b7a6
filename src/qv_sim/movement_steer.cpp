// Steering of one mover: keeping apart, accelerating toward its wish, turning and the system edge.
#include <cstdlib>

#include "qv_sim/movement_steer.h"

namespace qv::movement {

namespace {

constexpr Fixed kHalf = Fixed::from_raw(Fixed::kOne / 2);
constexpr Fixed kBodyMargin = Fixed::from_int(150);
constexpr Fixed kStarKeepOut = Fixed::from_int(2300);
// Below this speed the velocity's direction is too noisy to turn the hull by.
constexpr Fixed kFacingSpeed = Fixed::from_int(2);
// The low 16 bits of slot x this odd number give every slot its own direction, so two units
// dropped on the same point never push each other along the same line.
constexpr std::uint32_t kSpreadFactor = 40503;

// Away from the other entity, of unit length.
Vec2 away_from(Vec2 own, Vec2 other, std::uint32_t slot) {
  const Vec2 diff = own - other;
  if (diff == Vec2::zero()) {
    const auto b = static_cast<Angle16>(slot * kSpreadFactor);
    return {fixed::cos(b), fixed::sin(b)};
  }
  // A reciprocal and two products, not normalized(): its rounding is part of the game state.
  const Fixed inverse = Fixed::from_raw((std::int64_t{1} << 32) / diff.length().raw);
  return diff * inverse;
}

// The sum of every push away from neighbours, bodies and the star; (0, 0) when nothing is near.
Vec2 separation(const World& w, const Presences& near, std::uint32_t slot) {
  const Entity& e = w.entities[slot];
  const UnitDef& d = w.def_of(e);
  const System& sys = w.map.systems[e.system];
  Vec2 push;

  // Pushes add up the same in any order (sums wrap, never saturate), so the cells are walked as
  // they lie instead of being merged into slot order.
  w.grids[e.system].visit(e.pos.x, e.pos.y, d.radius * 3, [&](std::uint32_t other) {
    if (other == slot) return;
    const Presence& o = near[other];
    if (!o.alive) return;
    const UnitDef& od = w.defs->unit(o.def);
    if (distance_squared(e.pos, o.pos) >= squared(d.radius + od.radius)) return;
    const Vec2 u = away_from(e.pos, o.pos, slot);
    // Platforms do not give way, so ships leave them faster than they leave each other.
    push += od.is_platform() ? u * 2 : u * kHalf;
  });

  for (const Body& b : sys.bodies) {
    if (distance_squared(e.pos, b.pos) <= squared(b.radius + d.radius + kBodyMargin)) {
      push += (e.pos - b.pos).normalized() * 2;
    }
  }

  if (e.pos.length_squared() <= squared(kStarKeepOut)) {
    push += e.pos == Vec2::zero() ? Vec2::from_int(3, 0) : e.pos.normalized() * 3;
  }
  return push;
}

void turn(Entity& e, const UnitDef& d) {
  if (e.vel.length_squared() <= squared(kFacingSpeed)) return;
  const Angle16 wanted = fixed::atan2(e.vel.x, e.vel.y);
  const auto diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(wanted - e.facing));
  const std::int64_t rate = d.turn_rate;
  if (std::abs(static_cast<std::int64_t>(diff)) <= rate) {
    e.facing = wanted;
  } else {
    e.facing = angle_add(e.facing, diff > 0 ? rate : -rate);  // -32768 (half a turn) goes negative
  }
}

}  // namespace

void steer(World& w, Presences& near, std::uint32_t slot, Wish wish, Fixed top_speed) {
  const Vec2 push = separation(w, near, slot);
  Entity& e = w.entities[slot];
  const UnitDef& d = w.def_of(e);

  Vec2 desired = wish.direction * wish.speed;
  if (push != Vec2::zero()) desired += push.normalized() * (d.speed / 2);
  const Vec2 change = (desired - e.vel).scaled_to(d.acceleration);
  e.vel = (e.vel + change).scaled_to(top_speed);
  e.pos += e.vel;

  turn(e, d);

  const Fixed edge = w.map.systems[e.system].radius;
  if (e.pos.length_squared() > squared(edge)) e.pos = e.pos.normalized() * edge;
  near[slot].pos = e.pos;
}

}  // namespace qv::movement

// Placement rules for fixed platforms: open space, jump gates and orbit slot runs.
#include "qv_sim/placement.h"

#include <optional>

#include "qv_sim/gate_geometry.h"
#include "qv_sim/map.h"
#include "qv_sim/world.h"

namespace qv::placement {
namespace {

constexpr Fixed kStarClearance = Fixed::from_int(2600);
constexpr Fixed kBodyClearance = Fixed::from_int(300);
constexpr Fixed kOrbitReach = Fixed::from_int(3000);

Site at(Vec2 p, bool allowed) { return Site{p, allowed, false, 0, 0}; }

// The star stands at the origin and the system's edge is a circle round it, so both tests measure
// from Vec2{}. Each body grows by the clearance: one of radius 500 keeps p 800 m from its centre.
bool clear(const System& sys, Vec2 p) {
  bool ok = !within_wide(p, Vec2{}, kStarClearance) && within_wide(p, Vec2{}, sys.radius);
  for (const Body& b : sys.bodies) ok = ok && !within_wide(p, b.pos, b.radius + kBodyClearance);
  return ok;
}

// The nearest mouth strictly within reach, an earlier lane winning ties; a lane with both ends in
// the system offers its first.
Site at_gate(const World& w, std::uint16_t system, Vec2 p) {
  const U128 reach = squared(kGateSiteReach);
  std::optional<Vec2> best;
  U128 best_d = 0;
  for (const Lane& lane : w.map.lanes) {
    const std::optional<Vec2> end = map::mouth_in(lane, system);
    if (!end) continue;
    const U128 d = distance_squared_wide(*end, p);
    if (d < reach && (!best || d < best_d)) {
      best = *end;
      best_d = d;
    }
  }
  if (!best) return at(p, false);
  const Vec2 spot = gate_spot(*best);
  // Spacing is measured from the spot, not from p, and counts gates of every owner, finished or
  // not. A blocked site keeps the spot as its position, while the other refusals carry p.
  for (const Entity& e : w.entities) {
    if (e.alive && e.system == system && w.def_of(e).category == UnitCategory::Gate &&
        within_wide(e.pos, spot, kGateSpacing)) {
      return at(spot, false);
    }
  }
  return at(spot, true);
}

// The nearest free run, the earlier body and slot winning ties.
Site in_orbit(const World& w, const System& sys, std::uint16_t system, std::uint16_t def, Vec2 p) {
  const std::uint8_t width = w.defs->slot_width(def);
  std::optional<Site> best;
  U128 best_d = 0;
  // Site holds the body index in eight bits; without the bound, body 256 would be offered as body
  // 0.
  for (std::size_t b = 0; b < sys.bodies.size() && b < 256; ++b) {
    const Body& body = sys.bodies[b];
    if (!within_wide(p, body.pos, body.radius + kOrbitReach)) continue;
    const auto bi = static_cast<std::uint8_t>(b);
    for (std::uint8_t i = 0; i < body.slots; ++i) {
      // The width goes into both calls, so distance to p is that of the whole run, not of slot i
      // alone.
      if (!w.orbit_slots_free(system, bi, i, width)) continue;
      const Vec2 pos = w.orbit_slot_position(system, bi, i, width);
      const U128 d = distance_squared_wide(pos, p);
      if (best && d >= best_d) continue;
      best = Site{pos, true, true, bi, i};
      best_d = d;
    }
  }
  return best ? *best : at(p, false);
}

}  // namespace

// Relies on the numbering of UnitCategory: a category inserted between Sensor and HeavyDefense
// would stand in open space too.
bool stands_in_open_space(std::uint8_t category) {
  return category >= static_cast<std::uint8_t>(UnitCategory::Sensor) &&
         category <= static_cast<std::uint8_t>(UnitCategory::HeavyDefense);
}

bool takes_orbit_slots(std::uint8_t category) {
  return unit_category::is_platform(category) && !stands_in_open_space(category) &&
         category != UnitCategory::Gate;
}

bool open_space_clear(const World& world, std::uint16_t system, Vec2 p) {
  return system < world.map.systems.size() && clear(world.map.systems[system], p);
}

// The star is at the origin, so -mouth points toward it: a mouth at (10000, 0) gives (10000 -
// kGateInset, 0).
Vec2 gate_spot(Vec2 mouth) { return mouth + (-mouth).normalized() * kGateInset; }

Site site_for(const World& world, std::uint16_t system, std::uint16_t def, Vec2 p) {
  if (system >= world.map.systems.size() || def >= world.defs->units.size()) return at(p, false);
  const System& sys = world.map.systems[system];
  const std::uint8_t category = world.defs->unit(def).category;
  if (stands_in_open_space(category)) return at(p, clear(sys, p));
  if (category == UnitCategory::Gate) return at_gate(world, system, p);
  return in_orbit(world, sys, system, def, p);
}

bool allows(const World& world, const cmd::Build& build) {
  const Vec2 p{build.x, build.y};
  const Site site = site_for(world, build.system, build.def, p);
  // The match is exact, so a command must carry the point site_for returned, not the one first
  // pointed at. Asking again at that point also catches a gate or a slot run taken in the
  // meantime.
  if (!site.allowed || site.pos != p || site.in_orbit != build.in_orbit) return false;
  return !site.in_orbit || (site.body == build.body && site.slot == build.slot);
}

}  // namespace qv::placement

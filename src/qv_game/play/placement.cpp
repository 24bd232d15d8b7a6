// Placement rules for platforms: open space, jump gates and orbit slot runs.
#include "qv_game/play/placement.h"

#include <cmath>

#include "qv_game/play/distance.h"
#include "qv_game/session/camera.h"

namespace qv::play {
namespace {

// Works out where a platform of a given unit type may stand under the cursor, and answers with a
// ghost that is either placeable or blocked. The unit's category picks one of three rules: open
// space tests the cursor point as it is, a gate snaps to a nearby lane end, and everything else
// snaps to the nearest free orbit slot. When no snap target is in reach, the blocked ghost stays
// at the cursor. The reverse lookup turns an exact slot position back into its body and slot, so
// both directions must use the same slot width.
constexpr std::uint8_t kFirstOpenSpace = 16;  // sensor, depot, turret, heavy defence
constexpr std::uint8_t kLastOpenSpace = 19;
constexpr std::uint8_t kGate = 20;

const Fixed kStarClearance = Fixed::from_int(2600);
const Fixed kBodyClearance = Fixed::from_int(300);
const Fixed kGateInset = Fixed::from_int(600);
const Fixed kGateSpacing = Fixed::from_int(1500);
const Fixed kOrbitReach = Fixed::from_int(3000);
constexpr float kGateReachRender = 40.0f;  // 4000 m

PlacementGhost at(std::uint16_t def, Vec2 p, std::uint8_t validity) {
  PlacementGhost g;
  g.x = p.x;
  g.y = p.y;
  g.def = def;
  g.validity = validity;
  return g;
}

// The star sits at the origin, so the zero vector serves for both the inner clearance and the
// outer edge of the system. Body clearance counts from the surface: a body of radius 200 blocks
// points within 500 of its centre.
PlacementGhost open_space(const System& sys, std::uint16_t def, Vec2 p) {
  bool ok = !cursor_within(p, Vec2{}, kStarClearance) && cursor_within(p, Vec2{}, sys.radius);
  for (const Body& b : sys.bodies) ok = ok && !cursor_within(p, b.pos, b.radius + kBodyClearance);
  return at(def, p, ok ? kGhostPlaceable : kGhostBlocked);
}

PlacementGhost gate(const Session& s, std::uint16_t def, Vec2 p) {
  const float gx = view::to_render(p.x), gz = view::to_render(p.y);
  std::optional<Vec2> best;
  float best_d = 0.0f;
  for (const Lane& lane : s.world.map.lanes) {
    Vec2 end;
    if (lane.a_system == s.viewed_system) {
      end = lane.a_end;
    } else if (lane.b_system == s.viewed_system) {
      end = lane.b_end;
    } else {
      continue;
    }
    // Compared in render units, matching the reach constant. On a tie the lane listed first wins.
    const float d = std::hypot(view::to_render(end.x) - gx, view::to_render(end.y) - gz);
    if (d < kGateReachRender && (!best || d < best_d)) {
      best = end;
      best_d = d;
    }
  }
  if (!best) return at(def, p, kGhostBlocked);
  // The inset runs from the lane end towards the star: an end at (10000, 0) gives a spot at (9400,
  // 0).
  const Vec2 spot = *best + (-*best).normalized() * kGateInset;
  bool ok = true;
  for (const Entity& e : s.world.entities) {
    if (e.alive && e.system == s.viewed_system && s.world.def_of(e).category == kGate &&
        cursor_within(e.pos, spot, kGateSpacing)) {
      ok = false;
      break;
    }
  }
  // A lane end that is already occupied still snaps the ghost, which then shows as blocked at the
  // spot.
  return at(def, spot, ok ? kGhostPlaceable : kGhostBlocked);
}

PlacementGhost orbit(const Session& s, const System& sys, std::uint16_t def, Vec2 p) {
  const std::uint8_t width = s.defs->slot_width(def);
  std::optional<PlacementGhost> best;
  U128 best_d = 0;
  // Body indices travel as 8-bit values, so bodies past the first 256 are not considered.
  for (std::size_t b = 0; b < sys.bodies.size() && b < 256; ++b) {
    const Body& body = sys.bodies[b];
    if (!cursor_within(p, body.pos, body.radius + kOrbitReach)) continue;
    const auto bi = static_cast<std::uint8_t>(b);
    for (std::uint8_t i = 0; i < body.slots; ++i) {
      if (!s.world.orbit_slots_free(s.viewed_system, bi, i, width)) continue;
      const Vec2 pos = s.world.orbit_slot_position(s.viewed_system, bi, i, width);
      const U128 d = dist2(pos, p);
      if (best && d >= best_d) continue;
      best = at(def, pos, kGhostPlaceable);
      best->orbit = 1;
      best->body = bi;
      best->slot = i;
      best_d = d;
    }
  }
  return best ? *best : at(def, p, kGhostBlocked);
}

}  // namespace

PlacementGhost place_ghost(const Session& s, std::uint16_t def, Vec2 p) {
  // Both indices are checked before they are used below; a bad one gives a blocked ghost.
  if (s.viewed_system >= s.world.map.systems.size() || def >= s.defs->units.size()) {
    return at(def, p, kGhostBlocked);
  }
  const System& sys = s.world.map.systems[s.viewed_system];
  const std::uint8_t category = s.defs->unit(def).category;
  if (category >= kFirstOpenSpace && category <= kLastOpenSpace) return open_space(sys, def, p);
  if (category == kGate) return gate(s, def, p);
  return orbit(s, sys, def, p);
}

OrbitSlotFind find_orbit_slot(const Session& s, Fixed x, Fixed y, std::uint8_t width) {
  if (s.viewed_system >= s.world.map.systems.size()) return {};
  const System& sys = s.world.map.systems[s.viewed_system];
  const Vec2 p{x, y};
  for (std::size_t b = 0; b < sys.bodies.size() && b < 256; ++b) {
    const auto bi = static_cast<std::uint8_t>(b);
    for (std::uint8_t i = 0; i < sys.bodies[b].slots; ++i) {
      // Exact equality works because `orbit` takes its ghost position from this same call.
      // Occupancy is not tested here.
      if (s.world.orbit_slot_position(s.viewed_system, bi, i, width) == p) return {true, bi, i};
    }
  }
  return {};
}

}  // namespace qv::play

// The placement ghost, as the simulation's placement rules put it, and orbit slot runs by position.
#include "qv_game/control/placement.h"

#include "qv_sim/placement.h"

namespace qv::control {

// Turns a ground point into a ghost by copying the simulation's answer, whose position need not be
// the point asked for. find_orbit_slot goes the other way, searching from a position back to its
// body and slot.
PlacementGhost place_ghost(const Session& s, std::uint16_t def, Vec2 p) {
  const placement::Site site = placement::site_for(s.world, s.viewed_system, def, p);
  PlacementGhost g;
  g.x = site.pos.x;
  g.y = site.pos.y;
  g.def = def;
  g.orbit = site.in_orbit ? 1 : 0;
  g.body = site.body;
  g.slot = site.slot;
  g.validity = site.allowed ? kGhostPlaceable : kGhostBlocked;
  return g;
}

OrbitSlotFind find_orbit_slot(const Session& s, Fixed x, Fixed y, std::uint8_t width) {
  if (s.viewed_system >= s.world.map.systems.size()) return {};
  const System& sys = s.world.map.systems[s.viewed_system];
  const Vec2 p{x, y};
  // Body indices are returned as a byte, so 255 is the last one searched.
  for (std::size_t b = 0; b < sys.bodies.size() && b < 256; ++b) {
    const auto bi = static_cast<std::uint8_t>(b);
    for (std::uint8_t i = 0; i < sys.bodies[b].slots; ++i) {
      // The match is exact, with no tolerance.
      if (s.world.orbit_slot_position(s.viewed_system, bi, i, width) == p) return {true, bi, i};
    }
  }
  return {};
}

}  // namespace qv::control

// Where a fixed platform may stand: the rules the play screen's placement ghost shows and
// World::apply holds every Build command to.
//
// Sensor, depot, turret and heavy defence platforms stand in open space, clear of the star, of
// every body and inside the system's edge; a jump gate stands just inside a wormhole mouth, away
// from other gates; every other platform takes a free run of orbit slots round a body.
#pragma once

#include <cstdint>

#include "qv_math/fixed.h"
#include "qv_sim/command.h"

namespace qv {
struct World;
}  // namespace qv

namespace qv::placement {

// A platform's place as the rules give it.
struct Site {
  Vec2 pos;
  bool allowed = false;
  bool in_orbit = false;
  std::uint8_t body = 0;  // with in_orbit only
  std::uint8_t slot = 0;  // the run's first slot, with in_orbit only

  friend bool operator==(const Site&, const Site&) = default;
};

// Where a platform of definition `def` stands when it is wanted at point p of `system`: at p in
// open space; at the gate spot of the nearest wormhole mouth within kGateSiteReach of p, kept
// kGateSpacing from every other gate (gate_geometry.h); on the nearest free run of orbit slots of
// the bodies whose centre lies within their radius + 3000 m of p. When the rules refuse, the site
// stands at p, not allowed (also for a system or a definition the world does not have). p may lie
// anywhere: nothing here wraps.
Site site_for(const World& world, std::uint16_t system, std::uint16_t def, Vec2 p);

// Whether platforms of a category stand in open space (sensors, depots, turrets and heavy
// defences), and whether they take a run of orbit slots (every other platform but the jump gate).
// Ships do neither.
bool stands_in_open_space(std::uint8_t category);
bool takes_orbit_slots(std::uint8_t category);

// Whether an open-space platform may stand at p of `system`: beyond the star's clearance, inside
// the system's edge and clear of every body.
bool open_space_clear(const World& world, std::uint16_t system, Vec2 p);

// The spot a jump gate takes at a wormhole mouth: kGateInset inside it, toward the star.
Vec2 gate_spot(Vec2 mouth);

// Whether the rules allow a Build command's site: the site they give for the command's own point
// is that point, with the same orbit flag, and the same body and first slot when in orbit.
bool allows(const World& world, const cmd::Build& build);

}  // namespace qv::placement

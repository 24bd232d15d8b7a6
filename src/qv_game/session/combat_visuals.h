// What the battle looks like: the effect recipes for shots, hits, destructions, area pulses,
// sensor sweeps, removals and commander powers. Internal to the session's event presentation.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "qv_game/session/visual_effects.h"
#include "qv_sim/event.h"

namespace qv {

struct Session;

namespace visuals {

// The fireball, flashes, debris, smoke, sparks and shock ring every explosion shares.
struct Blast {
  glm::vec3 at{};            // centre at flame height
  float size = 0.0f;         // of the fire, flashes and smoke
  float debris_size = 0.0f;  // also sets the spark speed
  std::uint32_t debris = 0;  // pieces
  float seed = 0.0f;
  bool ring = true;
  std::uint16_t system = 0;
};
void append_blast(std::vector<Effect>& effects, const Blast& blast);

// frac(v) = v - trunc(v): the part after the integer part, with the sign of v.
float frac(float v);

void shot(Session& s, const event::WeaponFired& e);
void hit(Session& s, const event::Hit& e);
void destruction(Session& s, const event::Destroyed& e);
void area_pulse(Session& s, const event::AbilityEffect& e);
void sweep_rings(Session& s, const event::SensorSweep& e);
void removal_ring(Session& s, const event::Removed& e);
void strike_marker(Session& s, const event::PowerEffect& e);
void strike_impact(Session& s, const event::PowerEffect& e);
void emp_burst(Session& s, const event::PowerEffect& e);
void warp_departure(Session& s, const event::PowerEffect& e);

}  // namespace visuals
}  // namespace qv

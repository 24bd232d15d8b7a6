// The effect recipes of combat and commander powers: which effects, sizes, colours and timings.
#include "qv_game/session/combat_visuals.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "qv_game/session/session.h"
#include "qv_math/convert.h"

namespace qv::visuals {
namespace {

// Shake from the destruction and power recipes stops here.
constexpr float kShakeCap = 2.5f;

// An owner index without a player gets light grey instead of reading past the list.
glm::vec3 owner_colour(const Session& s, std::uint8_t owner) {
  if (owner >= s.world.players.size()) return {0.8f, 0.8f, 0.8f};
  const auto& c = s.world.players[owner].colour;
  return {c[0], c[1], c[2]};
}

// Null when the viewed system has no camera; `shake_reach` then reports no shake.
const Camera* viewed_camera(const Session& s) {
  return s.viewed_system < s.cameras.size() ? &s.cameras[s.viewed_system] : nullptr;
}

// How much of a nearby explosion's shake reaches the viewer: 1 at the camera target, falling to 0
// at 1.2 camera distances from it.
float shake_reach(const Session& s, glm::vec3 p) {
  const Camera* cam = viewed_camera(s);
  if (!cam) return 0.0f;
  const float reach = 1.2f * cam->distance;
  if (!(reach > 0.0f)) return 0.0f;  // a camera on its target would divide by zero
  // Measured on the ground plane, ignoring height. With a camera distance of 120 the reach is 144,
  // so a blast 72 units away passes on half its shake.
  const float d = std::hypot(p.x - cam->target_x, p.z - cam->target_z);
  return std::clamp(1.0f - d / reach, 0.0f, 1.0f);
}

float radius_render(Fixed r) { return session::to_render(r); }

// Ages and lifetimes are in seconds. Callers pass a negative age to stagger effects of one group,
// so that a later one reaches age zero after the first.
void add(Session& s, EffectKind kind, glm::vec3 at, float age, float lifetime, float seed,
         std::uint16_t system) {
  s.effects.push_back(Effect{kind, at, age, lifetime, seed, system});
}

}  // namespace

void shot(Session& s, const event::WeaponFired& e) {
  const glm::vec3 from = session::render_point(e.from_x, e.from_y, 0.4f);
  const glm::vec3 to = session::render_point(e.to_x, e.to_y, 0.4f);
  // Neighbouring shots of one volley get different scatter.
  const float seed = static_cast<float>(s.effects.size() % 97);
  const glm::vec3 c = owner_colour(s, e.owner);
  if (e.projectile == 0) {
    // The owner's colour is moved halfway to white: a channel of 0.2 becomes 0.6.
    add(s, fx::Beam{from, to, (c + 1.0f) * 0.5f}, from, 0.0f, 0.18f, seed, e.system);
    return;
  }
  glm::vec3 colour;
  switch (e.projectile) {
    case 1:
      colour = {0.4f * c.r + 0.6f, 0.4f * c.g + 0.5f, 0.4f * c.b + 0.3f};
      break;
    case 2:
      colour = {1.0f, 0.75f, 0.4f};
      break;
    case 3:
      colour = {0.6f, 1.0f, 0.3f};
      break;
    case 4:
      colour = {0.9f, 0.9f, 1.0f};
      break;
    default:
      // Leaves before anything is added, so an unknown projectile gets no muzzle flash either.
      return;  // no such projectile
  }
  // At least one tick, and below at least 0.06 seconds, so a point-blank shot still has a visible
  // flight.
  const float flight =
      static_cast<float>(std::max<std::uint32_t>(e.flight_ticks, 1)) * kTickSeconds;
  add(s, fx::Shot{e.projectile, from, to, colour}, from, 0.0f, std::max(flight, 0.06f), seed,
      e.system);
  add(s, fx::Flash{0.35f, colour}, from, 0.0f, 0.08f, seed, e.system);
}

void hit(Session& s, const event::Hit& e) {
  const glm::vec3 p = session::render_point(e.x, e.y, 0.4f);
  const float mx = float_from_fixed(e.x);
  const float my = float_from_fixed(e.y);
  // The seed comes from the position in metres, so hits on one spot scatter alike. At (10, 0) the
  // sum is 3.7 and the seed about 70; the absolute value keeps it from going negative left of the
  // origin.
  const float seed = std::abs(frac(0.37f * mx + 0.11f * my)) * 100.0f;
  add(s, fx::Flash{e.heavy ? 0.9f : 0.45f, {1.0f, 0.7f, 0.4f}}, p, 0.0f, 0.25f, 0.0f, e.system);
  add(s, fx::Sparks{{1.0f, 0.75f, 0.4f}, e.heavy ? 9u : 5u, e.heavy ? 2.6f : 1.6f}, p, 0.0f, 0.35f,
      seed, e.system);
}

void destruction(Session& s, const event::Destroyed& e) {
  // The range check comes first because the event's unit type indexes the table; a type outside it
  // is treated as a ship.
  const bool platform = e.def < s.defs->units.size() && s.defs->units[e.def].is_platform();
  const float r = radius_render(e.radius);
  // A ship of 50 m radius has r = 0.5, giving a blast size of 1.75 and 7 + 2 = 9 debris pieces; a
  // platform of that radius gets 2.5 and 14.
  const float big = r * (platform ? 5.0f : 3.5f);
  // Taken from the tick, so everything destroyed in one tick shares this seed.
  const float seed = static_cast<float>(s.world.tick % 100) * 0.37f;
  const glm::vec3 p = session::render_point(e.x, e.y, 0.5f);
  const std::uint32_t debris =
      platform ? 14u : 7u + saturate_cast<std::uint32_t>(std::floor(4.0f * r));
  append_blast(s.effects, Blast{p, big, r, debris, seed, r > 1.2f || platform, e.system});
  // Shake adds up over several explosions and the sum is capped. With r = 0.5 at the camera target
  // this adds 0.45.
  s.shake = std::min(s.shake + 0.9f * r * shake_reach(s, p), kShakeCap);

  // Burning fragments thrown around the wreck, in the owner's colour.
  const glm::vec3 c = owner_colour(s, e.owner);
  const glm::vec3 ember{0.5f * c.r + 0.5f, 0.4f * c.g + 0.3f, 0.2f};
  for (int i = 0; i < 4; ++i) {
    const float fi = static_cast<float>(i);
    // Steps of 1.7 radians spread the four fires over 5.1, short of a full turn, so no two share a
    // direction.
    const float a = seed + 1.7f * fi;
    const glm::vec3 at{p.x + 1.2f * r * std::cos(a), 0.5f, p.z + 1.2f * r * std::sin(a)};
    add(s, fx::Fire{0.45f * big, ember}, at, -0.1f * fi, 0.9f, seed + fi, e.system);
  }
}

void area_pulse(Session& s, const event::AbilityEffect& e) {
  static constexpr std::array<std::array<float, 3>, 4> kByVariant = {{
      {1.0f, 0.6f, 0.25f},
      {0.3f, 1.0f, 0.5f},
      {1.0f, 0.85f, 0.3f},
      {0.4f, 0.7f, 1.0f},
  }};
  std::array<float, 3> rgb{1.0f, 0.85f, 0.3f};
  // The check guards the table index, since ability 0 would fall before its start. Other abilities
  // keep the default, which is the same colour as ability 3.
  if (e.ability >= 1 && e.ability <= 4) rgb = kByVariant[e.ability - 1];
  const glm::vec3 colour{rgb[0], rgb[1], rgb[2]};
  const float radius = radius_render(e.radius);
  add(s, fx::Ring{radius, colour}, session::render_point(e.x, e.y, 0.3f), 0.0f, 0.9f, 0.0f,
      e.system);
  add(s, fx::Flash{0.5f * radius, colour}, session::render_point(e.x, e.y, 0.5f), 0.0f, 0.4f, 0.0f,
      e.system);
}

void sweep_rings(Session& s, const event::SensorSweep& e) {
  const glm::vec3 p = session::render_point(e.x, e.y, 0.3f);
  const float radius = radius_render(e.radius);
  const glm::vec3 colour{0.4f, 0.9f, 1.0f};
  add(s, fx::Ring{radius, colour}, p, 0.0f, 1.4f, 0.0f, e.system);
  // The inner ring starts 0.35 seconds late and ages to 1.2, so it outlasts the outer one by 0.15
  // seconds.
  add(s, fx::Ring{0.6f * radius, colour}, p, -0.35f, 1.2f, 0.0f, e.system);
}

void removal_ring(Session& s, const event::Removed& e) {
  // The ring's size comes from the unit's definition rather than the event, so an unknown type
  // draws nothing.
  if (e.def >= s.defs->units.size()) return;
  const float radius = 1.4f * radius_render(s.defs->units[e.def].radius);
  add(s, fx::Ring{radius, {1.0f, 0.8f, 0.3f}}, session::render_point(e.x, e.y, 0.3f), 0.0f, 0.9f,
      0.0f, e.system);
}

// The marker covers the event's full radius, lies just above the ground and lasts 3 seconds.
void strike_marker(Session& s, const event::PowerEffect& e) {
  add(s, fx::Warning{radius_render(e.radius), {1.0f, 0.25f, 0.15f}},
      session::render_point(e.x, e.y, 0.15f), 0.0f, 3.0f, 0.0f, e.system);
}

void strike_impact(Session& s, const event::PowerEffect& e) {
  const float radius = radius_render(e.radius);
  const float x = session::to_render(e.x);
  const float z = session::to_render(e.y);
  add(s, fx::Flash{0.9f * radius, {2.2f, 2.0f, 1.8f}}, {x, 0.5f, z}, 0.0f, 0.25f, 0.0f, e.system);
  for (int i = 0; i < 3; ++i) {
    // Three parallel beams stand at x - 0.6, x and x + 0.6, whatever the strike's radius.
    const float bx = x + static_cast<float>(i - 1) * 0.6f;
    add(s, fx::Beam{{bx, 80.5f, z}, {bx, 0.5f, z}, {1.8f, 1.4f, 1.0f}}, {bx, 0.5f, z}, 0.0f, 0.5f,
        0.0f, e.system);
  }
  add(s, fx::Ring{1.05f * radius, {1.0f, 0.6f, 0.3f}}, {x, 0.1f, z}, 0.0f, 1.1f, 0.0f, e.system);
  // The effects above carry their system with them and are added for any system. The shake below
  // belongs to the whole screen and `spawn_blast` is given no system, so the rest is kept to the
  // system in view.
  if (e.system != s.viewed_system) return;

  s.spawn_blast(e.x, e.y, 0.12f * radius);
  for (int i = 0; i < 6; ++i) {
    const float fi = static_cast<float>(i);
    // The distance cycles through 0.30, 0.38 and 0.46 of the radius, which keeps the fires from
    // forming a plain circle.
    const float dist = radius * (0.3f + 0.08f * static_cast<float>(i % 3));
    // 1.047 radians is a sixth of a turn, so the six fires are evenly spaced around the impact.
    const float a = 0.4f + 1.047f * fi;
    add(s, fx::Fire{0.16f * radius, {1.0f, 0.5f, 0.2f}},
        {x + dist * std::cos(a), 0.5f, z + dist * std::sin(a)}, -0.08f * fi, 1.1f, 3.1f * fi,
        e.system);
  }
  // A fixed amount, with no falloff by camera distance as in `destruction`. Two strikes in quick
  // succession would add 3.2 and stop at the cap.
  s.shake = std::min(s.shake + 1.6f, kShakeCap);
}

void emp_burst(Session& s, const event::PowerEffect& e) {
  const float radius = radius_render(e.radius);
  const glm::vec3 low = session::render_point(e.x, e.y, 0.2f);
  const glm::vec3 mid = session::render_point(e.x, e.y, 0.5f);
  add(s, fx::Ring{radius, {0.35f, 0.7f, 1.6f}}, low, 0.0f, 0.8f, 0.0f, e.system);
  // A smaller ring follows the first by 0.15 seconds.
  add(s, fx::Ring{0.7f * radius, {0.5f, 0.85f, 1.6f}}, low, -0.15f, 0.9f, 0.0f, e.system);
  add(s, fx::Flash{0.5f * radius, {0.5f, 0.8f, 1.6f}}, mid, 0.0f, 0.25f, 0.0f, e.system);
  add(s, fx::Sparks{{0.6f, 0.85f, 1.4f}, 40, 1.3f * radius}, mid, 0.0f, 0.7f, 5.0f, e.system);
  // The rings, flash and sparks are added for any system, but only a burst in the viewed one
  // shakes the screen.
  if (e.system == s.viewed_system) s.shake = std::min(s.shake + 0.5f, kShakeCap);
}

// Sizes are fixed here and the event's radius is not used. Both effects last 2 seconds and no
// shake is added.
void warp_departure(Session& s, const event::PowerEffect& e) {
  add(s, fx::Sparks{{0.6f, 0.8f, 1.2f}, 10, 1.0f}, session::render_point(e.x, e.y, 0.6f), 0.0f,
      2.0f, 2.0f, e.system);
  add(s, fx::Ring{5.0f, {0.45f, 0.6f, 1.0f}}, session::render_point(e.x, e.y, 0.3f), 0.0f, 2.0f,
      0.0f, e.system);
}

}  // namespace qv::visuals

// The world scene as a whole: the frame header, the pass order, and the units with the enemy
// platforms remembered under the fog.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_game/view/view.h"
#include "qv_game/view/view_draw.h"
#include "qv_game/view/view_passes.h"
#include "qv_math/convert.h"

namespace qv::view {
namespace draw {

// Builds one frame's draw data for the viewed system. build_world_scene copies the camera, fills
// the frame header from it, then hands the same SceneFrame to the passes in a fixed order. The
// units pass blends each unit's saved pose with its present one and adds the hull instance, rings,
// glows and damage fires; the remembered pass draws stored platform sightings for slots not in
// view. Bobbing and flicker come from the session clock and the entity slot, so nothing is stored
// here between frames.
glm::mat4 heading_model(glm::vec3 p, float angle) {
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), p);
  // The negated angle turns the model's +x axis toward +z, giving the direction (cos, sin) in x
  // and z that the fires and the engine glow also use.
  return glm::rotate(moved, -angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 rotation_xyz(float a, float b, float c) {
  const glm::mat4 rx = glm::rotate(glm::mat4(1.0f), a, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 ry = glm::rotate(glm::mat4(1.0f), b, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 rz = glm::rotate(glm::mat4(1.0f), c, glm::vec3(0.0f, 0.0f, 1.0f));
  return rx * ry * rz;
}

std::uint32_t mix(std::uint32_t x) {
  x *= 0x9e3779b1u;
  x ^= x >> 15;
  x *= 0x85ebca77u;
  x ^= x >> 13;
  return x;
}

}  // namespace draw

namespace {

using namespace draw;

// A jump or a teleport farther than this never slides across the map.
constexpr float kMaxSlide = 20.0f;

bool contains(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float velocity_length(const Vec2& v) {
  return std::hypot(float_from_fixed(v.x), float_from_fixed(v.y));
}

// The hash of a burning point: (k xor seed) mod 1000 as a fraction.
float fire_hash(std::uint32_t k, std::uint32_t seed) {
  return static_cast<float>((k ^ seed) % 1000u) / 1000.0f;
}

void damage_fires(SceneFrame& f, const Entity& e, const UnitDef& def, std::uint32_t slot,
                  glm::vec3 p, float theta, float r, float clock, bool platform) {
  const float max_hull = float_from_fixed(def.hull);
  // A unit type with no hull points counts as undamaged, which also avoids dividing by zero.
  const float fraction =
      max_hull > 0.0f ? std::clamp(float_from_fixed(e.hull) / max_hull, 0.0f, 1.0f) : 1.0f;
  const std::uint32_t n = fire_points(fraction);
  // The seed depends on the slot alone, so a unit's fires keep their places on the hull from frame
  // to frame.
  const std::uint32_t seed = slot * 0x9e3779b1u;
  const float cs = std::cos(theta), sn = std::sin(theta);
  for (std::uint32_t i = 0; i < n; ++i) {
    // Five hash keys per fire: c, and c minus 31, 62, 93 and 124. The smallest is 31, so the
    // subtraction never wraps, and no key is shared between fires.
    const std::uint32_t c = 155 + 97 * i;
    const float a = fire_hash(c - 124, seed);
    const float b = fire_hash(c - 93, seed);
    float u, v;
    if (platform) {
      const float d = 0.8f * r * (0.4f + 0.6f * b);
      u = d * std::cos(kTau * a);
      v = d * std::sin(kTau * a);
    } else {
      u = (2.0f * a - 1.0f) * 1.25f * r;
      v = (2.0f * b - 1.0f) * 0.22f * r;
    }
    const glm::vec3 at(p.x + u * cs - v * sn, p.y + 0.25f * r, p.z + u * sn + v * cs);
    const float k = 0.65f + 0.35f * std::sin(30.0f * fire_hash(c - 31, seed) +
                                             clock * (11.0f + 7.0f * fire_hash(c - 62, seed)));
    f.sprites.push_back(glow(at, (0.12f + 0.1f * k) * r, rgba(1.0f, 0.45f, 0.12f, 0.9f * k)));
    f.sprites.push_back(glow(at, 0.06f * r, rgba(1.0f, 0.85f, 0.5f, 1.0f)));
    // Two puffs run half a cycle apart, each cycle lasting two clock units. Opacity falls to zero
    // as ph nears 1, so the jump back to the start isn't seen.
    for (float offset : {0.0f, 0.5f}) {
      const float ph = frac(fire_hash(c, seed) + 0.5f * clock + offset);
      const glm::vec3 puff(at.x - 0.3f * ph * r * cs, at.y + 1.2f * ph * r,
                           at.z - 0.3f * ph * r * sn);
      f.sprites.push_back(
          dust(puff, (0.12f + 0.35f * ph) * r, rgba(0.06f, 0.055f, 0.05f, 0.55f * (1.0f - ph))));
    }
  }
}

}  // namespace

float unit_height(bool platform, std::uint32_t slot, float clock) {
  if (platform) return 0.0f;
  return 0.6f + 0.08f * std::sin(static_cast<float>(slot) + 1.3f * clock);
}

// Gives 0 from 65% hull upward, then 1 to 5 as the hull falls: at 0.5, 0.15 / 0.65 * 5 is 1.15,
// rounded up to 2, and at 0 it is 5. The negated comparison sends NaN to 0 as well.
std::uint32_t fire_points(float hull_fraction) {
  const float f = std::clamp(hull_fraction, 0.0f, 1.0f);
  if (!(f < 0.65f)) return 0;
  return std::clamp(saturate_cast<std::uint32_t>(std::ceil((0.65f - f) / 0.65f * 5.0f)), 1u, 5u);
}

float marker_scale(float camera_distance) { return std::clamp(camera_distance / 40.0f, 1.0f, 8.0f); }

// Alpha 0 gives the saved pose and 1 the present one. The present pose is returned unblended when
// no pose was saved for the slot, the unit changed system, or it moved too far. The slot must be a
// valid entity index.
DrawnPose drawn_pose(const Session& s, std::uint32_t slot, float alpha) {
  const Entity& e = s.world.entities[slot];
  DrawnPose now{session::render_point(e.pos.x, e.pos.y, 0.0f), radians(e.facing)};
  if (slot >= s.poses.size()) return now;
  const Pose& before = s.poses[slot];
  if (before.system != e.system) return now;
  const glm::vec3 then = session::render_point(before.x, before.y, 0.0f);
  const glm::vec3 gap = now.pos - then;
  if (!(std::sqrt(gap.x * gap.x + gap.z * gap.z) < kMaxSlide)) return now;
  const float prev = radians(before.angle);
  // Turn the short way round: from 170 to -170 degrees the difference is -340, which becomes +20,
  // so the unit doesn't spin almost a full circle.
  float d = now.angle - prev;
  while (d > kPi) d -= kTau;
  while (d < -kPi) d += kTau;
  return {now.pos * alpha + then * (1.0f - alpha), prev + d * alpha};
}

namespace pass {

void units(const Session& s, SceneFrame& f, float alpha, std::optional<EntityId> hover) {
  const World& w = s.world;
  for (std::uint32_t slot = 0; slot < w.entities.size(); ++slot) {
    const Entity& e = w.entities[slot];
    if (!e.alive || e.system != s.viewed_system || e.jump_timer != 0) continue;
    // Only a value of exactly 1 draws the live unit; a slot past the end of the array counts as
    // unseen.
    if (slot >= s.visible.size() || s.visible[slot] != 1) continue;
    const UnitDef& def = w.def_of(e);
    const bool platform = unit_category::is_platform(def.category);
    const DrawnPose pose = drawn_pose(s, slot, alpha);
    const float h = unit_height(platform, slot, s.clock);
    const glm::vec3 p(pose.pos.x, h, pose.pos.z);
    const float theta = pose.angle;
    const float r = float_from_fixed(def.radius) * session::kMetresToRender;

    const std::array<float, 3>& colour = w.players[e.owner].colour;
    const Vec4f team = rgba(colour[0], colour[1], colour[2], 1.0f);
    const bool selected = contains(s.selection, e.id);
    const bool hovered = hover && *hover == e.id;
    Vec4f extra{};
    extra[0] = selected || hovered ? 1.0f : 0.0f;
    const std::uint64_t since_hit = w.tick > e.last_hit ? w.tick - e.last_hit : 0;
    extra[1] = since_hit < 2 ? 0.35f : (e.stun != 0 ? 0.15f : 0.0f);
    extra[2] = e.cloaked ? 0.3f : std::clamp(float_from_fixed(e.progress), 0.0f, 1.0f);
    f.units.push_back({e.def, instance(heading_model(p, theta), team, extra)});

    if (platform && e.orbit) {
      orbit_slot_arc(s, f, e.def, e.orbit->body, e.orbit->slot, team, extra, slot);
    }
    if (selected) {
      // Both indices are checked before the alliance table is read; one out of range counts as not
      // allied and gives the red ring.
      const bool ally = s.local_player < kMaxPlayers && e.owner < kMaxPlayers &&
                        w.alliances[s.local_player][e.owner];
      const Vec4f c = ally ? rgba(0.3f, 1.0f, 0.5f, 0.9f) : rgba(1.0f, 0.35f, 0.3f, 0.9f);
      f.sprites.push_back(ring({p.x, 0.05f, p.z}, 1.5f * r + 0.3f, c, 0.07f));
    } else if (hovered) {
      f.sprites.push_back(ring({p.x, 0.05f, p.z}, 1.5f * r + 0.3f, rgba(0.8f, 0.8f, 0.8f, 0.5f),
                               0.06f));
    }
    if (e.admiral) {
      f.sprites.push_back(
          ring({p.x, 0.08f, p.z}, 2.2f * r + 0.6f, rgba(1.0f, 0.82f, 0.3f, 0.8f), 0.03f));
    }
    if (e.stun != 0) f.sprites.push_back(glow(p, 1.4f * r, rgba(0.4f, 0.7f, 1.0f, 0.6f)));
    if (!platform) {
      const float v = velocity_length(e.vel);
      // Velocity is per tick, so it is scaled to render units per second for the threshold; v /
      // top below compares the per-tick values directly.
      if (v * static_cast<float>(kTicksPerSecond) * session::kMetresToRender > 0.2f) {
        const float top = float_from_fixed(def.speed);
        const float k = std::clamp(top > 0.0f ? v / top : 1.0f, 0.2f, 1.0f);
        const glm::vec3 at(p.x - 1.62f * r * std::cos(theta), h, p.z - 1.62f * r * std::sin(theta));
        f.sprites.push_back(glow(at, 0.12f + 0.45f * r * k, rgba(0.5f, 0.7f, 1.0f, 0.45f)));
      }
    }
    if (e.complete()) damage_fires(f, e, def, slot, p, theta, r, s.clock, platform);
  }
}

// Draws from the stored sighting, not the live entity, so what changed since then isn't given
// away.
void remembered(const Session& s, SceneFrame& f) {
  for (const auto& [id, seen] : s.seen_platforms) {
    if (seen.system != s.viewed_system) continue;
    if (id.index < s.visible.size() && s.visible[id.index] != 0) continue;
    const std::array<float, 3>& c = s.world.players[seen.owner].colour;
    const Vec4f team = rgba(0.5f * c[0] + 0.2f, 0.5f * c[1] + 0.2f, 0.5f * c[2] + 0.2f, 1.0f);
    const Vec4f extra = rgba(0.0f, 0.0f, 0.35f, 0.0f);
    const glm::vec3 p = session::render_point(seen.x, seen.y, 0.0f);
    f.units.push_back({seen.def, instance(heading_model(p, radians(seen.angle)), team, extra)});
    if (seen.in_orbit != 0) orbit_slot_arc(s, f, seen.def, seen.body, seen.slot, team, extra, id.index);
  }
}

}  // namespace pass

SceneFrame build_world_scene(const Session& s, float alpha, float aspect, const Ghost* ghost,
                             std::optional<EntityId> hover) {
  SceneFrame f;
  // A copy, so the shake below moves this frame's view and not the session's camera.
  Camera camera = s.cameras[s.viewed_system];
  if (s.shake > 0.01f) {
    const float c = s.clock;
    // Scaled by distance so the shake looks much the same at any zoom: shake 1 at distance 100
    // gives k 0.35, at most 0.525 on each axis.
    const float k = s.shake * camera.distance * 0.0035f;
    camera.target_x += k * (std::sin(47.0f * c) + 0.5f * std::sin(23.0f * c));
    camera.target_z += k * (std::cos(53.0f * c) + 0.5f * std::cos(31.0f * c));
  }
  const System& system = s.world.map.systems[s.viewed_system];
  // Taken after the shake, so the matrix and the eye position below agree.
  f.view_proj = session::view_projection(camera, aspect);
  const glm::vec3 at = session::eye(camera);
  f.cam_pos = {at.x, at.y, at.z};
  f.time = s.clock;
  f.sky_seed = static_cast<float>(system.seed % 997u) * 0.013f;
  f.star_color = system.star_color;

  pass::star_and_edge(s, f);
  pass::bodies(s, f);
  pass::fields(s, f);
  pass::nebulae(s, f);
  pass::lane_ends(s, f);
  pass::units(s, f, alpha, hover);
  pass::remembered(s, f);
  pass::shroud_fields(s, f);
  pass::fog(s, f);
  if (ghost != nullptr) pass::ghost(s, f, *ghost);
  pass::power_aim(s, f);
  pass::planned_constructions(s, f);
  if (!s.selection.empty()) pass::selection_paths(s, f, alpha);
  pass::effects(s, f);
  return f;
}

}  // namespace qv::view

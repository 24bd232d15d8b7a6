// The session's visual effects in the world scene: shots, beams, fire, flashes, rings, sparks,
// debris, smoke and warnings, each drawn from its age and seed alone.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "qv_game/view/view_draw.h"
#include "qv_game/view/view_passes.h"

namespace qv::view::pass {
namespace {

using namespace draw;

// The scatter of piece i: the same for an effect in every frame of its life.
float scatter(float a, float b, float m, float i, float seed) {
  // frac keeps the sign of its argument, so the absolute value folds the result into [0, 1).
  // Callers use it as a fraction of a turn or scale it into their own range.
  return std::abs(frac(std::sin(a * i + b * seed) * m));
}

// Coincident points give the zero vector instead of dividing by zero; a trail built on it then
// shrinks to a point.
glm::vec3 direction(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  return len > 0.0f ? d / len : glm::vec3(0.0f);
}

// t is the clamped life fraction from draw_effect and doubles as the fraction of the way flown.
// Trails run back from the head along d and taper to width 0. Any style other than 2, 3 or 4 is
// drawn as a tracer.
void shot(SceneFrame& f, const fx::Shot& k, const Effect& e, float t) {
  const glm::vec3 d = direction(k.from, k.to);
  const glm::vec3& c = k.colour;
  switch (k.style) {
    case 2: {  // a missile on a weaving path with a smoke trail
      // The seed alone fixes the side and strength of the weave, so it holds for the whole flight:
      // at most 0.18 of the distance, or 1.8 units over a flight of 10.
      const float wob = 0.18f * glm::length(k.to - k.from) * std::sin(7.3f * e.seed);
      const auto path = [&](float u) {
        // sin(kPi * u) vanishes at both ends, so the missile leaves from `from` and arrives at
        // `to` whatever the weave. The offset is perpendicular to the flight on the ground plane
        // and peaks halfway, together with the 0.6 lift.
        return k.from + (k.to - k.from) * u +
               std::sin(kPi * u) * glm::vec3(-wob * d.z, 0.6f, wob * d.x);
      };
      f.lines.push_back(line(path(std::max(t - 0.06f, 0.0f)), 0.0f, path(t), 0.07f,
                             rgba(1.0f, 0.95f, 0.85f, 1.6f)));
      f.sprites.push_back(glow(path(t), 0.28f, rgba(c, 1.6f)));
      for (int i = 1; i <= 6; ++i) {
        // Each puff sits where the missile was a little earlier, so the first one from before
        // launch ends the trail. At t = 0.1 the puffs are at 0.055 and 0.01, and the third, at
        // -0.035, stops the loop.
        const float tk = t - 0.045f * static_cast<float>(i);
        if (!(tk > 0.0f)) break;
        f.sprites.push_back(dust(path(tk), 0.12f + 0.05f * static_cast<float>(i),
                                 rgba(0.32f, 0.3f, 0.28f, 0.35f * (1.0f - i / 7.0f))));
      }
      break;
    }
    case 3: {  // a plasma ball
      const glm::vec3 q = k.from + (k.to - k.from) * t;
      f.sprites.push_back(glow(q, 0.75f * (0.85f + 0.15f * std::sin(40.0f * e.age)), rgba(c, 1.4f)));
      f.sprites.push_back(glow(q, 0.22f, rgba(2.5f, 2.5f, 2.2f, 1.0f)));
      f.lines.push_back(line(q - 0.7f * d, 0.0f, q, 0.22f, rgba(c, 0.8f)));
      break;
    }
    case 4: {  // a wavering bolt
      // The waver runs on age, so its rate does not depend on the lifetime; the seed shifts the
      // phase so that bolts fired together do not swing in step.
      const float w = 0.35f * std::sin(18.0f * e.age + e.seed);
      const glm::vec3 q = k.from + (k.to - k.from) * t + w * glm::vec3(-d.z, 0.0f, d.x);
      f.lines.push_back(line(q - 0.35f * d, 0.0f, q, 0.05f, rgba(c, 1.4f)));
      f.sprites.push_back(glow(q, 0.16f, rgba(c, 1.2f)));
      break;
    }
    default: {  // a tracer
      const glm::vec3 q = k.from + (k.to - k.from) * t;
      // Three strokes share one head: a long faint streak, a shorter bright one and a thin
      // near-white core.
      f.lines.push_back(line(q - 3.2f * d, 0.0f, q, 0.05f, rgba(c, 0.35f)));
      f.lines.push_back(line(q - 1.3f * d, 0.0f, q, 0.12f, rgba(c, 1.6f)));
      f.lines.push_back(line(q - 1.3f * d, 0.0f, q, 0.035f, rgba(2.2f, 2.2f, 2.0f, 1.0f)));
      f.sprites.push_back(glow(q, 0.32f, rgba(c, 1.2f)));
      break;
    }
  }
}

void draw_effect(SceneFrame& f, const Effect& e) {
  // A lifetime of zero counts as finished, which avoids the division. The upper clamp keeps 1 - t
  // from going negative for an effect that outlives its lifetime.
  const float t = e.lifetime > 0.0f ? std::clamp(e.age / e.lifetime, 0.0f, 1.0f) : 1.0f;
  // Fast at first, then slowing: half the life covers 0.75 of the distance. Sparks and debris fly
  // out by it.
  const float ease = 1.0f - (1.0f - t) * (1.0f - t);
  const glm::vec3 p = e.position;
  if (const auto* k = std::get_if<fx::Shot>(&e.kind)) {
    shot(f, *k, e, t);
  } else if (const auto* k = std::get_if<fx::Beam>(&e.kind)) {
    // Flicker between 0.6 and 1, multiplied by a fade to zero. It drives the strokes' alpha and
    // the glows' size, while stroke widths stay fixed.
    const float s = (0.8f + 0.2f * std::sin(90.0f * e.age)) * (1.0f - t);
    f.lines.push_back(line(k->from, 0.3f, k->to, 0.3f, rgba(k->colour, 0.6f * s)));
    f.lines.push_back(line(k->from, 0.12f, k->to, 0.12f, rgba(k->colour, 1.8f * s)));
    f.lines.push_back(line(k->from, 0.04f, k->to, 0.04f, rgba(2.5f, 2.5f, 2.5f, s)));
    f.sprites.push_back(glow(k->to, 0.9f * s, rgba(k->colour, 1.5f)));
    f.sprites.push_back(glow(k->from, 0.45f * s, rgba(k->colour, 1.2f)));
  } else if (const auto* k = std::get_if<fx::Fire>(&e.kind)) {
    f.sprites.push_back(sprite(sprite_kind::kExplosion, p, (0.5f + 0.8f * t) * k->size,
                               rgba(k->colour, 1.0f), false, t, e.seed));
  } else if (const auto* k = std::get_if<fx::Flash>(&e.kind)) {
    f.sprites.push_back(glow(p, (1.0f - 0.5f * t) * k->size, rgba(k->colour, 1.0f - t)));
  } else if (const auto* k = std::get_if<fx::Marker>(&e.kind)) {
    f.sprites.push_back(
        ring({p.x, 0.1f, p.z}, 1.5f * (1.0f - t) + 0.3f, rgba(k->colour, 1.0f - t), 0.0f));
  } else if (const auto* k = std::get_if<fx::Ring>(&e.kind)) {
    // The square root makes the ring burst outwards and then slow: 0.2 of the radius at birth, 0.6
    // at a quarter of the life, all of it at the end.
    const float size = (0.2f + 0.8f * std::sqrt(t)) * k->radius;
    f.sprites.push_back(ring({p.x, 0.2f, p.z}, size, rgba(k->colour, 1.0f - t), 0.05f));
    f.sprites.push_back(
        ring({p.x, 0.25f, p.z}, 0.95f * size, rgba(k->colour, 0.5f * (1.0f - t)), 0.3f));
  } else if (const auto* k = std::get_if<fx::Sparks>(&e.kind)) {
    for (std::uint32_t j = 0; j < k->count; ++j) {
      const float i = static_cast<float>(j);
      const float r1 = scatter(78.233f, 12.9898f, 43758.5453f, i, e.seed);
      const float r2 = scatter(11.135f, 39.346f, 24634.6345f, i, e.seed);
      // The horizontal part has length 1, so the vector can't be zero when normalised. r2 sets
      // both climb and speed, so steeper sparks are also faster, from 0.5 to 1.5 times the given
      // speed.
      const glm::vec3 v = glm::normalize(glm::vec3(std::cos(kTau * r1), 0.8f * r2, std::sin(kTau * r1))) *
                          k->speed * (r2 + 0.5f);
      const glm::vec3 head = p + 0.6f * ease * v;
      f.lines.push_back(line(head - 0.05f * v, 0.0f, head, 0.03f, rgba(2.0f * k->colour, 1.0f - t)));
    }
  } else if (const auto* k = std::get_if<fx::Debris>(&e.kind)) {
    for (std::uint32_t j = 0; j < k->count; ++j) {
      const float i = static_cast<float>(j);
      const float r1 = scatter(7.77f, 3.13f, 43758.5453f, i, e.seed);
      const float r2 = scatter(3.31f, 5.71f, 24634.6345f, i, e.seed);
      const float r3 = scatter(1.93f, 9.17f, 13579.135f, i, e.seed);
      const float v = (2.2f * r2 + 1.2f) * k->size;
      const glm::vec3 piece = p + ease * v * glm::vec3(std::cos(kTau * r1), 0.6f * (r2 - 0.3f),
                                                       std::sin(kTau * r1));
      const float scale = k->size * (0.12f * r3 + 0.08f) * (1.0f - 0.4f * t);
      // Applied right to left: the piece is scaled, tumbled about its own centre and only then
      // moved out. Translating first would swing it around the effect's origin.
      const glm::mat4 model =
          glm::translate(glm::mat4(1.0f), piece) *
          rotation_xyz((4.0f * r3 + 2.0f) * e.age, (3.0f * r1 + 1.0f) * e.age, 6.0f * r2) *
          glm::scale(glm::mat4(1.0f), glm::vec3(scale));
      f.asteroids.push_back(instance(model, rgba(0.3f, 0.3f, 0.32f, 1.0f), rgba(0, 0, 1, 0)));
      // Even-numbered pieces glow through the first half of the life; the alpha reaches zero
      // exactly at t = 0.5, so the cut-off does not show.
      if (t < 0.5f && j % 2 == 0) {
        f.sprites.push_back(glow(piece, 2.5f * scale, rgba(1.0f, 0.45f, 0.12f, 2.0f * (0.5f - t))));
      }
    }
  } else if (const auto* k = std::get_if<fx::Smoke>(&e.kind)) {
    // The smoke fades in over the first eighth of its life, then thins out linearly to nothing.
    const float a = std::min(8.0f * t, 1.0f) * (1.0f - t) * 0.45f;
    const float g = 0.2f + 0.5f * std::sqrt(t);
    for (int m = 0; m <= 5; ++m) {
      const float rho = scatter(5.37f, 2.17f, 43758.5453f, static_cast<float>(m), e.seed);
      const float h = 0.3f * rho + 0.15f;
      const glm::vec3 at = p + k->size * glm::vec3(g * std::cos(kTau * rho), g * h,
                                                   g * std::sin(kTau * rho));
      f.sprites.push_back(dust(at, k->size * (0.35f + 0.6f * std::sqrt(t)),
                               rgba(0.07f, 0.065f, 0.06f, a)));
    }
  } else if (const auto* k = std::get_if<fx::Warning>(&e.kind)) {
    // The factor on age grows with t, so the blinking quickens as the warning runs out; brightness
    // stays between 0.55 and 1.
    const float w = 0.55f + 0.45f * std::abs(std::sin(e.age * (14.0f * t + 4.0f)));
    const glm::vec3& c = k->colour;
    f.sprites.push_back(ring({p.x, 0.12f, p.z}, k->radius, rgba(c, w), 0.0f));
    // This ring closes in on the centre as a countdown, stopping at a twentieth of the radius so
    // that it never shrinks to nothing.
    f.sprites.push_back(
        ring({p.x, 0.12f, p.z}, std::max(1.0f - t, 0.05f) * k->radius, rgba(c, 0.8f), 0.0f));
    f.sprites.push_back(glow({p.x, 0.1f, p.z}, 0.95f * k->radius,
                             rgba(0.5f * c.x, 0.2f * c.y, 0.1f * c.z, 0.12f + 0.1f * t)));
  }
}

}  // namespace

void effects(const Session& s, SceneFrame& f) {
  // An effect with a negative age has not begun. Without this test the clamp in draw_effect would
  // show it frozen at t = 0.
  for (const Effect& e : s.effects) {
    if (e.system != s.viewed_system || e.age < 0.0f) continue;
    draw_effect(f, e);
  }
}

}  // namespace qv::view::pass

// The drawing vocabulary of the world scene: glows, flat rings, dust, nebulae, lines and model
// matrices, shared by the scene's passes.
#pragma once

#include <cmath>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "qv_gfx/render/scene.h"
#include "qv_math/fixed.h"

namespace qv::view::draw {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTau = 6.28318530717959f;

inline Vec4f rgba(float r, float g, float b, float a) { return {r, g, b, a}; }
inline Vec4f rgba(const glm::vec3& c, float a) { return {c.x, c.y, c.z, a}; }

inline SpriteInstance sprite(float kind, glm::vec3 p, float size, const Vec4f& c, bool flat,
                             float third, float fourth) {
  SpriteInstance s;
  s.pos = {p.x, p.y, p.z, size};
  s.color = c;
  s.prm = {kind, flat ? 1.0f : 0.0f, third, fourth};
  return s;
}
inline SpriteInstance glow(glm::vec3 p, float size, const Vec4f& c) {
  return sprite(sprite_kind::kGlow, p, size, c, false, 0.0f, 0.0f);
}
inline SpriteInstance ring(glm::vec3 p, float size, const Vec4f& c, float thickness,
                           float angle = 0.0f) {
  return sprite(sprite_kind::kRing, p, size, c, true, thickness, angle);
}
inline SpriteInstance dust(glm::vec3 p, float size, const Vec4f& c) {
  return sprite(sprite_kind::kSpeck, p, size, c, false, 0.0f, 0.0f);
}
inline SpriteInstance dust_flat(glm::vec3 p, float size, const Vec4f& c) {
  return sprite(sprite_kind::kSpeck, p, size, c, true, 0.0f, 0.0f);
}
inline SpriteInstance nebula(glm::vec3 p, float size, const Vec4f& c, float seed) {
  return sprite(sprite_kind::kNebula, p, size, c, true, 0.0f, seed);
}
inline LineInstance line(glm::vec3 a, float wa, glm::vec3 b, float wb, const Vec4f& c) {
  LineInstance l;
  l.a = {a.x, a.y, a.z, wa};
  l.b = {b.x, b.y, b.z, wb};
  l.color = c;
  return l;
}

inline MeshInstance instance(const glm::mat4& m, const Vec4f& team, const Vec4f& extra) {
  MeshInstance i;
  i.m0 = {m[0][0], m[0][1], m[0][2], m[0][3]};
  i.m1 = {m[1][0], m[1][1], m[1][2], m[1][3]};
  i.m2 = {m[2][0], m[2][1], m[2][2], m[2][3]};
  i.m3 = {m[3][0], m[3][1], m[3][2], m[3][3]};
  i.team = team;
  i.extra = extra;
  return i;
}

// Turned about the up axis by -angle, then moved to p: the mesh's bow (+x) points along the
// simulation heading.
glm::mat4 heading_model(glm::vec3 p, float angle);

// Rx(a) * Ry(b) * Rz(c), applied to the point right to left.
glm::mat4 rotation_xyz(float a, float b, float c);

// v minus v truncated toward zero.
inline float frac(float v) { return v - std::trunc(v); }

// A simulation heading (a 16-bit turn fraction) in radians.
inline float radians(Angle16 a) { return static_cast<float>(a) / 65536.0f * kTau; }

// Metres of a fixed-point length.

// The spread-out hash of bodies and fields, and its value in [0, 1).
std::uint32_t mix(std::uint32_t x);
inline float mix01(std::uint32_t x) { return static_cast<float>(mix(x) % 10000u) / 10000.0f; }

}  // namespace qv::view::draw

// Small float vector maths for the mesh generator: 2D/3D vectors and a three-column basis.
#pragma once

#include <cmath>

namespace qv {

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

struct Vec3f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend bool operator==(const Vec3f&, const Vec3f&) = default;
};

inline Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f operator-(Vec3f a) { return {-a.x, -a.y, -a.z}; }
inline Vec3f operator*(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3f operator*(float s, Vec3f a) { return a * s; }
inline Vec3f& operator+=(Vec3f& a, Vec3f b) { return a = a + b; }

inline float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f cross(Vec3f a, Vec3f b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3f a) { return std::sqrt(dot(a, a)); }

// v / |v|, or zero when |v| is zero, infinite or NaN: degenerate faces must not leak NaN into the
// vertex buffer.
inline Vec3f normalise_or_zero(Vec3f v) {
  const float len = length(v);
  const float inv = 1.0f / len;
  if (!(inv > 0.0f) || !std::isfinite(inv)) return {};
  return {v.x / len, v.y / len, v.z / len};
}

// Three axis columns; maps p to p.x X + p.y Y + p.z Z.
struct Basis {
  Vec3f x{1.0f, 0.0f, 0.0f};
  Vec3f y{0.0f, 1.0f, 0.0f};
  Vec3f z{0.0f, 0.0f, 1.0f};

  Vec3f apply(Vec3f p) const { return x * p.x + y * p.y + z * p.z; }
};

}  // namespace qv

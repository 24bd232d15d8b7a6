// The mesh generator's shorthand, one copy for every part builder: pi, the model's axes (built
// along +x with +y up), the two sides of a mirrored part and uniform scales.
#pragma once

#include <numbers>

#include "qv_gfx/meshgen/vec3f.h"

namespace qv::meshgen {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

inline constexpr float kSides[2] = {-1.0f, 1.0f};  // port first

inline constexpr Vec3f kAlongX{1.0f, 0.0f, 0.0f};
inline constexpr Vec3f kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3f kDown{0.0f, -1.0f, 0.0f};

// Lofts and turned shapes are built along +x; this stands their axis up along +y.
inline constexpr Basis kUpright{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// The same scale on every axis.
inline Vec3f all(float r) { return {r, r, r}; }
// A point or offset straight up.
inline Vec3f up(float y) { return {0.0f, y, 0.0f}; }

}  // namespace qv::meshgen

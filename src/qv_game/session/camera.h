// The orbit camera of one star system, and how it turns render space into pixels and back.
//
// Render space is right-handed with y up and the ground at y = 0; one render unit is 100 m, the
// simulation's x axis is render x and its y axis is render z. Everything here is presentation
// floating point and never reaches the simulation.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "qv_math/convert.h"
#include "qv_math/fixed.h"

namespace qv {

// Looks down at `target` from `distance` away, turned by yaw about the up axis and raised by pitch.
struct Camera {
  float target_x = 0.0f;  // render units
  float target_z = 0.0f;
  float yaw = 1.5708f;  // radians
  float pitch = 0.95f;
  float distance = 120.0f;  // render units
  float fov = 0.75f;        // vertical, radians

  friend bool operator==(const Camera&, const Camera&) = default;
};

namespace session {

inline constexpr float kMetresToRender = 0.01f;
inline constexpr float kNearPlane = 0.5f;
inline constexpr float kFarPlane = 6000.0f;
inline constexpr float kMinAspect = 0.1f;

// A simulation coordinate (16.16 metres) in render units.
inline float to_render(Fixed v) { return float_from_fixed(v) * kMetresToRender; }
// A render coordinate back in simulation metres, to the nearest 1/65536.
Fixed from_render(float v);

// The simulation point (x, y) lifted to `height` in render space.
inline glm::vec3 render_point(Fixed x, Fixed y, float height) {
  return {to_render(x), height, to_render(y)};
}

// Where the camera sits: above and behind the target by yaw, pitch and distance.
glm::vec3 eye(const Camera& camera);

// Perspective x look-at for a viewport of that width/height ratio (floored at 0.1).
glm::mat4 view_projection(const Camera& camera, float aspect);

// The pixel (from the top-left, y down) at which a render point is drawn; none on or behind the
// eye plane and for an empty viewport. Points off the window come back unclipped.
std::optional<glm::vec2> project_to_screen(const Camera& camera, glm::vec3 point, float width,
                                           float height);

// The ground point (render x, z) under a pixel; none when the ray runs parallel to the ground,
// meets it behind the eye, or the viewport is empty.
std::optional<glm::vec2> screen_to_ground(const Camera& camera, float x, float y, float width,
                                          float height);

}  // namespace session
}  // namespace qv

// Camera projection: the view-projection matrix, world point to pixel, and pixel to ground.
#include "qv_game/session/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "qv_math/convert.h"

namespace qv::session {
namespace {

// width / height floored at the minimum; an empty or nonsensical viewport gets the floor too,
// so no caller can hand the projection a zero, infinite or NaN aspect.
float safe_aspect(float width, float height) {
  const float a = height > 0.0f ? width / height : kMinAspect;
  return std::isfinite(a) ? std::max(a, kMinAspect) : kMinAspect;
}

bool usable_viewport(float width, float height) {
  return width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height);
}

}  // namespace

Fixed from_render(float v) {
  return fixed_from_float(static_cast<double>(v) / 0.01);
}

glm::vec3 eye(const Camera& c) {
  const float cp = std::cos(c.pitch);
  const float sp = std::sin(c.pitch);
  const float cy = std::cos(c.yaw);
  const float sy = std::sin(c.yaw);
  return {c.target_x + c.distance * cp * cy, c.distance * sp, c.target_z + c.distance * cp * sy};
}

glm::mat4 view_projection(const Camera& camera, float aspect) {
  const float a = std::isfinite(aspect) ? std::max(aspect, kMinAspect) : kMinAspect;
  const glm::vec3 centre{camera.target_x, 0.0f, camera.target_z};
  const glm::mat4 view = glm::lookAtRH(eye(camera), centre, glm::vec3{0.0f, 1.0f, 0.0f});
  const glm::mat4 projection = glm::perspectiveRH_ZO(camera.fov, a, kNearPlane, kFarPlane);
  return projection * view;
}

std::optional<glm::vec2> project_to_screen(const Camera& camera, glm::vec3 point, float width,
                                           float height) {
  if (!usable_viewport(width, height)) return std::nullopt;
  const glm::vec4 clip =
      view_projection(camera, safe_aspect(width, height)) * glm::vec4{point, 1.0f};
  if (clip.w <= 0.0f) return std::nullopt;
  const float nx = clip.x / clip.w;
  const float ny = clip.y / clip.w;
  return glm::vec2{(nx + 1.0f) * 0.5f * width, (1.0f - ny) * 0.5f * height};
}

std::optional<glm::vec2> screen_to_ground(const Camera& camera, float x, float y, float width,
                                          float height) {
  if (!usable_viewport(width, height)) return std::nullopt;
  const glm::mat4 inv = glm::inverse(view_projection(camera, safe_aspect(width, height)));
  const float nx = 2.0f * x / width - 1.0f;
  const float ny = 1.0f - 2.0f * y / height;
  glm::vec4 near = inv * glm::vec4{nx, ny, 0.0f, 1.0f};
  glm::vec4 far = inv * glm::vec4{nx, ny, 1.0f, 1.0f};
  if (near.w == 0.0f || far.w == 0.0f) return std::nullopt;
  near /= near.w;
  far /= far.w;
  const float d = far.y - near.y;
  if (std::abs(d) < 1e-6f) return std::nullopt;
  const float t = -near.y / d;
  if (t < 0.0f) return std::nullopt;
  // No upper limit on t: a ray that meets the ground beyond the far plane still names a point.
  return glm::vec2{near.x + t * (far.x - near.x), near.z + t * (far.z - near.z)};
}

}  // namespace qv::session

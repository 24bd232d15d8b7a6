// The 3D picture of the star system a session is looking at, rebuilt from nothing every frame.
//
// The builder only reads the session: interpolated units, remembered enemy platforms, the star,
// bodies, fields, nebulae, lanes, fog, markers and effects all come out as one SceneFrame for the
// renderer. All animation is derived from the session clock, effect ages and hashes of slot
// indices, so two calls with the same inputs give the same frame.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "qv_game/session/session.h"
#include "qv_gfx/render/scene.h"

namespace qv::view {

// A platform the play screen is about to place, shown while it is placeable or blocked.
struct Ghost {
  Fixed x, y;
  std::uint16_t def = 0;
  std::optional<OrbitPlace> orbit;  // body and first slot when it snaps to an orbit run
  bool placeable = true;
};

// The frame of the session's viewed system. `alpha` interpolates between the pose snapshot and
// the current tick; `aspect` is width / height of the target.
SceneFrame build_world_scene(const Session& session, float alpha, float aspect,
                             const Ghost* ghost = nullptr,
                             std::optional<EntityId> hover = std::nullopt);

// The ring segments under a platform that sits in orbit slots of the viewed system's body.
void orbit_slot_arc(const Session& session, SceneFrame& frame, std::uint16_t def,
                    std::uint8_t body, std::uint8_t first_slot, const Vec4f& team,
                    const Vec4f& extra, std::uint32_t seed);

// A dashed line whose dashes march from `from` to `to` as time runs.
void draw_path(SceneFrame& frame, glm::vec3 from, glm::vec3 to, const Vec4f& colour, float width,
               float time);

// --- small rules, shared by the passes and exposed for tests ------------------------------------

// Where a ship floats above the ground plane; platforms sit on it.
float unit_height(bool platform, std::uint32_t slot, float clock);
// How many points of a finished unit burn at this hull fraction (0 to 5).
std::uint32_t fire_points(float hull_fraction);
// How much larger rally and order markers are drawn at this camera distance.
float marker_scale(float camera_distance);
// The entity slot's drawn position (render units, at height 0) and heading in radians: between
// the snapshot and now by alpha, or now when the snapshot is missing, elsewhere or far away.
struct DrawnPose {
  glm::vec3 pos{};
  float angle = 0.0f;
};
DrawnPose drawn_pose(const Session& session, std::uint32_t slot, float alpha);

}  // namespace qv::view

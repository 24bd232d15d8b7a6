// How each mesh is framed for its 128 x 128 cell of the icon atlas, which the renderer fills once
// at creation with the ordinary mesh pipeline under a fixed studio camera and light.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/scene.h"

namespace qv {

// The studio point every mesh is moved to, so the star light at the origin always comes from the
// same side; and the directions from the mesh towards the camera.
inline constexpr std::array<float, 3> kIconStudio = {-60.0f, -24.0f, 22.0f};
// normalize(0.62, 0.55, 1): the three-quarter view of ships and platforms.
inline constexpr std::array<float, 3> kIconViewPlain = {0.4773611f, 0.42346552f, 0.7699373f};
// normalize(0.22, 0.1, 1): nearly head-on, for the speaker busts.
inline constexpr std::array<float, 3> kIconViewBust = {0.21384434f, 0.09720197f, 0.97201973f};
inline constexpr std::array<float, 4> kIconTeamColor = {0.35f, 0.65f, 1.0f, 1.0f};
inline constexpr std::uint32_t kIconRenderSide = 256;
inline constexpr std::uint32_t kIconCells = 256;

// Centre of the mesh's bounding box and the half-size of the square that holds its outline seen
// along the view direction (at least something positive; 1 for a mesh without vertices).
struct IconFraming {
  glm::vec3 center{0.0f};
  float extent = 1.0f;
};
IconFraming frame_icon(const Mesh& mesh, const std::array<float, 3>& view_direction);

// The orthographic studio camera for one framed mesh.
struct IconCamera {
  glm::mat4 view_proj{1.0f};
  glm::vec3 eye{0.0f};
};
IconCamera icon_camera(const IconFraming& framing, const std::array<float, 3>& view_direction);

// The first entry naming `mesh`, if any.
const TintedIcon* find_tint(std::span<const TintedIcon> tinted, std::uint32_t mesh);

// The one instance drawn for an icon: the mesh moved to the studio, lit in the team blue, or a
// comms hologram in the entry's tint.
MeshInstance icon_instance(const IconFraming& framing, const TintedIcon* tint);

// Top-left texel of mesh id i's cell in the icon atlas.
inline std::array<std::uint32_t, 2> icon_cell_origin(std::uint32_t mesh) {
  return {(mesh % 16) * 128, (mesh / 16) * 128};
}

}  // namespace qv

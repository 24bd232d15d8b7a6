// Level of detail for unit meshes: a coarser copy of a mesh for units that show small, and how
// big a placed mesh shows on screen.
#pragma once

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "qv_gfx/meshgen/mesh.h"

namespace qv {

// A coarser copy of every mesh, for units that show with a radius below `below_pixels` on
// screen: its vertices merged on a grid of `cells` cubes across the mesh's bounding sphere. Where
// a level starts one cube spans 1.25 pixels (the first) or 1.7 (the second, for units hardly
// bigger than their markers), so what merges is a pixel or two across: outlines and lit faces
// stay, a few single-pixel window lights and greebles go. Coarsest last; the renderer numbers
// level k's copies k times the mesh count past the mesh ids.
struct DetailLevel {
  float below_pixels = 0.0f;
  std::uint32_t cells = 0;
};
inline constexpr std::array<DetailLevel, 2> kDetailLevels = {{{140.0f, 224}, {40.0f, 48}}};

// The same mesh with its vertices merged on a grid of `cells` cubes across its bounding sphere's
// diameter: every corner in a cube moves to the mean of the cube's vertices, triangles whose
// corners fall into fewer than three cubes vanish, and of triangles over the same three cubes only
// the first stays. Corners keep their hard edges: within a cube, vertices only share attributes
// (normal, colour, occlusion) when their paint is the same and their normals point the same way
// within about 30 degrees; the seed is the first such vertex's. Deterministic: the same mesh gives
// the same bytes. A mesh without triangles, a malformed one or one of two million vertices or
// more comes back unchanged.
Mesh coarse_mesh(const Mesh& mesh, std::uint32_t cells);

// How big things show on a frame's camera: a sphere's radius in pixels of a target `height`
// pixels high is radius * pixels_per_unit / w, with w the clip w of its centre.
struct ScreenScale {
  glm::vec4 w_row{0.0f};  // the matrix row that gives clip w
  float pixels_per_unit = 0.0f;
};
ScreenScale screen_scale(const glm::mat4& view_proj, std::uint32_t height);
// The radius in pixels; infinite for a sphere that reaches the camera's plane (or lies behind it),
// which no coarse copy may stand in for.
float screen_radius(const ScreenScale& scale, glm::vec3 centre, float radius);

}  // namespace qv

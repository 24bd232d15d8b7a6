// Mesh records in the renderer's vertex format and the operations every mesh builder shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qv_gfx/meshgen/vec3f.h"

namespace qv {

// Paint codes: how the mesh shader treats a vertex's surface.
namespace paint {
inline constexpr float kHull = 0.0f;
inline constexpr float kTeam = 1.0f;
inline constexpr float kGlow = 2.0f;
inline constexpr float kLight = 3.0f;
inline constexpr float kMetal = 4.0f;
inline constexpr float kGlass = 5.0f;
inline constexpr float kHazard = 6.0f;
inline constexpr float kRock = 7.0f;
}  // namespace paint

// One vertex exactly as the GPU reads it: twelve floats, 48 bytes, no padding.
struct MeshVertex {
  Vec3f pos;
  Vec3f normal;  // unit length, or zero where no normal could be formed
  Vec3f color;   // linear RGB
  float paint = 0.0f;
  float ao = 1.0f;    // 1 = unoccluded; only Mesh::bake_ao lowers it
  float seed = 0.0f;  // per-vertex variation; above 100 makes paint-3 lights blink
};
static_assert(sizeof(Vec3f) == 12);
static_assert(sizeof(MeshVertex) == 48);
static_assert(offsetof(MeshVertex, pos) == 0);
static_assert(offsetof(MeshVertex, normal) == 12);
static_assert(offsetof(MeshVertex, color) == 24);
static_assert(offsetof(MeshVertex, paint) == 36);
static_assert(offsetof(MeshVertex, ao) == 40);
static_assert(offsetof(MeshVertex, seed) == 44);

// The colour and paint code every vertex of one primitive takes.
struct Material {
  Vec3f color;
  float paint = 0.0f;
};

// A triangle list. Winding carries no meaning except on the planet sphere.
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  // Written into the seed of every vertex a primitive pushes; builders change it per part.
  float stamp = 0.0f;

  // Adds other's vertices mapped through basis + offset (normals through the same matrix, then
  // renormalised) and its triangles, re-indexed past this mesh's vertices.
  void append(const Mesh& other, const Basis& basis, Vec3f offset);
  void merge(const Mesh& other);
  static void transform(std::vector<MeshVertex>& vertices, const Basis& basis, Vec3f offset);

  // Flat primitives; each returns the index of the last vertex it pushed.
  std::uint32_t tri(Vec3f p0, Vec3f p1, Vec3f p2, const Material& material);
  std::uint32_t quad(Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, Vec3f normal,
                     const Material& material);
  // Normal from the diagonals, turned to face away from `away_from`.
  void face_quad(Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, const Material& material, Vec3f away_from);

  // Welds normals across positions that agree to 1/2000 of a unit, area-weighted.
  void smooth_normals();
  // Moves every vertex by value noise (coincident vertices move together), then welds normals.
  void displace(float amplitude, float frequency, float offset);
  // Writes the ambient-occlusion factor of every vertex from a voxelised copy of the mesh.
  void bake_ao();

  // Index count a multiple of three and every index below the vertex count. The builders always
  // produce such meshes; the operations skip malformed triangles rather than read out of bounds.
  bool well_formed() const;
  std::size_t triangle_count() const { return indices.size() / 3; }
};

}  // namespace qv

// The renderer's bookkeeping that needs no GPU: packing meshes into one buffer pair, leaving out
// what the camera cannot see, splitting a frame's units and sprites into draws, and the sizes of
// the portraits texture and instance buffers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/mesh_detail.h"
#include "qv_gfx/render/scene.h"

namespace qv {

// Where one mesh lies in the shared index buffer. Indices are stored absolute, so the base
// vertex is always 0.
struct MeshRange {
  std::uint32_t base_vertex = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  friend bool operator==(const MeshRange&, const MeshRange&) = default;
};

// A sphere holding every vertex of a mesh, in the mesh's own coordinates: around the middle of its
// bounding box. A mesh without vertices gets radius 0 at the origin.
struct MeshBounds {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
};
MeshBounds mesh_bounds(const Mesh& mesh);

// Every mesh of the list, then their coarse copies level by level, then the renderer's own
// sphere and rock, in one vertex and one index list; each mesh's indices are shifted by the
// vertices that came before it. A copy without triangles is not one worth having: its range is
// its mesh's.
struct PackedMeshes {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  // One per mesh of the list, index = mesh id, then one per coarse copy (the ids of drawn_mesh).
  std::vector<MeshRange> ranges;
  std::vector<MeshBounds> bounds;  // one per mesh of the list
  MeshRange sphere;
  MeshRange asteroid;
  MeshBounds sphere_bounds;
  MeshBounds asteroid_bounds;
};
PackedMeshes pack_meshes(std::span<const Mesh> meshes, const Mesh& sphere, const Mesh& asteroid,
                         std::span<const Mesh> coarse = {});

// The camera's clip volume (depth 0..1) as six planes, each (normal, offset) with the inside
// where dot(normal, p) + offset is not negative; for leaving out what cannot show.
struct Frustum {
  std::array<glm::vec4, 6> planes{};
};
Frustum frustum_of(const glm::mat4& view_proj);
// False only when the sphere lies wholly outside one of the planes. A sphere with a value that is
// not a number is kept: what it draws is the shader's business.
bool may_show(const Frustum& frustum, glm::vec3 centre, float radius);
// The bounds of a mesh placed by an instance's matrix, whose longest column scales the radius.
MeshBounds placed_bounds(const MeshInstance& instance, const MeshBounds& bounds);
// may_show for those.
bool may_show(const Frustum& frustum, const MeshInstance& instance, const MeshBounds& bounds);

// What a frame's camera shows, for leaving out the unit items and asteroids it cannot and for
// drawing the ones that show small with their meshes' coarse copies.
struct CameraCut {
  Frustum frustum;
  std::span<const MeshBounds> meshes;  // by mesh id
  MeshBounds asteroid;
  ScreenScale scale;
  // The coarse copies there are, coarsest last (kDetailLevels, or none).
  std::span<const DetailLevel> levels;
};

// Which copy of its mesh a unit is drawn with: the mesh's own id, or for the copy of level k
// (from 1, the last level whose threshold is above the unit's radius on screen) k times the
// number of meshes plus that id; the renderer packs the copies after the list in level order.
std::uint32_t drawn_mesh(const CameraCut& cut, const UnitInstance& unit);

// A frame's mesh instances in drawing order: the built units, then the ghosts (units under
// construction), then the asteroids. A unit whose build progress is not a number is in neither
// group and is dropped; with a camera cut, so is every item that cannot show, a unit whose mesh
// id names no mesh among them, and the ids are the drawn_mesh ones.
struct UnitDraws {
  std::vector<MeshInstance> instances;
  std::vector<std::uint32_t> built_ids;  // mesh id of each built instance, in order
  std::vector<std::uint32_t> ghost_ids;  // mesh id of each ghost, in order
  std::size_t asteroid_count = 0;
};
// `units` must already be sorted by mesh id for the built instances to form runs; those drawn
// with a coarse copy follow the others, still sorted.
UnitDraws split_units(std::span<const UnitInstance> units, std::span<const MeshInstance> asteroids,
                      const CameraCut* cut = nullptr);

// One instanced draw: `count` instances from `first` of mesh `mesh_id`.
struct InstanceRun {
  std::uint32_t mesh_id = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const InstanceRun&, const InstanceRun&) = default;
};
// Each run of equal ids is one draw; runs whose id is not below `mesh_count` are skipped.
std::vector<InstanceRun> instance_runs(std::span<const std::uint32_t> ids, std::size_t mesh_count);

// Consecutive items of one look: one draw call, so the list's order (which decides how
// translucent items cover each other) is kept.
template <typename Look>
struct LookRun {
  Look look{};
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const LookRun&, const LookRun&) = default;
};

template <typename Look, typename Item, typename Classify>
std::vector<LookRun<Look>> look_runs(std::span<const Item> items, Classify classify) {
  std::vector<LookRun<Look>> runs;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const Look look = classify(items[i]);
    if (runs.empty() || runs.back().look != look) runs.push_back({look, i, 0});
    ++runs.back().count;
  }
  return runs;
}

// What a sprite is drawn with, by its kind: the cheap looks (glow, speck, disc) share one
// pipeline, a ring is drawn as a band around its circle, and each costly look has a shader of its
// own. Kinds are told apart at the half steps as the shaders do; one that is not a number is a
// disc.
enum class SpriteLook : std::uint8_t { kPlain, kRing, kExplosion, kNebula, kWormhole };
SpriteLook sprite_look(float kind);
using SpriteRun = LookRun<SpriteLook>;
std::vector<SpriteRun> sprite_runs(std::span<const SpriteInstance> sprites);

// Each planet look has a shader of its own, picked by the kind's ranges as the shaders did with
// one: above 4.5 a star, above 3.5 lava, 0.5 up to 1.5 gas bands, 1.5 up to 2.5 ocean, anything
// else (ice and a kind that is not a number among it) rocky.
enum class PlanetLook : std::uint8_t { kStar, kLava, kGas, kOcean, kRocky };
PlanetLook planet_look(float kind);
using PlanetRun = LookRun<PlanetLook>;
std::vector<PlanetRun> planet_runs(std::span<const PlanetInstance> planets);

// What one frame drew, as the renderer issued it: for measuring programs that must know their
// scene is still the one they were written for.
struct FrameTally {
  std::uint32_t units = 0;      // built and ghost unit items the camera can see
  std::uint32_t asteroids = 0;  // likewise
  std::uint32_t planets = 0;    // likewise
  std::uint32_t sprites = 0;    // clouds and sprites
  std::uint32_t lines = 0;
  std::uint64_t triangles = 0;  // of the unit, asteroid and planet meshes drawn
  friend bool operator==(const FrameTally&, const FrameTally&) = default;
};

// Side of the square portraits texture: the device's largest 2D texture, at most 3072, rounded
// down to whole 256-pixel tiles.
std::uint32_t portraits_side(std::uint32_t max_texture_dimension_2d);

// Instance buffers start at 64 KiB and double until the frame's bytes fit; they never shrink.
inline constexpr std::uint64_t kInstanceBufferStart = 65'536;
std::uint64_t grown_capacity(std::uint64_t capacity, std::uint64_t bytes);

}  // namespace qv

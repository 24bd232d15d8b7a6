// The renderer's bookkeeping that needs no GPU: packing meshes into one buffer pair, splitting a
// frame's units into instanced draws, and the sizes of the portraits texture and instance buffers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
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

// Every mesh of the list, then the renderer's own sphere and rock, in one vertex and one index
// list; each mesh's indices are shifted by the vertices that came before it.
struct PackedMeshes {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<MeshRange> ranges;  // one per mesh of the list, index = mesh id
  MeshRange sphere;
  MeshRange asteroid;
};
PackedMeshes pack_meshes(std::span<const Mesh> meshes, const Mesh& sphere, const Mesh& asteroid);

// A frame's mesh instances in drawing order: the built units, then the ghosts (units under
// construction), then the asteroids. A unit whose build progress is not a number is in neither
// group and is dropped.
struct UnitDraws {
  std::vector<MeshInstance> instances;
  std::vector<std::uint32_t> built_ids;  // mesh id of each built instance, in order
  std::vector<std::uint32_t> ghost_ids;  // mesh id of each ghost, in order
  std::size_t asteroid_count = 0;
};
// `units` must already be sorted by mesh id for the built instances to form runs.
UnitDraws split_units(std::span<const UnitInstance> units, std::span<const MeshInstance> asteroids);

// One instanced draw: `count` instances from `first` of mesh `mesh_id`.
struct InstanceRun {
  std::uint32_t mesh_id = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const InstanceRun&, const InstanceRun&) = default;
};
// Each run of equal ids is one draw; runs whose id is not below `mesh_count` are skipped.
std::vector<InstanceRun> instance_runs(std::span<const std::uint32_t> ids, std::size_t mesh_count);

// What a sprite is drawn with, by its kind: the cheap looks (glow, speck, disc) share one
// pipeline, a ring is drawn as a band around its circle, and each costly look has a shader of its
// own. Kinds are told apart at the half steps as the shaders do; one that is not a number is a
// disc.
enum class SpriteLook : std::uint8_t { kPlain, kRing, kExplosion, kNebula, kWormhole };
SpriteLook sprite_look(float kind);

// Consecutive sprites of one look: one draw call, so the list's order (which decides how
// translucent sprites cover each other) is kept.
struct SpriteRun {
  SpriteLook look = SpriteLook::kPlain;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const SpriteRun&, const SpriteRun&) = default;
};
std::vector<SpriteRun> sprite_runs(std::span<const SpriteInstance> sprites);

// Side of the square portraits texture: the device's largest 2D texture, at most 3072, rounded
// down to whole 256-pixel tiles.
std::uint32_t portraits_side(std::uint32_t max_texture_dimension_2d);

// Instance buffers start at 64 KiB and double until the frame's bytes fit; they never shrink.
inline constexpr std::uint64_t kInstanceBufferStart = 65'536;
std::uint64_t grown_capacity(std::uint64_t capacity, std::uint64_t bytes);

}  // namespace qv

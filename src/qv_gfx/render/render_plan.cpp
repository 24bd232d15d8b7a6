// Mesh packing, unit draw planning and buffer sizes of the renderer.
#include "qv_gfx/render/render_plan.h"

#include <algorithm>

namespace qv {

namespace {

MeshRange append_mesh(PackedMeshes& packed, const Mesh& mesh) {
  const auto first_index = static_cast<std::uint32_t>(packed.indices.size());
  const auto base = static_cast<std::uint32_t>(packed.vertices.size());
  packed.vertices.insert(packed.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  for (std::uint32_t index : mesh.indices) packed.indices.push_back(index + base);
  return {0, first_index, static_cast<std::uint32_t>(mesh.indices.size())};
}

}  // namespace

PackedMeshes pack_meshes(std::span<const Mesh> meshes, const Mesh& sphere, const Mesh& asteroid) {
  PackedMeshes packed;
  std::size_t vertices = sphere.vertices.size() + asteroid.vertices.size();
  std::size_t indices = sphere.indices.size() + asteroid.indices.size();
  for (const Mesh& mesh : meshes) {
    vertices += mesh.vertices.size();
    indices += mesh.indices.size();
  }
  packed.vertices.reserve(vertices);
  packed.indices.reserve(indices);
  packed.ranges.reserve(meshes.size());
  for (const Mesh& mesh : meshes) packed.ranges.push_back(append_mesh(packed, mesh));
  packed.sphere = append_mesh(packed, sphere);
  packed.asteroid = append_mesh(packed, asteroid);
  return packed;
}

UnitDraws split_units(std::span<const UnitInstance> units, std::span<const MeshInstance> asteroids) {
  UnitDraws draws;
  draws.instances.reserve(units.size() + asteroids.size());
  for (const UnitInstance& unit : units) {
    if (!scene::is_built(unit.instance)) continue;
    draws.instances.push_back(unit.instance);
    draws.built_ids.push_back(unit.mesh_id);
  }
  for (const UnitInstance& unit : units) {
    if (!scene::is_ghost(unit.instance)) continue;
    draws.instances.push_back(unit.instance);
    draws.ghost_ids.push_back(unit.mesh_id);
  }
  draws.instances.insert(draws.instances.end(), asteroids.begin(), asteroids.end());
  draws.asteroid_count = asteroids.size();
  return draws;
}

std::vector<InstanceRun> instance_runs(std::span<const std::uint32_t> ids, std::size_t mesh_count) {
  std::vector<InstanceRun> runs;
  std::size_t i = 0;
  while (i < ids.size()) {
    std::size_t j = i + 1;
    while (j < ids.size() && ids[j] == ids[i]) ++j;
    if (ids[i] < mesh_count) {
      runs.push_back({ids[i], static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i)});
    }
    i = j;
  }
  return runs;
}

SpriteLook sprite_look(float kind) {
  if (kind < 0.5f) return SpriteLook::kPlain;  // glow
  if (kind < 1.5f) return SpriteLook::kRing;
  if (kind < 2.5f) return SpriteLook::kExplosion;
  if (kind < 3.5f) return SpriteLook::kNebula;
  if (kind < 4.5f) return SpriteLook::kWormhole;
  return SpriteLook::kPlain;  // speck, disc, and a kind that is not a number
}

std::vector<SpriteRun> sprite_runs(std::span<const SpriteInstance> sprites) {
  std::vector<SpriteRun> runs;
  for (std::uint32_t i = 0; i < sprites.size(); ++i) {
    const SpriteLook look = sprite_look(sprites[i].prm[0]);
    if (runs.empty() || runs.back().look != look) runs.push_back({look, i, 0});
    ++runs.back().count;
  }
  return runs;
}

std::uint32_t portraits_side(std::uint32_t max_texture_dimension_2d) {
  return std::min(max_texture_dimension_2d, 3072u) / 256 * 256;
}

std::uint64_t grown_capacity(std::uint64_t capacity, std::uint64_t bytes) {
  capacity = std::max<std::uint64_t>(capacity, 1);
  while (capacity < bytes) capacity *= 2;
  return capacity;
}

}  // namespace qv

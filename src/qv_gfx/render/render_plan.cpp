// Mesh packing, unit draw planning and buffer sizes of the renderer.
#include "qv_gfx/render/render_plan.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace qv {

namespace {

// Appends a mesh to the shared arrays and returns where its indices lie. Indices are shifted by
// the number of vertices already packed, read before the insertion: after 100 vertices, index 2
// becomes 102. They then address the shared vertex array directly.
MeshRange append_mesh(PackedMeshes& packed, const Mesh& mesh) {
  const auto first_index = static_cast<std::uint32_t>(packed.indices.size());
  const auto base = static_cast<std::uint32_t>(packed.vertices.size());
  packed.vertices.insert(packed.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  for (std::uint32_t index : mesh.indices) packed.indices.push_back(index + base);
  return {0, first_index, static_cast<std::uint32_t>(mesh.indices.size())};
}

}  // namespace

// Bounding sphere around the centre of the mesh's box. It holds every vertex but need not be the
// smallest such sphere. Vertices at x = 0 and x = 4 alone give centre 2 and radius 2; an empty
// mesh gives default bounds.
MeshBounds mesh_bounds(const Mesh& mesh) {
  if (mesh.vertices.empty()) return {};
  glm::vec3 low(mesh.vertices[0].pos.x, mesh.vertices[0].pos.y, mesh.vertices[0].pos.z);
  glm::vec3 high = low;
  for (const MeshVertex& v : mesh.vertices) {
    const glm::vec3 p(v.pos.x, v.pos.y, v.pos.z);
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  MeshBounds b;
  b.centre = 0.5f * (low + high);
  for (const MeshVertex& v : mesh.vertices) {
    b.radius = std::max(b.radius, glm::length(glm::vec3(v.pos.x, v.pos.y, v.pos.z) - b.centre));
  }
  return b;
}

// Takes the planes from the rows of a clip matrix: a point is inside when -w <= x <= w, -w <= y <=
// w and 0 <= z <= w. Depth starts at 0, so the near plane is row 2 alone. glm stores columns,
// hence the gathering across m[0] to m[3]. The normals point inwards and are not normalised.
Frustum frustum_of(const glm::mat4& m) {
  const auto row = [&m](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  return {{row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(2),
           row(3) - row(2)}};
}

// False means the sphere lies wholly outside one plane. True is no proof of being visible, as a
// sphere near a corner can pass all planes.
bool may_show(const Frustum& frustum, glm::vec3 centre, float radius) {
  for (const glm::vec4& p : frustum.planes) {
    const glm::vec3 n(p);
    // The distance is scaled by the length of the unnormalised normal, so the radius is too: with
    // length 2 and radius 3 the limit is -6.
    if (glm::dot(n, centre) + p.w < -radius * glm::length(n)) return false;
  }
  return true;
}

// Moves bounds into the instance's space: m0 to m2 are the matrix columns and m3 is the
// translation. The radius grows with the longest column, so scales of 1, 2 and 3 turn radius 2
// into 6.
MeshBounds placed_bounds(const MeshInstance& m, const MeshBounds& bounds) {
  const glm::vec3 c = bounds.centre;
  const glm::vec3 centre(m.m0[0] * c.x + m.m1[0] * c.y + m.m2[0] * c.z + m.m3[0],
                         m.m0[1] * c.x + m.m1[1] * c.y + m.m2[1] * c.z + m.m3[1],
                         m.m0[2] * c.x + m.m1[2] * c.y + m.m2[2] * c.z + m.m3[2]);
  const auto length3 = [](const Vec4f& v) { return std::hypot(v[0], v[1], v[2]); };
  const float scale = std::max({length3(m.m0), length3(m.m1), length3(m.m2)});
  return {centre, bounds.radius * scale};
}

bool may_show(const Frustum& frustum, const MeshInstance& m, const MeshBounds& bounds) {
  const MeshBounds placed = placed_bounds(m, bounds);
  return may_show(frustum, placed.centre, placed.radius);
}

// Picks the full mesh or a coarser copy by its size on screen. Copies are numbered level by level
// after the full meshes, matching the ranges of pack_meshes(): with 10 meshes, mesh 3 at level 2
// is 23. Unknown ids come back unchanged.
std::uint32_t drawn_mesh(const CameraCut& cut, const UnitInstance& unit) {
  if (cut.levels.empty() || unit.mesh_id >= cut.meshes.size()) return unit.mesh_id;
  const MeshBounds placed = placed_bounds(unit.instance, cut.meshes[unit.mesh_id]);
  const float radius = screen_radius(cut.scale, placed.centre, placed.radius);
  // Limits must fall from level to level, since the search stops at the first one not undercut:
  // with limits 40 and 12, radius 20 gives level 1 and radius 8 gives level 2.
  std::uint32_t level = 0;
  while (level < cut.levels.size() && radius < cut.levels[level].below_pixels) ++level;
  return level * static_cast<std::uint32_t>(cut.meshes.size()) + unit.mesh_id;
}

// Packs everything into one vertex and one index array. Ranges list the full meshes, then the
// coarse copies; bounds exist for full meshes only.
PackedMeshes pack_meshes(std::span<const Mesh> meshes, const Mesh& sphere, const Mesh& asteroid,
                         std::span<const Mesh> coarse) {
  PackedMeshes packed;
  std::size_t vertices = sphere.vertices.size() + asteroid.vertices.size();
  std::size_t indices = sphere.indices.size() + asteroid.indices.size();
  for (const std::span<const Mesh> list : {meshes, coarse}) {
    for (const Mesh& mesh : list) {
      vertices += mesh.vertices.size();
      indices += mesh.indices.size();
    }
  }
  packed.vertices.reserve(vertices);
  packed.indices.reserve(indices);
  packed.ranges.reserve(meshes.size() + coarse.size());
  for (const Mesh& mesh : meshes) {
    packed.ranges.push_back(append_mesh(packed, mesh));
    packed.bounds.push_back(mesh_bounds(mesh));
  }
  for (std::size_t k = 0; k < coarse.size(); ++k) {
    // An empty copy borrows the range of its full mesh. The remainder finds it because each level
    // lists its copies in mesh order: with 10 meshes, copy 13 belongs to mesh 3.
    packed.ranges.push_back(coarse[k].indices.empty() && !meshes.empty()
                                ? packed.ranges[k % meshes.size()]
                                : append_mesh(packed, coarse[k]));
  }
  packed.sphere = append_mesh(packed, sphere);
  packed.asteroid = append_mesh(packed, asteroid);
  packed.sphere_bounds = mesh_bounds(sphere);
  packed.asteroid_bounds = mesh_bounds(asteroid);
  return packed;
}

// Lays out the instances as built units, then ghosts, then asteroids; the id lists and
// asteroid_count give the length of each section. Without a cut nothing is culled and no coarse
// copy is chosen.
UnitDraws split_units(std::span<const UnitInstance> units, std::span<const MeshInstance> asteroids,
                      const CameraCut* cut) {
  const auto shows = [cut](const UnitInstance& unit) {
    if (cut == nullptr) return true;
    // The id is checked first, as it indexes the bounds; with a cut, units of unknown meshes are
    // dropped.
    return unit.mesh_id < cut->meshes.size() &&
           may_show(cut->frustum, unit.instance, cut->meshes[unit.mesh_id]);
  };
  UnitDraws draws;
  draws.instances.reserve(units.size() + asteroids.size());
  const auto drawn = [cut](const UnitInstance& unit) {
    return cut == nullptr ? unit.mesh_id : drawn_mesh(*cut, unit);
  };
  for (const UnitInstance& unit : units) {
    if (!scene::is_built(unit.instance) || !shows(unit)) continue;
    draws.instances.push_back(unit.instance);
    draws.built_ids.push_back(drawn(unit));
  }
  // Coarse copies are numbered after every mesh: moving them behind the rest, in order, keeps each
  // copy's instances together.
  if (!std::is_sorted(draws.built_ids.begin(), draws.built_ids.end())) {
    // Sorts positions rather than records, so that instances and ids are reordered alike.
    std::vector<std::size_t> order(draws.built_ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&draws](std::size_t a, std::size_t b) {
      return draws.built_ids[a] < draws.built_ids[b];
    });
    UnitDraws sorted;
    for (std::size_t i : order) {
      sorted.instances.push_back(draws.instances[i]);
      sorted.built_ids.push_back(draws.built_ids[i]);
    }
    draws.instances = std::move(sorted.instances);
    draws.built_ids = std::move(sorted.built_ids);
  }
  // Has to come after the sorting, which replaces draws.instances with the built units alone.
  for (const UnitInstance& unit : units) {
    if (!scene::is_ghost(unit.instance) || !shows(unit)) continue;
    draws.instances.push_back(unit.instance);
    draws.ghost_ids.push_back(drawn(unit));
  }
  for (const MeshInstance& rock : asteroids) {
    if (cut != nullptr && !may_show(cut->frustum, rock, cut->asteroid)) continue;
    draws.instances.push_back(rock);
    ++draws.asteroid_count;
  }
  return draws;
}

// Joins neighbouring equal ids into one draw of mesh, first instance and count: 2, 2, 5 gives {2,
// 0, 2} and {5, 2, 1}. Ids from mesh_count up get no run, but their instances still count towards
// later starts.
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

// Kinds are whole numbers stored as floats, so the limits lie halfway between them.
SpriteLook sprite_look(float kind) {
  if (kind < 0.5f) return SpriteLook::kPlain;  // glow
  if (kind < 1.5f) return SpriteLook::kRing;
  if (kind < 2.5f) return SpriteLook::kExplosion;
  if (kind < 3.5f) return SpriteLook::kNebula;
  if (kind < 4.5f) return SpriteLook::kWormhole;
  return SpriteLook::kPlain;  // speck, disc, and a kind that is not a number
}

std::vector<SpriteRun> sprite_runs(std::span<const SpriteInstance> sprites) {
  return look_runs<SpriteLook>(sprites, [](const SpriteInstance& s) { return sprite_look(s.prm[0]); });
}

// Kind 1 is gas, 2 ocean, 4 lava and 5 star; others, such as 0, 3 or not a number, fall through to
// rocky.
PlanetLook planet_look(float kind) {
  if (kind > 4.5f) return PlanetLook::kStar;
  if (kind > 3.5f) return PlanetLook::kLava;
  if (kind >= 0.5f && kind < 1.5f) return PlanetLook::kGas;
  if (kind >= 1.5f && kind < 2.5f) return PlanetLook::kOcean;
  return PlanetLook::kRocky;
}

std::vector<PlanetRun> planet_runs(std::span<const PlanetInstance> planets) {
  return look_runs<PlanetLook>(planets,
                               [](const PlanetInstance& p) { return planet_look(p.prm[1]); });
}

// Rounds down to a multiple of 256, at most 3072: a limit of 2000 gives 1792.
std::uint32_t portraits_side(std::uint32_t max_texture_dimension_2d) {
  return std::min(max_texture_dimension_2d, 3072u) / 256 * 256;
}

// Doubles until the bytes fit and never shrinks: 256 for 1000 bytes gives 1024. Zero is raised to
// 1 first, as doubling it would loop forever.
std::uint64_t grown_capacity(std::uint64_t capacity, std::uint64_t bytes) {
  capacity = std::max<std::uint64_t>(capacity, 1);
  while (capacity < bytes) capacity *= 2;
  return capacity;
}

}  // namespace qv

// Mesh assembly: appending through a transform and pushing flat triangles and quads.
#include "qv_gfx/meshgen/mesh.h"

#include <algorithm>

namespace qv {

namespace {

std::uint32_t vertex_count(const Mesh& mesh) {
  return static_cast<std::uint32_t>(mesh.vertices.size());
}

MeshVertex flat_vertex(Vec3f pos, Vec3f normal, const Material& material, float stamp) {
  return MeshVertex{pos, normal, material.color, material.paint, 1.0f, stamp};
}

MeshVertex transformed(MeshVertex v, const Basis& basis, Vec3f offset) {
  v.pos = basis.apply(v.pos) + offset;
  // The same matrix, not its inverse transpose: callers use near-uniform bases and the small tilt
  // under stretching is part of the look.
  v.normal = normalise_or_zero(basis.apply(v.normal));
  return v;
}

// Room for `extra` more elements. A plan appends hundreds of small parts to one mesh: reserving
// exactly what each append needs would move the whole array every time, so capacity at least
// doubles as push_back's would.
template <typename T>
void make_room(std::vector<T>& items, std::size_t extra) {
  const std::size_t needed = items.size() + extra;
  if (needed > items.capacity()) items.reserve(std::max(needed, 2 * items.capacity()));
}

}  // namespace

void Mesh::transform(std::vector<MeshVertex>& vertices, const Basis& basis, Vec3f offset) {
  for (MeshVertex& v : vertices) v = transformed(v, basis, offset);
}

void Mesh::append(const Mesh& other, const Basis& basis, Vec3f offset) {
  if (&other == this) {
    const Mesh copy = other;
    append(copy, basis, offset);
    return;
  }
  const std::uint32_t n = vertex_count(*this);
  make_room(vertices, other.vertices.size());
  for (const MeshVertex& v : other.vertices) vertices.push_back(transformed(v, basis, offset));
  make_room(indices, other.indices.size());
  for (std::uint32_t i : other.indices) indices.push_back(i + n);
}

void Mesh::merge(const Mesh& other) { append(other, Basis{}, Vec3f{}); }

std::uint32_t Mesh::tri(Vec3f p0, Vec3f p1, Vec3f p2, const Material& material) {
  const std::uint32_t n = vertex_count(*this);
  const Vec3f normal = normalise_or_zero(cross(p1 - p0, p2 - p0));
  for (Vec3f p : {p0, p1, p2}) vertices.push_back(flat_vertex(p, normal, material, stamp));
  indices.insert(indices.end(), {n, n + 1, n + 2});
  return n + 2;
}

std::uint32_t Mesh::quad(Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, Vec3f normal,
                         const Material& material) {
  const std::uint32_t n = vertex_count(*this);
  for (Vec3f p : {p0, p1, p2, p3}) vertices.push_back(flat_vertex(p, normal, material, stamp));
  indices.insert(indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
  return n + 3;
}

void Mesh::face_quad(Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, const Material& material,
                     Vec3f away_from) {
  Vec3f normal = normalise_or_zero(cross(p2 - p0, p3 - p1));
  const Vec3f centre = (p0 + p1 + p2 + p3) * 0.25f;
  if (dot(normal, centre - away_from) < 0.0f) normal = -normal;
  // Only the normal turns; the index order stays, since the mesh pipelines draw both faces.
  quad(p0, p1, p2, p3, normal, material);
}

bool Mesh::well_formed() const {
  if (indices.size() % 3 != 0) return false;
  for (std::uint32_t i : indices) {
    if (i >= vertices.size()) return false;
  }
  return true;
}

}  // namespace qv

// Baked ambient occlusion: voxelise the mesh once, then cast a short fan of rays from each vertex.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_math/convert.h"

namespace qv {

namespace {

// The largest side of the bounds is split into this many cells; the margin leaves room for rays
// leaving the surface, and the cap bounds the grid at 60^3 bytes.
constexpr float kCellsAcross = 44.0f;
constexpr int kMarginCells = 3;
constexpr int kMaxCells = 60;
// Sample spacing along a triangle, in cells, and the most samples per edge direction.
constexpr float kSampleSpacing = 0.5f;
constexpr int kMaxSamples = 120;
// Rays leave from just above the surface so a vertex does not see its own face.
constexpr float kStartLift = 1.1f;
constexpr int kRays = 10;
constexpr int kSteps = 8;
// The occlusion of all ten rays hitting at once is pushed past the floor, so deep creases read
// as properly dark.
constexpr float kStrength = 1.15f;
constexpr float kFloor = 0.2f;

struct Grid {
  Vec3f origin;
  float cell = 1.0f;
  std::array<int, 3> size{};
  std::vector<std::uint8_t> occupied;

  // The flat index of p's cell, or -1 outside the grid. Called tens of millions of times per mesh
  // list, so floor and the saturating conversion are replaced by what they amount to here: a
  // coordinate in [0, size) truncates to its floor, anything below or at or above the size is
  // outside, and NaN, which the saturating conversion turned into 0, still lands in the first
  // cell. The divisions stay divisions: a multiplication by the reciprocal would move points on
  // cell borders into the next cell.
  std::int64_t cell_of(Vec3f p) const {
    const std::array<float, 3> rel = {(p.x - origin.x) / cell, (p.y - origin.y) / cell,
                                      (p.z - origin.z) / cell};
    std::int64_t flat = 0;
    for (int a = 2; a >= 0; --a) {
      const float r = std::isnan(rel[a]) ? 0.0f : rel[a];
      if (!(r >= 0.0f && r < static_cast<float>(size[a]))) return -1;
      flat = flat * size[a] + static_cast<int>(r);
    }
    return flat;
  }
};

// Ten directions spread over the upper hemisphere, in the frame (bitangent, tangent, normal):
// heights evenly between 0.19 and 0.91, turned by the golden angle.
std::array<Vec3f, kRays> ray_directions() {
  std::array<Vec3f, kRays> dirs{};
  for (int i = 0; i < kRays; ++i) {
    const float z = 0.15f + 0.8f * (static_cast<float>(i) + 0.5f) / static_cast<float>(kRays);
    const float r = std::sqrt(1.0f - z * z);
    const float azimuth = 2.399963f * static_cast<float>(i);
    dirs[i] = {r * std::cos(azimuth), r * std::sin(azimuth), z};
  }
  return dirs;
}

Grid empty_grid(const std::vector<MeshVertex>& vertices) {
  Vec3f lo = vertices.front().pos, hi = lo;
  for (const MeshVertex& v : vertices) {
    lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
    hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
  }
  const std::array<float, 3> extent = {std::max(hi.x - lo.x, 0.001f), std::max(hi.y - lo.y, 0.001f),
                                       std::max(hi.z - lo.z, 0.001f)};
  Grid g;
  g.cell = std::max({extent[0], extent[1], extent[2]}) / kCellsAcross;
  const float margin = static_cast<float>(kMarginCells) * g.cell;
  g.origin = lo - Vec3f{margin, margin, margin};
  for (int a = 0; a < 3; ++a) {
    const int cells = saturate_cast<int>(std::ceil(extent[a] / g.cell));
    g.size[a] = std::min(cells + 2 * kMarginCells, kMaxCells);
  }
  g.occupied.assign(static_cast<std::size_t>(g.size[0]) * g.size[1] * g.size[2], 0);
  return g;
}

void voxelise(Grid& g, const Mesh& mesh) {
  const std::size_t n = mesh.vertices.size();
  std::array<float, kMaxSamples + 1> fraction{};
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia >= n || ib >= n || ic >= n) continue;
    // Engine glow is light, not matter.
    if (mesh.vertices[ia].paint == paint::kGlow) continue;
    const Vec3f a = mesh.vertices[ia].pos;
    const Vec3f ab = mesh.vertices[ib].pos - a;
    const Vec3f ac = mesh.vertices[ic].pos - a;
    const float longest = std::max({length(ab), length(ac), length(ac - ab)});
    const int k = std::clamp(saturate_cast<int>(std::ceil(longest / (kSampleSpacing * g.cell))), 1,
                             kMaxSamples);
    const float kf = static_cast<float>(k);
    for (int i = 0; i <= k; ++i) fraction[i] = static_cast<float>(i) / kf;
    for (int i = 0; i <= k; ++i) {
      const Vec3f row = a + ab * fraction[i];
      for (int j = 0; j <= k - i; ++j) {
        const std::int64_t cell = g.cell_of(row + ac * fraction[j]);
        if (cell >= 0) g.occupied[static_cast<std::size_t>(cell)] = 1;
      }
    }
  }
}

}  // namespace

void Mesh::bake_ao() {
  if (vertices.empty()) return;
  Grid g = empty_grid(vertices);
  voxelise(g, *this);
  static const std::array<Vec3f, kRays> dirs = ray_directions();

  for (MeshVertex& v : vertices) {
    // Emitters are not shaded by their surroundings; zero normals have no hemisphere to sample.
    if (v.paint == paint::kGlow || v.paint == paint::kLight) continue;
    if (dot(v.normal, v.normal) < 0.5f) continue;
    const Vec3f n = normalise_or_zero(v.normal);
    const Vec3f up = std::fabs(n.y) < 0.95f ? Vec3f{0.0f, 1.0f, 0.0f} : Vec3f{0.0f, 0.0f, 1.0f};
    const Vec3f t = normalise_or_zero(cross(n, up));
    const Vec3f b = cross(t, n);
    const Vec3f start = v.pos + v.normal * (kStartLift * g.cell);

    float hits = 0.0f;
    for (const Vec3f& d : dirs) {
      const Vec3f dir = b * d.x + t * d.y + n * d.z;
      for (int s = 1; s <= kSteps; ++s) {
        const std::int64_t cell = g.cell_of(start + dir * (static_cast<float>(s) * g.cell));
        if (cell >= 0 && g.occupied[static_cast<std::size_t>(cell)] != 0) {
          // Nearer hits occlude more.
          hits += 1.0f - static_cast<float>(s - 1) / 9.0f;
          break;
        }
      }
    }
    v.ao = std::clamp(1.0f - kStrength * hits / static_cast<float>(kRays), kFloor, 1.0f);
  }
}

}  // namespace qv

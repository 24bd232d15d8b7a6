// Baked ambient occlusion: voxelise the mesh once, then cast a short fan of rays from each vertex.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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
constexpr int kSteps = 8;  // two groups of four lookups
// The occlusion of all ten rays hitting at once is pushed past the floor, so deep creases read
// as properly dark.
constexpr float kStrength = 1.15f;
constexpr float kFloor = 0.2f;

// Four floats or ints in one register. Each lane of an operation is rounded exactly as the same
// scalar operation would be, so four cells cost about what one did.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

Float4 splat(float v) { return Float4{v, v, v, v}; }
Float4 load4(const float* from) {
  Float4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// The occupancy grid, a byte per cell: the voxeliser marks the same cell many times in a row, and
// plain byte stores do not wait for each other as read-modify-writes of one bit-set word would.
// Rows are laid out with power-of-two strides, so a cell's flat index is two shifts and two ors;
// the byte after the last row stands for every point outside the grid and is always clear when
// rays are cast.
struct Grid {
  Vec3f origin;
  float cell = 1.0f;
  std::array<int, 3> size{};
  int shift_y = 0;  // log2 of the x stride and of the x * y stride
  int shift_z = 0;
  std::int32_t outside = 0;
  std::vector<std::uint8_t> occupied;

  std::uint32_t is_occupied(std::int32_t flat) const {
    return occupied[static_cast<std::uint32_t>(flat)];
  }

  // The flat indices of four points' cells, `outside` for each point outside the grid. A cell is
  // the floor of (p - origin) / cell on each axis. Tens of millions of points are looked up per
  // mesh list, so the floor is taken as what it amounts to here: a coordinate in [0, size)
  // truncates to it, anything below 0 or at or above the size is outside, and NaN lands in the
  // first cell. The divisions stay divisions: a multiplication by the reciprocal would move
  // points on cell borders into the next cell.
  Int4 cells_of(Float4 x, Float4 y, Float4 z) const {
    Int4 inside = ~Int4{};
    const Int4 ix = axis_cells(x, origin.x, size[0], inside);
    const Int4 iy = axis_cells(y, origin.y, size[1], inside);
    const Int4 iz = axis_cells(z, origin.z, size[2], inside);
    const Int4 flat = (iz << shift_z) | (iy << shift_y) | ix;
    return (flat & inside) | (outside & ~inside);
  }

 private:
  Int4 axis_cells(Float4 p, float from, int cells, Int4& inside) const {
    Float4 rel = (p - splat(from)) / splat(cell);
    rel = reinterpret_cast<Float4>(reinterpret_cast<Int4>(rel) & (rel == rel));
    const Int4 in = (rel >= splat(0.0f)) & (rel < splat(static_cast<float>(cells)));
    inside &= in;
    // Lanes outside become 0 so the conversion never sees a value out of its range.
    return __builtin_convertvector(reinterpret_cast<Float4>(reinterpret_cast<Int4>(rel) & in),
                                   Int4);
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

// What a hit at step s (index s - 1) adds to a vertex's hits: nearer hits occlude more. The last
// entry, zero, is what a ray that hits nothing adds.
std::array<float, kSteps + 1> hit_weights() {
  std::array<float, kSteps + 1> weights{};
  for (int s = 1; s <= kSteps; ++s) weights[s - 1] = 1.0f - static_cast<float>(s - 1) / 9.0f;
  return weights;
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
  g.shift_y = std::bit_width(static_cast<unsigned>(g.size[0] - 1));
  g.shift_z = g.shift_y + std::bit_width(static_cast<unsigned>(g.size[1] - 1));
  g.outside = g.size[2] << g.shift_z;
  g.occupied.assign(static_cast<std::size_t>(g.outside) + 1, 0);
  return g;
}

void voxelise(Grid& g, const Mesh& mesh) {
  const std::size_t n = mesh.vertices.size();
  // i / k for every sample index, padded to whole groups of four; lanes past a row's end are
  // looked up and sent to the outside cell.
  std::array<float, (kMaxSamples + 4) / 4 * 4> fraction{};
  // Held apart from the grid: byte stores could otherwise alias the vector's own pointer, which
  // would be reloaded after every one of them.
  std::uint8_t* const occupied = g.occupied.data();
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
    // Sample (i, j) is a + ab * (i / k) + ac * (j / k), summed in that order.
    for (int i = 0; i <= k; ++i) {
      const Vec3f row = a + ab * fraction[i];
      const int last = k - i;
      for (int j = 0; j <= last; j += 4) {
        const Float4 f = load4(&fraction[j]);
        const Int4 cells = g.cells_of(splat(row.x) + splat(ac.x) * f, splat(row.y) + splat(ac.y) * f,
                                      splat(row.z) + splat(ac.z) * f);
        const Int4 in_row = (Int4{0, 1, 2, 3} + j) <= last;
        const Int4 marked = (cells & in_row) | (g.outside & ~in_row);
        for (int lane = 0; lane < 4; ++lane) occupied[static_cast<std::uint32_t>(marked[lane])] = 1;
      }
    }
  }
  occupied[g.outside] = 0;
}

}  // namespace

void Mesh::bake_ao() {
  if (vertices.empty()) return;
  Grid g = empty_grid(vertices);
  voxelise(g, *this);
  static const std::array<Vec3f, kRays> dirs = ray_directions();
  static const std::array<float, kSteps + 1> nearness = hit_weights();
  std::array<float, kSteps> step_lengths;
  for (int s = 1; s <= kSteps; ++s) step_lengths[s - 1] = static_cast<float>(s) * g.cell;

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
      // Step s lies at start + dir * (s * cell), and the first step whose cell holds matter
      // counts. All eight steps are looked up, four at a time, and the first hit is picked
      // without a branch: whether a ray is blocked cannot be guessed, and a missed guess cost
      // more than the far steps' lookups.
      unsigned blocked = 1u << kSteps;  // a ninth step that always hits, weighing nothing
      for (int group = 0; group < kSteps / 4; ++group) {
        const Float4 along = load4(&step_lengths[4 * group]);
        const Int4 cells = g.cells_of(splat(start.x) + splat(dir.x) * along,
                                      splat(start.y) + splat(dir.y) * along,
                                      splat(start.z) + splat(dir.z) * along);
        for (int lane = 0; lane < 4; ++lane) {
          blocked |= g.is_occupied(cells[lane]) << (4 * group + lane);
        }
      }
      // Adding the zero weight of a clear ray leaves the sum as it was, to the bit.
      hits += nearness[std::countr_zero(blocked)];
    }
    v.ao = std::clamp(1.0f - kStrength * hits / static_cast<float>(kRays), kFloor, 1.0f);
  }
}

}  // namespace qv

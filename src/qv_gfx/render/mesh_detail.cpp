// Coarse copies of meshes by vertex clustering, and the size a placed mesh shows on screen.
#include "qv_gfx/render/mesh_detail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

namespace qv {

namespace {

// Which of 5 x 5 x 5 directions a normal points to: vertices of faces that meet at more than
// about 30 degrees fall into different buckets and keep their own normals.
std::uint32_t normal_bucket(Vec3f n) {
  const auto step = [](float v) {
    const float r = std::round(std::clamp(v, -1.0f, 1.0f) * 2.0f);
    return static_cast<std::uint32_t>((r == r ? r : 0.0f) + 2.0f);
  };
  return step(n.x) + 5 * step(n.y) + 25 * step(n.z);
}

// Numbers 64-bit keys in order of first sight: an open-addressing table sized once for at most
// `most` keys (std::unordered_map made the copies of the whole mesh list take half a second).
class KeyNumbers {
 public:
  explicit KeyNumbers(std::size_t most) {
    std::size_t capacity = 16;
    while (2 * capacity < 3 * most) capacity *= 2;
    slots_.assign(capacity, {0, kEmpty});
  }
  // The key's number, and whether it is new.
  std::pair<std::uint32_t, bool> number(std::uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i].second != kEmpty) {
      if (slots_[i].first == key) return {slots_[i].second, false};
      i = (i + 1) & mask;
    }
    slots_[i] = {key, count_};
    return {count_++, true};
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::pair<std::uint64_t, std::uint32_t>> slots_;
  std::uint32_t count_ = 0;
};

// The sums behind one merged vertex: a cube's position, or the shared attributes of its vertices
// of one paint and direction.
struct ClusterSum {
  Vec3f pos;
  Vec3f normal;
  Vec3f color;
  float ao = 0.0f;
  float count = 0.0f;
  const MeshVertex* first = nullptr;
};

void gather(ClusterSum& s, const MeshVertex& v) {
  if (s.first == nullptr) s.first = &v;
  s.pos += v.pos;
  s.normal += v.normal;
  s.color += v.color;
  s.ao += v.ao;
  s.count += 1.0f;
}

}  // namespace

Mesh coarse_mesh(const Mesh& mesh, std::uint32_t cells) {
  if (cells == 0 || cells >= (1u << 21) || mesh.indices.size() < 3 ||
      mesh.vertices.size() >= (1u << 21) ||
      !mesh.well_formed()) {
    return mesh;
  }
  Vec3f low = mesh.vertices[0].pos, high = low;
  for (const MeshVertex& v : mesh.vertices) {
    low = {std::min(low.x, v.pos.x), std::min(low.y, v.pos.y), std::min(low.z, v.pos.z)};
    high = {std::max(high.x, v.pos.x), std::max(high.y, v.pos.y), std::max(high.z, v.pos.z)};
  }
  const Vec3f centre = 0.5f * (low + high);
  float radius = 0.0f;
  for (const MeshVertex& v : mesh.vertices) radius = std::max(radius, length(v.pos - centre));
  if (!(radius > 0.0f) || !std::isfinite(radius)) return mesh;

  const float cell = 2.0f * radius / static_cast<float>(cells);
  const Vec3f origin = centre - Vec3f{radius, radius, radius};
  const auto axis = [&](float p, float o) {
    const float k = std::floor((p - o) / cell);
    return static_cast<std::uint64_t>(std::clamp(k == k ? k : 0.0f, 0.0f,
                                                 static_cast<float>(cells - 1)));
  };

  // Each vertex's cube and attribute group, numbered in order of first use. Cube numbers fit 21
  // bits (checked above), so three of them make one key.
  KeyNumbers cube_ids(mesh.vertices.size()), group_ids(mesh.vertices.size());
  std::vector<float> paints;  // the few paint codes seen, by first use
  std::vector<ClusterSum> cubes, groups;
  cubes.reserve(mesh.vertices.size());
  groups.reserve(mesh.vertices.size());
  std::vector<std::uint32_t> cube_of(mesh.vertices.size()), group_of(mesh.vertices.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshVertex& v = mesh.vertices[i];
    const std::uint64_t key = axis(v.pos.x, origin.x) | axis(v.pos.y, origin.y) << 21 |
                              axis(v.pos.z, origin.z) << 42;
    const auto [cube, new_cube] = cube_ids.number(key);
    if (new_cube) cubes.emplace_back();
    gather(cubes[cube], v);
    cube_of[i] = cube;

    auto paint = std::find_if(paints.begin(), paints.end(), [&v](float p) {
      return std::bit_cast<std::uint32_t>(p) == std::bit_cast<std::uint32_t>(v.paint);
    });
    if (paint == paints.end()) paint = paints.insert(paints.end(), v.paint);
    const std::uint64_t group_key = std::uint64_t{cube} << 32 |
                                    static_cast<std::uint64_t>(paint - paints.begin()) << 8 |
                                    normal_bucket(v.normal);
    const auto [group, new_group] = group_ids.number(group_key);
    if (new_group) groups.emplace_back();
    gather(groups[group], v);
    group_of[i] = group;
  }

  Mesh out;
  out.stamp = mesh.stamp;
  out.vertices.reserve(groups.size());
  out.indices.reserve(mesh.indices.size());
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> emitted(groups.size(), kUnused);
  const auto vertex_of = [&](std::uint32_t corner) {
    const std::uint32_t g = group_of[corner];
    if (emitted[g] == kUnused) {
      const ClusterSum& cube = cubes[cube_of[corner]];
      const ClusterSum& s = groups[g];
      MeshVertex v = *s.first;
      v.pos = cube.pos * (1.0f / cube.count);
      v.normal = normalise_or_zero(s.normal);
      v.color = s.color * (1.0f / s.count);
      v.ao = s.ao / s.count;
      emitted[g] = static_cast<std::uint32_t>(out.vertices.size());
      out.vertices.push_back(v);
    }
    return emitted[g];
  };
  KeyNumbers spanned(mesh.indices.size() / 3);
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    std::array<std::uint64_t, 3> span = {cube_of[a], cube_of[b], cube_of[c]};
    std::sort(span.begin(), span.end());
    if (span[0] == span[1] || span[1] == span[2]) continue;
    if (!spanned.number(span[0] | span[1] << 21 | span[2] << 42).second) continue;
    out.indices.insert(out.indices.end(), {vertex_of(a), vertex_of(b), vertex_of(c)});
  }
  return out;
}

ScreenScale screen_scale(const glm::mat4& m, std::uint32_t height) {
  // The projection scales the camera's up axis by its focal factor and nothing else does, so the
  // length of the clip-y row's direction is that factor.
  const glm::vec3 y_row(m[0][1], m[1][1], m[2][1]);
  return {glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3]),
          glm::length(y_row) * 0.5f * static_cast<float>(height)};
}

float screen_radius(const ScreenScale& scale, glm::vec3 centre, float radius) {
  const float w = glm::dot(glm::vec3(scale.w_row), centre) + scale.w_row.w;
  if (!(w > radius)) return std::numeric_limits<float>::infinity();
  return radius * scale.pixels_per_unit / w;
}

}  // namespace qv

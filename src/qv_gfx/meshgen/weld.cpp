// Normal welding: coincident positions share one area-weighted normal, hard edges excepted.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_math/convert.h"

namespace qv {

namespace {

// Positions weld when they agree to 1/2000 of a model unit.
constexpr float kWeldScale = 2000.0f;
// A vertex keeps its own normal when the welded one turns more than about 101.5 degrees away:
// that is a crease meant to stay hard (a thin fin's two faces, a cap's rim).
constexpr float kKeepOwnBelow = -0.2f;

struct Key {
  std::int64_t x, y, z;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(k.y) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k.z) + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

// Rounds half away from zero; a NaN coordinate keys as 0.
Key weld_key(Vec3f p) {
  return {nearest<std::int64_t>(p.x * kWeldScale), nearest<std::int64_t>(p.y * kWeldScale),
          nearest<std::int64_t>(p.z * kWeldScale)};
}

}  // namespace

void Mesh::smooth_normals() {
  const std::size_t n = vertices.size();
  // Each vertex gets the number of its weld group; sums are kept per group, in triangle order.
  std::vector<std::uint32_t> group(n);
  std::unordered_map<Key, std::uint32_t, KeyHash> groups;
  groups.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto next = static_cast<std::uint32_t>(groups.size());
    group[i] = groups.try_emplace(weld_key(vertices[i].pos), next).first->second;
  }

  std::vector<Vec3f> sum(groups.size());
  std::vector<bool> has_sum(groups.size(), false);
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= n || b >= n || c >= n) continue;
    const Vec3f pa = vertices[a].pos;
    // Not normalised, so larger faces weigh more; each face votes on the side its first vertex's
    // normal already faces.
    Vec3f f = cross(vertices[b].pos - pa, vertices[c].pos - pa);
    if (dot(vertices[a].normal, f) < 0.0f) f = -f;
    for (std::uint32_t v : {a, b, c}) {
      sum[group[v]] += f;
      has_sum[group[v]] = true;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    if (!has_sum[group[i]]) continue;
    const Vec3f s = normalise_or_zero(sum[group[i]]);
    if (dot(vertices[i].normal, s) > kKeepOwnBelow) vertices[i].normal = s;
  }
}

}  // namespace qv

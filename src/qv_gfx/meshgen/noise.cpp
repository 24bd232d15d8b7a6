// Value noise and noise displacement of a mesh.
#include "qv_gfx/meshgen/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "qv_gfx/meshgen/mesh.h"

namespace qv::meshgen {

namespace {

// The classic sine hash: cheap, and smooth enough once blended.
float lattice(float x, float y, float z) {
  const float h = std::sin(127.1f * x + 311.7f * y + 74.7f * z) * 43758.547f;
  return h - std::floor(h);
}

float mix(float a, float b, float w) { return a + (b - a) * w; }
float smooth(float f) { return f * f * (3.0f - 2.0f * f); }

}  // namespace

float value_noise(Vec3f p) {
  const float ix = std::floor(p.x), iy = std::floor(p.y), iz = std::floor(p.z);
  const float wx = smooth(p.x - ix), wy = smooth(p.y - iy), wz = smooth(p.z - iz);
  const float x00 = mix(lattice(ix, iy, iz), lattice(ix + 1.0f, iy, iz), wx);
  const float x10 = mix(lattice(ix, iy + 1.0f, iz), lattice(ix + 1.0f, iy + 1.0f, iz), wx);
  const float x01 = mix(lattice(ix, iy, iz + 1.0f), lattice(ix + 1.0f, iy, iz + 1.0f), wx);
  const float x11 =
      mix(lattice(ix, iy + 1.0f, iz + 1.0f), lattice(ix + 1.0f, iy + 1.0f, iz + 1.0f), wx);
  const float v = mix(mix(x00, x10, wy), mix(x01, x11, wy), wz);
  // Blending values just under 1 can round up to 1; keep the half-open range callers rely on.
  return std::min(v, 0x1.fffffep-1f);
}

}  // namespace qv::meshgen

namespace qv {

namespace {

// A position by its bits: vertices with equal bits move identically.
using PositionBits = std::array<std::uint32_t, 3>;

PositionBits bits_of(Vec3f p) {
  PositionBits bits;
  std::memcpy(bits.data(), &p, sizeof bits);
  return bits;
}

struct PositionBitsHash {
  std::size_t operator()(const PositionBits& b) const {
    std::uint64_t h = b[0] * 0x9E3779B97F4A7C15ULL;
    h ^= b[1] + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    h ^= b[2] + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

void Mesh::displace(float amplitude, float frequency, float offset) {
  const float swing = 2.0f * amplitude;
  // A position is shared by about two vertices on average (faces meeting at a corner, seams), and
  // its 24 sines dominate the cost: each distinct position is moved once and the rest copy it.
  std::unordered_map<PositionBits, Vec3f, PositionBitsHash> moved;
  moved.reserve(vertices.size());
  for (MeshVertex& v : vertices) {
    const auto [entry, first] = moved.try_emplace(bits_of(v.pos));
    if (first) {
      // Each axis reads the same field at a shifted point, so the three moves are uncorrelated;
      // coincident vertices read the same values and seams stay closed.
      const Vec3f q = v.pos * frequency + Vec3f{offset, offset, offset};
      Vec3f p = v.pos;
      p.x += swing * (meshgen::value_noise(q) - 0.5f);
      p.y += swing * (meshgen::value_noise(q + Vec3f{17.3f, 17.3f, 17.3f}) - 0.5f);
      p.z += swing * (meshgen::value_noise(q + Vec3f{41.7f, 41.7f, 41.7f}) - 0.5f);
      entry->second = p;
    }
    v.pos = entry->second;
  }
  smooth_normals();
}

}  // namespace qv

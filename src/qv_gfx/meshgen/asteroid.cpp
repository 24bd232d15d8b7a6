// The asteroid: a noise-swollen ellipsoid.
#include "qv_gfx/meshgen/meshgen.h"

namespace qv::meshgen {

Mesh asteroid_mesh(std::uint32_t seed) {
  Mesh m;
  ellipsoid(m, Vec3f{}, {1.0f, 0.7f, 0.85f}, 10, Material{{0.42f, 0.39f, 0.36f}, paint::kRock});
  // Folding the seed keeps the noise lookups near the origin, where floats are fine-grained.
  const auto s = static_cast<float>(seed % 97);
  const Vec3f shift{s, s, s};
  for (MeshVertex& v : m.vertices) {
    // Radial only: coincident seam and pole vertices scale alike and stay welded.
    const float k = 0.78f + 0.45f * value_noise(v.pos * 2.2f + shift) +
                    0.12f * value_noise(v.pos * 6.0f + shift);
    v.pos = v.pos * k;
  }
  m.smooth_normals();
  return m;
}

}  // namespace qv::meshgen

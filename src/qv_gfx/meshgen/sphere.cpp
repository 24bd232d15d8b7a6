// The planet sphere.
#include <cmath>

#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

// Builds a unit sphere as a grid of rings by segments, from the +y pole down. Detail 1 gives 13 x
// 25 = 325 vertices and 12 x 24 x 6 = 1728 indices.
Mesh sphere_mesh(std::uint32_t detail) {
  const std::uint32_t rings = 12 * detail;
  const std::uint32_t segments = 24 * detail;
  // One extra column repeats the seam at a full turn, so j + 1 never has to wrap.
  const std::uint32_t row = segments + 1;
  const Material white{{1.0f, 1.0f, 1.0f}, paint::kHull};
  Mesh m;
  m.vertices.reserve(static_cast<std::size_t>(rings + 1) * row);
  for (std::uint32_t i = 0; i <= rings; ++i) {
    // Detail 0 has no rings to divide by: it is the lone +y pole vertex.
    const float th = rings == 0 ? 0.0f : kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (std::uint32_t j = 0; j <= segments; ++j) {
      const float ph =
          segments == 0 ? 0.0f : 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const Vec3f p{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      // With radius 1 the outward normal equals the position, hence p twice.
      m.vertices.push_back(MeshVertex{p, p, white.color, white.paint, 1.0f, 0.0f});
    }
  }
  m.indices.reserve(static_cast<std::size_t>(rings) * segments * 6);
  for (std::uint32_t i = 0; i < rings; ++i) {
    const std::uint32_t a = i * row, b = a + row;
    for (std::uint32_t j = 0; j < segments; ++j) {
      // Two triangles per cell; in the first band one of them collapses at the pole.
      m.indices.insert(m.indices.end(), {a + j, a + j + 1, b + j, b + j, a + j + 1, b + j + 1});
    }
  }
  return m;
}

}  // namespace qv::meshgen

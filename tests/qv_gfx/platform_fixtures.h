// Shared helpers of the platform and ring-piece tests: finding blinking lights and lit panels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/primitives.h"

namespace qv::test {

// Centre of the bounding box of vertices [first, first + count).
inline Vec3f box_centre(const Mesh& m, std::size_t first, std::size_t count) {
  Vec3f lo = m.vertices[first].pos, hi = lo;
  for (std::size_t i = first; i < first + count; ++i) {
    const Vec3f p = m.vertices[i].pos;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return (lo + hi) * 0.5f;
}

// Centre of the bounding box of the vertices that pass `pred`.
template <typename Pred>
Vec3f box_centre_where(const Mesh& m, Pred pred) {
  Vec3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : m.vertices) {
    if (!pred(v)) continue;
    lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
    hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
  }
  return (lo + hi) * 0.5f;
}

// The centres of the ellipsoids of `segments` segments whose vertices pass `pred`, in build order
// (each ellipsoid's vertices are consecutive).
template <typename Pred>
std::vector<Vec3f> ellipsoid_centres(const Mesh& m, std::uint32_t segments, Pred pred) {
  Mesh probe;
  meshgen::ellipsoid(probe, {}, {1, 1, 1}, segments, {});
  const std::size_t per = probe.vertices.size();
  std::vector<Vec3f> centres;
  for (std::size_t i = 0; i < m.vertices.size();) {
    if (pred(m.vertices[i]) && i + per <= m.vertices.size()) {
      centres.push_back(box_centre(m, i, per));
      i += per;
    } else {
      ++i;
    }
  }
  return centres;
}

// The centres of the blinking lights (six-segment ellipsoids stamped 200) of one colour.
inline std::vector<Vec3f> blinking_lights(const Mesh& m, Vec3f colour) {
  return ellipsoid_centres(
      m, 6, [&](const MeshVertex& v) { return v.seed == 200.0f && v.color == colour; });
}

// Lit panels carry a drawn seed below 1 instead of the mesh stamp; each is four vertices.
inline bool lit_panel_vertex(const MeshVertex& v, float stamp) {
  return v.paint == paint::kLight && v.seed != stamp && v.seed < 1.0f;
}

// The centres of the lit panels, four vertices each, in build order.
inline std::vector<Vec3f> lit_panels(const Mesh& m, float stamp) {
  std::vector<Vec3f> centres;
  for (std::size_t i = 0; i + 4 <= m.vertices.size();) {
    if (lit_panel_vertex(m.vertices[i], stamp)) {
      centres.push_back(box_centre(m, i, 4));
      i += 4;
    } else {
      ++i;
    }
  }
  return centres;
}

}  // namespace qv::test

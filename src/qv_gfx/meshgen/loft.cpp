// Flat-faced primitives: chamfered profiles, lofts, bevelled boxes and chamfered rings.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/primitives.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

Vec3f place(const LoftStation& s, Vec2f p) {
  return {s.x, s.y_centre + p.y * s.y_scale, p.x * s.z_scale};
}

bool degenerate_band(Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3) {
  return dot(p0 - p1, p0 - p1) < 1e-12f && dot(p2 - p3, p2 - p3) < 1e-12f;
}

// A fan over the station's outline, facing `facing` along x.
void loft_cap(Mesh& mesh, const LoftStation& s, const Profile& profile, float facing,
              const Material& material) {
  // A station shrunk to a point or a line has nothing to close.
  if (s.z_scale * s.y_scale < 1e-8f) return;
  const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
  const auto n = static_cast<std::uint32_t>(profile.size());
  const Vec3f normal{facing, 0.0f, 0.0f};
  const auto push = [&](Vec3f pos) {
    mesh.vertices.push_back(
        MeshVertex{pos, normal, material.color, material.paint, 1.0f, mesh.stamp});
  };
  push({s.x, s.y_centre, 0.0f});
  for (Vec2f p : profile) push(place(s, p));
  for (std::uint32_t k = 1; k <= n; ++k) {
    mesh.indices.insert(mesh.indices.end(), {centre, centre + k, centre + (k % n) + 1});
  }
}

}  // namespace

Profile chamfer_rect(float w, float h, float c) {
  if (c <= 1e-6f) return {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
  return {{w, h - c},  {w - c, h},  {c - w, h},  {-w, h - c},
          {-w, c - h}, {c - w, -h}, {w - c, -h}, {w, c - h}};
}

void loft(Mesh& mesh, const std::vector<LoftStation>& stations, const Profile& profile,
          const Material& material, bool cap_first, bool cap_last) {
  if (stations.empty() || profile.empty()) return;
  const std::size_t n = profile.size();
  for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
    const LoftStation& a = stations[i];
    const LoftStation& b = stations[i + 1];
    // Faces turn away from the centre line between the two stations, whatever the profile's
    // orientation.
    const Vec3f away{(a.x + b.x) / 2.0f, (a.y_centre + b.y_centre) / 2.0f, 0.0f};
    for (std::size_t j = 0; j < n; ++j) {
      const Vec2f u = profile[j], v = profile[(j + 1) % n];
      const Vec3f p0 = place(a, u), p1 = place(a, v), p2 = place(b, v), p3 = place(b, u);
      // A station of zero scale folds its quads into triangles, which are still wanted.
      if (degenerate_band(p0, p1, p2, p3)) continue;
      mesh.face_quad(p0, p1, p2, p3, material, away);
    }
  }
  if (cap_first) loft_cap(mesh, stations.front(), profile, -1.0f, material);
  if (cap_last) loft_cap(mesh, stations.back(), profile, 1.0f, material);
}

void bevel_box(Mesh& mesh, Vec3f centre, Vec3f half, float bevel, const Material& material) {
  const float b = std::max(std::min({bevel, 0.45f * half.x, 0.45f * half.y, 0.45f * half.z}), 0.0f);
  // The profile bevels the edges along x; the shrunken end stations bevel the ones round the ends.
  const Profile profile = chamfer_rect(half.z, half.y, b);
  std::vector<LoftStation> stations;
  if (b > 1e-5f) {
    const float end_z = (half.z - b) / half.z, end_y = (half.y - b) / half.y;
    stations = {{-half.x, 0.0f, end_z, end_y},
                {b - half.x, 0.0f, 1.0f, 1.0f},
                {half.x - b, 0.0f, 1.0f, 1.0f},
                {half.x, 0.0f, end_z, end_y}};
  } else {
    stations = {{-half.x, 0.0f, 1.0f, 1.0f}, {half.x, 0.0f, 1.0f, 1.0f}};
  }
  Mesh local;
  local.stamp = mesh.stamp;
  loft(local, stations, profile, material, true, true);
  mesh.append(local, Basis{}, centre);
}

void bevel_box_along(Mesh& mesh, Vec3f centre, Vec3f axis, Vec3f half, float bevel,
                     const Material& material) {
  Mesh local;
  local.stamp = mesh.stamp;
  bevel_box(local, Vec3f{}, half, bevel, material);
  mesh.append(local, axis_basis(axis), centre);
}

void lathe_ring(Mesh& mesh, Vec3f centre, Vec3f axis, float radius, float radial_half,
                float axial_half, std::uint32_t segments, const Material& material) {
  const Profile section =
      chamfer_rect(radial_half, axial_half, 0.35f * std::min(radial_half, axial_half));
  const Basis frame = axis_basis(axis);
  const Vec3f d = frame.x;
  const auto dir = [&](float t) { return frame.y * std::cos(t) + frame.z * std::sin(t); };
  const std::size_t n = section.size();
  for (std::uint32_t k = 0; k < segments; ++k) {
    const float segs = static_cast<float>(segments);
    const float t0 = kTwoPi * static_cast<float>(k) / segs;
    const float t1 = kTwoPi * static_cast<float>(k + 1) / segs;
    const float tm = (static_cast<float>(k) + 0.5f) * kTwoPi / segs;
    // Each facet faces away from the ring's centre line, inner faces included.
    const Vec3f away = centre + dir(tm) * radius;
    const Vec3f r0 = dir(t0), r1 = dir(t1);
    for (std::size_t j = 0; j < n; ++j) {
      const Vec2f a = section[j], b = section[(j + 1) % n];
      const Vec3f p0 = centre + r0 * (radius + a.x) + d * a.y;
      const Vec3f p1 = centre + r0 * (radius + b.x) + d * b.y;
      const Vec3f p2 = centre + r1 * (radius + b.x) + d * b.y;
      const Vec3f p3 = centre + r1 * (radius + a.x) + d * a.y;
      mesh.face_quad(p0, p1, p2, p3, material, away);
    }
  }
}

}  // namespace qv::meshgen

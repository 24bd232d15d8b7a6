// Round primitives: surfaces of revolution, tubes and ellipsoids, and the axis frame they use.
#include "qv_gfx/meshgen/primitives.h"

#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

// Radii below this count as lying on the axis.
constexpr float kOnAxis = 1e-4f;

float angle(std::uint32_t j, std::uint32_t segments) {
  return kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
}

// Angle 0 lies on +y and a quarter turn on +z. Walls and end discs both take their rims from here,
// which is why a cap meets its tube without a gap.
Vec3f ring_point(float x, float r, float t) { return {x, r * std::cos(t), r * std::sin(t)}; }

std::uint32_t vertex_count(const Mesh& mesh) {
  return static_cast<std::uint32_t>(mesh.vertices.size());
}

// The stamp is read from the mesh at this moment, so mesh.stamp has to be set before geometry is
// added; changing it later leaves earlier vertices as they are.
void push(Mesh& mesh, Vec3f pos, Vec3f normal, const Material& material) {
  mesh.vertices.push_back(
      MeshVertex{pos, normal, material.color, material.paint, 1.0f, mesh.stamp});
}

// One ring per profile point (seam vertex repeated at 2 pi), normals from the neighbouring points.
void revolve_smooth(Mesh& mesh, const Profile& profile, std::uint32_t segments,
                    const Material& material) {
  // Relies on revolve having turned away an empty profile, for which size() - 1 would wrap to a
  // huge index.
  const std::size_t last = profile.size() - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    const Vec2f p = profile[i];
    Vec3f radial_normal;  // (axial, radial) components, turned round the axis below
    bool on_axis = p.y < kOnAxis;
    if (!on_axis) {
      // The slope is taken between the two neighbours, or one-sided at the ends, and turned a
      // quarter to give the normal. For a profile from (0, 1) to (1, 0), u is (0.71, -0.71) and
      // the normal (0.71, 0.71): outward and forward.
      const Vec2f next = profile[std::min(i + 1, last)];
      const Vec2f prev = profile[i == 0 ? 0 : i - 1];
      const Vec3f g{next.x - prev.x, next.y - prev.y, 0.0f};
      const Vec3f u = normalise_or_zero(g);
      radial_normal = {-u.y, u.x, 0.0f};
      // A profile running backward still faces away from the axis.
      if (g.x < -kOnAxis && p.y > kOnAxis) radial_normal = -radial_normal;
    }
    const Vec3f pole_normal{i == 0 ? -1.0f : 1.0f, 0.0f, 0.0f};
    for (std::uint32_t j = 0; j <= segments; ++j) {
      const float t = angle(j, segments);
      const Vec3f normal = on_axis ? pole_normal
                                   : Vec3f{radial_normal.x, radial_normal.y * std::cos(t),
                                           radial_normal.y * std::sin(t)};
      push(mesh, ring_point(p.x, p.y, t), normal, material);
    }
  }
}

void revolve_faceted(Mesh& mesh, const Profile& profile, std::uint32_t segments,
                     const Material& material) {
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const Vec2f a = profile[i], b = profile[i + 1];
    const Vec3f away{(a.x + b.x) / 2.0f, 0.0f, 0.0f};
    for (std::uint32_t j = 0; j < segments; ++j) {
      const float t0 = angle(j, segments), t1 = angle(j + 1, segments);
      // The corners go round the quad: both angles on ring a, then back along ring b. When just
      // one end lies on the axis the quad is kept and narrows to a triangle, as at a cone's tip.
      const Vec3f p0 = ring_point(a.x, a.y, t0), p1 = ring_point(a.x, a.y, t1);
      const Vec3f p2 = ring_point(b.x, b.y, t1), p3 = ring_point(b.x, b.y, t0);
      // A band of zero radius at both ends has no area at all.
      if (dot(p0 - p1, p0 - p1) < 1e-12f && dot(p2 - p3, p2 - p3) < 1e-12f) continue;
      mesh.face_quad(p0, p1, p2, p3, material, away);
    }
  }
}

// A flat disc closing a tube end at x, facing `facing` along the axis.
void disc(Mesh& mesh, float x, float radius, float facing, std::uint32_t segments,
          const Material& material) {
  // The rim vertices are not shared with the tube wall, because they need the axial normal to keep
  // the edge sharp.
  const std::uint32_t centre = vertex_count(mesh);
  const Vec3f normal{facing, 0.0f, 0.0f};
  push(mesh, {x, 0.0f, 0.0f}, normal, material);
  for (std::uint32_t j = 0; j <= segments; ++j) {
    push(mesh, ring_point(x, radius, angle(j, segments)), normal, material);
  }
  for (std::uint32_t j = 0; j < segments; ++j) {
    mesh.indices.insert(mesh.indices.end(), {centre, centre + 1 + j, centre + 2 + j});
  }
}

}  // namespace

Basis axis_basis(Vec3f direction) {
  const Vec3f d = normalise_or_zero(direction);
  // Within about 18 degrees of vertical, +y is too close to d for a reliable cross product, so +z
  // takes over. The frame therefore jumps in roll when a direction crosses that limit.
  const Vec3f up = std::fabs(d.y) < 0.95f ? Vec3f{0.0f, 1.0f, 0.0f} : Vec3f{0.0f, 0.0f, 1.0f};
  const Vec3f side = normalise_or_zero(cross(d, up));
  return Basis{d, cross(side, d), side};
}

void revolve(Mesh& mesh, const Profile& profile, std::uint32_t segments, const Material& material,
             bool smooth) {
  if (profile.empty() || segments == 0) return;
  if (!smooth) {
    revolve_faceted(mesh, profile, segments, material);
    return;
  }
  const std::uint32_t first = vertex_count(mesh);
  revolve_smooth(mesh, profile, segments, material);
  // Must match the segments + 1 vertices revolve_smooth writes per profile point. With 8 segments
  // a ring has 9, so point 2 starts at first + 18, and the last quad ends on the seam vertex
  // instead of wrapping to 0.
  const std::uint32_t ring = segments + 1;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const std::uint32_t a = first + static_cast<std::uint32_t>(i) * ring;
    const std::uint32_t b = a + ring;
    for (std::uint32_t j = 0; j < segments; ++j) {
      mesh.indices.insert(mesh.indices.end(),
                          {a + j, b + j, a + j + 1, a + j + 1, b + j, b + j + 1});
    }
  }
}

void revolve_along(Mesh& mesh, Vec3f origin, Vec3f axis, const Profile& profile,
                   std::uint32_t segments, const Material& material, bool smooth) {
  Mesh local;
  // Vertices are stamped from the mesh they are pushed to, so the local mesh needs the caller's
  // stamp.
  local.stamp = mesh.stamp;
  revolve(local, profile, segments, material, smooth);
  mesh.append(local, axis_basis(axis), origin);
}

void tube(Mesh& mesh, Vec3f a, Vec3f b, float radius_a, float radius_b, std::uint32_t segments,
          const Material& material, bool caps, bool smooth) {
  const Vec3f d = b - a;
  const float len = length(d);
  // Written as a negated test so that a NaN length is rejected as well as a tiny one.
  if (!(len >= 1e-6f) || segments == 0) return;
  Mesh local;
  local.stamp = mesh.stamp;
  revolve(local, {{0.0f, radius_a}, {len, radius_b}}, segments, material, smooth);
  if (caps) {
    // A cone tip needs no disc.
    if (radius_a > 1e-5f) disc(local, 0.0f, radius_a, -1.0f, segments, material);
    if (radius_b > 1e-5f) disc(local, len, radius_b, 1.0f, segments, material);
  }
  mesh.append(local, axis_basis(d), a);
}

void ellipsoid(Mesh& mesh, Vec3f centre, Vec3f radii, std::uint32_t segments,
               const Material& material) {
  // Half as many rings as segments, but never under 3: 16 segments give 8 rings, 6 give 3.
  const std::uint32_t rings = segments > 7 ? segments / 2 : 3;
  Profile half_circle;
  half_circle.reserve(rings + 1);
  for (std::uint32_t i = 0; i <= rings; ++i) {
    const float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
    // Runs from pole to pole of a unit sphere. sin(kPi) is not exactly zero in float, but it falls
    // below kOnAxis, so the last point still gets a pole normal.
    half_circle.push_back({-std::cos(a), std::sin(a)});
  }
  Mesh local;
  local.stamp = mesh.stamp;
  revolve(local, half_circle, segments, material, true);
  for (MeshVertex& v : local.vertices) {
    // Positions are multiplied by the radii and normals divided by them, so no radius may be zero.
    v.pos = {v.pos.x * radii.x, v.pos.y * radii.y, v.pos.z * radii.z};
    // The gradient of the implicit surface: the exact normal of the stretched sphere.
    v.normal =
        normalise_or_zero({v.normal.x / radii.x, v.normal.y / radii.y, v.normal.z / radii.z});
  }
  mesh.append(local, Basis{}, centre);
}

}  // namespace qv::meshgen

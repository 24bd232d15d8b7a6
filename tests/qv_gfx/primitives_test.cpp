// Shape primitives: vertex and triangle counts, placement, outward normals and degenerate input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/meshgen.h"

namespace {

using qv::Basis;
using qv::Material;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

using qv::test::expect_vec;
using qv::test::kGrey;

// Every triangle with area faces away from `inside` by the normal of its first vertex.
int faces_turned_inward(const Mesh& m, Vec3f inside) {
  int inward = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const Vec3f centroid =
        (a.pos + m.vertices[m.indices[t + 1]].pos + m.vertices[m.indices[t + 2]].pos) * (1.0f / 3);
    // The strict comparison leaves out a zero normal and a face whose plane passes through
    // `inside`. The count means something only when `inside` can see the whole surface from
    // within, as in a convex shape.
    if (dot(a.normal, centroid - inside) < 0.0f) ++inward;
  }
  return inward;
}

TEST(AxisBasis, IsARightHandedOrthonormalFrameWithXAlongTheDirection) {
  // The length of 3 shows that the direction is normalised before it becomes x.
  const Basis id = meshgen::axis_basis({3, 0, 0});
  expect_vec(id.x, {1, 0, 0});
  expect_vec(id.y, {0, 1, 0});
  expect_vec(id.z, {0, 0, 1});
  // Near-vertical directions take +z as their up vector.
  const Basis vertical = meshgen::axis_basis({0, 2, 0});
  expect_vec(vertical.y, {0, 0, 1});
  // With x = (0, 1, 0) and y = (0, 0, 1), a right-handed frame must have z = cross(x, y) = (1, 0,
  // 0).
  expect_vec(vertical.z, {1, 0, 0});
  for (Vec3f d :
       {Vec3f{1, -0.8f, 0}, Vec3f{0, -1, 0.15f}, Vec3f{-0.3f, 0.2f, 5}, Vec3f{0, 0, -1}}) {
    const Basis b = meshgen::axis_basis(d);
    expect_vec(b.x, d * (1.0f / length(d)));
    EXPECT_NEAR(dot(b.x, b.y), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(b.y, b.z), 0.0f, 1e-6f);
    EXPECT_NEAR(length(b.y), 1.0f, 1e-6f);
    // This also fixes the length and direction of z: the cross product of two perpendicular unit
    // vectors is itself a unit vector, perpendicular to both.
    expect_vec(cross(b.x, b.y), b.z);
  }
}

TEST(Tube, CountsWithAndWithoutCaps) {
  struct Case {
    float radius_b;
    bool caps, smooth;
    std::size_t vertices, triangles;
  };
  // With 8 sides a ring needs 9 vertices because the seam is repeated, and the wall has 8 x 2 = 16
  // triangles. A cap adds 10 vertices and 8 triangles, so two caps give 18 + 20 = 38 and 16 + 16 =
  // 32. The cone keeps the full wall count although its second ring has shrunk to a point. Faceted
  // quads share no vertices: 8 x 4 = 32.
  const Case cases[] = {
      {0.5f, false, true, 18, 16},   // two rings of 9
      {0.5f, true, true, 38, 32},    // plus a disc of 10 at each end
      {0.0f, true, true, 28, 24},    // a cone: only the disc at a
      {0.5f, false, false, 32, 16},  // faceted: eight quads
  };
  for (const Case& c : cases) {
    Mesh m;
    // The stamp must be set before the shape is added, since it is copied into the seed of the
    // vertices as they are made.
    m.stamp = 4.0f;
    meshgen::tube(m, {1, 1, 1}, {1, 3, 1}, 0.25f, c.radius_b, 8, kGrey, c.caps, c.smooth);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    EXPECT_EQ(m.triangle_count(), c.triangles);
    for (const MeshVertex& v : m.vertices) EXPECT_EQ(v.seed, 4.0f);
  }
  for (bool caps : {false, true}) {
    Mesh m;
    // Equal ends give no axis direction, so nothing may be added, not even the caps.
    meshgen::tube(m, {1, 2, 3}, {1, 2, 3}, 0.5f, 0.5f, 8, kGrey, caps, true);
    EXPECT_TRUE(m.vertices.empty());
  }
}

TEST(Tube, RunsFromAToBWithOutwardNormals) {
  const Vec3f a{0.5f, -1, 2}, b{2, 1, 0.5f};
  // The axis has unit length, so a dot product with it is a distance along the tube measured from
  // a.
  const Vec3f axis = (b - a) * (1.0f / length(b - a));
  for (bool smooth : {true, false}) {
    Mesh m;
    meshgen::tube(m, a, b, 0.3f, 0.1f, 10, kGrey, true, smooth);
    qv::test::expect_sound_mesh(m, smooth ? "smooth tube" : "faceted tube");
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& v : m.vertices) {
      const float along = dot(v.pos - a, axis);
      lo = std::min(lo, along);
      hi = std::max(hi, along);
      // Distance from the axis never exceeds the radius at that point.
      const Vec3f off = v.pos - a - axis * along;
      // The radius runs linearly from 0.3 at a to 0.1 at b, so halfway along it is 0.2. The check
      // below is an upper bound, not an equality, because a cap's centre lies on the axis.
      const float radius = 0.3f + (0.1f - 0.3f) * along / length(b - a);
      EXPECT_LE(length(off), radius + 1e-5f);
    }
    // Together with the upper end, this shows that the tube reaches both points and does not
    // overshoot either.
    EXPECT_NEAR(lo, 0.0f, 1e-5f);
    EXPECT_NEAR(hi, length(b - a), 1e-5f);
    EXPECT_EQ(faces_turned_inward(m, (a + b) * 0.5f), 0);
  }
}

TEST(Revolve, SmoothNormalsFaceAwayFromTheAxisEvenWhenTheProfileRunsBack) {
  // A closed pill, and a profile that runs toward -x.
  const qv::Profile pill = {{0, 0}, {0.2f, 0.5f}, {1, 0.5f}, {1.2f, 0}};
  const qv::Profile back = {{1.2f, 0.3f}, {0.5f, 0.6f}, {-0.2f, 0.3f}};
  for (const qv::Profile& p : {pill, back}) {
    Mesh m;
    meshgen::revolve(m, p, 12, kGrey, true);
    // 12 segments give 13 vertices per profile point, with the seam counted twice. Ring i
    // therefore starts at index i * 13, the layout the lookups further down depend on.
    ASSERT_EQ(m.vertices.size(), p.size() * 13);
    for (const MeshVertex& v : m.vertices) {
      const float r = std::hypot(v.pos.y, v.pos.z);
      // A point on the axis has no radial direction to compare with, so it is left to the separate
      // checks after the loop.
      if (r > 1e-3f) {
        EXPECT_GT(v.normal.y * v.pos.y + v.normal.z * v.pos.z, 0.0f);
      }
    }
  }
  // On-axis points take -x at the first profile point and +x elsewhere.
  Mesh m;
  meshgen::revolve(m, pill, 12, kGrey, true);
  expect_vec(m.vertices[0].normal, {-1, 0, 0});
  expect_vec(m.vertices[3 * 13].pos, {1.2f, 0, 0});
  expect_vec(m.vertices[3 * 13].normal, {1, 0, 0});
  // The seam vertex is repeated at a full turn.
  expect_vec(m.vertices[13 + 12].pos, m.vertices[13].pos);

  Mesh single;
  meshgen::revolve(single, {{0, 1}}, 6, kGrey, true);
  // One profile point makes a ring of 6 + 1 vertices, but a band needs two rings, so there are no
  // triangles.
  EXPECT_EQ(single.vertices.size(), 7U);
  EXPECT_TRUE(single.indices.empty());
}

TEST(Revolve, FacetedSkipsOnlyBandsWithZeroRadiusAtBothEnds) {
  Mesh m;
  meshgen::revolve(m, {{0, 0}, {1, 0}, {2, 1}, {3, 0}}, 6, kGrey, false);
  EXPECT_EQ(m.vertices.size(), 2U * 6 * 4);  // the first band is skipped, the cones are kept
  // The two cones meet base to base at x = 2 and end at x = 1 and x = 3, so (1.5, 0, 0) is inside
  // the solid.
  EXPECT_EQ(faces_turned_inward(m, {1.5f, 0, 0}), 0);
}

TEST(Ellipsoid, RingsFollowTheSegmentCountAndPolesLieOnX) {
  struct Case {
    std::uint32_t segments;
    std::size_t profile_points;
  };
  // The profile has segments / 2 + 1 points in integer division, so 6 and 7 both give 4 while 8
  // gives 5.
  for (const Case& c : {Case{6, 4}, Case{7, 4}, Case{8, 5}, Case{10, 6}, Case{18, 10}}) {
    Mesh m;
    const Vec3f centre{1, 2, 3}, radii{0.5f, 0.25f, 0.75f};
    meshgen::ellipsoid(m, centre, radii, c.segments, kGrey);
    ASSERT_EQ(m.vertices.size(), c.profile_points * (c.segments + 1));
    // The bands at the poles are counted in full, although one triangle of each quad there has no
    // area. Six segments give 2 x 3 x 6 = 36.
    EXPECT_EQ(m.triangle_count(), 2 * (c.profile_points - 1) * c.segments);
    expect_vec(m.vertices.front().pos, {0.5f, 2, 3});
    expect_vec(m.vertices.back().pos, {1.5f, 2, 3});
    for (const MeshVertex& v : m.vertices) {
      const Vec3f q = v.pos - centre;
      // Dividing by the radii maps the ellipsoid to the unit sphere, so a vertex on the surface
      // must come out with length 1.
      const Vec3f unit{q.x / radii.x, q.y / radii.y, q.z / radii.z};
      EXPECT_NEAR(length(unit), 1.0f, 1e-5f);
      // The exact normal: along the gradient of the implicit surface.
      const Vec3f grad =
          qv::normalise_or_zero({unit.x / radii.x, unit.y / radii.y, unit.z / radii.z});
      // A dot product of 0.9999 allows about 0.8 degrees of error. With three different radii,
      // normals taken straight from the position would miss it.
      EXPECT_GT(dot(v.normal, grad), 0.9999f);
    }
  }
}

TEST(ChamferRect, CutsCornersOnlyWhenTheChamferIsPositive) {
  // Compares floats exactly and point by point, so the starting corner and the direction round the
  // outline are part of what is checked.
  auto eq = [](const qv::Profile& a, const qv::Profile& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
  };
  EXPECT_TRUE(eq(meshgen::chamfer_rect(2, 1, 0), {{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}));
  // A chamfer this small counts as zero, which avoids corner edges of almost no length.
  EXPECT_TRUE(eq(meshgen::chamfer_rect(2, 1, 1e-7f), {{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}));
  EXPECT_TRUE(eq(meshgen::chamfer_rect(2, 1, 0.5f), {{2, 0.5f},
                                                     {1.5f, 1},
                                                     {-1.5f, 1},
                                                     {-2, 0.5f},
                                                     {-2, -0.5f},
                                                     {-1.5f, -1},
                                                     {1.5f, -1},
                                                     {2, -0.5f}}));
}

TEST(Loft, FacesTurnOutwardWhateverTheProfileOrientation) {
  qv::Profile square = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (bool reversed : {false, true}) {
    // The profile is reversed in place, so the second pass runs with the opposite winding while
    // everything else stays the same.
    if (reversed) std::reverse(square.begin(), square.end());
    Mesh m;
    meshgen::loft(m, {{0, 1, 0.5f, 0.5f}, {2, 1, 0.25f, 0.5f}}, square, kGrey, true, true);
    // Four side quads with their own vertices come first, 16 in all, then two caps of a centre and
    // four corners. The caps therefore start at indices 16 and 21, which are read below.
    EXPECT_EQ(m.vertices.size(), 4U * 4 + 2 * 5);
    EXPECT_EQ(m.triangle_count(), 4U * 2 + 2 * 4);
    EXPECT_EQ(faces_turned_inward(m, {1, 1, 0}), 0);
    expect_vec(m.vertices[16].pos, {0, 1, 0});  // the first cap's centre
    expect_vec(m.vertices[16].normal, {-1, 0, 0});
    expect_vec(m.vertices[21].normal, {1, 0, 0});
  }
}

TEST(Loft, ZeroScaleEndsCloseToPointsWithoutCaps) {
  const qv::Profile square = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  const std::vector<qv::LoftStation> spindle = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 0, 0, 0}};
  Mesh open, capped;
  meshgen::loft(open, spindle, square, kGrey, false, false);
  // A cap on a zero-scale station has nothing to close and is left out.
  meshgen::loft(capped, spindle, square, kGrey, true, true);
  // Two bands of four quads with four vertices each make 32. Quads that shrink to a triangle at a
  // tip still keep all four vertices.
  EXPECT_EQ(open.vertices.size(), 2U * 4 * 4);
  EXPECT_TRUE(qv::test::same_bytes(open, capped));
  EXPECT_EQ(faces_turned_inward(open, {1, 0, 0}), 0);
  expect_vec(open.vertices[0].pos, {0, 0, 0});
  expect_vec(open.vertices.back().pos, {2, 0, 0});
  qv::test::expect_sound_mesh(open, "spindle");
}

TEST(BevelBox, BevelIsCappedAndZeroGivesAPlainBox) {
  struct Case {
    float bevel;
    std::size_t vertices, triangles;
  };
  const Vec3f centre{1, -1, 0.5f}, half{0.4f, 0.2f, 0.1f};
  // The plain box has the counts of a one-band loft over four corners with two caps: 16 + 10 = 26.
  // The bevelled one fits three bands over eight corners: 3 x 8 x 4 + 2 x 9 = 114 vertices and 48
  // + 16 = 64 triangles. A negative bevel behaves like zero.
  for (const Case& c : {Case{0.0f, 26, 16}, Case{0.02f, 114, 64}, Case{-1.0f, 26, 16}}) {
    Mesh m;
    meshgen::bevel_box(m, centre, half, c.bevel, kGrey);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    EXPECT_EQ(m.triangle_count(), c.triangles);
    EXPECT_EQ(faces_turned_inward(m, centre), 0);
    for (const MeshVertex& v : m.vertices) {
      const Vec3f q = v.pos - centre;
      EXPECT_LE(std::fabs(q.x), half.x + 1e-6f);
      EXPECT_LE(std::fabs(q.y), half.y + 1e-6f);
      EXPECT_LE(std::fabs(q.z), half.z + 1e-6f);
    }
  }
  // 0.45 of the smallest half extent is the most a bevel can take.
  Mesh big, capped;
  meshgen::bevel_box(big, centre, half, 5.0f, kGrey);
  // The smallest half extent is z = 0.1, so the limit is 0.045 and a request for 5 must give the
  // same bytes as that.
  meshgen::bevel_box(capped, centre, half, 0.45f * 0.1f, kGrey);
  EXPECT_TRUE(qv::test::same_bytes(big, capped));
  // Bevelled edges: no vertex reaches a corner of the box.
  for (const MeshVertex& v : big.vertices) {
    const Vec3f q = v.pos - centre;
    // A vertex may lie on one or two faces of the box, so it fails only when all three coordinates
    // are at their limits together.
    EXPECT_FALSE(std::fabs(q.x) > half.x - 1e-4f && std::fabs(q.y) > half.y - 1e-4f &&
                 std::fabs(q.z) > half.z - 1e-4f);
  }
}

TEST(BevelBox, AlongAnAxisPutsTheXExtentOnTheAxis) {
  Mesh m;
  const Vec3f axis{0, -1, 0.15f};
  // The axis is passed without being normalised, at a length of about 1.011. The extents are half
  // sizes: the farthest vertex must be 0.3 from the centre, where a mixed-up axis would give a
  // much shorter reach.
  meshgen::bevel_box_along(m, {0.2f, 0.3f, 0.4f}, axis, {0.3f, 0.02f, 0.015f}, 0.0f, kGrey);
  const Vec3f d = axis * (1.0f / length(axis));
  float hi = 0.0f;
  for (const MeshVertex& v : m.vertices) hi = std::max(hi, dot(v.pos - Vec3f{0.2f, 0.3f, 0.4f}, d));
  EXPECT_NEAR(hi, 0.3f, 1e-5f);
  qv::test::expect_sound_mesh(m, "box along");
}

TEST(LatheRing, FacetsStayInTheSectionAndFaceAwayFromTheCentreLine) {
  const Vec3f centre{0, 0.5f, 0}, axis{0, 1, 0};
  Mesh m;
  meshgen::lathe_ring(m, centre, axis, 0.4f, 0.05f, 0.02f, 6, kGrey);
  EXPECT_EQ(m.vertices.size(), 6U * 8 * 4);  // a hexagon of eight-sided sections
  qv::test::expect_sound_mesh(m, "ring");
  for (const MeshVertex& v : m.vertices) {
    const Vec3f q = v.pos - centre;
    // The section reaches 0.02 either way along the axis and 0.05 either way from the radius of
    // 0.4, hence the bounds of 0.35 and 0.45. They hold for the vertices; the flat sides of the
    // hexagon pass closer to the axis between them.
    EXPECT_LE(std::fabs(q.y), 0.02f + 1e-6f);
    const float r = std::hypot(q.x, q.z);
    EXPECT_GE(r, 0.35f - 1e-5f);
    EXPECT_LE(r, 0.45f + 1e-5f);
  }
  // Six indices make one quad, so each step visits one facet.
  for (std::size_t t = 0; t < m.indices.size(); t += 6) {
    const MeshVertex& v = m.vertices[m.indices[t]];
    // Away from the nearest point of the centre line (the circle of radius 0.4).
    Vec3f face_centre;
    // Averages the four corners of the facet. This relies on a quad's vertices being stored in a
    // row, starting at the one its first index names.
    for (int k = 0; k < 4; ++k) face_centre += m.vertices[m.indices[t] + k].pos * 0.25f;
    const Vec3f f = face_centre - centre;
    const float fr = std::hypot(f.x, f.z);
    const Vec3f on_line = centre + Vec3f{f.x / fr * 0.4f, 0, f.z / fr * 0.4f};
    EXPECT_GT(dot(v.normal, face_centre - on_line), 0.0f);
  }
}

}  // namespace

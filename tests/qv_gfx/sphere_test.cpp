// The planet sphere and the asteroid.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/meshgen.h"

namespace {

using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

// The counts fit a grid of 12 x detail rows by 24 x detail columns, plus one more row and column
// of vertices for the far pole and the seam. Detail 1 gives 13 x 25 = 325 vertices and 12 x 24 x 6
// = 1728 indices; detail 0 shrinks to a single vertex with no triangles.
TEST(SphereMesh, CountsFollowTheDetailLevel) {
  struct Case {
    std::uint32_t detail;
    std::size_t vertices, indices;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 325, 1728}, Case{2, 1225, 6912}}) {
    const Mesh m = meshgen::sphere_mesh(c.detail);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    EXPECT_EQ(m.indices.size(), c.indices);
    qv::test::expect_sound_mesh(m, "sphere");
  }
}

TEST(SphereMesh, IsTheUnitSphereWoundCounterClockwiseFromOutside) {
  const Mesh m = meshgen::sphere_mesh(2);
  EXPECT_EQ(m.stamp, 0.0f);
  for (const MeshVertex& v : m.vertices) {
    ASSERT_NEAR(length(v.pos), 1.0f, 1e-6f);
    ASSERT_EQ(v.normal, v.pos);
    ASSERT_EQ(v.color, (Vec3f{1, 1, 1}));
    ASSERT_EQ(v.paint, 0.0f);
    ASSERT_EQ(v.ao, 1.0f);
    ASSERT_EQ(v.seed, 0.0f);
  }
  // Row 0 is the +y pole, row 24 the -y pole; the seam repeats at a full turn.
  EXPECT_NEAR(m.vertices[0].pos.y, 1.0f, 1e-6f);
  EXPECT_NEAR(m.vertices.back().pos.y, -1.0f, 1e-6f);
  // Row 12 is the equator, where columns 0 and 48 would lie furthest apart if the last angle
  // missed the full turn.
  EXPECT_NEAR(length(m.vertices[49 * 12 + 48].pos - m.vertices[49 * 12].pos), 0.0f, 1e-6f);
  int outward = 0, degenerate = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3f a = m.vertices[m.indices[t]].pos, b = m.vertices[m.indices[t + 1]].pos,
                c = m.vertices[m.indices[t + 2]].pos;
    const Vec3f n = cross(b - a, c - a);
    if (length(n) < 1e-6f) {
      ++degenerate;  // the pole rows collapse half their triangles
      continue;
    }
    // The corner sum points from the centre out through the triangle, so a positive dot product
    // means its counter-clockwise side faces outward.
    ASSERT_GT(dot(n, a + b + c), 0.0f) << "triangle " << t / 3;
    ++outward;
  }
  // Each pole row has 48 quads and loses one triangle per quad, leaving 2304 - 96 = 2208 outward
  // ones.
  EXPECT_EQ(degenerate, 2 * 48);
  EXPECT_EQ(outward, 6912 / 3 - 2 * 48);
}

TEST(AsteroidMesh, SwellsTheEllipsoidByNoiseWithinItsBounds) {
  Mesh base;
  // The same shape before the noise. Since the indices must match, vertex i here is the unpushed
  // partner of vertex i in the rock.
  meshgen::ellipsoid(base, {}, {1.0f, 0.7f, 0.85f}, 10, qv::Material{{0.42f, 0.39f, 0.36f}, 7.0f});
  // Both start outside the range of k, so the first vertex replaces them; they then gather over
  // all six seeds.
  float lo = 10.0f, hi = 0.0f;
  for (std::uint32_t seed : {0U, 7U, 96U, 97U, 1000U, 0xFFFFFFFFU}) {
    const Mesh m = meshgen::asteroid_mesh(seed);
    qv::test::expect_sound_mesh(m, "asteroid");
    ASSERT_EQ(m.vertices.size(), 66U);
    ASSERT_EQ(m.triangle_count(), 100U);
    ASSERT_EQ(m.indices, base.indices);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
      const MeshVertex& v = m.vertices[i];
      const Vec3f p = base.vertices[i].pos;
      // A radial push: the same direction, scaled by k in [0.78, 1.35).
      const float k = length(v.pos) / length(p);
      lo = std::min(lo, k);
      hi = std::max(hi, k);
      EXPECT_GE(k, 0.78f - 1e-5f);
      EXPECT_LT(k, 1.35f);
      // A positive dot product rules out a push through the centre, which the near-zero cross
      // product alone would accept.
      EXPECT_GT(dot(v.pos, p), 0.0f);
      EXPECT_NEAR(length(cross(v.pos, p)), 0.0f, 1e-5f);
      EXPECT_LE(length(v.pos), 1.35f);
      EXPECT_EQ(v.paint, qv::paint::kRock);
      EXPECT_EQ(v.color, (Vec3f{0.42f, 0.39f, 0.36f}));
      EXPECT_EQ(v.ao, 1.0f);
      EXPECT_EQ(v.seed, 0.0f);
    }
  }
  EXPECT_GT(hi - lo, 0.1f);  // the rock is not just a scaled ellipsoid
}

TEST(AsteroidMesh, SeedsEqualModuloNinetySevenGiveTheSameRock) {
  // 104 = 97 + 7, so both seeds leave the remainder 7.
  EXPECT_TRUE(qv::test::same_bytes(meshgen::asteroid_mesh(7), meshgen::asteroid_mesh(104)));
  EXPECT_TRUE(qv::test::same_bytes(meshgen::asteroid_mesh(7), meshgen::asteroid_mesh(7)));
  EXPECT_FALSE(qv::test::same_bytes(meshgen::asteroid_mesh(7), meshgen::asteroid_mesh(8)));
}

TEST(AsteroidMesh, SeamAndPoleVerticesStayWelded) {
  const Mesh m = meshgen::asteroid_mesh(7);
  // Ring of 11 per profile point; vertex 10 repeats vertex 0 of each ring, the end rings are poles.
  for (std::size_t ring = 0; ring < 6; ++ring) {
    const MeshVertex& first = m.vertices[ring * 11];
    const MeshVertex& seam = m.vertices[ring * 11 + 10];
    EXPECT_NEAR(length(first.pos - seam.pos), 0.0f, 1e-6f);
    EXPECT_EQ(first.normal, seam.normal);
  }
  // Ring 5 starts at vertex 5 x 11 = 55. All copies of a pole must share one normal exactly.
  for (std::size_t j = 1; j < 11; ++j) {
    EXPECT_EQ(m.vertices[j].normal, m.vertices[0].normal);
    EXPECT_EQ(m.vertices[55 + j].normal, m.vertices[55].normal);
  }
}

}  // namespace

// Level of detail without a GPU: the coarse copy of a mesh, and which copy a unit is drawn with
// at which size on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/render/mesh_detail.h"
#include "qv_gfx/render/render_plan.h"

namespace {

// The sphere planets use, many thousand triangles, painted team colour on top and hull below.
qv::Mesh two_paint_sphere() {
  qv::Mesh m = qv::meshgen::sphere_mesh(4);
  for (qv::MeshVertex& v : m.vertices) {
    v.paint = v.pos.y > 0.0f ? qv::paint::kTeam : qv::paint::kHull;
  }
  return m;
}

TEST(CoarseMesh, FewerTrianglesSameShapeNoMixedPaint) {
  const qv::Mesh fine = two_paint_sphere();
  const qv::Mesh coarse = qv::coarse_mesh(fine, 16);
  ASSERT_TRUE(coarse.well_formed());
  EXPECT_LT(coarse.triangle_count() * 4, fine.triangle_count());
  EXPECT_GT(coarse.triangle_count(), 200u);  // still a ball, not a handful of faces

  const qv::MeshBounds before = qv::mesh_bounds(fine), after = qv::mesh_bounds(coarse);
  EXPECT_LT(glm::length(after.centre - before.centre), 0.05f);
  EXPECT_NEAR(after.radius, before.radius, 0.1f);
  for (const qv::MeshVertex& v : coarse.vertices) {
    EXPECT_NEAR(qv::length(v.pos), 1.0f, 0.1f);
    EXPECT_NEAR(qv::length(v.normal), 1.0f, 1e-4f);
    EXPECT_GT(qv::dot(v.normal, v.pos), 0.9f);  // still facing out
  }
  // A triangle keeps one paint: no hull vertex took the team paint or the other way round.
  for (std::size_t t = 0; t < coarse.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const qv::MeshVertex& v = coarse.vertices[coarse.indices[t + k]];
      EXPECT_TRUE(v.paint == qv::paint::kTeam || v.paint == qv::paint::kHull);
    }
  }
  std::set<float> paints;
  for (const qv::MeshVertex& v : coarse.vertices) paints.insert(v.paint);
  EXPECT_EQ(paints.size(), 2u);

  // The same mesh gives the same copy, byte for byte.
  const qv::Mesh again = qv::coarse_mesh(fine, 16);
  EXPECT_EQ(again.indices, coarse.indices);
  ASSERT_EQ(again.vertices.size(), coarse.vertices.size());
  EXPECT_EQ(0, std::memcmp(again.vertices.data(), coarse.vertices.data(),
                           coarse.vertices.size() * sizeof(qv::MeshVertex)));
}

TEST(CoarseMesh, HardEdgesStayAndSmallMeshesComeBackWhole) {
  // A box of 12 flat triangles is coarser than any grid: every triangle stays, every corner keeps
  // the normal of its own face.
  qv::Mesh box;
  const qv::Material grey{{0.5f, 0.5f, 0.5f}, qv::paint::kHull};
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      const auto at = [&](float u, float v) {
        float p[3];
        p[axis] = side;
        p[(axis + 1) % 3] = u;
        p[(axis + 2) % 3] = v;
        return qv::Vec3f{p[0], p[1], p[2]};
      };
      float n[3] = {0, 0, 0};
      n[axis] = side;
      box.quad(at(-1, -1), at(1, -1), at(1, 1), at(-1, 1), {n[0], n[1], n[2]}, grey);
    }
  }
  const qv::Mesh coarse = qv::coarse_mesh(box, 48);
  EXPECT_EQ(coarse.triangle_count(), box.triangle_count());
  for (const qv::MeshVertex& v : coarse.vertices) {
    const qv::Vec3f n = v.normal;
    const float largest = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)});
    EXPECT_FLOAT_EQ(largest, 1.0f);
  }

  // Nothing to merge, or nothing sound to merge: the mesh itself.
  qv::Mesh malformed = box;
  malformed.indices.push_back(9999);
  malformed.indices.push_back(0);
  malformed.indices.push_back(1);
  for (const qv::Mesh& m : {qv::Mesh{}, malformed}) {
    const qv::Mesh same = qv::coarse_mesh(m, 48);
    EXPECT_EQ(same.indices, m.indices);
    EXPECT_EQ(same.vertices.size(), m.vertices.size());
  }
}

// A unit of bounding radius 1 at distance `d` straight ahead of a 90-degree camera on a
// 900-pixel-high target shows with a radius of 450 / d pixels.
qv::UnitInstance unit_at(std::uint32_t id, float distance, float tag) {
  qv::UnitInstance u;
  u.mesh_id = id;
  u.instance.m0 = {1, 0, 0, 0};
  u.instance.m1 = {0, 1, 0, 0};
  u.instance.m2 = {0, 0, 1, 0};
  u.instance.m3 = {0, 0, -distance, 1};
  u.instance.extra = {0, 0, 1, 0};
  u.instance.team = {tag, 0, 0, 0};
  return u;
}

TEST(MeshDetail, CoarserCopiesBelowEachScreenRadius) {
  const glm::mat4 proj = glm::perspectiveRH_ZO(glm::radians(90.0f), 16.0f / 9.0f, 0.1f, 1000.0f);
  const glm::mat4 view = glm::lookAt(glm::vec3(5, 2, 3), glm::vec3(5, 2, -10), glm::vec3(0, 1, 0));
  const std::vector<qv::MeshBounds> meshes = {{{0, 0, 0}, 1.0f}, {{0, 0, 0}, 1.0f}};
  const qv::DetailLevel levels[] = {{120.0f, 100}, {40.0f, 48}};
  const qv::CameraCut cut{qv::frustum_of(proj), meshes, {}, qv::screen_scale(proj, 900), levels};
  const qv::ScreenScale moved = qv::screen_scale(proj * view, 900);

  struct Case {
    float distance;
    float scale;  // of the instance's matrix
    std::uint32_t drawn;
  };
  const Case cases[] = {
      {3.0f, 1.0f, 0},     // 150 pixels
      {3.6f, 1.0f, 0},     // 125
      {3.9f, 1.0f, 2},     // 115: the first copy, numbered after both meshes
      {11.0f, 1.0f, 2},    // 40.9
      {11.5f, 1.0f, 4},    // 39.1: the coarsest, after both first copies
      {100.0f, 1.0f, 4},   // 4.5
      {100.0f, 10.0f, 2},  // 45: a big unit far off is still big
      {0.5f, 1.0f, 0},     // reaching the camera
      {-50.0f, 1.0f, 0},   // behind it (left out by the frustum anyway)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", scale " << c.scale);
    qv::UnitInstance u = unit_at(0, c.distance, 0);
    u.instance.m0[0] = u.instance.m1[1] = u.instance.m2[2] = c.scale;
    EXPECT_EQ(qv::drawn_mesh(cut, u), c.drawn);
    // The size on screen follows the camera, not the world's origin.
    if (c.distance > c.scale) {
      EXPECT_NEAR(qv::screen_radius(moved, glm::vec3(5, 2, 3 - c.distance), c.scale),
                  qv::screen_radius(cut.scale, glm::vec3(0, 0, -c.distance), c.scale), 1e-3f);
    }
  }

  qv::CameraCut never = cut;
  never.levels = {};
  EXPECT_EQ(qv::drawn_mesh(never, unit_at(1, 100.0f, 0)), 1u);
  EXPECT_EQ(qv::drawn_mesh(cut, unit_at(7, 100.0f, 0)), 7u);  // no such mesh: left as it is
  qv::UnitInstance nan = unit_at(1, std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_EQ(qv::drawn_mesh(cut, nan), 1u);

  // Built units of one mesh split into runs by copy, the finer ones first; ghosts keep their order.
  std::vector<qv::UnitInstance> units = {unit_at(0, 50, 1), unit_at(0, 5, 2), unit_at(0, 60, 3),
                                         unit_at(1, 2, 4),  unit_at(1, 70, 5), unit_at(1, 80, 6)};
  units[5].instance.extra[2] = 0.5f;
  const qv::UnitDraws draws = qv::split_units(units, {}, &cut);
  EXPECT_EQ(draws.built_ids, (std::vector<std::uint32_t>{1, 2, 4, 4, 5}));
  EXPECT_EQ(draws.ghost_ids, (std::vector<std::uint32_t>{5}));
  std::vector<float> tags;
  for (const qv::MeshInstance& m : draws.instances) tags.push_back(m.team[0]);
  EXPECT_EQ(tags, (std::vector<float>{4, 2, 1, 3, 5, 6}));
  EXPECT_EQ(qv::instance_runs(draws.built_ids, 6),
            (std::vector<qv::InstanceRun>{{1, 0, 1}, {2, 1, 1}, {4, 2, 2}, {5, 4, 1}}));

  // Packed after the list, the copies get the ranges those ids name; an empty copy, one not worth
  // making, names its mesh's range.
  const qv::Mesh fine = two_paint_sphere();
  const std::vector<qv::Mesh> list = {fine};
  const std::vector<qv::Mesh> coarse = {qv::coarse_mesh(fine, 48), qv::Mesh{}};
  const qv::PackedMeshes packed = qv::pack_meshes(list, fine, fine, coarse);
  ASSERT_EQ(packed.ranges.size(), 3u);
  EXPECT_EQ(packed.bounds.size(), 1u);
  EXPECT_EQ(packed.ranges[1].first_index, fine.indices.size());
  EXPECT_EQ(packed.ranges[1].index_count, coarse[0].indices.size());
  EXPECT_EQ(packed.ranges[2], packed.ranges[0]);
  EXPECT_EQ(packed.sphere.first_index, fine.indices.size() + coarse[0].indices.size());
}

}  // namespace

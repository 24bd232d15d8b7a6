// The dialogue busts: shared figure, materials, the pressed hood and overall bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/meshgen.h"

namespace {

using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

const Vec3f kSkin{0.8f, 0.75f, 0.7f};
const Vec3f kUniform{0.35f, 0.38f, 0.45f};
constexpr std::uint32_t kStandard[] = {0, 1, 2, 4, 5, 7, 8};

std::size_t skin_count(const Mesh& m) {
  return static_cast<std::size_t>(std::count_if(
      m.vertices.begin(), m.vertices.end(), [](const MeshVertex& v) { return v.color == kSkin; }));
}

TEST(BustMesh, EveryBustIsSoundUnshadedAndWithinItsFrame) {
  for (std::uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const Mesh m = meshgen::bust_mesh(i);
    qv::test::expect_sound_mesh(m, "bust");
    ASSERT_GT(m.vertices.size(), 500U);
    EXPECT_EQ(m.stamp, 0.0f);
    Vec3f lo{9, 9, 9}, hi{-9, -9, -9};
    for (const MeshVertex& v : m.vertices) {
      EXPECT_EQ(v.seed, 0.0f);
      EXPECT_EQ(v.ao, 1.0f);
      EXPECT_TRUE(v.paint >= 0.0f && v.paint <= 7.0f && v.paint == std::floor(v.paint));
      lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
      hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
    }
    // Head and shoulders, about 1.4 units tall, x across the shoulders.
    EXPECT_GE(lo.y, -0.76f);
    EXPECT_LE(hi.y, 0.86f);
    EXPECT_LE(std::max(-lo.x, hi.x), 0.65f);
    EXPECT_LE(std::max(-lo.z, hi.z), 0.5f);
    // Symmetric enough across x that nothing was built on one side only by mistake.
    EXPECT_NEAR(-lo.x, hi.x, 0.05f);
    EXPECT_TRUE(qv::test::same_bytes(m, meshgen::bust_mesh(i)));
  }
}

TEST(BustMesh, TheSevenHumanBustsShareTheStandardFigure) {
  EXPECT_EQ(skin_count(meshgen::bust_mesh(3)), 0U);
  EXPECT_EQ(skin_count(meshgen::bust_mesh(6)), 0U);

  // The last skin vertex is the right ear's; every bust starts with the same vertices up to it
  // (normals aside: the final weld also averages in the additions).
  const Mesh first = meshgen::bust_mesh(0);
  std::size_t last_skin = 0;
  for (std::size_t k = 0; k < first.vertices.size(); ++k) {
    if (first.vertices[k].color == kSkin) last_skin = k;
  }
  ASSERT_GT(last_skin, 0U);
  for (std::uint32_t i : kStandard) {
    SCOPED_TRACE(i);
    const Mesh m = meshgen::bust_mesh(i);
    EXPECT_EQ(skin_count(m), skin_count(first));
    ASSERT_GT(m.vertices.size(), last_skin);
    for (std::size_t k = 0; k <= last_skin; ++k) {
      ASSERT_EQ(m.vertices[k].pos, first.vertices[k].pos) << k;
      ASSERT_EQ(m.vertices[k].color, first.vertices[k].color) << k;
    }
    // The figure faces +z: the nose is the skin furthest forward.
    float front = -1.0f;
    for (const MeshVertex& v : m.vertices) {
      if (v.color == kSkin) front = std::max(front, v.pos.z);
    }
    EXPECT_NEAR(front, 0.23f, 1e-3f);
  }
}

// Whether every vertex has a partner at its mirror image across x = 0.
bool mirror_symmetric(const Mesh& m) {
  std::vector<Vec3f> sorted;
  for (const MeshVertex& v : m.vertices) sorted.push_back(v.pos);
  std::sort(sorted.begin(), sorted.end(), [](Vec3f a, Vec3f b) { return a.x < b.x; });
  constexpr float kTol = 1e-5f;
  for (Vec3f p : sorted) {
    const Vec3f want{-p.x, p.y, p.z};
    auto it = std::lower_bound(sorted.begin(), sorted.end(), want.x - kTol,
                               [](Vec3f a, float x) { return a.x < x; });
    bool found = false;
    for (; it != sorted.end() && it->x <= want.x + kTol && !found; ++it) {
      found = length(*it - want) < kTol;
    }
    if (!found) return false;
  }
  return true;
}

TEST(BustMesh, PairedPartsAreBuiltOnBothSides) {
  // Busts 2, 6, 7 and 8 carry nothing one-sided; the others do (ribbons, booms, a pin, the
  // alternating shards).
  for (std::uint32_t i = 0; i < 10; ++i) {
    const bool symmetric = i == 2 || i == 6 || i == 7 || i == 8 || i == 9;
    EXPECT_EQ(mirror_symmetric(meshgen::bust_mesh(i)), symmetric) << i;
  }
}

TEST(BustMesh, TheRaidersHoodIsPressedBackOnlyAtTheFace) {
  // Uniform vertices above the mask belong to the hood, an 18-segment ellipsoid centred at
  // z = -0.03 with depth 0.25 whose samples reach 0.25 sin^2(80 deg) of it. Unpressed, its front
  // would reach 0.2125; pressed toward z = 0.12 by 0.2 below y = 0.55, it reaches 0.1385, while
  // its untouched back still reaches -0.2725.
  const float reach = 0.25f * std::pow(std::sin(80.0f * 3.14159265f / 180.0f), 2.0f);
  const Mesh m = meshgen::bust_mesh(2);
  float front = -1.0f, back = 1.0f;
  for (const MeshVertex& v : m.vertices) {
    if (!(v.color == kUniform) || v.pos.y < 0.34f) continue;
    if (v.pos.y < 0.55f) front = std::max(front, v.pos.z);
    back = std::min(back, v.pos.z);
  }
  EXPECT_NEAR(front, 0.12f + 0.2f * (-0.03f + reach - 0.12f), 1e-5f);
  EXPECT_NEAR(back, -0.03f - reach, 1e-5f);
}

TEST(BustMesh, AnUnknownIndexGivesTheBareStandardFigure) {
  const Mesh bare = meshgen::bust_mesh(9);
  qv::test::expect_sound_mesh(bare, "bare");
  EXPECT_EQ(skin_count(bare), skin_count(meshgen::bust_mesh(0)));
  for (std::uint32_t i : kStandard)
    EXPECT_LT(bare.vertices.size(), meshgen::bust_mesh(i).vertices.size());
}

}  // namespace

// The soundness check every generated mesh must pass before the renderer may upload it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "qv_gfx/meshgen/mesh.h"

namespace qv::test {

inline bool finite(Vec3f v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whole triangles with every index in range; every value finite; ao in [0.2, 1]; unit normals.
inline void expect_sound_mesh(const Mesh& m, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(m.well_formed());
  int bad_values = 0, bad_ao = 0, bad_normals = 0;
  for (const MeshVertex& v : m.vertices) {
    if (!finite(v.pos) || !finite(v.normal) || !finite(v.color) || !std::isfinite(v.paint) ||
        !std::isfinite(v.ao) || !std::isfinite(v.seed)) {
      ++bad_values;
    }
    if (!(v.ao >= 0.2f && v.ao <= 1.0f)) ++bad_ao;
    if (!(std::fabs(length(v.normal) - 1.0f) < 1e-4f)) ++bad_normals;
  }
  EXPECT_EQ(bad_values, 0);
  EXPECT_EQ(bad_ao, 0);
  EXPECT_EQ(bad_normals, 0);
}

inline bool same_bytes(const Mesh& a, const Mesh& b) {
  if (a.vertices.size() != b.vertices.size() || a.indices != b.indices) return false;
  return a.vertices.empty() || std::memcmp(a.vertices.data(), b.vertices.data(),
                                           a.vertices.size() * sizeof(MeshVertex)) == 0;
}

// A plain grey hull material for building test shapes.
inline constexpr Material kGrey{{0.5f, 0.5f, 0.5f}, paint::kHull};

inline void expect_vec(Vec3f actual, Vec3f expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

}  // namespace qv::test

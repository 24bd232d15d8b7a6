// Scene records: unit ordering, the uniform block built from a frame, built versus ghost units.
#include "qv_gfx/render/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using qv::MeshInstance;
using qv::UnitInstance;

UnitInstance unit(std::uint32_t mesh_id, float tag) {
  UnitInstance u;
  u.mesh_id = mesh_id;
  u.instance.team = {tag, 0.0f, 0.0f, 0.0f};
  return u;
}

TEST(SceneUnits, SortByMeshIdIsStableAndUnsigned) {
  // The tag in team.r records the original position; ids at the top of the u32 range must sort
  // last (a signed comparison would put them first).
  std::vector<UnitInstance> units = {unit(2, 0),           unit(0, 1), unit(2, 2),
                                     unit(0xFFFFFFFFu, 3), unit(0, 4), unit(1, 5),
                                     unit(0x80000000u, 6), unit(2, 7)};
  qv::scene::sort_units_by_mesh(units);
  const std::vector<std::pair<std::uint32_t, float>> want = {
      {0, 1}, {0, 4}, {1, 5}, {2, 0}, {2, 2}, {2, 7}, {0x80000000u, 6}, {0xFFFFFFFFu, 3}};
  ASSERT_EQ(units.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(units[i].mesh_id, want[i].first) << i;
    EXPECT_EQ(units[i].instance.team[0], want[i].second) << i;
  }
}

TEST(SceneUnits, UnitBytesAreTheIdThenTheInstance) {
  // The renderer copies bytes 4..100 of each item into the GPU buffer as a MeshInstance.
  UnitInstance u = unit(7, 0);
  u.instance.m3 = {1.0f, 2.0f, 3.0f, 1.0f};
  u.instance.extra = {0.25f, 0.5f, 1.0f, 0.0f};
  unsigned char bytes[sizeof(UnitInstance)];
  std::memcpy(bytes, &u, sizeof bytes);
  std::uint32_t id = 0;
  std::memcpy(&id, bytes, 4);
  MeshInstance copy;
  std::memcpy(&copy, bytes + 4, sizeof copy);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(copy.m3, u.instance.m3);
  EXPECT_EQ(copy.extra, u.instance.extra);
}

TEST(SceneUnits, BuildProgressSplitsBuiltFromGhosts) {
  struct Case {
    float progress;
    bool built, ghost;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{1.0f, true, false}, Case{0.999f, true, false},
                        Case{std::nextafter(0.999f, 0.0f), false, true}, Case{0.0f, false, true},
                        Case{-1.0f, false, true}, Case{nan, false, false}}) {
    MeshInstance m;
    m.extra = {0.0f, 0.0f, c.progress, 0.0f};
    EXPECT_EQ(qv::scene::is_built(m), c.built) << c.progress;
    EXPECT_EQ(qv::scene::is_ghost(m), c.ghost) << c.progress;
  }
}

TEST(SceneGlobals, FilledFromTheFrameTargetsAndUiScale) {
  qv::SceneFrame frame;
  // Not symmetric, so a transposed copy would show.
  frame.view_proj = glm::mat4(glm::vec4(2, 0, 0, 0), glm::vec4(0.5f, 3, 0, 0),
                              glm::vec4(0, 1, 4, 1), glm::vec4(5, 6, 7, 1));
  frame.cam_pos = {1.5f, -2.0f, 3.25f};
  frame.time = 123.5f;
  frame.sky_seed = 0.75f;
  frame.star_color = {1.0f, 0.9f, 0.8f};

  const qv::Globals g = qv::scene::make_globals(frame, 1280, 720, 1.5f);

  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_EQ(g.view_proj[c * 4 + r], frame.view_proj[c][r]);
  }
  // inv_view_proj x view_proj is the identity (both column-major).
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += g.inv_view_proj[k * 4 + r] * g.view_proj[c * 4 + k];
      EXPECT_NEAR(sum, c == r ? 1.0f : 0.0f, 1e-5f) << c << "," << r;
    }
  }
  EXPECT_EQ(g.cam_pos, (qv::Vec4f{1.5f, -2.0f, 3.25f, 1.0f}));
  EXPECT_EQ(g.params, (qv::Vec4f{123.5f, 0.75f, 1.0f, 0.0f}));
  EXPECT_EQ(g.star_color, (qv::Vec4f{1.0f, 0.9f, 0.8f, 1.0f}));
  EXPECT_EQ(g.screen, (qv::Vec4f{1280.0f, 720.0f, 1.5f, 0.0f}));
}

}  // namespace

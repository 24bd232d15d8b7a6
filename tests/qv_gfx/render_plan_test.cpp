// The renderer's bookkeeping without a GPU: bloom chain sizes, portraits side, HDR format choice,
// instance-buffer growth, mesh packing, unit and sprite draw runs and icon framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_gfx/render/icon_prerender.h"
#include "qv_gfx/render/render_plan.h"
#include "qv_gfx/render/render_targets.h"

namespace {

using qv::Extent2D;

TEST(BloomLevels, SizesFollowTheHandedInSize) {
  struct Case {
    std::uint32_t w, h;
    std::vector<Extent2D> levels;
  };
  const std::vector<Case> cases = {
      {1600, 900, {{800, 450}, {400, 225}, {200, 112}, {100, 56}, {50, 28}, {25, 14}}},
      {640, 100, {{320, 50}, {160, 25}, {80, 12}, {40, 6}}},  // the height fails at 128
      {1000, 7, {{4, 4}}},
      {0, 0, {{4, 4}}},
      {8, 8, {{4, 4}}},
      {4096, 4096, {{2048, 2048}, {1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {64, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(qv::bloom_level_sizes(c.w, c.h), c.levels);
  }
}

// A chain cut short keeps its first levels, and its smallest carries one more weight for each
// level the size would have had beyond them.
TEST(BloomLevels, AShortChainKeepsTheFirstLevelsAndWeighsTheLastForTheRest) {
  struct Case {
    std::uint32_t w, h, max_levels;
    std::size_t levels;
    float tail_weight;
  };
  const Case cases[] = {
      {1600, 900, 6, 6, 1.0f}, {1600, 900, 4, 4, 3.0f}, {1600, 900, 1, 1, 6.0f},
      {320, 180, 4, 4, 2.0f},  // the full chain has five levels at this size
      {640, 100, 4, 4, 1.0f},  // and four here: nothing is cut
      {1000, 7, 4, 1, 1.0f},   {1600, 900, 0, 1, 6.0f}, {1600, 900, 9, 6, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", at most " << c.max_levels);
    const std::vector<Extent2D> full = qv::bloom_level_sizes(c.w, c.h);
    const std::vector<Extent2D> cut = qv::bloom_level_sizes(c.w, c.h, c.max_levels);
    ASSERT_EQ(cut.size(), c.levels);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.begin()));
    EXPECT_EQ(qv::bloom_tail_weight(c.w, c.h, c.max_levels), c.tail_weight);
  }
}

TEST(PortraitsSide, DeviceLimitCappedAndRoundedToTiles) {
  EXPECT_EQ(qv::portraits_side(2048), 2048u);  // 8 x 8 tiles
  EXPECT_EQ(qv::portraits_side(8192), 3072u);  // 12 x 12 tiles
  EXPECT_EQ(qv::portraits_side(16384), 3072u);
  EXPECT_EQ(qv::portraits_side(3000), 2816u);
  EXPECT_EQ(qv::portraits_side(4096 - 1), 3072u);
}

TEST(HdrFormat, HalfFloatOnlyWithEveryUseAtTheSampleCount) {
  qv::FormatSupport full;
  full.render_attachment = full.texture_binding = full.filterable = full.blendable = true;
  full.sample_counts = {4};
  qv::FormatSupport no_blend = full;
  no_blend.blendable = false;
  qv::FormatSupport no_msaa = full;
  no_msaa.sample_counts.clear();

  struct Case {
    const qv::FormatSupport* support;
    std::uint32_t samples;
    WGPUTextureFormat expected;
  };
  const Case cases[] = {
      {&full, 4, WGPUTextureFormat_RGBA16Float},
      {&full, 1, WGPUTextureFormat_RGBA16Float},
      {&full, 0, WGPUTextureFormat_RGBA16Float},
      {&full, 2, WGPUTextureFormat_RGBA8Unorm},  // not listed
      {&full, 3, WGPUTextureFormat_RGBA8Unorm},  // not a power of two
      {&full, 32, WGPUTextureFormat_RGBA8Unorm},
      {&no_blend, 1, WGPUTextureFormat_RGBA8Unorm},
      {&no_msaa, 4, WGPUTextureFormat_RGBA8Unorm},  // what Compatibility mode reports
      {&no_msaa, 1, WGPUTextureFormat_RGBA16Float},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "samples " << c.samples);
    EXPECT_EQ(qv::choose_hdr_format(*c.support, c.samples), c.expected);
  }
}

TEST(InstanceBuffer, CapacityDoublesUntilTheBytesFit) {
  EXPECT_EQ(qv::grown_capacity(qv::kInstanceBufferStart, 65'536), 65'536u);
  EXPECT_EQ(qv::grown_capacity(qv::kInstanceBufferStart, 65'537), 131'072u);
  EXPECT_EQ(qv::grown_capacity(qv::kInstanceBufferStart, 300'000), 524'288u);
  EXPECT_EQ(qv::grown_capacity(524'288, 1), 524'288u);  // never shrinks
}

qv::Mesh triangle_mesh(float x) {
  qv::Mesh m;
  for (int i = 0; i < 3; ++i) m.vertices.push_back({{x + float(i), 0, 0}, {}, {}, 0, 1, 0});
  m.indices = {0, 1, 2};
  return m;
}

TEST(PackMeshes, RangesFollowTheListAndIndicesAreShifted) {
  std::vector<qv::Mesh> meshes = {triangle_mesh(0), triangle_mesh(10)};
  meshes[0].vertices.push_back(meshes[0].vertices[0]);  // 4 vertices, 3 indices
  meshes[1].indices = {2, 1, 0, 0, 1, 2};
  const qv::Mesh sphere = triangle_mesh(20);
  const qv::Mesh rock = triangle_mesh(30);
  const qv::PackedMeshes packed = qv::pack_meshes(meshes, sphere, rock);

  ASSERT_EQ(packed.ranges.size(), 2u);
  EXPECT_EQ(packed.ranges[0], (qv::MeshRange{0, 0, 3}));
  EXPECT_EQ(packed.ranges[1], (qv::MeshRange{0, 3, 6}));
  EXPECT_EQ(packed.indices[3], 2u + 4u);  // stored increased by the first mesh's vertex count
  EXPECT_EQ(packed.sphere, (qv::MeshRange{0, 9, 3}));
  EXPECT_EQ(packed.indices[9], 4u + 3u);
  EXPECT_EQ(packed.asteroid, (qv::MeshRange{0, 12, 3}));
  EXPECT_EQ(packed.vertices.size(), 4u + 3u + 3u + 3u);

  const qv::PackedMeshes none = qv::pack_meshes({}, sphere, rock);
  EXPECT_TRUE(none.ranges.empty());
  EXPECT_EQ(none.sphere, (qv::MeshRange{0, 0, 3}));
  EXPECT_EQ(none.asteroid, (qv::MeshRange{0, 3, 3}));
}

qv::UnitInstance unit(std::uint32_t id, float progress, float tag) {
  qv::UnitInstance u;
  u.mesh_id = id;
  u.instance.extra = {0, 0, progress, 0};
  u.instance.team = {tag, 0, 0, 0};  // lets the test follow each item
  return u;
}

TEST(UnitDraws, SortedBuiltThenGhostsThenAsteroids) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<qv::UnitInstance> units = {unit(2, 1.0f, 1),     unit(0, 1.0f, 2),
                                         unit(2, 0.999f, 3),   unit(5, 0.9989f, 4),
                                         unit(1, nan, 5),      unit(0, 0.5f, 6)};
  qv::scene::sort_units_by_mesh(units);
  std::vector<qv::MeshInstance> rocks(2);
  rocks[0].team = {7, 0, 0, 0};
  rocks[1].team = {8, 0, 0, 0};
  const qv::UnitDraws draws = qv::split_units(units, rocks);

  // Built: ids 0 (tag 2), 2 (tag 1), 2 (tag 3: exactly 0.999 is built); ghosts in sorted order:
  // id 0 (tag 6), id 5 (tag 4); the NaN item is in neither list.
  EXPECT_EQ(draws.built_ids, (std::vector<std::uint32_t>{0, 2, 2}));
  EXPECT_EQ(draws.ghost_ids, (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(draws.asteroid_count, 2u);
  std::vector<float> tags;
  for (const qv::MeshInstance& m : draws.instances) tags.push_back(m.team[0]);
  EXPECT_EQ(tags, (std::vector<float>{2, 1, 3, 6, 4, 7, 8}));
}

// A camera at the origin looking down -z, 90 degrees wide, seeing from 1 to 100 units.
qv::Frustum test_frustum() {
  return qv::frustum_of(glm::perspectiveRH_ZO(glm::radians(90.0f), 1.0f, 1.0f, 100.0f));
}

TEST(CameraCut, SpheresOutsideAPlaneAreLeftOut) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec3 centre;
    float radius;
    bool shows;
  };
  const Case cases[] = {
      {{0, 0, -10}, 1, true},
      {{0, 0, 10}, 1, false},      // behind the camera
      {{0, 0, -0.5f}, 0.6f, true},  // reaching through the near plane
      {{0, 0, -0.5f}, 0.4f, false},
      {{0, 0, -102}, 1, false},    // beyond the far plane
      {{0, 0, -101}, 1.5f, true},
      {{-12, 0, -10}, 1.0f, false},  // left of the 45-degree side plane by 1.41
      {{-12, 0, -10}, 1.5f, true},
      {{0, 12, -10}, 1.5f, true},
      {{0, 13, -10}, 1.5f, false},
      {{kNaN, 0, -10}, 1, true},  // not a number: kept
  };
  const qv::Frustum f = test_frustum();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
    EXPECT_EQ(qv::may_show(f, c.centre, c.radius), c.shows);
  }
}

TEST(CameraCut, InstancesMoveAndScaleTheirMeshBounds) {
  qv::Mesh box;
  for (float x : {1.0f, 3.0f}) {
    for (float y : {-1.0f, 1.0f}) box.vertices.push_back({{x, y, 0}, {}, {}, 0, 1, 0});
  }
  const qv::MeshBounds b = qv::mesh_bounds(box);
  EXPECT_EQ(b.centre, glm::vec3(2, 0, 0));
  EXPECT_FLOAT_EQ(b.radius, std::sqrt(2.0f));
  EXPECT_EQ(qv::mesh_bounds(qv::Mesh{}).radius, 0.0f);

  const qv::Frustum f = test_frustum();
  // Moved to z = -10, the box's centre lands at x = -12: outside by 1.41, more than its radius.
  qv::MeshInstance at;
  at.m0 = {1, 0, 0, 0};
  at.m1 = {0, 1, 0, 0};
  at.m2 = {0, 0, 1, 0};
  at.m3 = {-14, 0, -10, 1};
  EXPECT_FALSE(qv::may_show(f, at, b));
  // Stretched threefold along y only, its sphere grows threefold and reaches inside.
  qv::MeshInstance stretched = at;
  stretched.m1 = {0, 3, 0, 0};
  EXPECT_TRUE(qv::may_show(f, stretched, b));

  // Through split_units: items the camera cannot see, and an id naming no mesh, are left out;
  // the rest keep their order.
  const std::vector<qv::MeshBounds> meshes = {b};
  const qv::CameraCut cut{f, meshes, b, {}, {}};
  qv::UnitInstance seen = unit(0, 1.0f, 1);
  seen.instance.m3 = {0, 0, -10, 1};
  seen.instance.m0 = at.m0;
  seen.instance.m1 = at.m1;
  seen.instance.m2 = at.m2;
  qv::UnitInstance unseen = seen;
  unseen.instance.m3 = at.m3;
  unseen.instance.team[0] = 2;
  qv::UnitInstance ghost = seen;
  ghost.instance.extra[2] = 0.5f;
  ghost.instance.team[0] = 3;
  qv::UnitInstance unknown = seen;
  unknown.mesh_id = 1;
  qv::UnitInstance second = seen;
  second.instance.team[0] = 4;
  const std::vector<qv::UnitInstance> units = {seen, unseen, ghost, unknown, second};
  std::vector<qv::MeshInstance> rocks = {seen.instance, at};
  rocks[0].team[0] = 5;
  const qv::UnitDraws draws = qv::split_units(units, rocks, &cut);
  std::vector<float> tags;
  for (const qv::MeshInstance& m : draws.instances) tags.push_back(m.team[0]);
  EXPECT_EQ(tags, (std::vector<float>{1, 4, 3, 5}));
  EXPECT_EQ(draws.built_ids, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(draws.ghost_ids, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(draws.asteroid_count, 1u);
}

TEST(UnitDraws, RunsOfEqualIdsSkippingUnknownMeshes) {
  struct Case {
    std::vector<std::uint32_t> ids;
    std::size_t mesh_count;
    std::vector<qv::InstanceRun> runs;
  };
  const std::vector<Case> cases = {
      {{0, 2, 2}, 3, {{0, 0, 1}, {2, 1, 2}}},  // items 2, 0, 2 after the sort
      {{0, 2, 2}, 2, {{0, 0, 1}}},             // id 2 is past the list
      {{3, 3, 3}, 3, {}},                      // id equal to the list's length draws nothing
      {{1, 1, 4, 7, 7}, 8, {{1, 0, 2}, {4, 2, 1}, {7, 3, 2}}},
      {{}, 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::instance_runs(c.ids, c.mesh_count), c.runs);
}

// Sprites keep their list order: each run of one look is one draw, split where the look changes.
TEST(SpriteRuns, OneRunPerStretchOfALookInListOrder) {
  using L = qv::SpriteLook;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Kinds by the shaders' half steps: glow, ring, explosion, nebula, wormhole, speck, disc.
  const std::vector<float> kinds = {0.0f, 0.49f, 0.5f, 1.49f, 1.5f, 2.5f, 3.5f, 4.5f,
                                    5.0f, 6.0f,  9.0f, kNaN, 1.0f, 1.0f, -3.0f};
  std::vector<qv::SpriteInstance> sprites;
  for (float kind : kinds) sprites.push_back({{}, {}, {kind, 1, 0, 0}});
  const std::vector<qv::SpriteRun> expected = {
      {L::kPlain, 0, 2},  {L::kRing, 2, 2},     {L::kExplosion, 4, 1}, {L::kNebula, 5, 1},
      {L::kWormhole, 6, 1}, {L::kPlain, 7, 5}, {L::kRing, 12, 2},     {L::kPlain, 14, 1}};
  EXPECT_EQ(qv::sprite_runs(sprites), expected);
  EXPECT_TRUE(qv::sprite_runs({}).empty());
}

// Planets are drawn in runs of one look, by the kind's ranges as the one shader told them apart.
TEST(PlanetRuns, LooksByTheKindsRanges) {
  using L = qv::PlanetLook;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> kinds = {0.0f, 0.49f, 0.5f, 1.49f, 1.5f, 2.49f, 2.5f, 3.0f,
                                    3.5f, 3.51f, 4.5f, 4.51f, 5.0f, kNaN,  -1.0f};
  std::vector<qv::PlanetInstance> planets;
  for (float kind : kinds) planets.push_back({{}, {}, {}, {0, kind, 0, 0}});
  const std::vector<qv::PlanetRun> expected = {
      {L::kRocky, 0, 2}, {L::kGas, 2, 2},  {L::kOcean, 4, 2}, {L::kRocky, 6, 3},
      {L::kLava, 9, 2},  {L::kStar, 11, 2}, {L::kRocky, 13, 2}};
  EXPECT_EQ(qv::planet_runs(planets), expected);
}

TEST(IconFraming, ExtentFromTheOutlineSeenAlongTheViewDirection) {
  const auto d = qv::kIconViewPlain;
  // A flat quad whose plane contains d: seen edge-on, it still has extent along "up".
  const glm::vec3 dir(d[0], d[1], d[2]);
  const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), dir));
  const glm::vec3 up = glm::cross(dir, right);
  qv::Mesh quad;
  for (float a : {-1.0f, 1.0f}) {
    for (float b : {-1.0f, 1.0f}) {
      const glm::vec3 p = a * dir + b * 0.5f * up + glm::vec3(3, 4, 5);
      quad.vertices.push_back({{p.x, p.y, p.z}, {}, {}, 0, 1, 0});
    }
  }
  const qv::IconFraming flat = qv::frame_icon(quad, d);
  EXPECT_NEAR(flat.extent, 0.5f, 1e-4f);
  EXPECT_NEAR(flat.center.x, 3.0f, 1e-4f);

  qv::Mesh point;
  point.vertices.push_back({{2, 2, 2}, {}, {}, 0, 1, 0});
  const qv::IconFraming dot = qv::frame_icon(point, d);
  EXPECT_FLOAT_EQ(dot.extent, 0.01f);  // falls back to the radius floor
  EXPECT_EQ(dot.center, glm::vec3(2, 2, 2));

  const qv::IconFraming empty = qv::frame_icon(qv::Mesh{}, d);
  EXPECT_EQ(empty.center, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(empty.extent, 1.0f);
}

TEST(IconFraming, StudioCameraSeesTheMeshCentredAndInDepth) {
  const qv::IconFraming framing{glm::vec3(1, 2, 3), 2.0f};
  for (const auto& d : {qv::kIconViewPlain, qv::kIconViewBust}) {
    const qv::IconCamera cam = qv::icon_camera(framing, d);
    const qv::MeshInstance inst = qv::icon_instance(framing, nullptr);
    // The mesh's box centre, moved by the instance, lands in the middle of the picture.
    const glm::vec4 moved(framing.center.x + inst.m3[0], framing.center.y + inst.m3[1],
                          framing.center.z + inst.m3[2], 1.0f);
    const glm::vec4 clip = cam.view_proj * moved;
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    EXPECT_GT(clip.z / clip.w, 0.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    // The framed extent reaches 1 / 1.06 of the half-width.
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), glm::vec3(d[0], d[1], d[2])));
    const glm::vec4 edge = cam.view_proj * (moved + glm::vec4(right * framing.extent, 0.0f));
    EXPECT_NEAR(edge.x / edge.w, 1.0f / 1.06f, 1e-4f);
  }
}

TEST(IconFraming, TintedEntriesGiveHologramsAndTheFirstEntryCounts) {
  const std::vector<qv::TintedIcon> tinted = {{4, {1.0f, 0.5f, 0.0f}}, {4, {0.0f, 1.0f, 0.0f}}};
  const qv::TintedIcon* t = qv::find_tint(tinted, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tint[1], 0.5f);
  EXPECT_EQ(qv::find_tint(tinted, 3), nullptr);

  const qv::MeshInstance holo = qv::icon_instance({}, t);
  EXPECT_EQ(holo.team, (qv::Vec4f{1.0f, 0.5f, 0.0f, 1.0f}));
  EXPECT_EQ(holo.extra, (qv::Vec4f{0, 0, 1, 1}));
  const qv::MeshInstance plain = qv::icon_instance({}, nullptr);
  EXPECT_EQ(plain.team, qv::kIconTeamColor);
  EXPECT_EQ(plain.extra, (qv::Vec4f{0, 0, 1, 0}));
}

}  // namespace

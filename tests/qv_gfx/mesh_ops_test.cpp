// Mesh assembly, normal welding, noise displacement and the ambient-occlusion bake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_math/convert.h"

namespace {

using qv::Basis;
using qv::Material;
using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

using qv::test::expect_vec;
using qv::test::kGrey;

// --- assembly ---------------------------------------------------------------------------------

TEST(MeshAppend, OffsetsIndicesByVertexCountAndKeepsTheSourceStamp) {
  Mesh target;
  target.stamp = 9.0f;
  target.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
              kGrey);  // 4 vertices, 6 indices

  Mesh empty;
  target.append(empty, Basis{}, {5, 5, 5});
  EXPECT_EQ(target.vertices.size(), 4U);
  EXPECT_EQ(target.indices.size(), 6U);

  Mesh other;
  other.stamp = 3.0f;
  other.tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kGrey);
  other.vertices[1].ao = 0.4f;
  // A stretched basis: x doubled, y and z swapped.
  const Basis stretch{{2, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  target.append(other, stretch, {10, 0, 0});

  ASSERT_EQ(target.vertices.size(), 7U);
  EXPECT_EQ(std::vector<std::uint32_t>(target.indices.begin() + 6, target.indices.end()),
            (std::vector<std::uint32_t>{4, 5, 6}));
  expect_vec(target.vertices[5].pos, {12, 0, 0});
  expect_vec(target.vertices[6].pos, {10, 0, 1});
  // The normal (0, 0, 1) goes through the same matrix to (0, 1, 0), renormalised.
  expect_vec(target.vertices[4].normal, {0, 1, 0});
  EXPECT_EQ(target.vertices[4].seed, 3.0f);
  EXPECT_EQ(target.vertices[5].ao, 0.4f);
  EXPECT_TRUE(target.well_formed());
}

TEST(MeshAppend, SelfAppendDoublesTheMesh) {
  Mesh m;
  m.tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kGrey);
  m.append(m, Basis{}, {0, 0, 1});
  ASSERT_EQ(m.vertices.size(), 6U);
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  expect_vec(m.vertices[3].pos, {0, 0, 1});
}

TEST(MeshAppend, NonUniformBasisTiltsNormalsThroughTheSameMatrix) {
  Mesh m;
  m.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 0}, kGrey);  // normal not unit
  Mesh::transform(m.vertices, Basis{{1, 0, 0}, {0, 3, 0}, {0, 0, 1}}, {});
  const float k = 1.0f / std::sqrt(10.0f);
  expect_vec(m.vertices[0].normal, {k, 3 * k, 0});
  expect_vec(m.vertices[2].pos, {1, 3, 0});
}

TEST(MeshPrimitives, TriAndQuadReturnTheirLastVertexAndCarryTheStamp) {
  Mesh m;
  m.stamp = 200.0f;
  EXPECT_EQ(m.tri({0, 0, 0}, {0, 2, 0}, {0, 0, 2}, kGrey), 2U);
  // The quad's normal is stored as given, even when not unit.
  EXPECT_EQ(m.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, kGrey), 6U);
  expect_vec(m.vertices[0].normal, {1, 0, 0});
  expect_vec(m.vertices[3].normal, {0, 0, 2});
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  for (const MeshVertex& v : m.vertices) {
    EXPECT_EQ(v.seed, 200.0f);
    EXPECT_EQ(v.ao, 1.0f);
    EXPECT_EQ(v.paint, qv::paint::kHull);
  }
  // A degenerate triangle gets a zero normal, never NaN.
  m.tri({1, 1, 1}, {1, 1, 1}, {2, 2, 2}, kGrey);
  expect_vec(m.vertices.back().normal, {0, 0, 0}, 0.0f);
}

TEST(MeshPrimitives, FaceQuadTurnsAwayFromThePointButKeepsItsTriangles) {
  struct Case {
    Vec3f away_from;
    Vec3f normal;
  };
  // Corners wound so that the diagonals' cross product is +z.
  for (const Case& c : {Case{{0.5f, 0.5f, -1}, {0, 0, 1}}, Case{{0.5f, 0.5f, 1}, {0, 0, -1}}}) {
    Mesh m;
    m.face_quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, kGrey, c.away_from);
    for (const MeshVertex& v : m.vertices) expect_vec(v.normal, c.normal);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  }
  Mesh line;
  line.face_quad({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, kGrey, {0, 5, 0});
  ASSERT_EQ(line.vertices.size(), 4U);
  for (const MeshVertex& v : line.vertices) expect_vec(v.normal, {0, 0, 0}, 0.0f);
}

// --- welding ----------------------------------------------------------------------------------

// Two unit right triangles whose first corners sit at x = xa and x = xb: one facing +z, one +x.
Mesh corner_pair(float xa, float xb) {
  Mesh m;
  m.tri({xa, 0, 0}, {xa + 1, 0, 0}, {xa, 1, 0}, kGrey);
  m.tri({xb, 0, 0}, {xb, 1, 0}, {xb, 0, 1}, kGrey);
  m.smooth_normals();
  return m;
}

TEST(SmoothNormals, PositionsWeldWhenTheyRoundToTheSameTwoThousandth) {
  struct Case {
    float xa, xb;
    bool weld;
  };
  const Case cases[] = {
      {0.0f, 0.0002f, true},        // 0.4 rounds to 0
      {-0.00024f, 0.00024f, true},  // -0.48 and 0.48 both round to 0
      {0.0f, 0.001f, false},        // keys 0 and 2
      {0.00024f, 0.00026f, false},  // keys 0 and 1, although closer than the first pair
  };
  const float h = std::sqrt(0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xa << " vs " << c.xb);
    const Mesh m = corner_pair(c.xa, c.xb);
    expect_vec(m.vertices[0].normal, c.weld ? Vec3f{h, 0, h} : Vec3f{0, 0, 1});
    expect_vec(m.vertices[3].normal, c.weld ? Vec3f{h, 0, h} : Vec3f{1, 0, 0});
  }
}

TEST(SmoothNormals, AFaceVotesOnTheSideItsFirstVertexFaces) {
  // Two coplanar halves of a square, the second wound the other way but given a +z normal.
  Mesh m;
  m.tri({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, kGrey);
  m.quad({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}, kGrey);
  m.smooth_normals();
  for (const MeshVertex& v : m.vertices) expect_vec(v.normal, {0, 0, 1});
}

TEST(SmoothNormals, HardEdgesSurviveBeyondAboutAHundredAndOneDegrees) {
  // A large face dominates the average; a tiny face sharing its corner is turned by `degrees`.
  for (float degrees : {95.0f, 100.0f, 103.0f, 120.0f}) {
    SCOPED_TRACE(degrees);
    const float a = degrees * 3.14159265f / 180.0f;
    Mesh m;
    m.tri({0, 0, 0}, {100, 0, 0}, {0, 100, 0}, kGrey);  // normal +z
    // Spans x and a direction whose normal is (0, -sin a, cos a).
    const Vec3f in_plane{0, 0.01f * std::cos(a), 0.01f * std::sin(a)};
    m.tri({0, 0, 0}, {0.01f, 0, 0}, in_plane, kGrey);
    const Vec3f own = m.vertices[3].normal;
    m.smooth_normals();
    const bool keeps = std::cos(a) <= -0.2f;
    expect_vec(m.vertices[3].normal, keeps ? own : Vec3f{0, 0, 1}, 1e-3f);
    expect_vec(m.vertices[0].normal, {0, 0, 1}, 1e-3f);
  }
}

TEST(SmoothNormals, UnusedPositionsKeepTheirNormalAndCancellingFacesGiveZero) {
  Mesh m;
  m.tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kGrey);  // +z
  m.tri({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, kGrey);  // the same face, -z
  m.vertices.push_back(MeshVertex{{5, 5, 5}, {0, 1, 0}, {}, 0.0f, 1.0f, 0.0f});
  m.smooth_normals();
  for (int i = 0; i < 6; ++i) expect_vec(m.vertices[i].normal, {0, 0, 0}, 0.0f);
  expect_vec(m.vertices[6].normal, {0, 1, 0}, 0.0f);
}

// --- noise ------------------------------------------------------------------------------------

TEST(ValueNoise, StaysInTheHalfOpenUnitRangeAndIsContinuous) {
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float t = static_cast<float>(i);
    const Vec3f p{t * 0.173f - 900.0f, t * 0.0391f - 300.0f, t * 0.517f};
    const float v = meshgen::value_noise(p);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Smooth: a step of a thousandth of a cell moves the value only a little.
    ASSERT_LT(std::fabs(meshgen::value_noise(p + Vec3f{0.001f, 0.001f, 0.001f}) - v), 0.01f);
  }
  // And it actually varies.
  EXPECT_LT(lo, 0.1f);
  EXPECT_GT(hi, 0.9f);
}

TEST(Displace, MovesCoincidentVerticesTogetherWithinTheAmplitude) {
  Mesh m;
  meshgen::bevel_box(m, {0, 0, 0}, {1, 0.5f, 0.7f}, 0.1f, kGrey);
  const Mesh before = m;
  m.displace(0.05f, 3.0f, 12.0f);
  ASSERT_EQ(m.vertices.size(), before.vertices.size());
  float largest = 0.0f;
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    const Vec3f d = m.vertices[i].pos - before.vertices[i].pos;
    largest = std::max({largest, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    ASSERT_LE(std::fabs(d.x), 0.05f);
    ASSERT_LE(std::fabs(d.y), 0.05f);
    ASSERT_LE(std::fabs(d.z), 0.05f);
    for (std::size_t j = 0; j < i; ++j) {
      // Vertices that started together stay together and share the welded normal.
      if (before.vertices[j].pos == before.vertices[i].pos) {
        ASSERT_EQ(m.vertices[j].pos, m.vertices[i].pos);
        ASSERT_EQ(m.vertices[j].normal, m.vertices[i].normal);
      }
    }
  }
  EXPECT_GT(largest, 0.01f);
  qv::test::expect_sound_mesh(m, "displaced box");
}

// --- ambient occlusion ------------------------------------------------------------------------

// A probe vertex at the origin facing +y under a ceiling of two triangles 4.4 units across at
// `height`, so the cell is 0.1 and the ceiling fills one layer of cells above the probe.
Mesh probe_under_ceiling(float height, float ceiling_paint = qv::paint::kHull) {
  Mesh m;
  const Material ceiling{{1, 1, 1}, ceiling_paint};
  m.tri({-2.2f, height, -2.2f}, {2.2f, height, -2.2f}, {2.2f, height, 2.2f}, ceiling);
  m.tri({-2.2f, height, -2.2f}, {2.2f, height, 2.2f}, {-2.2f, height, 2.2f}, ceiling);
  m.vertices.push_back(MeshVertex{{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, 0.0f, 1.0f, 0.0f});
  return m;
}

TEST(BakeAo, WeighsEachRayByTheStepItHitsAt) {
  // The ten rays rise 0.19 .. 0.91 cells per step from 1.1 cells above the probe. Expected values
  // come from counting, per ray, the first step whose cell reaches the ceiling's layer, weighing it
  // 1 - (step - 1) / 9, and scaling the sum by 1.15 / 10.
  struct Case {
    float height;
    float ao;
  };
  const Case cases[] = {
      {0.25f, 0.2f},  // every ray hits within five steps: clamped to the floor
      {0.45f, 1.0f - 0.115f * 35.0f / 9.0f},  // hits at steps 7 6 5 5 4 4 4
      {0.55f, 1.0f - 0.115f * 23.0f / 9.0f},  // 8 7 6 6 5 5
      {0.65f, 1.0f - 0.115f * 13.0f / 9.0f},  // 8 7 6 6
      {1.5f, 1.0f},                           // out of reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Mesh m = probe_under_ceiling(c.height);
    m.bake_ao();
    EXPECT_NEAR(m.vertices[6].ao, c.ao, 1e-5f);
  }
}

TEST(BakeAo, SpreadsTheRaysRoundTheNormalByTheGoldenAngle) {
  // A wall 2.5 cells to the probe's +x side (cell 0.1 again; a loose vertex at x = -0.15 keeps the
  // probe mid-cell). With the fan's tangent along +x, only rays 1, 3 and 6 lean far enough toward
  // the wall, each reaching it at step 4.
  Mesh m;
  const float x = 0.3f;
  m.tri({x, 0, -2.2f}, {x, 0, 2.2f}, {x, 4.4f, 2.2f}, kGrey);
  m.tri({x, 0, -2.2f}, {x, 4.4f, 2.2f}, {x, 4.4f, -2.2f}, kGrey);
  m.vertices.push_back(MeshVertex{{-0.15f, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0f, 1.0f, 0.0f});
  m.vertices.push_back(MeshVertex{{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, 0.0f, 1.0f, 0.0f});
  m.bake_ao();
  EXPECT_NEAR(m.vertices[7].ao, 1.0f - 0.115f * 18.0f / 9.0f, 1e-5f);
}

TEST(BakeAo, EmittersNeitherOccludeNorGetOccluded) {
  Mesh glow_ceiling = probe_under_ceiling(0.25f, qv::paint::kGlow);
  glow_ceiling.bake_ao();
  EXPECT_EQ(glow_ceiling.vertices[6].ao, 1.0f);

  // Paint is compared exactly: a value merely near 2 is ordinary matter.
  Mesh near_glow = probe_under_ceiling(0.25f, 2.001f);
  near_glow.bake_ao();
  EXPECT_EQ(near_glow.vertices[6].ao, 0.2f);

  for (float p : {qv::paint::kGlow, qv::paint::kLight}) {
    Mesh m = probe_under_ceiling(0.25f);
    m.vertices[6].paint = p;
    m.vertices[6].ao = 0.5f;
    m.bake_ao();
    EXPECT_EQ(m.vertices[6].ao, 0.5f);
  }
  // So does a vertex without a usable normal.
  Mesh flat = probe_under_ceiling(0.25f);
  flat.vertices[6].normal = {0, 0.7f, 0};
  flat.vertices[6].ao = 0.5f;
  flat.bake_ao();
  EXPECT_EQ(flat.vertices[6].ao, 0.5f);
}

TEST(BakeAo, OpenSurfacesAndLooseVerticesStayUnoccluded) {
  Mesh empty;
  empty.bake_ao();
  EXPECT_TRUE(empty.vertices.empty());

  Mesh plane;
  plane.quad({-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}, kGrey);
  plane.bake_ao();
  for (const MeshVertex& v : plane.vertices) EXPECT_EQ(v.ao, 1.0f);

  // Vertices with no triangles: nothing is voxelised.
  Mesh loose = probe_under_ceiling(0.25f);
  loose.indices.clear();
  loose.bake_ao();
  for (const MeshVertex& v : loose.vertices) EXPECT_EQ(v.ao, 1.0f);
}

// The bake written plainly: one point at a time, floor and a saturating conversion for each cell,
// each ray stepped until its first hit. The bake proper looks points up four at a time and must
// agree with this to the bit.
void plain_bake(Mesh& m) {
  if (m.vertices.empty()) return;
  Vec3f lo = m.vertices[0].pos, hi = lo;
  for (const MeshVertex& v : m.vertices) {
    lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
    hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
  }
  const float extent[3] = {std::max(hi.x - lo.x, 0.001f), std::max(hi.y - lo.y, 0.001f),
                           std::max(hi.z - lo.z, 0.001f)};
  const float cell = std::max({extent[0], extent[1], extent[2]}) / 44.0f;
  const Vec3f origin = lo - Vec3f{3.0f * cell, 3.0f * cell, 3.0f * cell};
  std::int64_t size[3];
  for (int a = 0; a < 3; ++a) {
    size[a] = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(extent[a] / cell)) + 6, 60);
  }
  std::vector<bool> occupied(static_cast<std::size_t>(size[0] * size[1] * size[2]));
  const auto cell_of = [&](Vec3f p) -> std::int64_t {
    const float rel[3] = {(p.x - origin.x) / cell, (p.y - origin.y) / cell,
                          (p.z - origin.z) / cell};
    std::int64_t flat = 0;
    for (int a = 2; a >= 0; --a) {
      const auto i = qv::saturate_cast<std::int64_t>(std::floor(rel[a]));
      if (i < 0 || i >= size[a]) return -1;
      flat = flat * size[a] + i;
    }
    return flat;
  };
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const MeshVertex& va = m.vertices[m.indices[t]];
    if (va.paint == qv::paint::kGlow) continue;
    const Vec3f a = va.pos;
    const Vec3f ab = m.vertices[m.indices[t + 1]].pos - a;
    const Vec3f ac = m.vertices[m.indices[t + 2]].pos - a;
    const float longest = std::max({qv::length(ab), qv::length(ac), qv::length(ac - ab)});
    const int k = std::clamp(static_cast<int>(std::ceil(longest / (0.5f * cell))), 1, 120);
    const float kf = static_cast<float>(k);
    for (int i = 0; i <= k; ++i) {
      for (int j = 0; j <= k - i; ++j) {
        const std::int64_t c =
            cell_of(a + ab * (static_cast<float>(i) / kf) + ac * (static_cast<float>(j) / kf));
        if (c >= 0) occupied[static_cast<std::size_t>(c)] = true;
      }
    }
  }
  for (MeshVertex& v : m.vertices) {
    if (v.paint == qv::paint::kGlow || v.paint == qv::paint::kLight) continue;
    if (qv::dot(v.normal, v.normal) < 0.5f) continue;
    const Vec3f n = qv::normalise_or_zero(v.normal);
    const Vec3f up = std::fabs(n.y) < 0.95f ? Vec3f{0, 1, 0} : Vec3f{0, 0, 1};
    const Vec3f t = qv::normalise_or_zero(qv::cross(n, up));
    const Vec3f b = qv::cross(t, n);
    const Vec3f start = v.pos + v.normal * (1.1f * cell);
    float hits = 0.0f;
    for (int r = 0; r < 10; ++r) {
      const float z = 0.15f + 0.8f * (static_cast<float>(r) + 0.5f) / 10.0f;
      const float w = std::sqrt(1.0f - z * z);
      const float azimuth = 2.399963f * static_cast<float>(r);
      const Vec3f dir = b * (w * std::cos(azimuth)) + t * (w * std::sin(azimuth)) + n * z;
      for (int step = 1; step <= 8; ++step) {
        const std::int64_t c = cell_of(start + dir * (static_cast<float>(step) * cell));
        if (c >= 0 && occupied[static_cast<std::size_t>(c)]) {
          hits += 1.0f - static_cast<float>(step - 1) / 9.0f;
          break;
        }
      }
    }
    v.ao = std::clamp(1.0f - 1.15f * hits / 10.0f, 0.2f, 1.0f);
  }
}

// Axis-aligned boxes on a 0.1 lattice inside a 4.4-wide plate: the cell is 0.1 as well, so
// triangle samples and ray steps keep landing on or next to cell borders.
Mesh boxes_on_cell_borders() {
  Mesh m;
  m.quad({-2.2f, 0, -2.2f}, {2.2f, 0, -2.2f}, {2.2f, 0, 2.2f}, {-2.2f, 0, 2.2f}, {0, 1, 0}, kGrey);
  const Vec3f corners[] = {{-0.3f, 0, -0.3f}, {0.4f, 0, 0.1f}, {-1.0f, 0, 0.7f}, {1.3f, 0, -0.9f}};
  const Vec3f size{0.3f, 0.5f, 0.2f};
  for (const Vec3f c : corners) {
    const Vec3f centre = c + size * 0.5f;
    const Vec3f p[8] = {c,
                        c + Vec3f{size.x, 0, 0},
                        c + Vec3f{size.x, 0, size.z},
                        c + Vec3f{0, 0, size.z},
                        c + Vec3f{0, size.y, 0},
                        c + Vec3f{size.x, size.y, 0},
                        c + size,
                        c + Vec3f{0, size.y, size.z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces) m.face_quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], kGrey, centre);
  }
  return m;
}

TEST(BakeAo, AgreesToTheBitWithThePlainPerPointBake) {
  const Mesh meshes[] = {boxes_on_cell_borders(), meshgen::bust_mesh(3),
                         probe_under_ceiling(0.45f)};
  for (const Mesh& mesh : meshes) {
    Mesh fast = mesh, plain = mesh;
    fast.bake_ao();
    plain_bake(plain);
    int darkened = 0;
    for (const MeshVertex& v : plain.vertices) darkened += v.ao < 1.0f ? 1 : 0;
    EXPECT_GT(darkened, 0);
    EXPECT_TRUE(qv::test::same_bytes(fast, plain));
  }
}

TEST(BakeAo, DarkensCreasesOfARealMeshWithinRange) {
  Mesh m = meshgen::bust_mesh(0);
  m.bake_ao();
  qv::test::expect_sound_mesh(m, "baked bust");
  int darkened = 0;
  for (const MeshVertex& v : m.vertices) darkened += v.ao < 0.9f ? 1 : 0;
  EXPECT_GT(darkened, 0);
  // Baking twice gives the same bytes: ao does not feed back into the bake.
  Mesh again = m;
  again.bake_ao();
  EXPECT_TRUE(qv::test::same_bytes(m, again));
}

}  // namespace

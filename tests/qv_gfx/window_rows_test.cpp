// Window rows, flank windows and the missile block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "mesh_checks.h"
#include "qv_gfx/meshgen/hull_parts.h"
#include "unit_fixtures.h"

namespace {

using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

// Checks the window and launcher geometry that the mesh generators append to a mesh. Each test
// builds into an empty mesh and reads the vertices back, four per window, so window i owns
// vertices 4i to 4i+3. The window tests also compare the random state with its start, because an
// extra or missing draw would shift the values taken by whatever draws next.
const qv::Palette kPalette = meshgen::style_palette("industrial");

// Corners 0 and 2 are diagonal, so their midpoint is the centre; q must name an existing quad, as
// nothing is checked here.
Vec3f quad_centre(const Mesh& m, std::size_t q) {
  return (m.vertices[4 * q].pos + m.vertices[4 * q + 2].pos) * 0.5f;
}

TEST(WindowRow, OneDrawPerWindowAndNeverUpsideDown) {
  Mesh m;
  m.stamp = 0.63f;
  std::uint32_t rng = 99;
  meshgen::window_row(m, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0.1f, 0.03f, 0.02f, kPalette, rng);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_EQ(rng, 99U);

  // The direction has length 2, yet the centres step by the spacing 0.1, so only its heading
  // counts: window 5 sits at x = 1.5.
  meshgen::window_row(m, {1, 2, 3}, {2, 0, 0}, {0, 0, 1}, 6, 0.1f, 0.03f, 0.02f, kPalette, rng);
  ASSERT_EQ(m.vertices.size(), 24U);
  EXPECT_EQ(qv::test::draws_between(99, rng), 6);
  EXPECT_EQ(m.stamp, 0.63f);
  // Replaying from the same start shows that window i takes draw i and that its four corners share
  // it.
  std::uint32_t replay = 99;
  for (std::size_t i = 0; i < 6; ++i) {
    const float seed = meshgen::draw(replay);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(m.vertices[4 * i + k].seed, seed);
      EXPECT_EQ(m.vertices[4 * i + k].paint, qv::paint::kLight);
      EXPECT_EQ(m.vertices[4 * i + k].color, kPalette.light);
    }
    const Vec3f c = quad_centre(m, i);
    EXPECT_NEAR(c.x, 1.0f + 0.1f * static_cast<float>(i), 1e-5f);
    EXPECT_NEAR(c.z, 3.004f, 1e-6f);
  }

  // Rows running sideways or facing down still put each window's upper edge up (or level).
  struct Case {
    Vec3f direction, normal;
  };
  // The cross product of normal and direction points down in the first, third and fourth cases, so
  // using it unflipped would turn those windows over. The last window lies flat, hence the check
  // that accepts zero.
  const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},
                        {{0, 0, -1}, {1, 0, 0}},
                        {{1, 0, 0}, {0, 0, -1}},
                        {{-1, 0, 0}, {0, 0, 1}},
                        {{1, 0, 0}, {0, -1, 0}}};
  for (const Case& c : cases) {
    Mesh w;
    meshgen::window_row(w, {0, 0, 0}, c.direction, c.normal, 1, 0.0f, 0.03f, 0.02f, kPalette, rng);
    ASSERT_EQ(w.vertices.size(), 4U);
    // p0 and p1 are the lower corners, p2 and p3 the upper.
    EXPECT_GE(w.vertices[3].pos.y - w.vertices[0].pos.y, 0.0f);
    EXPECT_NEAR(length(w.vertices[1].pos - w.vertices[0].pos), 0.03f, 1e-6f);
    EXPECT_NEAR(length(w.vertices[3].pos - w.vertices[0].pos), 0.02f, 1e-6f);
  }
}

TEST(FlankWindows, AsManyAsTheBoxLengthHoldsInRowsFromTheTop) {
  // Counts follow the formula below with a minimum of one: 0.31 gives 3.13, hence 3, while 0.05
  // goes negative and still gets one window.
  const std::pair<float, std::size_t> lengths[] = {
      {0.05f, 1}, {0.2f, 1}, {0.26f, 2}, {0.31f, 3}, {1.0f, 12}};
  for (const auto& [len, per_row] : lengths) {
    Mesh m;
    std::uint32_t rng = 5;
    meshgen::flank_windows(m, {0, 0, 0}, {len / 2, 0.1f, 0.2f}, 1, kPalette, rng);
    EXPECT_EQ(m.vertices.size(), 2 * 4 * per_row) << len;
    EXPECT_EQ(qv::test::draws_between(5, rng), static_cast<int>(2 * per_row));
    // Centred on the box: the first port and first starboard windows mirror the last.
    const Vec3f first = quad_centre(m, 0), last = quad_centre(m, per_row - 1);
    EXPECT_NEAR(first.x, -last.x, 1e-5f);
    EXPECT_NEAR(first.z, -0.204f, 1e-6f);
    EXPECT_NEAR(quad_centre(m, per_row).z, 0.204f, 1e-6f);
  }

  const Vec3f c{2, 1, 0}, h{0.3f, 0.4f, 0.25f};
  for (std::uint64_t rows : {1, 2, 4}) {
    Mesh m;
    std::uint32_t rng = 5;
    meshgen::flank_windows(m, c, h, rows, kPalette, rng);
    // The quotient is exactly 7 on paper, so reordering the float arithmetic could drop a window
    // here.
    const std::size_t per_side = 7;  // floor((0.6 - 0.075) / 0.075)
    ASSERT_EQ(m.vertices.size(), rows * 2 * per_side * 4);
    for (std::uint64_t r = 0; r < rows; ++r) {
      // With four rows the heights are 1.18, 1.13, 1.08 and 1.03, all above the box centre at 1.
      const float y = c.y + h.y * (0.45f - 0.5f * static_cast<float>(r) / static_cast<float>(rows));
      // Port row first, then starboard, row by row from the top down.
      EXPECT_NEAR(quad_centre(m, r * 2 * per_side).y, y, 1e-5f);
      EXPECT_LT(quad_centre(m, r * 2 * per_side).z, 0.0f);
      EXPECT_GT(quad_centre(m, r * 2 * per_side + per_side).z, 0.0f);
    }
  }
}

TEST(MissileBlock, LauncherWithTwelveHatchesAndNoDraws) {
  Mesh m;
  meshgen::missile_block(m, {1, 2, 3}, 0.5f, kPalette);
  qv::test::expect_sound_mesh(m, "block");
  // One reference box gives the vertex count per box, so the totals read as one launcher plus
  // twelve metal hatches.
  Mesh box;
  meshgen::bevel_box(box, {0, 0, 0}, {1, 1, 1}, 0.1f, {});
  EXPECT_EQ(m.vertices.size(), 13 * box.vertices.size());
  std::size_t metal =
      qv::test::count_vertices(m, [](const MeshVertex& v) { return v.paint == qv::paint::kMetal; });
  EXPECT_EQ(metal, 12 * box.vertices.size());
  float top = -1e9f, bottom = 1e9f;
  for (const MeshVertex& v : m.vertices) {
    top = std::max(top, v.pos.y);
    bottom = std::min(bottom, v.pos.y);
  }
  // The given position is the base of the block, not its centre: it spans y = 2 to 2.215.
  EXPECT_NEAR(bottom, 2.0f, 1e-6f);
  EXPECT_NEAR(top, 2.0f + 0.43f * 0.5f, 1e-6f);
}

}  // namespace

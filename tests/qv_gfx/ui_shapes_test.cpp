// The 2D batch's shape calls: quad layouts, strokes, circles and arcs, panels and the ramp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "qv_gfx/ui/ui.h"

namespace {

using qv::UiBatch;
using qv::UiVertex;
using Rgba = std::array<float, 4>;
using Pt = std::array<float, 2>;
namespace ui = qv::ui;

constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Differs from kWhite in green, blue and alpha, so a colour on the wrong vertex shows up.
constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 0.5f};

// One batch for the whole suite: building one loads both fonts.
class UiShapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { batch_ = new UiBatch(); }
  static void TearDownTestSuite() {
    delete batch_;
    batch_ = nullptr;
  }
  // Only the vertices are cleared, since the tests on this shared batch draw shapes and leave its
  // upload slots alone.
  void SetUp() override { batch_->vertices.clear(); }
  UiBatch& b() { return *batch_; }
  const std::vector<UiVertex>& v() { return batch_->vertices; }
  static UiBatch* batch_;
};
UiBatch* UiShapes::batch_ = nullptr;

// A tolerance of 0 asks for the exact position, which suits corners that are passed through
// without rounding.
void expect_pos(const UiVertex& vx, float x, float y, float tol = 1e-4f) {
  EXPECT_NEAR(vx.pos[0], x, tol);
  EXPECT_NEAR(vx.pos[1], y, tol);
}

// The rectangle quad (x, y, w, h) at vertices [first, first + 6).
void expect_rect(const std::vector<UiVertex>& v, std::size_t first, float x, float y, float w,
                 float h) {
  // Checks for at least six vertices from first onward, so several quads can be read out of one
  // batch without indexing past the end.
  ASSERT_GE(v.size(), first + 6);
  const Pt tl{x, y}, tr{x + w, y}, br{x + w, y + h}, bl{x, y + h};
  // Same corner order as each quad in the batch. A negative width or height keeps this order and
  // puts the far corners on the other side of (x, y).
  const std::array<Pt, 6> want{tl, tr, br, tl, br, bl};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    expect_pos(v[first + i], want[i][0], want[i][1]);
  }
}

float dist(const UiVertex& a, float x, float y) { return std::hypot(a.pos[0] - x, a.pos[1] - y); }

TEST_F(UiShapes, ANewBatchIsEmptyWithRoomForAFrame) {
  const UiBatch fresh = UiBatch::create();
  EXPECT_TRUE(fresh.vertices.empty());
  // Space is reserved up front, so a frame of up to 20,000 vertices can be filled without the
  // vector reallocating.
  EXPECT_GE(fresh.vertices.capacity(), 20'000U);
  EXPECT_TRUE(fresh.portrait_tiles.empty());
  EXPECT_FALSE(fresh.clip_frame.has_value());
  EXPECT_EQ(fresh.scale, 1.0f);
  EXPECT_EQ(fresh.portrait_side, 0U);
}

// Each kind of shape goes into the same batch, so one loop can check that none of them strays from
// the solid texel. A new solid shape call belongs in this list.
TEST_F(UiShapes, EverySolidShapeSamplesTheFullCoverageBlockInWholeTriangles) {
  // The value is 3/2048, which a float holds exactly, so comparing with EXPECT_EQ is sound here.
  EXPECT_EQ(qv::kSolidUv[0], 0.00146484375f);
  const std::array<Pt, 4> quad{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  ui::fill_rect(b(), 1, 2, 3, 4, kWhite);
  ui::draw_rect_outline(b(), 1, 2, 30, 40, 2, kWhite);
  ui::draw_bar(b(), 0, 0, 50, 5, 0.5f, kWhite);
  ui::draw_gradient_v(b(), 0, 0, 5, 5, kWhite, kRed);
  ui::draw_gradient_h(b(), 0, 0, 5, 5, kWhite, kRed);
  ui::draw_triangle(b(), {0, 0}, {1, 0}, {0, 1}, kWhite);
  ui::draw_triangle_colored(b(), {0, 0}, {1, 0}, {0, 1}, kWhite, kRed, kWhite);
  ui::draw_line(b(), 0, 0, 5, 5, 2, kWhite);
  ui::draw_polygon_outline(b(), quad, 1, kWhite);
  ui::fill_convex(b(), quad, kWhite);
  ui::draw_circle(b(), 5, 5, 4, 1, kWhite);
  ui::fill_circle(b(), 5, 5, 4, kWhite);
  ui::draw_arc(b(), 5, 5, 4, 1, 0, 1, kWhite);
  ui::draw_chamfered_panel(b(), 0, 0, 40, 30, 5, kWhite, kRed);
  ui::draw_panel(b(), 0, 0, 200, 100);
  // The vertices are unindexed, three to a triangle; a shape that added a partial triangle would
  // shift the corners of everything drawn after it.
  ASSERT_EQ(v().size() % 3, 0U);
  for (const UiVertex& vx : v()) {
    EXPECT_EQ(vx.uv, qv::kSolidUv);
  }
}

TEST_F(UiShapes, RectanglesUseTheSharedQuadLayoutAndMirrorWhenNegative) {
  ui::fill_rect(b(), 10, 20, 30, 40, kRed);
  expect_rect(v(), 0, 10, 20, 30, 40);
  for (const UiVertex& vx : v()) EXPECT_EQ(vx.color, kRed);

  // Thickness 6 on a height of 10: the side bars get height -2, which is drawn, not refused.
  b().vertices.clear();
  ui::draw_rect_outline(b(), 0, 0, 20, 10, 6, kWhite);
  ASSERT_EQ(v().size(), 24U);
  // The bars come in the order top, bottom, left, right. The bottom one starts at 10 - 6 = 4, and
  // the side bars fill the gap between the two, from y = 6 with height 10 - 2 x 6 = -2.
  expect_rect(v(), 0, 0, 0, 20, 6);
  expect_rect(v(), 6, 0, 4, 20, 6);
  expect_rect(v(), 12, 0, 6, 6, -2);
  expect_rect(v(), 18, 14, 6, 6, -2);
}

TEST_F(UiShapes, BarFillsTheClampedFractionOverATranslucentBackground) {
  struct Case {
    float fraction;
    float filled;
  };
  // The fraction is held to 0 to 1 and NaN counts as 0. With a width of 100, 0.25 fills 25 units
  // and 1.5 fills the full 100.
  for (const Case c :
       {Case{-0.5f, 0.0f}, Case{0.25f, 25.0f}, Case{1.5f, 100.0f}, Case{NAN, 0.0f}}) {
    SCOPED_TRACE(c.fraction);
    b().vertices.clear();
    ui::draw_bar(b(), 5, 6, 100, 8, c.fraction, kRed);
    // The fill quad is added even at zero width, so a bar is 12 vertices whatever its fraction;
    // the background comes first so that the fill is drawn over it.
    ASSERT_EQ(v().size(), 12U);
    expect_rect(v(), 0, 5, 6, 100, 8);
    EXPECT_EQ(v()[0].color, (Rgba{0, 0, 0, 0.6f}));
    expect_rect(v(), 6, 5, 6, c.filled, 8);
    EXPECT_EQ(v()[6].color, kRed);
  }
}

TEST_F(UiShapes, GradientsColourTheirOwnSides) {
  ui::draw_gradient_v(b(), 0, 0, 10, 10, kWhite, kRed);
  ui::draw_gradient_h(b(), 0, 0, 10, 10, kWhite, kRed);
  // Quad order: top-left, top-right, bottom-right, top-left, bottom-right, bottom-left.
  const std::array<Rgba, 6> vertical{kWhite, kWhite, kRed, kWhite, kRed, kRed};
  // The left corners are vertices 0, 3 and 5 of a quad, so those carry the first colour of a
  // horizontal gradient.
  const std::array<Rgba, 6> horizontal{kWhite, kRed, kRed, kWhite, kRed, kWhite};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(v()[i].color, vertical[i]) << i;
    EXPECT_EQ(v()[6 + i].color, horizontal[i]) << i;
  }
}

TEST_F(UiShapes, TrianglesKeepTheirCornerOrderAndColours) {
  ui::draw_triangle_colored(b(), {1, 2}, {3, 4}, {5, 6}, kWhite, kRed, kWhite);
  ASSERT_EQ(v().size(), 3U);
  expect_pos(v()[1], 3, 4);
  EXPECT_EQ(v()[1].color, kRed);
  EXPECT_EQ(v()[2].color, kWhite);
}

TEST_F(UiShapes, StrokesAreCentredOnTheSegmentAndSurviveZeroLength) {
  ui::draw_line(b(), 0, 0, 10, 0, 4, kWhite);
  ASSERT_EQ(v().size(), 6U);
  // With n as the segment's normal at half the thickness, the corners run p0 + n, p1 + n, p1 - n,
  // p0 + n, p1 - n, p0 - n. Here the direction is +x and the thickness 4, so n is (0, 2).
  const std::array<Pt, 6> want{{{0, 2}, {10, 2}, {10, -2}, {0, 2}, {10, -2}, {0, -2}}};
  for (std::size_t i = 0; i < 6; ++i) expect_pos(v()[i], want[i][0], want[i][1], 1e-6f);

  b().vertices.clear();
  // A segment without length has no direction to derive a normal from. The stroke must collapse
  // onto its point with all six vertices finite, not divide by zero and spread NaN.
  ui::draw_line(b(), 7, 8, 7, 8, 3, kWhite);
  ASSERT_EQ(v().size(), 6U);
  for (const UiVertex& vx : v()) expect_pos(vx, 7, 8, 0.0f);
}

TEST_F(UiShapes, PolygonOutlineClosesTheLoopAndFillConvexFansFromTheFirstPoint) {
  const std::array<Pt, 3> tri{{{0, 0}, {10, 0}, {0, 10}}};
  ui::draw_polygon_outline(b(), std::span<const Pt>(tri.data(), 0), 1, kWhite);
  EXPECT_TRUE(v().empty());
  // A single point is its own neighbour in the closed loop, so it yields one stroke of zero
  // length, while an empty span yields nothing.
  ui::draw_polygon_outline(b(), std::span<const Pt>(tri.data(), 1), 1, kWhite);
  ASSERT_EQ(v().size(), 6U);
  for (const UiVertex& vx : v()) expect_pos(vx, 0, 0, 0.0f);

  b().vertices.clear();
  ui::draw_polygon_outline(b(), tri, 2, kWhite);
  // Three points give three strokes of six vertices, the closing edge included.
  ASSERT_EQ(v().size(), 18U);
  // The third stroke is the closing edge (0, 10) -> (0, 0): offset by +x for a stroke going up.
  expect_pos(v()[12], 1, 10);
  expect_pos(v()[13], 1, 0);

  const std::array<Pt, 4> square{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  // Fewer than three points enclose no area, so nothing may be added. The batch is therefore still
  // empty when the whole square is filled after the loop.
  for (std::size_t n = 0; n < 3; ++n) {
    b().vertices.clear();
    ui::fill_convex(b(), std::span<const Pt>(square.data(), n), kWhite);
    EXPECT_TRUE(v().empty()) << n;
  }
  ui::fill_convex(b(), square, kWhite);
  ASSERT_EQ(v().size(), 6U);
  // A fan of n points has n - 2 triangles, each starting at the first point: (0, 1, 2) and (0, 2,
  // 3) for the square.
  const std::array<Pt, 6> fan{{{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}}};
  for (std::size_t i = 0; i < 6; ++i) expect_pos(v()[i], fan[i][0], fan[i][1], 0.0f);
}

TEST_F(UiShapes, CirclesUseFixedSegmentCountsStartingOnPlusX) {
  ui::draw_circle(b(), 50, 60, 20, 2, kWhite);
  // The outline is 24 straight strokes whatever the radius, with six vertices each.
  ASSERT_EQ(v().size(), 24U * 6U);
  // Each stroke lies on the radius, one unit (half the thickness) either side of it.
  for (const UiVertex& vx : v()) EXPECT_NEAR(dist(vx, 50, 60), 20.0f, 1.1f);
  // The first stroke runs from (cx + r, cy) to the point 1/24 turn on, down the screen
  // (clockwise); its ends are the midpoints of p0 +- n and p1 +- n.
  const auto mid = [&](std::size_t a, std::size_t b) {
    // Averaging the two corners at one end of a stroke cancels the normal offset and leaves the
    // end point itself: vertices 0 and 5 give p0, vertices 1 and 2 give p1.
    return Pt{(v()[a].pos[0] + v()[b].pos[0]) / 2, (v()[a].pos[1] + v()[b].pos[1]) / 2};
  };
  EXPECT_NEAR(mid(0, 5)[0], 70.0f, 1e-4f);
  EXPECT_NEAR(mid(0, 5)[1], 60.0f, 1e-4f);
  // One step is a 24th of a turn, 2 pi / 24 = 0.2617994. Adding the sine to y moves the point
  // down, as y grows downward on the screen.
  EXPECT_NEAR(mid(1, 2)[0], 50 + 20 * std::cos(0.2617994f), 1e-4f);
  EXPECT_NEAR(mid(1, 2)[1], 60 + 20 * std::sin(0.2617994f), 1e-4f);

  b().vertices.clear();
  ui::fill_circle(b(), 50, 60, 20, kWhite);
  ASSERT_EQ(v().size(), 16U * 3U);
  expect_pos(v()[0], 50, 60, 0.0f);
  expect_pos(v()[1], 70, 60, 0.0f);
  // The last triangle closes on the very first rim point.
  EXPECT_EQ(v().back().pos, v()[1].pos);
  // Vertex 4 is the second corner of the second triangle, one step of 2 pi / 16 = 0.39269908 along
  // the rim.
  expect_pos(v()[4], 50 + 20 * std::cos(0.39269908f), 60 + 20 * std::sin(0.39269908f));
}

TEST_F(UiShapes, ArcSegmentsFollowTheSweep) {
  struct Case {
    float start, end;
    std::size_t segments;
  };
  // The counts fit 48 segments a turn, rounded up and held to 2 to 64. A sweep of 6.3 is just over
  // one turn and gives 49, while 12 radians would need 92 and stops at 64. The direction of the
  // sweep does not matter, and NaN falls to the minimum.
  for (const Case c : {Case{1, 1, 2}, Case{0, 0.1f, 2}, Case{0, 1.5707964f, 12}, Case{0, 6.3f, 49},
                       Case{0, 12, 64}, Case{6.3f, 0, 49}, Case{0, NAN, 2}}) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end);
    b().vertices.clear();
    ui::draw_arc(b(), 0, 0, 10, 2, c.start, c.end, kWhite);
    EXPECT_EQ(v().size(), c.segments * 6);
  }

  // A quarter turn: inner radius 9, outer 11, from +x to +y (clockwise on screen).
  b().vertices.clear();
  ui::draw_arc(b(), 0, 0, 10, 2, 0, 1.5707964f, kWhite);
  // Each quad of the arc runs inner start, outer start, outer end, inner start, outer end, inner
  // end, so the last two vertices of the batch are the outer and inner ends of the sweep.
  expect_pos(v()[0], 9, 0);
  expect_pos(v()[1], 11, 0);
  expect_pos(v()[v().size() - 2], 0, 11);
  expect_pos(v().back(), 0, 9);

  // Equal angles: two quads of zero area at the start angle.
  b().vertices.clear();
  ui::draw_arc(b(), 0, 0, 10, 2, 1, 1, kWhite);
  for (std::size_t q = 0; q < 2; ++q) {
    // Vertices 0 and 5 are the inner corners at the two ends of a quad, and 1 and 2 the outer
    // ones; with no sweep each pair must coincide.
    EXPECT_EQ(v()[6 * q].pos, v()[6 * q + 5].pos);
    EXPECT_EQ(v()[6 * q + 1].pos, v()[6 * q + 2].pos);
  }
}

TEST_F(UiShapes, ChamferedPanelCutsItsCornersAndSkipsAnInvisibleOutline) {
  // The outline's alpha is 0, so its strokes are left out altogether, not added as invisible
  // vertices. Eight corners make a fan of 8 - 2 = 6 triangles.
  ui::draw_chamfered_panel(b(), 0, 0, 100, 50, 10, kWhite, Rgba{1, 1, 1, 0});
  EXPECT_EQ(v().size(), 6U * 3U);  // the octagon's fan only
  expect_pos(v()[0], 10, 0, 0.0f);
  expect_pos(v()[1], 90, 0, 0.0f);

  b().vertices.clear();
  ui::draw_chamfered_panel(b(), 0, 0, 100, 50, 10, kWhite, kRed);
  ASSERT_EQ(v().size(), 6U * 3U + 8U * 6U);
  // The outline follows the 18 fill vertices, so it is drawn over the fill's edge.
  EXPECT_EQ(v()[18].color, kRed);

  // A chamfer past half the side turns a square into a diamond.
  b().vertices.clear();
  // The cut is held to half the side, 15 becoming 10, so both ends of the top edge meet at (10, 0)
  // and the next corner is (20, 10).
  ui::draw_chamfered_panel(b(), 0, 0, 20, 20, 15, kWhite, Rgba{0, 0, 0, 0});
  expect_pos(v()[0], 10, 0, 0.0f);  // (x + c, y)
  expect_pos(v()[1], 10, 0, 0.0f);  // (x + w - c, y)
  expect_pos(v()[2], 20, 10, 0.0f);
}

TEST_F(UiShapes, StyledPanelSheenAndAccentFollowItsSize) {
  struct Case {
    float w, h;
    float sheen, accent;
  };
  // The vertex layout: fill 12, sheen 6, outline 36, accent 6.
  for (const Case c : {Case{100, 200, 40, 18}, Case{1000, 30, 10.5f, 60}, Case{300, 100, 35, 36}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    b().vertices.clear();
    ui::draw_styled_panel(b(), 10, 20, c.w, c.h, 8, true);
    ASSERT_EQ(v().size(), 60U);
    // The corner cut is also limited to 0.3 of either side; the panel 30 high would allow 9, so
    // the requested 8 stands.
    const float cut = std::min({8.0f, 0.3f * c.w, 0.3f * c.h});
    expect_pos(v()[12], 10 + cut, 21);
    expect_pos(v()[14], 10 + c.w - 1, 21 + c.sheen);
    EXPECT_EQ(v()[12].color, (Rgba{0.03f, 0.04f, 0.06f, 0.25f}));
    EXPECT_EQ(v()[14].color, (Rgba{0, 0, 0, 0}));
    // The accent: a 2-pixel stroke along y + 1, in the ramp's orange.
    expect_pos(v()[54], 10 + cut + 4, 22);
    expect_pos(v()[55], 10 + cut + 4 + c.accent, 22);
    EXPECT_EQ(v()[54].color, ui::ramp_color(0.5f));
  }
  b().vertices.clear();
  ui::draw_styled_panel(b(), 0, 0, 100, 100, 8, false);
  // Without the accent the last six vertices are missing, and the outline still begins at 12 + 6 =
  // 18.
  EXPECT_EQ(v().size(), 54U);
  EXPECT_EQ(v()[0].color, (Rgba{0.006f, 0.0091f, 0.0144f, 0.92f}));
  EXPECT_EQ(v()[18].color, (Rgba{0.0423f, 0.063f, 0.0931f, 1}));

  b().vertices.clear();
  ui::draw_panel(b(), 0, 0, 100, 100);
  // This has to be a copy: v() refers to the batch's own vector, which is cleared before the
  // second panel is drawn.
  const std::vector<UiVertex> panel = v();
  b().vertices.clear();
  ui::draw_styled_panel(b(), 0, 0, 100, 100, 8, true);
  ASSERT_EQ(v().size(), panel.size());
  for (std::size_t i = 0; i < panel.size(); ++i) EXPECT_EQ(v()[i].pos, panel[i].pos);
}

TEST(UiRamp, RunsFromRedThroughOrangeToGreen) {
  const Rgba red{1, 0.0742f, 0.1119f, 1};
  const Rgba orange{0.8879f, 0.4621f, 0.0578f, 1};
  const Rgba green{0.1144f, 0.6308f, 0.2542f, 1};
  struct Case {
    float t;
    Rgba want;
  };
  const Case cases[] = {
      {0.0f, red},
      {-3.0f, red},
      {NAN, red},
      {0.5f, orange},
      {1.0f, green},
      {7.0f, green},
      {0.25f, {0.94395f, 0.26815f, 0.08485f, 1}},
      {0.75f, {0.50115f, 0.54645f, 0.156f, 1}},
  };
  // Between the three key colours the ramp is linear: 0.25 is halfway from red to orange, so its
  // red channel is (1 + 0.8879) / 2 = 0.94395. Inputs outside 0 to 1 take the nearer end, and NaN
  // takes red.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const Rgba got = ui::ramp_color(c.t);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << i;
  }
}

}  // namespace

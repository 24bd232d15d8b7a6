// The batch itself and the plain shape calls: rectangles, gradients, triangles, strokes, circles,
// arcs, panels and the readout colour ramp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "qv_gfx/ui/ui.h"
#include "qv_gfx/ui/ui_append.h"
#include "qv_math/convert.h"

namespace qv {

// Reserving sets capacity only; the list starts empty and can still grow past this amount.
UiBatch::UiBatch() { vertices.reserve(kUiBatchStartVertices); }

}  // namespace qv

namespace qv::ui {
namespace {

using detail::kSolidRect;
using detail::push_quad;
using detail::push_rect;
using detail::push_stroke;
using detail::Rgba;

// The f32 nearest to 2 pi; every circle and arc divides this one value.
constexpr float kTurn = 6.2831855f;

constexpr Rgba kBarBackground{0.0f, 0.0f, 0.0f, 0.6f};

constexpr Rgba kPanelFill{0.006f, 0.0091f, 0.0144f, 0.92f};
constexpr Rgba kPanelSheenTop{0.03f, 0.04f, 0.06f, 0.25f};
// Zero alpha lets the sheen fade out completely at its lower edge instead of ending in a visible
// line.
constexpr Rgba kPanelSheenBottom{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Rgba kPanelOutline{0.0423f, 0.063f, 0.0931f, 1.0f};

// The three stops of ramp_color, at t = 0, 0.5 and 1. The orange one also colours the accent
// stroke in draw_styled_panel.
constexpr Rgba kRampRed{1.0f, 0.0742f, 0.1119f, 1.0f};
constexpr Rgba kRampOrange{0.8879f, 0.4621f, 0.0578f, 1.0f};
constexpr Rgba kRampGreen{0.1144f, 0.6308f, 0.2542f, 1.0f};

void push_triangle(UiBatch& batch, const std::array<float, 2>& p0, const std::array<float, 2>& p1,
                   const std::array<float, 2>& p2, const Rgba& c0, const Rgba& c1, const Rgba& c2) {
  const std::array<UiVertex, 3> tri{UiVertex{p0, kSolidUv, c0}, UiVertex{p1, kSolidUv, c1},
                                    UiVertex{p2, kSolidUv, c2}};
  batch.vertices.insert(batch.vertices.end(), tri.begin(), tri.end());
}

// Point k of n around the circle, starting at (cx + r, cy); k = n gives point 0 again exactly.
std::array<float, 2> circle_point(float cx, float cy, float r, std::size_t k, std::size_t n) {
  // The modulo makes the closing point use angle 0 rather than a rounded full turn, so the ring
  // has no seam. With y pointing down the points run clockwise on screen: k = 6 of 24 is a quarter
  // turn and lies at the bottom, (cx, cy + r).
  const float theta = kTurn * static_cast<float>(k % n) / static_cast<float>(n);
  return {cx + r * std::cos(theta), cy + r * std::sin(theta)};
}

}  // namespace

void fill_rect(UiBatch& batch, float x, float y, float w, float h, const Rgba& color) {
  push_rect(batch, x, y, w, h, kSolidRect, color);
}

// The border lies wholly inside the rectangle. Top and bottom strips take the full width.
void draw_rect_outline(UiBatch& batch, float x, float y, float w, float h, float t,
                       const Rgba& color) {
  push_rect(batch, x, y, w, t, kSolidRect, color);
  push_rect(batch, x, y + h - t, w, t, kSolidRect, color);
  // The side strips leave out the corners, so a translucent colour is not blended twice there.
  // With h = 20 and t = 2 they start at y + 2 and are 16 tall; this needs t to be at most half of
  // h.
  push_rect(batch, x, y + t, t, h - 2.0f * t, kSolidRect, color);
  push_rect(batch, x + w - t, y + t, t, h - 2.0f * t, kSolidRect, color);
}

void draw_bar(UiBatch& batch, float x, float y, float w, float h, float fraction,
              const Rgba& color) {
  push_rect(batch, x, y, w, h, kSolidRect, kBarBackground);
  // Appended after the background so that it lies on top. A width of 200 at fraction 0.25 fills 50
  // pixels; NaN or a negative fraction gives a zero-width quad, and anything above 1 stops at the
  // full width.
  push_rect(batch, x, y, w * detail::clamp_or_low(fraction, 0.0f, 1.0f), h, kSolidRect, color);
}

void draw_gradient_v(UiBatch& batch, float x, float y, float w, float h, const Rgba& top,
                     const Rgba& bottom) {
  push_quad(batch, x, y, x + w, y + h, kSolidRect, top, top, bottom, bottom);
}

void draw_gradient_h(UiBatch& batch, float x, float y, float w, float h, const Rgba& left,
                     const Rgba& right) {
  // push_quad takes its colours clockwise from the top-left, hence left, right, right, left.
  push_quad(batch, x, y, x + w, y + h, kSolidRect, left, right, right, left);
}

void draw_triangle(UiBatch& batch, std::array<float, 2> p0, std::array<float, 2> p1,
                   std::array<float, 2> p2, const Rgba& color) {
  push_triangle(batch, p0, p1, p2, color, color, color);
}

void draw_triangle_colored(UiBatch& batch, std::array<float, 2> p0, std::array<float, 2> p1,
                           std::array<float, 2> p2, const Rgba& c0, const Rgba& c1,
                           const Rgba& c2) {
  push_triangle(batch, p0, p1, p2, c0, c1, c2);
}

void draw_line(UiBatch& batch, float x0, float y0, float x1, float y1, float thickness,
               const Rgba& color) {
  push_stroke(batch, x0, y0, x1, y1, thickness, color);
}

// Each edge is a separate stroke with square ends, so corners are not mitred and translucent
// strokes overlap where they meet.
void draw_polygon_outline(UiBatch& batch, std::span<const std::array<float, 2>> points,
                          float thickness, const Rgba& color) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = points[i];
    // The modulo joins the last point back to the first. An empty span never reaches it, so there
    // is no division by zero.
    const auto& b = points[(i + 1) % n];
    push_stroke(batch, a[0], a[1], b[0], b[1], thickness, color);
  }
}

// Builds a fan of triangles from points[0], which covers the shape correctly only if the points
// are convex and in order around the edge. Eight points give six triangles.
void fill_convex(UiBatch& batch, std::span<const std::array<float, 2>> points, const Rgba& color) {
  // Written as k + 1 < size because size - 2 would wrap for an empty or one-point span; fewer than
  // three points draw nothing.
  for (std::size_t k = 1; k + 1 < points.size(); ++k) {
    push_triangle(batch, points[0], points[k], points[k + 1], color, color, color);
  }
}

// The band is centred on the radius, half of the thickness to each side, and made of 24 straight
// strokes between neighbouring circle points.
void draw_circle(UiBatch& batch, float cx, float cy, float radius, float thickness,
                 const Rgba& color) {
  constexpr std::size_t kSegments = 24;
  for (std::size_t k = 0; k < kSegments; ++k) {
    const auto a = circle_point(cx, cy, radius, k, kSegments);
    const auto b = circle_point(cx, cy, radius, k + 1, kSegments);
    push_stroke(batch, a[0], a[1], b[0], b[1], thickness, color);
  }
}

void fill_circle(UiBatch& batch, float cx, float cy, float radius, const Rgba& color) {
  constexpr std::size_t kSegments = 16;
  for (std::size_t k = 0; k < kSegments; ++k) {
    push_triangle(batch, {cx, cy}, circle_point(cx, cy, radius, k, kSegments),
                  circle_point(cx, cy, radius, k + 1, kSegments), color, color, color);
  }
}

// Angles are in radians, and the sign of end - start sets the direction. Unlike draw_circle,
// neighbouring pieces share their edge points exactly, so the band has neither gaps nor overlaps
// at the joints.
void draw_arc(UiBatch& batch, float cx, float cy, float radius, float thickness, float start,
              float end, const Rgba& color) {
  const float sweep = end - start;
  // 48 segments per full turn; saturate_cast reads a NaN sweep as 0, which the floor lifts to 2.
  const int wanted = qv::saturate_cast<int>(std::ceil(std::fabs(sweep) / kTurn * 48.0f));
  // A sweep of 1 radian asks for 7.64 segments, rounded up to 8. The upper limit bounds the vertex
  // count however large the sweep is, and the lower one keeps n from being 0 in the division
  // below.
  const int n = std::clamp(wanted, 2, 64);
  const float inner = radius - thickness / 2.0f;
  const float outer = radius + thickness / 2.0f;
  auto at = [&](int k, float r) -> UiVertex {
    // Computed from k each time rather than by adding up steps, so rounding does not build up and
    // at(k + 1) equals the next segment's at(k).
    const float theta = start + static_cast<float>(k) * sweep / static_cast<float>(n);
    return {{cx + r * std::cos(theta), cy + r * std::sin(theta)}, kSolidUv, color};
  };
  for (int k = 0; k < n; ++k) {
    const UiVertex i0 = at(k, inner);
    const UiVertex o0 = at(k, outer);
    const UiVertex o1 = at(k + 1, outer);
    const UiVertex i1 = at(k + 1, inner);
    const std::array<UiVertex, 6> quad{i0, o0, o1, i0, o1, i1};
    batch.vertices.insert(batch.vertices.end(), quad.begin(), quad.end());
  }
}

void draw_chamfered_panel(UiBatch& batch, float x, float y, float w, float h, float chamfer,
                          const Rgba& fill, const Rgba& outline) {
  // Capping the cut at half of each side keeps the corners from crossing, which would break the
  // convex order the fill relies on. A 10 by 40 panel with chamfer 8 uses 5, and its top edge
  // shrinks to a point.
  const float c = std::min({chamfer, w / 2.0f, h / 2.0f});
  const std::array<std::array<float, 2>, 8> octagon{{{x + c, y},
                                                     {x + w - c, y},
                                                     {x + w, y + c},
                                                     {x + w, y + h - c},
                                                     {x + w - c, y + h},
                                                     {x + c, y + h},
                                                     {x, y + h - c},
                                                     {x, y + c}}};
  fill_convex(batch, octagon, fill);
  // An outline with zero alpha is skipped, so it costs no vertices.
  if (outline[3] > 0.0f) draw_polygon_outline(batch, octagon, 1.0f, outline);
}

void draw_styled_panel(UiBatch& batch, float x, float y, float w, float h, float chamfer,
                       bool accent) {
  const float c = std::min({chamfer, 0.3f * w, 0.3f * h});
  // Only the top-left and bottom-right corners are cut; the other two stay square. The points
  // still run clockwise and convex, as fill_convex needs.
  const std::array<std::array<float, 2>, 6> outline{
      {{x + c, y}, {x + w, y}, {x + w, y + h - c}, {x + w - c, y + h}, {x, y + h}, {x, y + c}}};
  fill_convex(batch, outline, kPanelFill);
  // The sheen covers 35% of the height up to 40 pixels: 35 for a height of 100, 40 for 200.
  const float sheen = std::min(0.35f * h, 40.0f);
  // Starts right of the cut corner and one pixel inside the edges, so the rectangular quad does
  // not stick out past the slanted top-left corner.
  push_quad(batch, x + c, y + 1.0f, x + w - 1.0f, y + 1.0f + sheen, kSolidRect, kPanelSheenTop,
            kPanelSheenTop, kPanelSheenBottom, kPanelSheenBottom);
  draw_polygon_outline(batch, outline, 1.0f, kPanelOutline);
  if (accent) {
    const float x0 = x + c + 4.0f;
    // The accent is 12% of the width, held between 18 and 60 pixels: 36 for a width of 300.
    // Centred on y + 1 with thickness 2, it covers y to y + 2, over the outline drawn before it.
    push_stroke(batch, x0, y + 1.0f, x0 + std::clamp(0.12f * w, 18.0f, 60.0f), y + 1.0f, 2.0f,
                kRampOrange);
  }
}

void draw_panel(UiBatch& batch, float x, float y, float w, float h) {
  draw_styled_panel(batch, x, y, w, h, 8.0f, true);
}

// Blends red to orange over the lower half of t and orange to green over the upper half. NaN reads
// as 0 and gives red.
std::array<float, 4> ramp_color(float t) {
  const float u = detail::clamp_or_low(t, 0.0f, 1.0f);
  const bool low = u <= 0.5f;
  const Rgba& from = low ? kRampRed : kRampOrange;
  const Rgba& to = low ? kRampOrange : kRampGreen;
  // Stretches each half to 0..1: t = 0.25 and t = 0.75 both give s = 0.5, the middle of their own
  // pair. At 0.5 the lower half reaches s = 1, orange, which is where the upper half begins.
  const float s = low ? 2.0f * u : 2.0f * u - 1.0f;
  Rgba out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = from[i] + (to[i] - from[i]) * s;
  out[3] = 1.0f;
  return out;
}

}  // namespace qv::ui

// The vector symbols, each a short list of shape calls in a frame scaled by the symbol's size.
#include "qv_gfx/ui/icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace qv::ui {
namespace {

// Angles in this code are radians measured from the +x axis. Since y grows down the screen, a
// growing angle turns clockwise.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 6.2831855f;

using Rgba = std::array<float, 4>;
using Pt = std::array<float, 2>;

// Drawing in the symbol's frame: (a, b) means (cx + a s, cy + b s); thicknesses are given in
// pixels (multiples of the stroke width w), everything else in multiples of s.
struct Pen {
  // The const drawing methods can still add shapes because the batch is held by reference. A Pen
  // must therefore not outlive the batch it was built with.
  UiBatch& batch;
  float cx, cy, s, w;
  Rgba c;

  // Maps frame units to pixels. With cx = 100 and s = 20, a = -0.35 gives x = 93. Negative b lies
  // above the centre.
  Pt at(float a, float b) const { return {cx + a * s, cy + b * s}; }

  // Only the end points go through at(). The thickness t is passed on untouched, so callers give
  // it in pixels, usually as a multiple of w.
  void line(Pt p, Pt q, float t, const Rgba& col) const {
    const Pt a = at(p[0], p[1]);
    const Pt b = at(q[0], q[1]);
    draw_line(batch, a[0], a[1], b[0], b[1], t, col);
  }
  void line(Pt p, Pt q, float t) const { line(p, q, t, c); }
  // The radius is scaled by s but the thickness is not, so a ring keeps the same stroke as the
  // lines beside it.
  void circle(Pt p, float r, float t, const Rgba& col) const {
    const Pt o = at(p[0], p[1]);
    draw_circle(batch, o[0], o[1], r * s, t, col);
  }
  void circle(Pt p, float r, float t) const { circle(p, r, t, c); }
  void disc(Pt p, float r) const {
    const Pt o = at(p[0], p[1]);
    fill_circle(batch, o[0], o[1], r * s, c);
  }
  // Points are mapped in the order given, and that order is the outline handed to fill_convex.
  void fill(std::initializer_list<Pt> pts, const Rgba& col) const {
    std::vector<Pt> out;
    out.reserve(pts.size());
    for (const Pt& p : pts) out.push_back(at(p[0], p[1]));
    fill_convex(batch, out, col);
  }
  void fill(std::initializer_list<Pt> pts) const { fill(pts, c); }
  void outline(std::initializer_list<Pt> pts, float t) const {
    std::vector<Pt> out;
    out.reserve(pts.size());
    for (const Pt& p : pts) out.push_back(at(p[0], p[1]));
    draw_polygon_outline(batch, out, t, c);
  }
  // A rectangle from (a, b) whose width and height are already in pixels.
  void rect(float a, float b, float width, float height) const {
    const Pt o = at(a, b);
    fill_rect(batch, o[0], o[1], width, height, c);
  }
  // Takes no centre point: an arc is always centred on the symbol. The two angles are radians and
  // are not scaled.
  void arc(float r, float t, float from, float to) const {
    draw_arc(batch, cx, cy, r * s, t, from, to, c);
  }
  void tri(Pt p, Pt q, Pt u) const {
    draw_triangle(batch, at(p[0], p[1]), at(q[0], q[1]), at(u[0], u[1]), c);
  }
};

// Five-pointed star: ten alternating tips and notches, each slice a triangle from the centre.
void star(const Pen& pen) {
  // Ten corners plus one extra slot that repeats the first.
  std::array<Pt, 11> p{};
  for (std::size_t j = 0; j < 10; ++j) {
    // Corners are 36 degrees apart, and the quarter turn back puts the first one straight up: j =
    // 0 gives (0, -0.95).
    const float angle = static_cast<float>(j) * kTau / 10.0f - kPi / 2.0f;
    // Even corners are the tips and odd ones the notches. The ratio of the two radii sets how
    // sharp the star looks.
    const float r = j % 2 == 0 ? 0.95f : 0.42f;
    p[j] = {r * std::cos(angle), r * std::sin(angle)};
  }
  // Closes the loop, so the last slice (j = 9) can read p[j + 1] without wrapping the index.
  p[10] = p[0];
  for (std::size_t j = 0; j < 10; ++j) pen.tri({0, 0}, p[j], p[j + 1]);
}

// The arrowhead at the end (angle a) of a Salvage arc: ahead of the arc's end along its direction
// of travel, spanning the band across.
void salvage_arrowhead(const Pen& pen, float a) {
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  // The point on the arc's centre line at angle a. The 0.62 must match the radius passed to
  // pen.arc for Salvage, or the head comes off its band.
  const Pt e = {0.62f * ca, 0.62f * sa};
  // (-sa, ca) is the direction of growing angle, so the tip lies 0.3 ahead of e, while the base
  // spans 0.225 to either side along the radius. For a = pi - 0.35, e is about (-0.58, 0.21) and
  // the tip about (-0.69, -0.07).
  pen.tri({e[0] - 0.3f * sa, e[1] + 0.3f * ca}, {e[0] + 0.225f * ca, e[1] + 0.225f * sa},
          {e[0] - 0.225f * ca, e[1] - 0.225f * sa});
}

}  // namespace

std::string_view icon_name(Icon icon) {
  // Indexed by the enumerator's value, so the order here has to follow the Icon enum. Inserting or
  // moving an enumerator without the same change here shifts the names after it.
  static constexpr std::array<std::string_view, kIconCount> kNames = {
      "Ore",     "Gas",     "Crew",     "Command", "AttackMove", "Stop",    "Hold",   "Escort",
      "Ability", "Admiral", "Research", "Cancel",  "Idle",       "Attack",  "Built",  "Lost",
      "Supply",  "Star",    "Menu",     "Prev",    "Next",       "Info",    "Clock",  "Pointer",
      "Move",    "Repair",  "Jump",     "Board",   "Rally",      "Harvest", "Select", "Salvage"};
  const auto i = static_cast<std::size_t>(icon);
  // The unsigned conversion turns a negative value into a huge one, so this single comparison
  // rejects both ends of the range and returns an empty view.
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

// Returns pixel positions, not frame units, in order of growing angle. For a centre of (0, 0) and
// size 10 the radius is 9 and the first corner is about (7.8, 4.5).
std::array<std::array<float, 2>, 6> hexagon_points(float cx, float cy, float size) {
  std::array<std::array<float, 2>, 6> pts{};
  for (std::size_t k = 0; k < 6; ++k) {
    // 0.52 rather than pi / 6: the hexagon sits a hair off the vertical.
    const float angle = 0.52f + static_cast<float>(k) * kTau / 6.0f;
    pts[k] = {cx + 0.9f * size * std::cos(angle), cy + 0.9f * size * std::sin(angle)};
  }
  return pts;
}

void draw_vector_icon(UiBatch& batch, Icon icon, float cx, float cy, float size,
                      const std::array<float, 4>& color) {
  const float s = size;
  // The stroke follows the size but never drops below 1.2 pixels. Size 20 gives 3.6, while size 5
  // would give 0.9 and is raised to 1.2. The floor takes over below a size of about 6.7.
  const float w = std::max(0.18f * s, 1.2f);
  const Pen pen{batch, cx, cy, s, w, color};
  // Takes its alpha from the icon's colour, so the dark parts fade together with the rest of the
  // symbol.
  const Rgba shadow = {0.02f, 0.03f, 0.05f, color[3]};

  // There is no default case, so a value outside the enum draws nothing.
  switch (icon) {
    case Icon::Ore: {
      const auto hex = hexagon_points(cx, cy, s);
      fill_convex(batch, hex, color);
      const Rgba facet = {0, 0, 0, 0.35f};
      // Corners 0 and 2 are the lower right and lower left, so the two lines meet at the centre
      // like the edges of a solid. The corners are already in pixels, hence draw_line directly
      // rather than pen.line.
      draw_line(batch, hex[0][0], hex[0][1], cx, cy, 0.7f * w, facet);
      draw_line(batch, hex[2][0], hex[2][1], cx, cy, 0.7f * w, facet);
      break;
    }
    case Icon::Gas:
      pen.disc({-0.35f, 0.15f}, 0.5f);
      pen.disc({0.35f, 0.2f}, 0.45f);
      pen.disc({0.05f, -0.25f}, 0.5f);
      break;
    case Icon::Crew:
      pen.disc({0, -0.38f}, 0.34f);
      pen.fill({{-0.75f, 0.95f}, {-0.6f, 0.2f}, {0, 0.02f}, {0.6f, 0.2f}, {0.75f, 0.95f}});
      break;
    case Icon::Command:
      pen.line({-0.8f, 0.1f}, {0, -0.55f}, 1.4f * w);
      pen.line({0, -0.55f}, {0.8f, 0.1f}, 1.4f * w);
      pen.line({-0.8f, 0.65f}, {0, 0}, 1.4f * w);
      pen.line({0, 0}, {0.8f, 0.65f}, 1.4f * w);
      break;
    case Icon::AttackMove:
      pen.circle({0, 0}, 0.62f, w);
      // Each tick crosses the ring at 0.62 and stops at 0.35, leaving clear space around the
      // central dot.
      pen.line({0, -1}, {0, -0.35f}, w);
      pen.line({0, 1}, {0, 0.35f}, w);
      pen.line({-1, 0}, {-0.35f, 0}, w);
      pen.line({1, 0}, {0.35f, 0}, w);
      pen.disc({0, 0}, 0.12f);
      break;
    case Icon::Stop:
      pen.fill({{-0.42f, -0.62f},
                {0.42f, -0.62f},
                {0.62f, -0.42f},
                {0.62f, 0.42f},
                {0.42f, 0.62f},
                {-0.42f, 0.62f},
                {-0.62f, 0.42f},
                {-0.62f, -0.42f}});
      break;
    case Icon::Hold:
      pen.outline({{-0.7f, -0.75f}, {0.7f, -0.75f}, {0.7f, 0.05f}, {0, 0.85f}, {-0.7f, 0.05f}},
                  1.2f * w);
      pen.line({0, -0.5f}, {0, 0.45f}, w);
      break;
    case Icon::Escort:
      pen.circle({-0.25f, 0}, 0.45f, w);
      pen.disc({0.55f, 0}, 0.22f);
      break;
    case Icon::Ability:
      pen.fill({{0.2f, -1}, {-0.55f, 0.1f}, {-0.05f, 0.1f}, {-0.25f, 1}});
      pen.fill({{0.2f, -1}, {-0.05f, 0.1f}, {0.55f, -0.1f}});
      pen.fill({{-0.25f, 1}, {-0.05f, 0.1f}, {0.55f, -0.1f}});
      break;
    case Icon::Admiral:
    case Icon::Star:
      // Both symbols share one shape, though icon_name still tells them apart.
      star(pen);
      break;
    case Icon::Research:
      pen.circle({0, 0}, 0.8f, w);
      pen.disc({0, 0}, 0.22f);
      // (0.55, -0.55) is about 0.78 from the centre, which puts this dot on the ring of radius
      // 0.8.
      pen.disc({0.55f, -0.55f}, 0.16f);
      break;
    case Icon::Cancel:
      pen.line({-0.65f, -0.65f}, {0.65f, 0.65f}, 1.4f * w);
      pen.line({0.65f, -0.65f}, {-0.65f, 0.65f}, 1.4f * w);
      break;
    case Icon::Idle:
      pen.circle({0, 0}, 0.8f, w);
      pen.line({0, 0}, {0, -0.55f}, w);
      pen.line({0, 0}, {0.4f, 0.2f}, w);
      break;
    case Icon::Attack:
      pen.line({-0.8f, -0.8f}, {0.7f, 0.7f}, 1.3f * w);
      pen.line({0.8f, -0.8f}, {-0.7f, 0.7f}, 1.3f * w);
      // The short bars cross the blades at right angles near their lower ends, as hilts.
      pen.line({0.2f, 0.75f}, {0.75f, 0.2f}, 1.2f * w);
      pen.line({-0.2f, 0.75f}, {-0.75f, 0.2f}, 1.2f * w);
      break;
    case Icon::Built:
      pen.line({-0.7f, 0.05f}, {-0.2f, 0.6f}, 1.5f * w);
      pen.line({-0.2f, 0.6f}, {0.75f, -0.55f}, 1.5f * w);
      break;
    case Icon::Lost:
      pen.circle({0, 0}, 0.8f, w);
      pen.line({-0.45f, -0.45f}, {0.45f, 0.45f}, 1.2f * w);
      pen.line({0.45f, -0.45f}, {-0.45f, 0.45f}, 1.2f * w);
      break;
    case Icon::Supply:
      pen.outline({{-0.55f, -0.7f}, {0.55f, -0.7f}, {0.55f, 0.85f}, {-0.55f, 0.85f}}, w);
      // rect takes its width and height in pixels, so these fractions are multiplied by s here.
      // The cap ends at -0.7, the top edge of the case.
      pen.rect(-0.2f, -0.95f, 0.4f * s, 0.25f * s);
      pen.rect(-0.35f, 0.45f, 0.7f * s, 0.25f * s);
      pen.rect(-0.35f, 0.03f, 0.7f * s, 0.25f * s);
      pen.rect(-0.35f, -0.39f, 0.7f * s, 0.25f * s);
      break;
    case Icon::Menu:
      // The bars are as thick as a stroke, not a fraction of the size.
      pen.rect(-0.75f, -0.6f, 1.5f * s, 1.2f * w);
      pen.rect(-0.75f, -0.05f, 1.5f * s, 1.2f * w);
      pen.rect(-0.75f, 0.5f, 1.5f * s, 1.2f * w);
      break;
    case Icon::Prev:
      pen.fill({{0.45f, -0.75f}, {0.45f, 0.75f}, {-0.55f, 0}});
      break;
    case Icon::Next:
      pen.fill({{-0.45f, -0.75f}, {-0.45f, 0.75f}, {0.55f, 0}});
      break;
    case Icon::Info:
      pen.circle({0, 0}, 0.85f, w);
      pen.disc({0, -0.42f}, 0.12f);
      // The stem's width comes from w, so its left edge is offset in pixels, which pen.rect cannot
      // express. With w = 3.6 it starts 2.16 left of cx and is 4.32 wide, so it stays centred.
      fill_rect(batch, cx - 0.6f * w, cy - 0.15f * s, 1.2f * w, 0.65f * s, color);
      break;
    case Icon::Clock:
      pen.circle({0, 0}, 0.8f, w);
      pen.line({0, 0}, {0, -0.5f}, w);
      pen.line({0, 0}, {0.35f, 0}, w);
      break;
    case Icon::Pointer:
      // A dark outline shape first, then the arrow whose tip is exactly the centre point.
      pen.fill({{-0.08f, -0.1f},
                {1, 0.75f},
                {0.48f, 0.82f},
                {0.78f, 1.45f},
                {0.55f, 1.55f},
                {0.25f, 0.9f},
                {-0.08f, 1.25f}},
               shadow);
      // The tip at (0, 0) lands on (cx, cy), so a caller can pass the pointed-at position as the
      // centre.
      pen.fill({{0, 0}, {0.86f, 0.68f}, {0.4f, 0.74f}, {0.7f, 1.36f}, {0.58f, 1.42f}, {0.28f, 0.8f},
                {0, 1.1f}});
      break;
    case Icon::Move:
      pen.line({-0.55f, -0.6f}, {-0.1f, 0}, 1.2f * w);
      pen.line({-0.1f, 0}, {-0.55f, 0.6f}, 1.2f * w);
      pen.line({-0.1f, -0.6f}, {0.35f, 0}, 1.2f * w);
      pen.line({0.35f, 0}, {-0.1f, 0.6f}, 1.2f * w);
      pen.line({0.35f, -0.6f}, {0.8f, 0}, 1.2f * w);
      pen.line({0.8f, 0}, {0.35f, 0.6f}, 1.2f * w);
      break;
    case Icon::Repair:
      pen.line({-0.65f, 0.65f}, {0.2f, -0.2f}, 1.7f * w);
      pen.circle({0.38f, -0.38f}, 0.34f, 1.2f * w);
      // Painted after the ring, in the dark colour, to cover its upper right part so that it reads
      // as an open jaw.
      pen.fill({{0.45f, -0.95f}, {0.95f, -0.45f}, {0.62f, -0.38f}, {0.38f, -0.62f}}, shadow);
      break;
    case Icon::Jump: {
      // Fading multiplies the caller's alpha rather than replacing it, so the rings keep their
      // relative strength when the whole icon is translucent.
      const Rgba mid = {color[0], color[1], color[2], color[3] * 0.75f};
      const Rgba outer = {color[0], color[1], color[2], color[3] * 0.5f};
      pen.circle({0, 0}, 0.3f, 1.1f * w);
      pen.circle({0, 0}, 0.58f, 0.85f * w, mid);
      pen.circle({0, 0}, 0.86f, 0.6f * w, outer);
      pen.disc({0, 0}, 0.14f);
      break;
    }
    case Icon::Board:
      pen.line({0, -0.9f}, {0, 0.5f}, 1.3f * w);
      pen.line({-0.6f, 0.15f}, {0, 0.7f}, 1.3f * w);
      pen.line({0.6f, 0.15f}, {0, 0.7f}, 1.3f * w);
      pen.circle({0, -0.85f}, 0.16f, w);
      break;
    case Icon::Rally:
      pen.line({-0.5f, -0.9f}, {-0.5f, 0.95f}, 1.3f * w);
      // The flag starts at -0.45, inside the half thickness of the pole at -0.5, so no gap shows
      // between them.
      pen.fill({{-0.45f, -0.9f}, {0.75f, -0.55f}, {-0.45f, -0.15f}});
      break;
    case Icon::Harvest:
      pen.line({-0.7f, 0.75f}, {0.35f, -0.3f}, 1.4f * w);
      pen.fill({{-0.1f, -0.85f}, {0.95f, 0.25f}, {0.75f, 0.4f}, {0.05f, -0.55f}, {-0.3f, -0.62f}});
      pen.fill({{0.4f, 0.45f}, {0.75f, 0.75f}, {0.45f, 1}, {0.15f, 0.75f}});
      break;
    case Icon::Select:
      // Two short arms at each corner of the square +-0.8, clockwise from the top left.
      for (const Pt corner : {Pt{-1, -1}, Pt{1, -1}, Pt{1, 1}, Pt{-1, 1}}) {
        // For the corner (1, -1) p is (0.8, -0.8), and the arms run to (0.42, -0.8) and (0.8,
        // -0.42).
        const Pt p = {0.8f * corner[0], 0.8f * corner[1]};
        pen.line(p, {0.42f * corner[0], p[1]}, 1.2f * w);
        pen.line(p, {p[0], 0.42f * corner[1]}, 1.2f * w);
      }
      break;
    case Icon::Salvage:
      // Two arcs chasing each other clockwise around a central dot.
      pen.arc(0.62f, 1.1f * w, 0.35f, kPi - 0.35f);
      // The angle must equal the end of the arc just drawn. The head reaches about 0.45 radians
      // further, within the 0.7 radian gap before the other arc begins.
      salvage_arrowhead(pen, kPi - 0.35f);
      // The same arc and head half a turn later.
      pen.arc(0.62f, 1.1f * w, kPi + 0.35f, kTau - 0.35f);
      salvage_arrowhead(pen, kTau - 0.35f);
      pen.disc({0, 0}, 0.16f);
      break;
  }
}

}  // namespace qv::ui

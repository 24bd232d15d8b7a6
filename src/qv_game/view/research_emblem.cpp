// Research emblems and level pips.
//
// Every figure is written in emblem units (offsets from the centre in multiples of the size, y
// down) and placed by `Pen`, so the tables below read like the drawings they make.
#include "qv_game/view/research_emblem.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "qv_game/view/view_draw.h"

namespace qv::view {
namespace {

using Rgba = std::array<float, 4>;
using Pt = std::array<float, 2>;

using draw::kPi;

constexpr std::array<std::array<float, 3>, 7> kLineColours = {{
    {1.0f, 0.18f, 0.1f},    // Weapons
    {0.62f, 0.68f, 0.78f},  // Hull Plating
    {0.2f, 0.62f, 1.0f},    // Shields
    {1.0f, 0.45f, 0.06f},   // Engines
    {0.9f, 0.62f, 0.08f},   // Supply Efficiency
    {0.15f, 0.85f, 0.45f},  // Sensors
    {0.62f, 0.35f, 1.0f},   // Boarding
}};

// Places emblem-unit points on the screen and carries the emblem's colours.
struct Pen {
  UiBatch& ui;
  float cx, cy, s;
  float d;  // 0.45 when disabled
  float t;  // stroke width in pixels
  Rgba accent;
  Rgba light;

  Pt at(float x, float y) const { return {cx + x * s, cy + y * s}; }
  // A fixed colour of a figure, dimmed with the rest when disabled.
  Rgba dim(Rgba c) const { return {c[0] * d, c[1] * d, c[2] * d, c[3]}; }
  static Rgba alpha(Rgba c, float a) { return {c[0], c[1], c[2], a}; }

  void poly(std::initializer_list<Pt> units, const Rgba& c) const {
    std::vector<Pt> pts;
    for (const Pt& p : units) pts.push_back(at(p[0], p[1]));
    ui::fill_convex(ui, pts, c);
  }
  void line(float x0, float y0, float x1, float y1, float width, const Rgba& c) const {
    const Pt a = at(x0, y0), b = at(x1, y1);
    ui::draw_line(ui, a[0], a[1], b[0], b[1], width, c);
  }
  void arc(float x, float y, float r, float width, float from, float to, const Rgba& c) const {
    const Pt p = at(x, y);
    ui::draw_arc(ui, p[0], p[1], r * s, width, from, to, c);
  }
  void disc(float x, float y, float r, const Rgba& c) const {
    const Pt p = at(x, y);
    ui::fill_circle(ui, p[0], p[1], r * s, c);
  }
  void rect(float x, float y, float w, float h, const Rgba& c) const {
    const Pt p = at(x, y);
    ui::fill_rect(ui, p[0], p[1], w * s, h * s, c);
  }
};

// A shell flying to the upper right, drawn along a frame turned by 45 degrees.
void weapons(const Pen& p) {
  const float k = 1.0f / std::sqrt(2.0f);
  // (along, across) in the turned frame to emblem units.
  auto f = [k](float along, float across) -> Pt {
    return {(along + across) * k, (-along + across) * k};
  };
  auto quad = [&](float a0, float a1, float c0, float c1, const Rgba& c) {
    p.poly({f(a0, c0), f(a1, c0), f(a1, c1), f(a0, c1)}, c);
  };
  quad(-0.42f, 0.18f, -0.17f, 0.17f, p.light);
  p.poly({f(0.18f, -0.17f), f(0.56f, 0.0f), f(0.18f, 0.17f)}, p.light);
  quad(-0.3f, -0.18f, -0.17f, 0.17f, p.accent);
  for (const auto [from, across] : {Pt{-0.78f, -0.12f}, Pt{-0.9f, 0.0f}, Pt{-0.78f, 0.12f}}) {
    const Pt a = f(from, across), b = f(-0.52f, across);
    p.line(a[0], a[1], b[0], b[1], 0.7f * p.t, p.accent);
  }
}

// Hexagon corners at k x 60 + 30 degrees, in pixels.
std::vector<Pt> hexagon(const Pen& p, float radius) {
  std::vector<Pt> pts;
  for (int k = 0; k < 6; ++k) {
    const float a = (static_cast<float>(k) * 60.0f + 30.0f) * kPi / 180.0f;
    pts.push_back(p.at(std::cos(a) * radius, std::sin(a) * radius));
  }
  return pts;
}

void hull_plating(const Pen& p) {
  const std::vector<Pt> outer = hexagon(p, 0.62f);
  ui::fill_convex(p.ui, outer, p.light);
  const Rgba inner{0.62f * p.light[0], 0.64f * p.light[1], 0.7f * p.light[2], 1.0f};
  ui::fill_convex(p.ui, hexagon(p, 0.44f), inner);
  ui::draw_polygon_outline(p.ui, outer, 0.6f * p.t, p.dim({0.1f, 0.12f, 0.15f, 1.0f}));
  for (int k = 0; k < 6; ++k) {
    const float a = (static_cast<float>(k) * 60.0f + 30.0f) * kPi / 180.0f;
    p.disc(std::cos(a) * 0.53f, std::sin(a) * 0.53f, 0.05f, p.accent);
  }
  p.line(-0.3f, 0.26f, 0.3f, -0.26f, 0.8f * p.t, p.accent);
}

void shields(const Pen& p) {
  p.arc(0.0f, 0.22f, 0.62f, p.t, kPi, 2.0f * kPi, p.accent);
  p.arc(0.0f, 0.22f, 0.38f, 0.7f * p.t, 1.12f * kPi, 1.88f * kPi, Pen::alpha(p.accent, 0.7f));
  // The chevron is not convex: two triangles meeting along its centre line.
  p.poly({{-0.42f, 0.42f}, {0.0f, 0.16f}, {0.0f, 0.32f}}, p.light);
  p.poly({{0.0f, 0.16f}, {0.42f, 0.42f}, {0.0f, 0.32f}}, p.light);
  p.line(-0.72f, 0.22f, 0.72f, 0.22f, 0.6f * p.t, p.light);
}

void engines(const Pen& p) {
  p.poly({{-0.18f, -0.62f}, {0.18f, -0.62f}, {0.36f, -0.08f}, {-0.36f, -0.08f}}, p.light);
  p.poly({{-0.26f, -0.68f}, {0.26f, -0.68f}, {0.26f, -0.56f}, {-0.26f, -0.56f}}, p.light);
  p.poly({{-0.3f, -0.02f}, {0.3f, -0.02f}, {0.0f, 0.72f}}, p.accent);
  const Rgba side = Pen::alpha(p.accent, 0.8f);
  p.poly({{-0.36f, -0.02f}, {-0.14f, -0.02f}, {-0.3f, 0.38f}}, side);
  p.poly({{0.14f, -0.02f}, {0.36f, -0.02f}, {0.3f, 0.38f}}, side);
  p.poly({{-0.1f, -0.02f}, {0.1f, -0.02f}, {0.0f, 0.36f}}, p.dim({1.0f, 0.92f, 0.6f, 1.0f}));
}

void supply_efficiency(const Pen& p) {
  const Pt corner = p.at(-0.34f, -0.52f);
  ui::draw_chamfered_panel(p.ui, corner[0], corner[1], 0.68f * p.s, 1.12f * p.s, 0.1f * p.s,
                           p.light, {0, 0, 0, 0});
  p.rect(-0.16f, -0.68f, 0.32f, 0.16f, p.light);
  p.rect(-0.24f, -0.4f, 0.48f, 0.86f, p.dim({0.08f, 0.1f, 0.12f, 1.0f}));
  p.rect(-0.24f, -0.1f, 0.48f, 0.56f, p.accent);
  for (const float y : {-0.25f, 0.05f, 0.3f}) {
    const Pt m = p.at(0.06f, y);
    ui::fill_rect(p.ui, m[0], m[1], 0.18f * p.s, 0.35f * p.t, {0, 0, 0, 0.5f});
  }
}

void sensors(const Pen& p) {
  p.arc(-0.34f, 0.38f, 0.34f, p.t, -kPi / 40.0f, 39.0f * kPi / 40.0f, p.light);
  p.line(-0.34f, 0.38f, -0.08f, 0.12f, 0.8f * p.t, p.light);
  p.disc(-0.08f, 0.12f, 0.07f, p.light);
  const std::array<std::array<float, 2>, 3> waves = {{{0.3f, 1.0f}, {0.52f, 0.8f}, {0.74f, 0.6f}}};
  for (const auto [r, a] : waves) {
    p.arc(-0.08f, 0.12f, r, 0.75f * p.t, -(kPi / 2.0f - 0.1f), -0.1f, Pen::alpha(p.accent, a));
  }
  p.line(-0.62f, 0.62f, 0.0f, 0.62f, p.t, p.light);
}

void boarding(const Pen& p) {
  const Pt eye = p.at(0.0f, -0.58f);
  ui::draw_circle(p.ui, eye[0], eye[1], 0.12f * p.s, 0.7f * p.t, p.light);
  p.line(0.0f, -0.46f, 0.0f, 0.34f, p.t, p.light);
  p.line(-0.24f, -0.26f, 0.24f, -0.26f, 0.8f * p.t, p.light);
  p.arc(-0.3f, 0.34f, 0.3f, p.t, 0.0f, 0.95f * kPi, p.accent);
  p.arc(0.3f, 0.34f, 0.3f, p.t, kPi / 20.0f, kPi, p.accent);
  p.poly({{-0.62f, 0.36f}, {-0.5f, 0.18f}, {-0.44f, 0.38f}}, p.accent);
  p.poly({{0.62f, 0.36f}, {0.5f, 0.18f}, {0.44f, 0.38f}}, p.accent);
}

}  // namespace

std::array<float, 3> research_colour(std::uint8_t kind) {
  return kLineColours[std::min<std::size_t>(kind, kLineColours.size() - 1)];
}

void draw_class_icon(UiBatch& ui, std::uint8_t kind, float cx, float cy, float size,
                     bool disabled) {
  const float d = disabled ? 0.45f : 1.0f;
  const auto line = research_colour(kind);
  const Pen p{ui,
              cx,
              cy,
              size,
              d,
              std::max(0.13f * size, 1.4f),
              {line[0] * d, line[1] * d, line[2] * d, 1.0f},
              {0.82f * d, 0.86f * d, 0.9f * d, 1.0f}};

  const Rgba a = p.accent;
  ui::fill_circle(ui, cx, cy, 0.92f * size, {0.16f * a[0], 0.16f * a[1], 0.16f * a[2], 0.9f});
  ui::draw_arc(ui, cx, cy, 0.92f * size, std::max(0.45f * p.t, 1.0f), 0.0f, 2.0f * kPi,
               {0.5f * a[0], 0.5f * a[1], 0.5f * a[2], 0.8f});

  switch (std::min<std::uint8_t>(kind, 6)) {
    case 0: weapons(p); break;
    case 1: hull_plating(p); break;
    case 2: shields(p); break;
    case 3: engines(p); break;
    case 4: supply_efficiency(p); break;
    case 5: sensors(p); break;
    default: boarding(p); break;
  }
}

void draw_pips(UiBatch& ui, float cx, float top, std::uint8_t filled, std::uint8_t count,
               float scale, std::uint8_t kind) {
  const auto c = research_colour(kind);
  const float w = 7.0f * scale;
  const float g = 3.0f * scale;
  const float h = 4.0f * scale;
  const float n = static_cast<float>(std::max<std::uint8_t>(count, 1));
  const float x0 = cx - (n * w + (n - 1.0f) * g) / 2.0f;
  for (std::uint8_t i = 0; i < count; ++i) {
    const float x = x0 + static_cast<float>(i) * (w + g);
    if (i < filled) {
      ui::fill_rect(ui, x, top, w, h, {c[0], c[1], c[2], 1.0f});
    } else {
      ui::fill_rect(ui, x, top, w, h, {0, 0, 0, 0.55f});
      ui::fill_rect(ui, x, top, w, 1.0f, {0.5f * c[0], 0.5f * c[1], 0.5f * c[2], 0.9f});
    }
  }
}

}  // namespace qv::view

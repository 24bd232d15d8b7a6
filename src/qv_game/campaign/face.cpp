// Procedural faces: the shape primitives, the shared animation signals and the three species.
#include "qv_game/campaign/face.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qv::portrait {

namespace {

// Builds an animated portrait from flat shapes laid out in a unit square, with y growing
// downwards. draw_procedural_face turns the clock into a time of the speaker's own, derives sway
// and mouth opening from it, and hands a FacePainter to the painter for the species. There is no
// depth test: later shapes cover earlier ones, so the order of calls is the layering. Movement is
// computed from the time passed in and nothing is kept between frames, so the same portrait and
// inputs give the same picture.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr Rgb kWhite{1.0f, 1.0f, 1.0f};
constexpr Rgb kBlack{0.0f, 0.0f, 0.0f};

Rgb mul(Rgb c, float k) { return {c[0] * k, c[1] * k, c[2] * k}; }
Rgb mix(Rgb a, Rgb b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
// Colours may exceed 1, up to 1.5, so that brightened tints such as mul(c, 1.15f) are not
// flattened; alpha is passed on unclamped.
std::array<float, 4> rgba(Rgb c, float alpha) {
  return {std::clamp(c[0], 0.0f, 1.5f), std::clamp(c[1], 0.0f, 1.5f), std::clamp(c[2], 0.0f, 1.5f),
          alpha};
}
// Multiplies in the painter's alpha, so shapes coloured through here fade together with the whole
// portrait.
std::array<float, 4> paint(const FacePainter& f, Rgb c, float a = 1.0f) {
  return rgba(c, a * f.alpha);
}

// Thickness, like the radii below, is a fraction of the portrait's size and scales with it.
void line(const FacePainter& f, float x0, float y0, float x1, float y1, float thickness, Rgb c,
          float a = 1.0f) {
  const auto p0 = f.at(x0, y0), p1 = f.at(x1, y1);
  ui::draw_line(*f.batch, p0[0], p0[1], p1[0], p1[1], thickness * f.size, paint(f, c, a));
}
void circle(const FacePainter& f, float cx, float cy, float r, Rgb c, float a = 1.0f) {
  const auto p = f.at(cx, cy);
  ui::fill_circle(*f.batch, p[0], p[1], r * f.size, paint(f, c, a));
}
void ring(const FacePainter& f, float cx, float cy, float r, float thickness, Rgb c,
          float a = 1.0f) {
  const auto p = f.at(cx, cy);
  ui::draw_circle(*f.batch, p[0], p[1], r * f.size, thickness * f.size, paint(f, c, a));
}
void poly(const FacePainter& f, std::initializer_list<Pt> pts, Rgb c, float a = 1.0f) {
  fill_face_polygon(f, std::span<const Pt>(pts.begin(), pts.size()), c, a);
}
void body(const FacePainter& f, std::initializer_list<Pt> pts, Rgb c, float a = 1.0f) {
  fill_body_polygon(f, std::span<const Pt>(pts.begin(), pts.size()), c, a);
}

}  // namespace

// Shifts the shared clock by an amount taken from the seed, so portraits with different seeds do
// not move in step.
float speaker_time(const Portrait& p, float t) { return t + 100.0f * seeded(p.seed, 1); }

float mouth_opening(float tp, float talk) {
  const float s = std::clamp(talk, 0.0f, 1.0f);
  if (s <= 0.01f) return 0.0f;
  const float syllable = std::pow(0.5f + 0.5f * std::sin(3.1f * tp), 0.4f);
  return std::clamp(s * syllable * (0.5f + 0.5f * std::sin(13.0f * tp)), 0.0f, 1.0f);
}

// Returns how far the lids are closed, from 0 to 0.9. The lids move during the first 0.14 s of
// each period, as a triangle: 0.45 at 0.035 s, the peak at 0.07 s, then back. The period depends
// on the seed, so speakers blink at different rates.
float blink(const Portrait& p, float tp) {
  const float period = 3.2f + 2.5f * seeded(p.seed, 7);
  // The remainder of tp by the period. For a negative tp it is zero or negative, and the test
  // below treats negative values as eyes open.
  const float phase = tp - period * std::trunc(tp / period);
  if (phase < 0.0f || phase >= 0.14f) return 0.0f;
  return (1.0f - std::fabs(phase / 0.07f - 1.0f)) * 0.9f;
}

// Hair keeps its colour up to age 0.65, then blends towards pale grey: 42% of the way at 0.8 and
// 98% at 1.
Rgb aged_hair(const Portrait& p) {
  if (p.age <= 0.65f) return p.hair;
  const float k = std::min((p.age - 0.65f) * 2.8f, 1.0f);
  return {p.hair[0] + (0.82f - p.hair[0]) * k, p.hair[1] + (0.82f - p.hair[1]) * k,
          p.hair[2] + (0.8f - p.hair[2]) * k};
}

// The points must form a convex outline, since they go to fill_convex; concave shapes have to be
// split into several calls. Points are mapped with at, so the shape moves with the head.
void fill_face_polygon(const FacePainter& f, std::span<const Pt> points, Rgb colour, float alpha) {
  std::vector<Pt> mapped;
  mapped.reserve(points.size());
  for (const auto& p : points) mapped.push_back(f.at(p[0], p[1]));
  ui::fill_convex(*f.batch, mapped, paint(f, colour, alpha));
}

// Same as fill_face_polygon but mapped with fixed, for clothing that must not follow the head's
// sway.
void fill_body_polygon(const FacePainter& f, std::span<const Pt> points, Rgb colour, float alpha) {
  std::vector<Pt> mapped;
  mapped.reserve(points.size());
  for (const auto& p : points) mapped.push_back(f.fixed(p[0], p[1]));
  ui::fill_convex(*f.batch, mapped, paint(f, colour, alpha));
}

void fill_face_ellipse(const FacePainter& f, float cx, float cy, float rx, float ry, Rgb colour,
                       float alpha) {
  std::array<Pt, 28> pts;
  for (std::size_t j = 0; j < pts.size(); ++j) {
    const float a = 2.0f * kPi * static_cast<float>(j) / 28.0f;
    pts[j] = {cx + rx * std::cos(a), cy + ry * std::sin(a)};
  }
  fill_face_polygon(f, pts, colour, alpha);
}

// A fan of 30 triangles from a bright centre to a darker rim. The centre is moved up and to the
// left, which makes the light seem to come from there; it must stay inside the ellipse or the
// triangles would fold over each other.
void fill_shaded_ellipse(const FacePainter& f, float cx, float cy, float rx, float ry, Rgb colour) {
  const auto hi = paint(f, mul(colour, 1.12f)), rim = paint(f, mul(colour, 0.62f));
  const Pt centre = f.at(cx - 0.25f * rx, cy - 0.3f * ry);
  auto rim_point = [&](int j) {
    const float a = 2.0f * kPi * static_cast<float>(j) / 30.0f;
    return f.at(cx + rx * std::cos(a), cy + ry * std::sin(a));
  };
  // j + 1 reaches 30, a full turn, which brings the last triangle back to the first rim point.
  for (int j = 0; j < 30; ++j)
    ui::draw_triangle_colored(*f.batch, centre, rim_point(j), rim_point(j + 1), hi, rim, rim);
}

// Fills the part of an ellipse's upper half that lies above the line y = cut, centred on x = 0.5.
// A smaller cut means a higher hairline.
void fill_hair_cap(const FacePainter& f, float cy, float rx, float ry, float cut, Rgb colour,
                   float alpha) {
  std::vector<Pt> kept;
  for (int j = 0; j <= 32; ++j) {
    // Angles from pi to 2 pi have a negative sine, so the points run from the left over the top to
    // the right.
    const float a = kPi + static_cast<float>(j) * kPi / 32.0f;
    const Pt p{0.5f + rx * std::cos(a), cy + ry * std::sin(a)};
    if (p[1] <= cut) kept.push_back(p);
  }
  // When cut lies near or above the top of the ellipse too few points remain for a shape, and
  // nothing is drawn.
  if (kept.size() < 3) return;
  std::vector<Pt> pts;
  pts.reserve(kept.size() + 2);
  // The first and last kept points are dropped straight down to the cut, which gives the cap a
  // level lower edge.
  pts.push_back({kept.front()[0], cut});
  pts.insert(pts.end(), kept.begin(), kept.end());
  pts.push_back({kept.back()[0], cut});
  fill_face_polygon(f, pts, colour, alpha);
}

void draw_parting(const FacePainter& f, Rgb colour) {
  line(f, 0.42f, 0.29f, 0.56f, 0.265f, 0.006f, colour, 0.2f);
}

namespace {

void hood_front_and_sides(const FacePainter& f, const Portrait& p) {
  // Headwear 7 brings the hood's front edge further down, to 0.4 instead of 0.33.
  fill_hair_cap(f, 0.44f, 0.215f, 0.245f, p.headwear == 7 ? 0.4f : 0.33f, mul(p.clothing, 1.08f),
                1.0f);
  const Rgb side = mul(p.clothing, 1.02f);
  poly(f, {{0.3f, 0.36f}, {0.26f, 0.36f}, {0.25f, 0.7f}, {0.33f, 0.66f}}, side);
  poly(f, {{0.7f, 0.36f}, {0.74f, 0.36f}, {0.75f, 0.7f}, {0.67f, 0.66f}}, side);
}

// g and hgt are the half width and half height of the skull, so each cap is the skull plus a small
// margin that serves as hair thickness. Styles 4 and 8 use the default cap here; the hair that
// hangs behind the head was painted earlier by draw_face_details.
void draw_hair(const FacePainter& f, const Portrait& p, Rgb hair, float g, float hgt) {
  switch (p.hair_style) {
    case 1: fill_hair_cap(f, 0.44f, g + 0.006f, hgt + 0.006f, 0.33f, hair, 0.85f); break;
    case 2:
      fill_hair_cap(f, 0.44f, g + 0.012f, hgt + 0.014f, 0.345f, hair, 1.0f);
      draw_parting(f, kWhite);
      break;
    case 3:
      fill_hair_cap(f, 0.44f, g + 0.012f, hgt + 0.012f, 0.35f, hair, 1.0f);
      fill_face_ellipse(f, 0.5f, 0.215f, 0.065f, 0.05f, hair, 1.0f);
      break;
    case 5:
      fill_hair_cap(f, 0.44f, g + 0.02f, hgt + 0.015f, 0.37f, hair, 1.0f);
      poly(f, {{0.33f, 0.36f}, {0.31f, 0.36f}, {0.31f, 0.56f}, {0.335f, 0.55f}}, hair);
      poly(f, {{0.67f, 0.36f}, {0.69f, 0.36f}, {0.69f, 0.56f}, {0.665f, 0.55f}}, hair);
      break;
    case 6:
      fill_hair_cap(f, 0.44f, g + 0.004f, hgt + 0.004f, 0.32f, mul(hair, 0.55f), 0.55f);
      poly(f, {{0.47f, 0.215f}, {0.53f, 0.215f}, {0.535f, 0.34f}, {0.465f, 0.34f}}, p.accent);
      break;
    case 7:
      fill_face_ellipse(f, 0.345f, 0.41f, 0.03f, 0.05f, hair, 1.0f);
      fill_face_ellipse(f, 0.655f, 0.41f, 0.03f, 0.05f, hair, 1.0f);
      fill_face_ellipse(f, 0.46f, 0.29f, 0.05f, 0.02f, kWhite, 0.12f);
      break;
    default:
      if (p.female) {
        fill_hair_cap(f, 0.44f, g + 0.014f, hgt + 0.012f, 0.365f, hair, 1.0f);
        poly(f, {{0.34f, 0.35f}, {0.328f, 0.35f}, {0.325f, 0.5f}, {0.342f, 0.48f}}, hair);
        poly(f, {{0.66f, 0.35f}, {0.672f, 0.35f}, {0.675f, 0.5f}, {0.658f, 0.48f}}, hair);
      } else {
        fill_hair_cap(f, 0.44f, g + 0.014f, hgt + 0.012f, 0.345f, hair, 1.0f);
      }
  }
}

void draw_beard(const FacePainter& f, const Portrait& p, Rgb hair, float m) {
  const Rgb c = mul(hair, 0.92f);
  switch (p.beard) {
    case 1: fill_face_ellipse(f, 0.5f, 0.56f, 0.12f, 0.075f, mul(hair, 0.6f), 0.28f); break;
    case 2: {
      const float d = 0.012f * m;
      poly(f, {{0.355f, 0.47f}, {0.385f, 0.49f}, {0.43f, 0.585f}, {0.41f, 0.6f}, {0.375f, 0.56f}}, c);
      poly(f, {{0.645f, 0.47f}, {0.625f, 0.56f}, {0.59f, 0.6f}, {0.57f, 0.585f}, {0.615f, 0.49f}}, c);
      poly(f, {{0.41f, 0.585f + d}, {0.59f, 0.585f + d}, {0.575f, 0.625f + d}, {0.54f, 0.648f + d},
               {0.5f, 0.655f + d}, {0.46f, 0.648f + d}, {0.425f, 0.625f + d}}, c);
      poly(f, {{0.455f, 0.534f}, {0.545f, 0.534f}, {0.565f, 0.55f}, {0.5f, 0.545f}, {0.435f, 0.55f}}, c);
      break;
    }
    case 3:
      poly(f, {{0.455f, 0.54f}, {0.545f, 0.54f}, {0.565f, 0.556f}, {0.5f, 0.548f}, {0.435f, 0.556f}}, c);
      break;
    case 4: {
      const float d = 0.01f * m;
      poly(f, {{0.46f, 0.538f}, {0.54f, 0.538f}, {0.55f, 0.55f}, {0.45f, 0.55f}}, c);
      poly(f, {{0.475f, 0.57f + d}, {0.525f, 0.57f + d}, {0.515f, 0.62f + d}, {0.485f, 0.62f + d}}, c);
      break;
    }
    default: break;
  }
}

// Runs after the eyes, so pieces drawn at the right eye (x = 0.562) cover it or lie over it.
void draw_accessory(const FacePainter& f, const Portrait& p, float tp) {
  switch (p.accessory) {
    case 1: line(f, 0.585f, 0.41f, 0.61f, 0.52f, 0.007f, {0.75f, 0.45f, 0.45f}, 0.85f); break;
    case 2:
      fill_face_ellipse(f, 0.562f, 0.445f, 0.038f, 0.03f, {0.05f, 0.05f, 0.06f}, 1.0f);
      line(f, 0.36f, 0.39f, 0.66f, 0.42f, 0.006f, {0.08f, 0.08f, 0.08f});
      break;
    case 3:
      circle(f, 0.562f, 0.445f, 0.03f, {0.15f, 0.15f, 0.18f});
      circle(f, 0.562f, 0.445f, 0.017f, p.accent, std::min(0.9f + 0.1f * std::sin(3.0f * tp), 1.0f));
      line(f, 0.59f, 0.445f, 0.665f, 0.43f, 0.006f, {0.3f, 0.3f, 0.35f});
      break;
    case 4:
      ring(f, 0.438f, 0.446f, 0.04f, 0.006f, {0.75f, 0.62f, 0.3f});
      ring(f, 0.562f, 0.446f, 0.04f, 0.006f, {0.75f, 0.62f, 0.3f});
      line(f, 0.477f, 0.443f, 0.523f, 0.443f, 0.005f, {0.75f, 0.62f, 0.3f});
      break;
    case 6:
      for (const float x : {0.43f, 0.442f, 0.454f, 0.546f, 0.558f, 0.57f})
        circle(f, x, 0.49f, 0.004f, {0.2f, 0.75f, 0.7f}, 0.9f);
      break;
    case 7:
      ring(f, 0.562f, 0.445f, 0.04f, 0.007f, p.accent);
      circle(f, 0.562f, 0.445f, 0.03f, p.accent, 0.18f);
      line(f, 0.6f, 0.45f, 0.63f, 0.6f, 0.003f, {0.8f, 0.7f, 0.4f}, 0.9f);
      break;
    default: break;  // 5, freckles, are painted on the cheeks earlier
  }
}

// The last layer, over hair, beard and mouth. draw_hair is skipped for headwear other than 0 and
// 4, so cases 1 and 3 paint the visible hair themselves before the hat.
void draw_headwear(const FacePainter& f, const Portrait& p, Rgb hair, float g, float hgt, float m,
                   float b, float talk) {
  const Rgb dark{0.12f, 0.12f, 0.14f};
  switch (p.headwear) {
    case 1:
      fill_hair_cap(f, 0.44f, g + 0.012f, hgt, 0.34f, hair, 1.0f);
      poly(f, {{0.31f, 0.3f}, {0.69f, 0.3f}, {0.73f, 0.19f}, {0.27f, 0.19f}}, p.clothing);
      fill_face_ellipse(f, 0.5f, 0.19f, 0.23f, 0.04f, mul(p.clothing, 1.1f), 1.0f);
      poly(f, {{0.31f, 0.285f}, {0.69f, 0.285f}, {0.69f, 0.305f}, {0.31f, 0.305f}}, p.trim);
      fill_face_ellipse(f, 0.5f, 0.315f, 0.2f, 0.026f, {0.05f, 0.05f, 0.06f}, 1.0f);
      circle(f, 0.5f, 0.245f, 0.024f, p.trim);
      circle(f, 0.5f, 0.245f, 0.012f, mul(p.trim, 0.6f));
      break;
    case 2:
      fill_hair_cap(f, 0.4f, g + 0.05f, hgt + 0.035f, 0.37f, {0.88f, 0.9f, 0.92f}, 1.0f);
      fill_face_ellipse(f, 0.5f, 0.25f, 0.15f, 0.045f, p.accent, 0.75f);
      line(f, 0.36f, 0.25f, 0.64f, 0.25f, 0.006f, kWhite, 0.3f);
      poly(f, {{0.48f, 0.17f}, {0.52f, 0.17f}, {0.52f, 0.35f}, {0.48f, 0.35f}}, p.trim, 0.9f);
      line(f, 0.66f, 0.47f, 0.58f, 0.56f, 0.008f, dark);
      circle(f, 0.575f, 0.563f, 0.012f, dark);
      break;
    case 3:
      fill_hair_cap(f, 0.44f, g + 0.01f, hgt, 0.36f, hair, 1.0f);
      fill_hair_cap(f, 0.335f, 0.2f, 0.14f, 0.335f, p.accent, 1.0f);
      poly(f, {{0.27f, 0.325f}, {0.73f, 0.325f}, {0.75f, 0.35f}, {0.25f, 0.35f}}, mul(p.accent, 0.8f));
      line(f, 0.5f, 0.2f, 0.5f, 0.33f, 0.012f, mul(p.accent, 1.15f), 0.8f);
      circle(f, 0.5f, 0.285f, 0.026f, {0.25f, 0.25f, 0.25f});
      circle(f, 0.5f, 0.285f, 0.017f, {1.0f, 0.95f, 0.7f}, 0.95f);
      break;
    case 4: {
      Pt prev{};
      for (int j = 0; j <= 12; ++j) {
        const float a = kPi + static_cast<float>(j) * kPi / 12.0f;
        const Pt pt{0.5f + (g + 0.02f) * std::cos(a), 0.46f + (hgt + 0.02f) * std::sin(a)};
        // The first pass only sets prev; the other twelve each draw one segment of the band.
        if (j > 0) line(f, prev[0], prev[1], pt[0], pt[1], 0.012f, dark);
        prev = pt;
      }
      fill_face_ellipse(f, 0.5f - g - 0.01f, 0.46f, 0.03f, 0.045f, dark, 1.0f);
      fill_face_ellipse(f, 0.5f + g + 0.01f, 0.46f, 0.03f, 0.045f, dark, 1.0f);
      line(f, 0.33f, 0.48f, 0.44f, 0.56f, 0.007f, dark);
      circle(f, 0.445f, 0.562f, 0.01f, p.accent, 0.9f);
      break;
    }
    case 5: {
      hood_front_and_sides(f, p);
      poly(f, {{0.33f, 0.49f}, {0.67f, 0.49f}, {0.7f, 0.7f}, {0.3f, 0.7f}}, p.trim);
      // The two folds follow the mouth hidden beneath, the lower one by 60% as much.
      const float j = 0.012f * m;
      line(f, 0.36f, 0.55f + j, 0.64f, 0.55f + j, 0.005f, mul(p.trim, 0.7f), 0.9f);
      line(f, 0.35f, 0.6f + 0.6f * j, 0.65f, 0.6f + 0.6f * j, 0.005f, mul(p.trim, 0.7f), 0.8f);
      for (const float x : {0.38f, 0.62f}) {
        circle(f, x, 0.33f, 0.035f, {0.3f, 0.35f, 0.35f});
        circle(f, x, 0.33f, 0.022f, p.accent, 0.5f);
      }
      break;
    }
    case 6: {
      hood_front_and_sides(f, p);
      fill_shaded_ellipse(f, 0.5f, 0.465f, 0.15f, 0.19f, {0.92f, 0.9f, 0.84f});
      line(f, 0.5f, 0.29f, 0.5f, 0.4f, 0.006f, p.trim);
      for (const float x : {0.44f, 0.56f}) {
        fill_face_ellipse(f, x, 0.445f, 0.03f, 0.012f, {0.05f, 0.04f, 0.04f}, 1.0f);
        // draw_eyes is skipped for this headwear, so the blink shows here as the glow dimming. b
        // peaks at 0.9, and dividing by that takes the glow exactly to 0.
        circle(f, x, 0.445f, 0.006f, p.accent, 0.8f * (1.0f - b / 0.9f));
      }
      line(f, 0.475f, 0.4f, 0.39f, 0.41f, 0.005f, p.trim);
      line(f, 0.525f, 0.4f, 0.61f, 0.41f, 0.005f, p.trim);
      line(f, 0.39f, 0.5f, 0.42f, 0.6f, 0.004f, p.trim, 0.9f);
      line(f, 0.61f, 0.5f, 0.58f, 0.6f, 0.004f, p.trim, 0.9f);
      // The slot glows at 0.25 when silent and rises to 1 with the mouth while talking.
      const float q = talk > 0.01f ? 0.25f + 0.75f * m : 0.25f;
      poly(f, {{0.46f, 0.565f}, {0.54f, 0.565f}, {0.535f, 0.575f}, {0.465f, 0.575f}},
           mix({0.05f, 0.03f, 0.02f}, p.accent, q));
      break;
    }
    case 7: {
      hood_front_and_sides(f, p);
      poly(f, {{0.36f, 0.5f}, {0.64f, 0.5f}, {0.62f, 0.66f}, {0.38f, 0.66f}}, {0.55f, 0.5f, 0.45f});
      const float q = talk > 0.01f ? 0.4f + 0.6f * m : 0.4f;
      circle(f, 0.5f, 0.72f, 0.025f, p.accent, q);
      circle(f, 0.5f, 0.72f, 0.05f, p.accent, 0.25f * q);
      break;
    }
    case 8: hood_front_and_sides(f, p); break;
    default: break;
  }
}

// b is the blink from 0 to 0.9 and r the height by which talking lifts the brows.
void draw_eyes(const FacePainter& f, const Portrait& p, Rgb hair, float tp, float b, float r) {
  // Older faces have heavier lids: at age 0.5 the resting value is 0.17. A full blink adds 0.9,
  // and the cap at 1 stops the lid at the bottom of the eye.
  const float lid = std::min(0.1f + 0.14f * p.age + b, 1.0f);
  // One slow drift shared by both eyes, so they look the same way.
  const float gx = 0.006f * std::sin(0.31f * tp), gy = 0.003f * std::cos(0.27f * tp);
  // Uses the same age limit as aged_hair, but switches to a fixed pale colour at once instead of
  // blending.
  const Rgb brow = p.age > 0.65f ? Rgb{0.85f, 0.85f, 0.82f} : mul(hair, 0.8f);
  for (const float cx : {0.438f, 0.562f}) {
    const bool right = cx > 0.5f;
    // Accessory 2 covers this eye, so the eye and its brow are both left out.
    if (right && p.accessory == 2) continue;
    fill_face_ellipse(f, cx, 0.448f, 0.036f, 0.02f, mul(p.skin, 0.78f), 1.0f);
    fill_face_ellipse(f, cx, 0.445f, 0.032f, 0.016f, {0.95f, 0.94f, 0.92f}, 1.0f);
    circle(f, cx + gx, 0.445f + gy, 0.0135f, p.eyes);
    circle(f, cx + gx, 0.445f + gy, 0.0065f, {0.03f, 0.03f, 0.04f});
    circle(f, cx + gx - 0.005f, 0.445f + gy - 0.005f, 0.0035f, kWhite, 0.85f);
    // The lid is painted over the iris and hides it from above. Its lower edge is 0.427 + 0.034 *
    // lid: about 0.433 for a nearly open eye and 0.461 when closed, which is just where the white
    // of the eye ends (0.445 + 0.016).
    poly(f, {{cx - 0.038f, 0.421f}, {cx + 0.038f, 0.421f}, {cx + 0.036f, 0.427f + 0.034f * lid},
             {cx - 0.036f, 0.427f + 0.034f * lid}},
         mul(p.skin, 0.94f));
    line(f, cx - 0.034f, 0.429f + 0.034f * lid, cx + 0.034f, 0.429f + 0.034f * lid,
         p.female ? 0.006f : 0.004f, {0.12f, 0.08f, 0.07f}, 0.9f);
    const float inner = right ? 0.528f : 0.472f, outer = right ? 0.592f : 0.408f;
    line(f, inner, 0.41f - r, outer, 0.403f - r, p.female ? 0.009f : 0.013f, brow);
  }
}

}  // namespace

// Paints from back to front: hood or long hair, clothing, neck, ears, head, features, beard, hair,
// headwear. Moving a step changes what covers what. The same m and b are passed to the parts, so
// beard, hood and eyes stay in time with the mouth and the blink.
void draw_face_details(const FacePainter& f, const Portrait& p, float tp, float talk) {
  const float s = std::clamp(talk, 0.0f, 1.0f);
  const float m = mouth_opening(tp, s), b = blink(p, tp);
  // Takes only the upper half of the wave, so the brows rise and return to rest but do not sink
  // below it; scaled by talk, they are still in silence.
  const float r = std::max(std::sin(4.0f * tp), 0.0f) * s * 0.006f;
  const float g = p.female ? 0.152f : 0.165f, hgt = p.female ? 0.2f : 0.205f;
  const Rgb hair = aged_hair(p);
  // Headwear 5 to 8 shares the hood: its back is painted here first, its front by
  // hood_front_and_sides at the end.
  const bool hooded = p.headwear >= 5 && p.headwear <= 8;

  // Behind the head.
  if (hooded) {
    fill_shaded_ellipse(f, 0.5f, 0.45f, 0.26f, 0.31f, p.clothing);
  } else if (p.hair_style == 4) {
    const float sw = 0.01f * std::sin(1.3f * tp);
    poly(f, {{0.6f, 0.33f}, {0.7f, 0.36f}, {0.72f + sw, 0.62f}, {0.64f + sw, 0.64f}}, mul(hair, 0.85f));
  } else if (p.hair_style == 5) {
    fill_face_ellipse(f, 0.5f, 0.47f, 0.2f, 0.22f, mul(hair, 0.85f), 1.0f);
  } else if (p.hair_style == 8) {
    poly(f, {{0.31f, 0.38f}, {0.69f, 0.38f}, {0.72f, 0.76f}, {0.28f, 0.76f}}, mul(hair, 0.85f));
  }

  // Shoulders, collar and neckline stay still while the head sways.
  std::vector<Pt> shoulders;
  for (int j = 0; j <= 16; ++j) {
    const float a = kPi + static_cast<float>(j) * kPi / 16.0f;
    shoulders.push_back({0.5f + 0.45f * std::cos(a), 0.99f + 0.22f * std::sin(a)});
  }
  // Closes the shoulder arc along the bottom edge of the portrait.
  shoulders.push_back({0.95f, 1.0f});
  shoulders.push_back({0.05f, 1.0f});
  fill_body_polygon(f, shoulders, p.clothing, 1.0f);
  body(f, {{0.2f, 0.86f}, {0.8f, 0.86f}, {0.9f, 1.0f}, {0.1f, 1.0f}}, mul(p.clothing, 0.82f), 0.6f);
  if (p.headwear == 1 || p.headwear == 2 || p.headwear == 4) {
    body(f, {{0.36f, 0.78f}, {0.5f, 0.9f}, {0.64f, 0.78f}, {0.6f, 0.76f}, {0.5f, 0.84f}, {0.4f, 0.76f}},
         p.trim);
  } else if (p.headwear == 3) {
    body(f, {{0.3f, 0.8f}, {0.7f, 0.8f}, {0.74f, 0.88f}, {0.26f, 0.88f}}, {0.95f, 0.6f, 0.1f}, 0.9f);
    body(f, {{0.29f, 0.83f}, {0.71f, 0.83f}, {0.715f, 0.845f}, {0.285f, 0.845f}}, {0.9f, 0.9f, 0.85f},
         0.9f);
  } else {
    body(f, {{0.38f, 0.74f}, {0.62f, 0.74f}, {0.66f, 0.86f}, {0.34f, 0.86f}}, mul(p.trim, 0.8f), 0.9f);
  }
  // The neck sways with the head but reaches down over the still clothing to 0.8, so no gap opens
  // between them. The jaw painted later covers its upper end.
  poly(f, {{0.44f, 0.58f}, {0.56f, 0.58f}, {0.575f, 0.8f}, {0.425f, 0.8f}}, mul(p.skin, 0.72f));

  if (!hooded) {
    fill_shaded_ellipse(f, 0.5f - g + 0.005f, 0.46f, 0.022f, 0.04f, p.skin);
    fill_shaded_ellipse(f, 0.5f + g - 0.005f, 0.46f, 0.022f, 0.04f, p.skin);
    // A rim of hair behind the skull, which shows as far as e reaches beyond it: 0.008 for style
    // 1, otherwise 0.022. Style 7 has none. It applies to the same headwear values as the
    // draw_hair call below.
    if ((p.headwear == 0 || p.headwear == 4) && p.hair_style != 7) {
      const float e = p.hair_style == 1 ? 0.008f : 0.022f;
      fill_face_ellipse(f, 0.5f, 0.43f - e, g + e, hgt + 0.6f * e, mul(hair, 0.9f), 1.0f);
    } else if (p.headwear == 2) {
      fill_shaded_ellipse(f, 0.5f, 0.4f, g + 0.05f, hgt + 0.035f, {0.86f, 0.88f, 0.9f});
    }
  }
  fill_shaded_ellipse(f, 0.5f, 0.44f, g, hgt, p.skin);
  // A second, lower ellipse forms the jaw and overlaps the skull; together they make the outline
  // of the face.
  fill_shaded_ellipse(f, 0.5f, p.female ? 0.53f : 0.525f, p.female ? 0.11f : 0.135f, 0.12f, p.skin);
  fill_face_ellipse(f, 0.5f + 0.55f * g, 0.48f, 0.04f, 0.07f, mul(p.skin, 0.72f), 0.25f);

  if (p.accessory == 5) {
    // The indices 20 to 29 and 40 to 49 do not overlap, so x and y vary independently. They depend
    // on the seed and not on time, which keeps the freckles in place from frame to frame.
    for (std::uint32_t j = 0; j < 10; ++j)
      circle(f, 0.43f + 0.14f * seeded(p.seed, 20 + j), 0.475f + 0.04f * seeded(p.seed, 40 + j),
             0.0035f, mul(p.skin, 0.6f), 0.7f);
  }
  // Creases appear from age 0.55, before the hair starts to turn grey at 0.65.
  if (p.age > 0.55f) {
    const Rgb c = mul(p.skin, 0.72f);
    line(f, 0.44f, 0.355f, 0.56f, 0.352f, 0.003f, c, 0.6f);
    line(f, 0.45f, 0.375f, 0.55f, 0.373f, 0.003f, c, 0.45f);
    line(f, 0.465f, 0.52f, 0.445f, 0.565f, 0.003f, c, 0.5f);
    line(f, 0.535f, 0.52f, 0.555f, 0.565f, 0.003f, c, 0.5f);
  }
  if (p.headwear != 6) draw_eyes(f, p, hair, tp, b, r);
  draw_accessory(f, p, tp);

  poly(f, {{0.5f, 0.45f}, {0.487f, 0.505f}, {0.5f, 0.512f}, {0.513f, 0.505f}}, mul(p.skin, 0.85f), 0.9f);
  circle(f, 0.49f, 0.508f, 0.005f, mul(p.skin, 0.5f), 0.6f);
  circle(f, 0.51f, 0.508f, 0.005f, mul(p.skin, 0.5f), 0.6f);

  // Headwear 5, 6 and 7 covers the mouth and shows speech in its own way, so the mouth is painted
  // for the others only.
  if (p.headwear < 5 || p.headwear > 7) {
    const float hw = p.female ? 0.03f : 0.034f;
    const Rgb lip = mix(mul(p.skin, 0.7f), {0.7f, 0.3f, 0.3f}, p.female ? 0.45f : 0.2f);
    // Below this opening a single line stands for closed lips. Above it a dark ellipse lies on a
    // slightly larger lip-coloured one; fully open they are 0.020 and 0.026 in half height. The
    // teeth wait until 0.3, when there is room for them.
    if (m > 0.06f) {
      fill_face_ellipse(f, 0.5f, 0.555f, hw + 0.004f, 0.006f + 0.02f * m, lip, 1.0f);
      fill_face_ellipse(f, 0.5f, 0.556f, hw - 0.002f, 0.003f + 0.017f * m, {0.18f, 0.05f, 0.06f}, 1.0f);
      if (m > 0.3f)
        poly(f, {{0.5f - 0.7f * hw, 0.548f}, {0.5f + 0.7f * hw, 0.548f}, {0.5f + 0.6f * hw, 0.553f},
                 {0.5f - 0.6f * hw, 0.553f}},
             {0.92f, 0.9f, 0.85f}, 0.9f);
    } else {
      line(f, 0.5f - hw, 0.553f, 0.5f + hw, 0.553f, 0.008f, lip);
      if (p.female) fill_face_ellipse(f, 0.5f, 0.561f, 0.021f, 0.006f, lip, 0.7f);
    }
  }
  draw_beard(f, p, hair, m);
  // Other headwear covers the hair or paints its own.
  if (p.headwear == 0 || p.headwear == 4) draw_hair(f, p, hair, g, hgt);
  draw_headwear(f, p, hair, g, hgt, m, b, s);
}

namespace {

// m, the mouth opening, spreads the mouthparts and enlarges the mouth behind them.
void draw_brood(const FacePainter& f, const Portrait& p, float tp, float m) {
  body(f, {{0.1f, 1.0f}, {0.2f, 0.8f}, {0.5f, 0.74f}, {0.8f, 0.8f}, {0.9f, 1.0f}}, mul(p.skin, 0.8f));
  body(f, {{0.22f, 0.84f}, {0.78f, 0.84f}, {0.8f, 0.86f}, {0.2f, 0.86f}}, p.hair, 0.5f);
  body(f, {{0.18f, 0.895f}, {0.82f, 0.895f}, {0.84f, 0.915f}, {0.16f, 0.915f}}, p.hair, 0.5f);
  body(f, {{0.14f, 0.95f}, {0.86f, 0.95f}, {0.88f, 0.97f}, {0.12f, 0.97f}}, p.hair, 0.5f);
  for (const float side : {-1.0f, 1.0f}) {
    Pt prev{0.5f + side * 0.05f, 0.27f};
    for (int k = 1; k <= 6; ++k) {
      const float v = static_cast<float>(k) / 6.0f;
      // The sideways swing is multiplied by v, so the stalk is fixed at its root and moves most at
      // its tip. Adding side to the phase keeps the two stalks from moving as one.
      const Pt pt{0.5f + side * (0.17f * v + 0.05f) + 0.03f * v * std::sin(2.3f * tp + side),
                  0.08f * v * v - 0.22f * v + 0.27f};
      line(f, prev[0], prev[1], pt[0], pt[1], (1.0f - 0.6f * v) * 0.008f, mul(p.hair, 0.7f));
      prev = pt;
    }
  }
  poly(f, {{0.38f, 0.3f}, {0.5f, p.female ? 0.1f : 0.15f}, {0.62f, 0.3f}}, p.hair);
  fill_shaded_ellipse(f, 0.5f, 0.44f, 0.17f, 0.22f, p.skin);
  fill_face_ellipse(f, 0.5f, 0.34f, 0.12f, 0.06f, mul(p.hair, 0.9f), 0.7f);
  for (const float ex : {0.41f, 0.59f}) {
    fill_face_ellipse(f, ex, 0.43f, 0.065f, 0.085f, mul(p.accent, 0.35f), 1.0f);
    fill_face_ellipse(f, ex, 0.43f, 0.058f, 0.078f, mul(p.accent, 0.75f + 0.25f * std::sin(1.7f * tp)),
                      1.0f);
    for (int i = 0; i <= 4; ++i)
      for (const float y : {0.38f, 0.40f, 0.42f, 0.44f, 0.46f, 0.48f}) {
        const float x = ex - 0.04f + 0.02f * static_cast<float>(i);
        const float qx = (x - ex) / 0.055f, qy = (y - 0.43f) / 0.075f;
        // Keeps dots inside an ellipse slightly smaller than the eye. The outermost ones, 0.04
        // across and 0.05 up or down, give 0.53 + 0.44 = 0.97 and just pass, so a wider grid would
        // lose its corners.
        if (qx * qx + qy * qy < 1.0f) circle(f, x, y, 0.004f, mul(p.accent, 0.45f), 0.8f);
      }
    circle(f, ex - 0.02f, 0.4f, 0.01f, kWhite, 0.5f);
  }
  // a and c are the distances of the outer bend and the tip from the middle. Between silence and a
  // fully open mouth, a goes from 0.0975 to 0.125 and c from 0.039 to 0.072.
  const float q = 0.55f * m + 0.15f, a = 0.09f + 0.05f * q, c = 0.03f + 0.06f * q;
  poly(f, {{0.44f, 0.58f}, {0.41f, 0.58f}, {0.5f - a, 0.63f}, {0.5f - c, 0.7f}, {0.52f - a, 0.63f}}, p.hair);
  poly(f, {{0.56f, 0.58f}, {0.59f, 0.58f}, {0.5f + a, 0.63f}, {0.5f + c, 0.7f}, {0.48f + a, 0.63f}}, p.hair);
  fill_face_ellipse(f, 0.5f, 0.6f, 0.03f, 0.02f + 0.01f * m, mul(p.skin, 0.5f), 1.0f);
}

// Instead of a mouth that opens, speech brightens the light on the forehead and thickens and
// colours a single line.
void draw_lattice(const FacePainter& f, const Portrait& p, float tp, float m) {
  body(f, {{0.18f, 1.0f}, {0.28f, 0.82f}, {0.72f, 0.82f}, {0.82f, 1.0f}}, mul(p.trim, 0.6f));
  body(f, {{0.26f, 0.82f}, {0.74f, 0.82f}, {0.72f, 0.85f}, {0.28f, 0.85f}}, p.trim);
  std::array<Pt, 11> v;
  for (std::uint32_t k = 0; k < 10; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / 10.0f - kPi / 2.0f;
    // The radius comes from the seed and the corner's index, so the uneven outline belongs to the
    // speaker and does not change over time.
    const float rk = 0.2f + 0.04f * seeded(p.seed, k);
    v[k] = {0.5f + 0.8f * rk * std::cos(a), 0.47f + 1.1f * rk * std::sin(a)};
  }
  // Repeats the first corner, so that v[k + 1] is valid for the last facet and the outline closes.
  v[10] = v[0];
  for (int k = 0; k < 10; ++k) {
    // Brightness runs from 0.55 to 1, and each facet has a different phase, so light appears to
    // wander over the surface.
    const float shade = 0.55f + 0.45f * (0.5f + 0.5f * std::sin(1.7f * static_cast<float>(k) + 0.4f * tp));
    poly(f, {{0.5f, 0.45f}, v[k], v[k + 1]}, mul(p.skin, shade), 0.92f);
    line(f, v[k][0], v[k][1], v[k + 1][0], v[k + 1][1], 0.004f, p.trim, 0.8f);
  }
  // Ranges from 0.4 to 1.1, which is why the inner circle is capped at 1; the halo takes a quarter
  // and needs no cap.
  const float pulse = 0.5f + 0.5f * m + 0.1f * std::sin(2.0f * tp);
  circle(f, 0.5f, 0.36f, 0.05f, p.accent, 0.25f * pulse);
  circle(f, 0.5f, 0.36f, 0.022f, p.accent, std::min(pulse, 1.0f));
  poly(f, {{0.47f, 0.44f}, {0.39f, 0.425f}, {0.4f, 0.44f}, {0.465f, 0.452f}}, p.accent, 0.9f);
  poly(f, {{0.53f, 0.44f}, {0.61f, 0.425f}, {0.6f, 0.44f}, {0.535f, 0.452f}}, p.accent, 0.9f);
  line(f, 0.45f, 0.56f, 0.55f, 0.56f, 0.006f + 0.01f * m, mix(mul(p.skin, 0.4f), p.accent, m));
  for (int j = 0; j < 4; ++j) {
    const float a = 0.4f * tp + static_cast<float>(j) * kPi / 2.0f;
    // Four pieces, a quarter turn apart, circle on a flattened path. They are painted last and so
    // pass in front of the head all the way round.
    const float cx = 0.5f + 0.33f * std::cos(a), cy = 0.45f + 0.12f * std::sin(a);
    poly(f, {{cx, cy - 0.04f}, {cx + 0.025f, cy}, {cx, cy + 0.04f}, {cx - 0.025f, cy}},
         mul(p.skin, 1.1f), 0.8f);
  }
}

}  // namespace

void draw_procedural_face(UiBatch& batch, float x, float y, float size, const Portrait& p,
                          const PortraitAnim& anim) {
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  if (!(size > 0.0f) || !(anim.alpha > 0.0f)) return;
  const float tp = speaker_time(p, anim.t);
  const float a = anim.alpha;
  // The backdrop is drawn straight to the batch without the painter, so it does not sway and has
  // to multiply in the alpha itself.
  ui::draw_gradient_v(batch, x, y, size, size, rgba(mul(p.backdrop, 0.32f), 0.95f * a),
                      rgba(mul(p.backdrop, 0.06f), 0.95f * a));
  ui::fill_circle(batch, x + 0.5f * size, y + 0.42f * size, 0.36f * size,
                  rgba(mul(p.backdrop, 0.18f), 0.5f * a));
  const float s = std::clamp(anim.talk, 0.0f, 1.0f);
  // The last two values are the head's offsets. Two slow waves of different speed make the
  // sideways sway, at most 0.01 of the size, look less regular; the vertical one adds a quick nod
  // that grows with talk.
  FacePainter f{&batch, x, y, size, a,
                0.006f * std::sin(0.55f * tp) + 0.004f * std::sin(0.23f * tp),
                0.003f * std::sin(1.1f * tp) + 0.004f * s * std::fabs(std::sin(7.0f * tp))};
  const float m = mouth_opening(tp, s);
  // A species other than these two gets the human face.
  if (p.species == kBrood) draw_brood(f, p, tp, m);
  else if (p.species == kLattice) draw_lattice(f, p, tp, m);
  else draw_face_details(f, p, tp, s);

  // Scan lines lie 1/60 of the size apart but no closer than 2.5: a size of 300 gives 5, while 120
  // would give 2 and is raised to 2.5.
  const float step = std::max(size / 60.0f, 2.5f);
  for (float ly = y + 1.0f; ly < y + size; ly += step)
    ui::fill_rect(batch, x, ly, size, 1.0f, rgba(kBlack, 0.16f * a));
  // The product of the two waves lies between -1 and 1, so the tint over the finished picture
  // varies between 0 and 0.06; max guards against a rounding error below 0.
  const float flicker = std::max(0.0f, 0.03f + 0.03f * std::sin(31.0f * tp) * std::sin(7.0f * tp));
  ui::fill_rect(batch, x, y, size, size, rgba(p.backdrop, a * flicker));
}

}  // namespace qv::portrait

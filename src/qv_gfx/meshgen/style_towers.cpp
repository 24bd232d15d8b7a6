// Style towers: the central spire, stack, needle or stalk of a platform, standing on a base point.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_math/convert.h"

namespace qv::meshgen {

namespace {

// Offset at angle a about the vertical axis, turning from +x toward +z: a quarter turn gives (0,
// y, r).
Vec3f around(float a, float r, float y) { return {r * std::cos(a), y, r * std::sin(a)}; }

// H is the full height above base and R the nominal shaft radius; profile stations are heights
// above base paired with radii. The other towers follow the same convention.
void naval_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  revolve_along(mesh, base, kUp,
                {{0.0f, 1.1f * R},
                 {0.12f * H, 1.1f * R},
                 {0.16f * H, 0.82f * R},
                 {0.62f * H, 0.78f * R},
                 {0.66f * H, 1.05f * R},
                 {0.84f * H, 1.05f * R},
                 {0.9f * H, 0.55f * R},
                 {0.97f * H, 0.5f * R},
                 {H, 0.0f}},
                12, pm.hull, false);
  lathe_ring(mesh, base + up(0.75f * H), kUp, 1.06f * R, 0.05f * R, 0.03f * H, 12, pm.team);
  // Windows have a fixed size and spacing, so a taller tower gets more rows (up to 14), all on
  // the shaft below the bridge drum.
  const auto rows =
      saturate_cast<std::uint64_t>(std::min(std::max(std::floor(H / 0.12f), 2.0f), 14.0f));
  for (std::uint64_t r = 0; r < rows; ++r) {
    const float y = 0.2f * H + 0.11f * static_cast<float>(r);
    // This often stops the rows before the count does: H = 1 allows 8 rows, but only y = 0.2,
    // 0.31, 0.42 and 0.53 fit under 0.6. Written as a negated test, it also stops on NaN.
    if (!(y <= 0.6f * H)) break;
    for (int j = 0; j < 8; ++j) {
      const float a = static_cast<float>(j) * kTwoPi / 8.0f + 0.2f;
      light_panel(mesh, base + around(a, 0.79f * R, y), {std::cos(a), 0.0f, std::sin(a)}, 0.022f,
                  pm.light, draw(ctx.rng));
    }
  }
}

void sleek_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  revolve_along(mesh, base, kUp, {{0.0f, R}, {0.75f * H, 0.55f * R}, {H, 0.0f}}, 6, pm.hull, false);
  for (int i = 0; i < 3; ++i) {
    const float a = static_cast<float>(i) * kTwoPi / 3.0f;
    Mesh fin = scratch_for(mesh);
    loft(fin,
         {{0.0f, 0.0f, 0.06f * R, 0.25f * H},
          {0.9f * R, 0.15f * H, 0.04f * R, 0.12f * H},
          {1.3f * R, 0.35f * H, 0.0f, 0.0f}},
         lens_profile(), pm.trim, true, false);
    // Each fin is lofted outward along +x, then turned to its own third of the circle and raised
    // to 0.2 H.
    mesh.append(fin, axis_basis({std::cos(a), 0.0f, std::sin(a)}), base + up(0.2f * H));
  }
  // The shaft has narrowed to about 0.67 R at this height, so a ring of 0.72 R stands just clear
  // of it.
  lathe_ring(mesh, base + up(0.55f * H), kUp, 0.72f * R, 0.04f * R, 0.02f * H, 6, pm.glow);
}

void industrial_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  revolve_along(mesh, base, kUp,
                {{0.0f, 1.2f * R},
                 {0.1f * H, 1.2f * R},
                 {0.12f * H, R},
                 {0.85f * H, R},
                 {0.88f * H, 1.15f * R},
                 {0.96f * H, 1.15f * R},
                 {H, 0.0f}},
                8, pm.hull, false);
  for (float y : {0.3f * H, 0.55f * H}) {
    lathe_ring(mesh, base + up(y), kUp, 1.02f * R, 0.06f * R, 0.025f * H, 8, pm.metal);
  }
  // A square plate on a round drum: its sides pass the drum's 1.15 R by only 0.02 R, but its
  // corners reach about 1.65 R. It lies between 0.89 and 0.95 H, within the drum's height.
  const Vec3f deck{1.17f * R, 0.03f * H, 1.17f * R};
  bevel_box(mesh, base + up(0.92f * H), deck, 0.2f * std::min(deck.x, deck.y), kHazardPaint);
  for (int k = 0; k < 4; ++k) {
    const float a = 0.39f + static_cast<float>(k) * kPi / 2.0f;
    truss(mesh, base + around(a, 1.1f * R, 0.0f), base + around(a, 1.05f * R, 0.8f * H), 0.12f * R,
          ctx.palette);
  }
}

void ark_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  revolve_along(mesh, base, kUp,
                {{0.0f, 0.9f * R},
                 {0.25f * H, 0.75f * R},
                 {0.3f * H, 0.75f * R},
                 {0.62f * H, 0.62f * R},
                 {0.8f * H, 0.95f * R},
                 {0.95f * H, 0.6f * R},
                 {H, 0.0f}},
                18, pm.hull, true);
  lathe_ring(mesh, base + up(0.3f * H), kUp, 0.78f * R, 0.08f * R, 0.04f * H, 24, pm.team);
  // Centred on 0.8 H, where the head is widest at 0.95 R, so the lights' extents match the bulge.
  scatter_lights(mesh, ctx, base + up(0.8f * H), {0.95f * R, 0.1f * H, 0.95f * R}, 18, 0.02f);
}

// A stalk of five tapering segments that starts straight up and curls toward a drawn lean.
Vec3f organic_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float r0 = 1.3f * R;
  const float a = 0.6f * draw(ctx.rng) - 0.3f;
  const float b = 0.6f * draw(ctx.rng) - 0.3f;
  // The difference between the tilted direction and straight up. Adding it in shares of t turns
  // the stalk from upright at t = 0 to the full tilt at t = 1. Two draws of 0.5 give no lean.
  const Vec3f lean = normalise_or_zero({a, 1.0f, b}) - kUp;
  Vec3f p = base;
  for (int k = 0; k < 5; ++k) {
    const float t = static_cast<float>(k) / 4.0f;
    const Vec3f d = normalise_or_zero(kUp + lean * t);
    // Directions are unit length, so the five segments make a stalk H long along its curve. A
    // leaning stalk therefore ends lower than base + H.
    const Vec3f next = p + d * (0.2f * H);
    // The exponents k and k + 1 make each segment end at the radius the next begins with, so the
    // joints match. After five steps 0.78 has shrunk the radius to about 0.29 of r0.
    tube(mesh, p, next, r0 * std::pow(0.78f, static_cast<float>(k)),
         r0 * std::pow(0.78f, static_cast<float>(k + 1)), 10, k == 2 ? pm.trim : pm.hull, false,
         true);
    p = next;
  }
  ellipsoid(mesh, p, all(1.4f * r0 * std::pow(0.78f, 5.0f)), 8, pm.glow);
  // The tip has moved sideways with the lean, so the caller gets the real end point, which only
  // this function knows.
  return p;
}

void crystal_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  Mesh needle = scratch_for(mesh);
  // Both ends shrink to points, so neither needs a cap. The glowing ball added below has radius
  // 0.4 R and lies wholly inside the glass.
  loft(needle,
       {{0.0f, 0.0f, 0.0f, 0.0f},
        {0.18f * H, 0.0f, R, R},
        {0.78f * H, 0.0f, 0.8f * R, 0.8f * R},
        {H, 0.0f, 0.0f, 0.0f}},
       hexagon_profile(), pm.glass, false, false);
  mesh.append(needle, kUpright, base);
  lathe_ring(mesh, base + up(0.2f * H), kUp, 1.05f * R, 0.12f * R, 0.04f * H, 6, pm.team);
  ellipsoid(mesh, base + up(0.5f * H), all(0.4f * R), 8, pm.glow);
}

void spire_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  const PaletteMaterials pm = materials(ctx.palette);
  revolve_along(mesh, base, kUp,
                {{0.0f, 1.15f * R},
                 {0.08f * H, 1.15f * R},
                 {0.1f * H, R},
                 {0.58f * H, 0.92f * R},
                 {0.62f * H, 0.62f * R},
                 {0.95f * H, 0.12f * R},
                 {H, 0.0f}},
                8, pm.hull, false);
  // Four leaning braces a quarter turn apart, from feet at 2 R up to 0.45 H on the shaft, each
  // foot topped by a small pinnacle. Anything placed around the base must allow for that 2 R
  // reach.
  for (int k = 0; k < 4; ++k) {
    const float a = 0.39f + static_cast<float>(k) * kPi / 2.0f;
    const Vec3f foot = base + around(a, 2.0f * R, 0.0f);
    const Vec3f head = base + around(a, 0.9f * R, 0.45f * H);
    const Vec3f span = head - foot;
    bevel_box_along(mesh, (foot + head) * 0.5f, span, {0.5f * length(span), 0.08f * R, 0.12f * R},
                    0.03f * R, pm.hull);
    revolve_along(mesh, foot, kUp, {{0.0f, 0.15f * R}, {0.2f * H, 0.08f * R}, {0.3f * H, 0.0f}}, 6,
                  pm.trim, false);
  }
  for (int j = 0; j < 8; ++j) {
    const float a = static_cast<float>(j) * kPi / 4.0f;
    light_panel(mesh, base + around(a, 0.96f * R, 0.4f * H), {std::cos(a), 0.0f, std::sin(a)},
                0.03f, pm.light, draw(ctx.rng));
  }
}

}  // namespace

// Returns the point at the tower's top, for placing something on it. That is base raised by H for
// all styles but the organic one, whose stalk curls away from the vertical and reports its own
// tip. An index not listed builds the spire tower.
Vec3f style_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float H, float R) {
  switch (style_index(ctx.style)) {
    case style::kNaval:
      naval_tower(mesh, ctx, base, H, R);
      break;
    case style::kSleek:
      sleek_tower(mesh, ctx, base, H, R);
      break;
    case style::kIndustrial:
      industrial_tower(mesh, ctx, base, H, R);
      break;
    case style::kArk:
      ark_tower(mesh, ctx, base, H, R);
      break;
    case style::kOrganic:
      return organic_tower(mesh, ctx, base, H, R);
    case style::kCrystal:
      crystal_tower(mesh, ctx, base, H, R);
      break;
    default:
      spire_tower(mesh, ctx, base, H, R);
      break;
  }
  return base + up(H);
}

}  // namespace qv::meshgen

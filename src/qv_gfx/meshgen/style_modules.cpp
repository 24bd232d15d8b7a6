// Style-shaped blocks, pods and struts: the same box or connector in each faction's silhouette.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_math/convert.h"

namespace qv::meshgen {

namespace {

// floor(x) held to [lo, hi] and made a count; NaN gives 0.
std::uint64_t clamped_count(float x, float lo, float hi) {
  // The argument order matters for NaN: std::max and std::min return their first argument when a
  // comparison fails, so NaN passes through both to the cast. With lo first, NaN would turn into
  // lo instead.
  return saturate_cast<std::uint64_t>(std::min(std::max(std::floor(x), lo), hi));
}

// For counts with no upper limit, which here grow with the block's plan area.
std::uint64_t sat(float x) { return saturate_cast<std::uint64_t>(x); }

// Here and in the other modules c is the centre and h holds half extents, so the block spans c - h
// to c + h. Windows are the part that details switches on.
void naval_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                  bool details) {
  const float m = std::min({h.x, h.y, h.z});
  bevel_box(mesh, c, h, 0.3f * m, material);
  // The slab reaches from 0.92 to 1.04 of h.y, so it is sunk into the roof and shows only its top
  // 0.04.
  bevel_box(mesh, c + Vec3f{0.0f, 0.98f * h.y, 0.0f}, {0.82f * h.x, 0.06f * h.y, 0.7f * h.z},
            0.03f * h.y, materials(ctx.palette).trim);
  // One count per 0.09 of half height, held to 1 to 5: h.y = 0.3 gives 3.33, so 3.
  if (details) {
    flank_windows(mesh, c, {0.85f * h.x, h.y, h.z}, clamped_count(h.y / 0.09f, 1.0f, 5.0f),
                  ctx.palette, ctx.rng);
  }
}

void sleek_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                  bool details) {
  // A wedge whose nose at +x is pinched and slightly lowered.
  loft_at(mesh, c,
          {{-h.x, 0.0f, 0.75f * h.z, 0.8f * h.y},
           {0.25f * h.x, 0.0f, h.z, h.y},
           {h.x, -0.1f * h.y, 0.2f * h.z, 0.35f * h.y}},
          lens_profile(), material, true, true);
  bevel_box(mesh, c + Vec3f{0.1f * h.x, 0.55f * h.y, 0.0f}, {0.6f * h.x, 0.08f * h.y, 0.08f * h.z},
            0.0f, materials(ctx.palette).glow);
  // The light count follows the plan area with 6 as a base: h.x = h.z = 0.5 gives 75 + 6 = 81.
  if (details) {
    scatter_lights(mesh, ctx, c, {0.9f * h.x, 0.8f * h.y, 0.95f * h.z}, sat(h.x * h.z * 300.0f) + 6,
                   0.02f);
  }
}

void industrial_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                       bool details) {
  const float m = std::min({h.x, h.y, h.z});
  bevel_box(mesh, c, h, 0.08f * m, material);
  // The number of bays between ribs: h.x = 1 and h.y = 0.3 give 2 / 0.42 = 4.76, so 4 bays and 5
  // ribs. The lower limit of 1 also keeps the division by nf below from meeting zero on short
  // blocks.
  const std::uint64_t n = clamped_count(2.0f * h.x / (1.4f * h.y), 1.0f, 8.0f);
  const float nf = static_cast<float>(n);
  // n + 1 ribs, both ends included.
  for (std::uint64_t i = 0; i <= n; ++i) {
    // Steps from -0.96 to +0.96 of h.x, which holds the end ribs' centres just inside the block's
    // ends. The ribs' 1.05 factors make them stand proud of the top and sides.
    const float x = c.x - 0.96f * h.x + 1.92f * h.x * static_cast<float>(i) / nf;
    bevel_box(mesh, {x, c.y, c.z}, {0.07f * h.y, 1.05f * h.y, 1.05f * h.z}, 0.0f,
              materials(ctx.palette).metal);
  }
  if (h.x > 2.0f * h.y) {
    const Vec3f plate{0.08f * h.x, 0.05f * h.y, 0.9f * h.z};
    bevel_box(mesh, c + Vec3f{0.9f * h.x, 1.02f * h.y, 0.0f}, plate,
              0.2f * std::min({plate.x, plate.y, plate.z}), kHazardPaint);
  }
  if (details) {
    flank_windows(mesh, c, {0.8f * h.x, h.y, h.z}, clamped_count(h.y / 0.09f, 1.0f, 4.0f),
                  ctx.palette, ctx.rng);
  }
}

// The radius comes from the smaller of height and depth, so a capsule never bulges past either.
// With h.y = 0.4 and h.z = 0.5, r is 0.4 and h.x must exceed 0.5 to get the capsule.
void ark_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                bool details) {
  const Material team = materials(ctx.palette).team;
  const float r = std::min(h.y, h.z);
  if (h.x > 1.25f * r) {
    capsule(mesh, c - Vec3f{h.x, 0.0f, 0.0f}, c + Vec3f{h.x, 0.0f, 0.0f}, r, material);
    lathe_ring(mesh, c, kAlongX, 1.02f * r, 0.06f * r, 0.25f * r, 20, team);
  } else {
    // Too short for a capsule: a dome.
    ellipsoid(mesh, c, h, 18, material);
    lathe_ring(mesh, c, kUp, std::max(h.x, h.z), 0.05f * h.x, 0.12f * h.y, 24, team);
  }
  if (details) scatter_lights(mesh, ctx, c, h, sat(h.z * h.x * 260.0f) + 6, 0.02f);
}

// The body deliberately swells past the box, by 5 per cent in plan and 15 per cent in height, so
// neighbours placed flush against h will overlap it.
void organic_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                    bool details) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float m = std::min({h.x, h.y, h.z});
  ellipsoid(mesh, c, {1.05f * h.x, 1.15f * h.y, 1.05f * h.z}, 14, material);
  ellipsoid(mesh, c + Vec3f{0.0f, 0.5f * h.y, 0.0f}, {0.55f * h.x, 0.6f * h.y, 0.55f * h.z}, 10,
            pm.trim);
  if (!details) return;
  const std::uint64_t n = sat(h.x * h.z * 120.0f) + 4;
  for (std::uint64_t i = 0; i < n; ++i) {
    const float theta = kTwoPi * draw(ctx.rng);
    // Height of the spot as a share of h.y. Draws of 0 and 1 give -0.1 and 0.7, so spots gather on
    // the upper half and stay off the crown.
    const float e = 0.8f * draw(ctx.rng) - 0.1f;
    // Puts the point on a unit sphere before it is scaled by h: e = 0.6 gives a ring of 0.8. The
    // clamp keeps the square root's input from going negative.
    const float ring = std::sqrt(std::max(1.0f - e * e, 0.0f));
    const Vec3f at =
        c + Vec3f{h.x * ring * std::cos(theta), h.y * e, h.z * ring * std::sin(theta)} * 1.05f;
    ellipsoid(mesh, at, {0.07f * m, 0.07f * m, 0.07f * m}, 5, pm.glow);
  }
}

// Takes no material or details flag: the body is palette glass whatever the caller asked for, and
// nothing is drawn from ctx.rng here.
void crystal_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h) {
  const PaletteMaterials pm = materials(ctx.palette);
  loft_at(mesh, c,
          {{-h.x, 0.0f, 0.25f * h.z, 0.25f * h.y},
           {-0.55f * h.x, 0.0f, h.z, h.y},
           {0.55f * h.x, 0.0f, h.z, h.y},
           {h.x, 0.0f, 0.25f * h.z, 0.25f * h.y}},
          hexagon_profile(), pm.glass, true, true);
  const float r = std::max(h.y, h.z);
  // The two rings sit at 0.55 of h.x, exactly where the loft's full-width middle meets its
  // narrowing ends.
  lathe_ring(mesh, c - Vec3f{0.55f * h.x, 0.0f, 0.0f}, kAlongX, r, 0.08f * h.y, 0.06f * h.x, 6,
             pm.team);
  lathe_ring(mesh, c + Vec3f{0.55f * h.x, 0.0f, 0.0f}, kAlongX, r, 0.08f * h.y, 0.06f * h.x, 6,
             pm.trim);
}

void spire_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                  bool details) {
  const PaletteMaterials pm = materials(ctx.palette);
  loft_at(mesh, c, {{-h.x, 0.0f, h.z, h.y}, {h.x, 0.0f, h.z, h.y}}, arch_profile(), material, true,
          true);
  // A spike per 1.6 h.y of length: h.x = 1 and h.y = 0.3 give 2 / 0.48 = 4.17, so 4. Each stands
  // in the middle of an equal slot, here at x offsets -0.75, -0.25, 0.25 and 0.75.
  const std::uint64_t spikes = clamped_count(2.0f * h.x / (1.6f * h.y), 1.0f, 6.0f);
  const Profile spike = {{0.0f, 0.12f * h.y}, {0.5f * h.y, 0.06f * h.y}, {0.75f * h.y, 0.0f}};
  for (std::uint64_t j = 0; j < spikes; ++j) {
    const float x =
        c.x - h.x + (static_cast<float>(j) + 0.5f) * 2.0f * h.x / static_cast<float>(spikes);
    // Rooted at 0.9 h.y rather than on the roof line, so the feet are sunk into the arch.
    revolve_along(mesh, {x, c.y + 0.9f * h.y, c.z}, kUp, spike, 6, pm.trim, false);
  }
  if (!details) return;
  // Windows of one absolute width, however long the block.
  const std::uint64_t k = clamped_count(2.0f * h.x / 0.12f, 1.0f, 40.0f);
  const float bottom = c.y - 0.35f * h.y, top = c.y + 0.3f * h.y;
  // Each window carries its own drawn stamp. The caller's value is put back after each one,
  // otherwise parts built later would inherit the last window's stamp.
  const float saved = mesh.stamp;
  for (float side : {-1.0f, 1.0f}) {
    // The 1.002 lifts the panes just off the wall; at exactly h.z they would share its plane and
    // flicker.
    const float z = c.z + side * 1.002f * h.z;
    for (std::uint64_t i = 0; i < k; ++i) {
      const float x =
          c.x - 0.9f * h.x + (static_cast<float>(i) + 0.5f) * 1.8f * h.x / static_cast<float>(k);
      mesh.stamp = draw(ctx.rng);
      mesh.quad({x - 0.018f, bottom, z}, {x + 0.018f, bottom, z}, {x + 0.018f, top, z},
                {x - 0.018f, top, z}, {0.0f, 0.0f, side}, pm.light);
      mesh.stamp = saved;
    }
  }
}

}  // namespace

// Chooses the builder from the style index; an index not listed gets the spire shape. Apart from
// the crystal, the styles use details to add lights or windows, and those take draws from ctx.rng,
// so the flag also changes the random values that later parts see.
void style_module(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material,
                  bool details) {
  switch (style_index(ctx.style)) {
    case style::kNaval:
      naval_module(mesh, ctx, c, h, material, details);
      break;
    case style::kSleek:
      sleek_module(mesh, ctx, c, h, material, details);
      break;
    case style::kIndustrial:
      industrial_module(mesh, ctx, c, h, material, details);
      break;
    case style::kArk:
      ark_module(mesh, ctx, c, h, material, details);
      break;
    case style::kOrganic:
      organic_module(mesh, ctx, c, h, material, details);
      break;
    case style::kCrystal:
      crystal_module(mesh, ctx, c, h);
      break;
    default:
      spire_module(mesh, ctx, c, h, material, details);
      break;
  }
}

// Stations carry an x position and a y offset but no z, so the part is lofted about the origin in
// a scratch mesh and moved to centre as a whole.
void loft_at(Mesh& mesh, Vec3f centre, const std::vector<LoftStation>& stations,
             const Profile& profile, const Material& material, bool cap_first, bool cap_last) {
  Mesh part = scratch_for(mesh);
  loft(part, stations, profile, material, cap_first, cap_last);
  mesh.append(part, Basis{}, centre);
}

void block(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f h, const Material& material) {
  style_module(mesh, ctx, c, h, material, true);
}

// The context is const and nothing is drawn, so equal inputs give equal pods. Styles are matched
// by name, and one not listed here falls to the plain bevelled box, whereas style_module falls
// back to the spire shape.
void style_pod(Mesh& mesh, const BodyContext& ctx, Vec3f c, Vec3f h, const Material& material) {
  const std::string& s = ctx.style;
  if (s == "sleek") {
    loft_at(mesh, c,
            {{-h.x, 0.0f, 0.9f * h.z, h.y},
             {0.4f * h.x, 0.0f, h.z, 0.9f * h.y},
             {h.x, -0.2f * h.y, 0.15f * h.z, 0.2f * h.y}},
            lens_profile(), material, true, true);
  } else if (s == "spire") {
    bevel_box(mesh, c, h, 0.25f * std::min({h.x, h.y, h.z}), material);
    // A four-sided spike standing on the pod's top, behind its middle.
    Mesh spike = scratch_for(mesh);
    // The far station has zero size, so the spike closes to a point and needs no cap there. The
    // crystal pod below leaves off both caps for the same reason.
    loft(spike, {{0.0f, 0.0f, 0.5f * h.z, 0.5f * h.z}, {2.2f * h.y, 0.0f, 0.0f, 0.0f}},
         turret_profile(), material, true, false);
    mesh.append(spike, kUpright, c + Vec3f{-0.6f * h.x, h.y, 0.0f});
  } else if (s == "crystal") {
    loft_at(mesh, c,
            {{-h.x, 0.0f, 0.0f, 0.0f},
             {-0.4f * h.x, 0.0f, h.z, h.y},
             {0.5f * h.x, 0.0f, 0.9f * h.z, 0.9f * h.y},
             {h.x, 0.0f, 0.0f, 0.0f}},
            hexagon_profile(), materials(ctx.palette).glass, false, false);
    lathe_ring(mesh, c, kAlongX, 1.02f * std::max(h.z, h.y), 0.12f * h.z, 0.15f * h.y, 6, material);
  } else if (s == "organic") {
    ellipsoid(mesh, c, {h.x, 1.1f * h.y, 1.1f * h.z}, 12, material);
  } else if (s == "ark") {
    capsule(mesh, c - Vec3f{h.x, 0.0f, 0.0f}, c + Vec3f{h.x, 0.0f, 0.0f}, std::min(h.y, h.z),
            material);
  } else {
    bevel_box(mesh, c, h, 0.25f * std::min({h.x, h.y, h.z}), material);
  }
}

// Joins a to b, with s as the thickness that each style scales in its own way. Boxes take half
// extents about a centre, hence mid and 0.5 len, while trusses and tubes take the two end points
// directly.
void style_strut(Mesh& mesh, const BodyContext& ctx, Vec3f a, Vec3f b, float s) {
  const PaletteMaterials pm = materials(ctx.palette);
  const Vec3f axis = b - a;
  const float len = length(axis);
  const Vec3f mid = (a + b) * 0.5f;
  switch (style_index(ctx.style)) {
    case style::kNaval:
    case style::kIndustrial:
      truss(mesh, a, b, s, ctx.palette);
      break;
    case style::kSleek:
      bevel_box_along(mesh, mid, axis, {0.5f * len, 0.35f * s, s}, 0.15f * s, pm.trim);
      break;
    case style::kArk:
      tube(mesh, a, b, 0.7f * s, 0.7f * s, 10, pm.trim, false, true);
      break;
    case style::kOrganic:
      tube(mesh, a, b, 0.9f * s, 0.55f * s, 8, pm.trim, false, true);
      break;
    case style::kCrystal:
      tube(mesh, a, b, 0.35f * s, 0.35f * s, 6, pm.glass, false, false);
      tube(mesh, a, b, 0.6f * s, 0.6f * s, 6, pm.trim, false, false);
      break;
    default:
      bevel_box_along(mesh, mid, axis, {0.5f * len, 0.6f * s, 0.45f * s}, 0.2f * s, pm.hull);
      break;
  }
}

}  // namespace qv::meshgen

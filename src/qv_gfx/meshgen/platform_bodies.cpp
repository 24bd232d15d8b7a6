// Platform bodies: the dispatch on the platform kind, the economic platforms (refinery, habitat,
// shipyards, depot) and the style finish every platform ends with.
#include <cmath>
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_math/convert.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// Every platform vertex carries this stamp unless it is a blinking light or a lit panel.
constexpr float kPlatformStamp = 0.31f;

// Linear blend: share 0 gives from, 1 gives toward. The result takes the plain hull paint code, so
// a light or glow colour mixed in adds its tint only.
Material mixed(const Vec3f& from, const Vec3f& toward, float share) {
  return {from + (toward - from) * share, paint::kHull};
}

// Two booms along z each carry a solar panel. The panel is placed at 0.82 S and the boom runs on
// to 0.85 S, so the two overlap instead of meeting at a bare end.
void ark_finish(Mesh& mesh, const BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  for (float sg : kSides) {
    tube(mesh, {0.0f, 0.0f, 0.55f * S * sg}, {0.0f, 0.0f, 0.85f * S * sg}, 0.015f * S, 0.015f * S,
         5, pm.metal, true, false);
    solar_panel(mesh, ctx.palette, {0.0f, 0.0f, 0.82f * S * sg}, 0.3f * S, 0.12f * S);
  }
}

void organic_finish(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  // Everything built so far is kneaded by noise; the tentacles come after and stay clean.
  const float f = draw(ctx.rng);
  // Each axis moves by at most 0.05 S. Dividing the frequency by the size keeps the number of
  // lumps across a platform the same at any scale, and the 0.1 floor stops a tiny size from
  // blowing it up. The draw shifts the noise field, so different draws give different lumps.
  // Displacing also welds the normals, which softens the flat facets.
  mesh.displace(0.05f * S, 2.2f / std::max(S, 0.1f), 30.0f * f);
  // Five tentacles, 72 degrees apart, each a chain of three tubes that starts where the last one
  // ended.
  for (int k = 0; k < 5; ++k) {
    const float theta = static_cast<float>(k) * kTwoPi / 5.0f + 0.3f;
    Vec3f p{0.45f * S * std::cos(theta), -0.08f * S, 0.45f * S * std::sin(theta)};
    Vec3f d = normalise_or_zero({std::cos(theta), -0.8f, std::sin(theta)});
    for (int j = 0; j < 3; ++j) {
      const Vec3f next = p + d * (0.2f * S);
      // The end radius uses j + 1, so it equals the next segment's start radius and the chain has
      // no steps: 0.05 S, 0.035 S, 0.0245 S, then about 0.017 S.
      tube(mesh, p, next, 0.05f * S * std::pow(0.7f, static_cast<float>(j)),
           0.05f * S * std::pow(0.7f, static_cast<float>(j + 1)), 6, pm.trim, false, true);
      p = next;
      // Adding a downward pull before renormalising bends the chain gradually: the y part of the
      // direction goes from about -0.62 to -0.82 to -0.92.
      d = normalise_or_zero(d + Vec3f{0.0f, -0.5f, 0.0f});
    }
  }
}

void crystal_finish(Mesh& mesh, const BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  for (int k = 0; k < 4; ++k) {
    const float theta = static_cast<float>(k) * kPi / 2.0f + 0.5f;
    Mesh shard = scratch_for(mesh);
    // Both end stations have zero scale, so their quads fold into triangles that meet at a point
    // and no caps are needed. Loft only builds along x, hence the separate mesh that is turned
    // afterwards.
    loft(shard,
         {{0.0f, 0.0f, 0.0f, 0.0f},
          {0.06f * S, 0.0f, 0.05f * S, 0.05f * S},
          {0.3f * S, 0.0f, 0.0f, 0.0f}},
         hexagon_profile(), pm.glass, false, false);
    // The shard's +x is mapped onto this direction, which points mostly down and leans slightly
    // outward.
    const Vec3f d = normalise_or_zero({0.3f * std::cos(theta), -1.0f, 0.3f * std::sin(theta)});
    mesh.append(shard, axis_basis(d),
                {0.55f * S * std::cos(theta), -0.1f * S, 0.45f * S * std::sin(theta)});
  }
}

// The plated hull on a shipyard berth, in the shape of the faction's own ships.
void berth_hull(Mesh& mesh, const BodyContext& ctx, float Lh, float Wh, float Hh, float yc) {
  const PaletteMaterials pm = materials(ctx.palette);
  const Vec3f at{0.0f, yc, 0.0f};
  const std::uint8_t style = style_index(ctx.style);
  if (style == style::kCrystal) {
    // A spindle with a point at each end, so it is left uncapped. Its ridge is highest at 0.2 Lh,
    // where the shipyard's crane line comes down.
    loft_at(mesh, at,
            {{-0.2f * Lh, 0.0f, 0.0f, 0.0f},
             {0.2f * Lh, 0.0f, Wh, 1.3f * Hh},
             {0.7f * Lh, 0.0f, 0.8f * Wh, Hh},
             {Lh, 0.0f, 0.0f, 0.0f}},
            hexagon_profile(), pm.glass, false, false);
    return;
  }
  if (style == style::kOrganic) {
    const Vec3f c{0.3f * Lh, yc, 0.0f};
    ellipsoid(mesh, c, {0.62f * Lh, yc, 1.05f * Wh}, 16, pm.trim);
    ellipsoid(mesh, c, {0.3f * Lh, 0.9f * Hh, 0.6f * Wh}, 10, pm.glow);
    return;
  }
  // Unit half extents, like the other sections, so the station scales below are directly the
  // hull's half width and half height.
  static const Profile industrial_section = chamfer_rect(1.0f, 1.0f, 0.2f);
  // The arch is the fallback for a style that none of the tests below match; at most one of them
  // can replace it.
  const Profile* section = &arch_profile();
  if (style == style::kNaval) section = &platform_keel_profile();
  if (style == style::kSleek) section = &lens_profile();
  if (style == style::kIndustrial) section = &industrial_section;
  if (style == style::kArk) section = &circle14_profile();
  // The plating starts at -0.1 Lh, where the shipyard's bare ribs end. The bow station shrinks and
  // drops by 0.2 Hh, giving a lowered nose; neither end closes to a point, so both are capped.
  loft_at(mesh, at,
          {{-0.1f * Lh, 0.0f, 0.9f * Wh, Hh},
           {0.55f * Lh, 0.0f, Wh, 1.05f * Hh},
           {Lh, -0.2f * Hh, 0.25f * Wh, 0.45f * Hh}},
          *section, pm.hull, true, true);
}

}  // namespace

// Builds the body for the category, then the finish. The stamp has to be set first because
// primitives copy it into each vertex as they push it.
void structure_body(Mesh& mesh, BodyContext& ctx) {
  mesh.stamp = kPlatformStamp;
  switch (static_cast<UnitCategory>(ctx.category)) {
    case UnitCategory::Hub:
      hub_body(mesh, ctx);
      break;
    case UnitCategory::Refinery:
      refinery_body(mesh, ctx);
      break;
    case UnitCategory::Habitat:
      habitat_body(mesh, ctx);
      break;
    case UnitCategory::LightYard:
      shipyard_body(mesh, ctx, false);
      break;
    case UnitCategory::HeavyYard:
      shipyard_body(mesh, ctx, true);
      break;
    case UnitCategory::TechLab:
      research_lab_body(mesh, ctx);
      break;
    case UnitCategory::Sensor:
      sensor_array_body(mesh, ctx);
      break;
    case UnitCategory::Depot:
      depot_body(mesh, ctx);
      break;
    case UnitCategory::Turret:
      turret_platform_body(mesh, ctx);
      break;
    case UnitCategory::HeavyDefense:
      siege_battery_body(mesh, ctx);
      break;
    case UnitCategory::Gate:
      jump_gate_body(mesh, ctx);
      break;
    case UnitCategory::Shroud:
      shroud_body(mesh, ctx);
      break;
    default:  // not a platform: only the finish
      break;
  }
  // Must stay last: the organic finish displaces whatever is already in the mesh, so parts added
  // after it would keep their clean shape.
  platform_finish(mesh, ctx);
}

// Adds extras for the ark, organic and crystal styles and leaves the others as built. The context
// is mutable because the organic finish takes a draw from its generator.
void platform_finish(Mesh& mesh, BodyContext& ctx) {
  switch (style_index(ctx.style)) {
    case style::kArk:
      ark_finish(mesh, ctx, ctx.size);
      break;
    case style::kOrganic:
      organic_finish(mesh, ctx, ctx.size);
      break;
    case style::kCrystal:
      crystal_finish(mesh, ctx, ctx.size);
      break;
    default:
      break;
  }
}

void refinery_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const Vec3f top = style_tower(mesh, ctx, {-0.45f * S, 0.0f, 0.0f}, 0.85f * S, 0.14f * S);
  for (int k = 0; k < 3; ++k) {
    const float a = kTwoPi * static_cast<float>(k) / 3.0f;
    // Three glowing blobs, 120 degrees apart, hung 0.2 S below the point that style_tower
    // returned, so they follow the tower's height in each style.
    ellipsoid(mesh, top + Vec3f{0.1f * S * std::cos(a), -0.2f * S, 0.1f * S * std::sin(a)},
              all(0.035f * S), 6, pm.glow);
  }
  // Common start of the three tank pipes, on the tower's own x and z.
  const Vec3f manifold{-0.45f * S, 0.25f * S, 0.0f};
  const std::pair<Vec3f, float> tanks[] = {{{0.15f * S, 0.12f * S, 0.33f * S}, 0.24f * S},
                                           {{0.15f * S, 0.12f * S, -0.33f * S}, 0.24f * S},
                                           {{0.55f * S, 0.12f * S, 0.0f}, 0.2f * S}};
  for (const auto& [centre, r] : tanks) {
    style_tank(mesh, ctx, centre, r, 0.4f * S);
    tube(mesh, manifold, centre, 0.025f * S, 0.025f * S, 6, pm.metal, false, true);
  }
  // The intake funnel opens toward +x, lined inside and lipped at its mouth.
  revolve_along(
      mesh, {0.85f * S, 0.12f * S, 0.0f}, kAlongX,
      {{0.0f, 0.07f * S}, {0.15f * S, 0.1f * S}, {0.38f * S, 0.3f * S}, {0.4f * S, 0.32f * S}}, 14,
      pm.trim, true);
  revolve_along(mesh, {0.86f * S, 0.12f * S, 0.0f}, kAlongX,
                {{0.0f, 0.06f * S}, {0.37f * S, 0.28f * S}}, 14, pm.metal, true);
  // The funnel's mouth is at 0.85 S + 0.4 S = 1.25 S with radius 0.32 S; this ring covers radii
  // 0.29 S to 0.33 S and so wraps the rim.
  lathe_ring(mesh, {1.25f * S, 0.12f * S, 0.0f}, kAlongX, 0.31f * S, 0.02f * S, 0.02f * S, 14,
             pm.team);
  style_strut(mesh, ctx, {-0.45f * S, 0.05f * S, 0.0f}, {0.85f * S, 0.05f * S, 0.0f}, 0.04f * S);
  style_module(mesh, ctx, {-0.45f * S, 0.05f * S, 0.0f}, {0.24f * S, 0.1f * S, 0.24f * S}, pm.trim,
               true);
}

void habitat_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  // A wheel tilted toward +z by atan 0.3.
  const Vec3f c{0.0f, 0.15f * S, 0.0f};
  const Vec3f a = normalise_or_zero({0.0f, 1.0f, 0.3f});
  // The basis puts the wheel's axle on its x, so y and z span the wheel's plane and dir gives a
  // spoke direction within it.
  const Basis frame = axis_basis(a);
  const auto dir = [&](float theta) {
    return frame.y * std::cos(theta) + frame.z * std::sin(theta);
  };
  station_ring(mesh, ctx, c, a, 0.68f * S, 0.1f * S);
  ellipsoid(mesh, c, all(0.18f * S), 14, pm.trim);
  for (int k = 0; k < 4; ++k) {
    const Vec3f d = dir(static_cast<float>(k) * kPi / 2.0f);
    // Spokes start at 0.17 S, just inside the 0.18 S hub ball, so no gap shows at the joint.
    style_strut(mesh, ctx, c + d * (0.17f * S), c + d * (0.6f * S), 0.035f * S);
  }
  tube(mesh, c - a * (0.45f * S), c + a * (0.5f * S), 0.05f * S, 0.05f * S, 10, pm.hull, true,
       true);
  lathe_ring(mesh, c + a * (0.5f * S), a, 0.09f * S, 0.02f * S, 0.04f * S, 12, pm.team);
  blinking_light(mesh, c + a * (0.55f * S), 0.025f * S, kGreenLight);
}

// Lays out rails, gantries, a half-built hull and a control block. Positions along x follow L or
// Lh, so both yard sizes share the same layout; the heavy one adds gantries, ribs and a mast.
void shipyard_body(Mesh& mesh, BodyContext& ctx, bool heavy) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  // L: the berth's half length; W: half the width between its rails; H: the gantry height.
  const float L = heavy ? 1.2f * S : 0.95f * S;
  const float W = heavy ? 0.5f * S : 0.42f * S;
  const float H = heavy ? 0.55f * S : 0.45f * S;
  // Must stay at least 2, since the spacing below divides by gantries - 1.
  const int gantries = heavy ? 5 : 3;
  // The hull being built on the berth.
  const float Lh = 0.75f * L, Wh = 0.55f * W, Hh = 0.28f * H, yc = 0.42f * H;

  for (float sg : kSides) {
    style_module(mesh, ctx, {0.0f, 0.0f, sg * W}, {L, 0.07f * S, 0.07f * S}, pm.hull, true);
  }
  for (int i = 0; i < gantries; ++i) {
    // Spreads the gantries evenly from -0.8 L to 0.8 L: three stand at -0.8 L, 0 and 0.8 L, five
    // stand 0.4 L apart.
    const float x = -0.8f * L + static_cast<float>(i) * 1.6f * L / static_cast<float>(gantries - 1);
    // Post, crossbeam and post form one portal over the berth. The posts start at 0.05 S, below
    // the rails' top at 0.07 S, so their feet are buried.
    style_strut(mesh, ctx, {x, 0.05f * S, -W}, {x, H, -W}, 0.03f * S);
    style_strut(mesh, ctx, {x, H, -W}, {x, H, W}, 0.03f * S);
    style_strut(mesh, ctx, {x, H, W}, {x, 0.05f * S, W}, 0.03f * S);
    blinking_light(mesh, {x, H + 0.03f * S, -W}, 0.014f * S, kAmberLight);
    blinking_light(mesh, {x, H + 0.03f * S, W}, 0.014f * S, kAmberLight);
  }
  berth_hull(mesh, ctx, Lh, Wh, Hh, yc);
  // Only the fore part is plated; aft of it the frame is still bare.
  const int ribs = gantries + 2;
  for (int j = 0; j < ribs; ++j) {
    // Ribs run from -0.95 Lh to -0.1 Lh. A light yard has five, 0.2125 Lh apart.
    const float x = -0.95f * Lh + static_cast<float>(j) * 0.85f * Lh / static_cast<float>(ribs - 1);
    lathe_ring(mesh, {x, yc, 0.0f}, kAlongX, 0.92f * Wh, 0.06f * Wh, 0.06f * Wh, 10, pm.metal);
  }
  tube(mesh, {-0.95f * Lh, yc - 0.5f * Hh, 0.0f}, {-0.1f * Lh, yc - 0.5f * Hh, 0.0f}, 0.08f * Wh,
       0.08f * Wh, 6, pm.metal, true, false);
  for (int k = 0; k < 4; ++k) {
    // Two separate statements fix the order of the draws. A pair of 0.5 puts the spark exactly at
    // the plating's aft edge, 0.05 Hh above the hull's centre; sparks alternate between the two
    // sides.
    const float fa = draw(ctx.rng);
    const float fb = draw(ctx.rng);
    const float side = k % 2 == 0 ? 1.0f : -1.0f;
    ellipsoid(
        mesh,
        {-0.1f * Lh + (0.1f * fa - 0.05f) * S, yc + (1.1f * fb - 0.5f) * Hh, side * 0.95f * Wh},
        all(0.018f * S), 5, pm.glow);
  }
  style_module(mesh, ctx, {0.2f * Lh, H + 0.05f * S, 0.0f}, {0.06f * S, 0.04f * S, 1.05f * W},
               pm.trim, false);
  // The crane line ends at yc + 1.3 Hh, which is 0.784 H. That is the crystal hull's peak at this
  // same x, and it stays above the arch-section hull.
  tube(mesh, {0.2f * Lh, H, 0.0f}, {0.2f * Lh, yc + 1.3f * Hh, 0.0f}, 0.008f * S, 0.008f * S, 4,
       pm.metal, false, false);
  // With a half length of 0.1 S, the block's front face lands at -L, flush with the rail ends.
  const float control_x = -(L + 0.1f * S);
  style_module(mesh, ctx, {control_x, 0.12f * S, 0.0f}, {0.1f * S, 0.2f * S, 1.08f * W}, pm.trim,
               true);
  // The roof is at 0.12 S + 0.2 S = 0.32 S, so this dome, reaching down to 0.3 S, is sunk slightly
  // into it.
  ellipsoid(mesh, {control_x, 0.34f * S, 0.0f}, {0.07f * S, 0.04f * S, 0.12f * S}, 10, pm.glass);
  if (heavy) antenna_mast(mesh, {control_x, 0.32f * S, 0.7f * W}, 0.3f * S, ctx.palette);
}

void depot_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const Palette& p = ctx.palette;
  const Material colours[5] = {pm.team, pm.trim, mixed(p.hull, p.light, 0.35f), pm.hull,
                               mixed(p.trim, p.glow, 0.3f)};
  const std::uint8_t style = style_index(ctx.style);

  style_strut(mesh, ctx, {-S, 0.0f, 0.0f}, {S, 0.0f, 0.0f}, 0.06f * S);
  // 7 columns x 2 sides x 2 tiers; every container takes its colour draw, used or not.
  for (int i = 0; i < 7; ++i) {
    // Columns run from -0.78 S to 0.78 S; boxes 0.22 S long at a 0.26 S pitch leave gaps of 0.04
    // S.
    const float x = 0.26f * S * static_cast<float>(i) - 0.78f * S;
    for (float sg : kSides) {
      for (float y : {0.02f * S, 0.15f * S}) {
        const Vec3f c{x, y, 0.2f * S * sg};
        // A draw of 0.5 gives 2. The index is capped at 4 on the next line, so a draw of 1 would
        // still pick the last colour. Drawing before the switch keeps this step the same for all
        // styles.
        const auto k = saturate_cast<std::size_t>(std::floor(5.0f * draw(ctx.rng)));
        const Material& colour = colours[std::min<std::size_t>(k, 4)];
        switch (style) {
          case style::kArk:
            capsule(mesh, c - kAlongX * (0.1f * S), c + kAlongX * (0.1f * S), 0.055f * S, colour);
            break;
          case style::kOrganic:
            // Only the parity of the draw counts here: 1 and 3 give hull, 0, 2 and 4 give trim.
            ellipsoid(mesh, c, {0.11f * S, 0.065f * S, 0.11f * S}, 10,
                      k % 2 == 1 ? pm.hull : pm.trim);
            break;
          case style::kCrystal:
            style_tank(mesh, ctx, c, 0.06f * S, 0.1f * S);
            break;
          default:
            bevel_box(mesh, c, {0.11f * S, 0.055f * S, 0.12f * S}, 0.01f * S, colour);
            break;
        }
      }
    }
  }
  for (float sg : kSides) {
    capsule(mesh, {-0.7f * S, -0.16f * S, 0.12f * S * sg}, {0.7f * S, -0.16f * S, 0.12f * S * sg},
            0.07f * S, pm.hull);
    lathe_ring(mesh, {1.05f * S * sg, 0.0f, 0.0f}, kAlongX, 0.14f * S, 0.03f * S, 0.04f * S, 14,
               pm.team);
    // The ring reaches 0.17 S from the axis, so a light centred at 0.16 S sits half sunk in its
    // top.
    blinking_light(mesh, {1.08f * S * sg, 0.16f * S, 0.0f}, 0.02f * S, kGreenLight);
  }
  // The module's underside is at 0.24 S, clear of the upper box tier, which tops out at 0.205 S.
  style_module(mesh, ctx, {0.0f, 0.32f * S, 0.0f}, {0.16f * S, 0.08f * S, 0.12f * S}, pm.trim,
               true);
}

}  // namespace qv::meshgen

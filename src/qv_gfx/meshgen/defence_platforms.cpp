// Defence and support platform bodies: research lab, sensor array, turret, siege battery, jump
// gate and shroud generator.
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

// Assembles six platform bodies by appending shared parts to the caller's mesh, with positions and
// sizes given as fractions of ctx.size. Modules, struts and towers come from the style helpers and
// so change shape with ctx.style, while ellipsoids, lathe rings and tubes keep one look. A tower
// returns the point where it ends, and the dish, gun or orb is placed from that point, so the
// tower has to be built first. Detailed modules draw from ctx.rng, so reordering those calls
// changes what later ones receive.
constexpr Material kDarkOrb{{0.05f, 0.04f, 0.08f}, paint::kGlass};

}  // namespace

void research_lab_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  style_module(mesh, ctx, {}, {0.5f * S, 0.1f * S, 0.42f * S}, pm.hull, true);
  const std::uint8_t style = style_index(ctx.style);
  if (style == style::kOrganic || style == style::kCrystal) {
    style_tank(mesh, ctx, {0.0f, 0.35f * S, 0.0f}, 0.32f * S, 0.6f * S);
  } else {
    // The dome is centred at the base module's nominal top, 0.1 S, so roughly its upper half
    // shows, and the team ring covers the seam at its widest.
    ellipsoid(mesh, {0.0f, 0.1f * S, 0.0f}, {0.4f * S, 0.36f * S, 0.4f * S}, 22, pm.glass);
    lathe_ring(mesh, {0.0f, 0.1f * S, 0.0f}, kUp, 0.4f * S, 0.04f * S, 0.04f * S, 22, pm.team);
  }
  ellipsoid(mesh, {0.0f, 0.22f * S, 0.0f}, all(0.13f * S), 12, pm.glow);
  lathe_ring(mesh, {0.0f, 0.22f * S, 0.0f}, {0.3f, 1.0f, 0.0f}, 0.2f * S, 0.012f * S, 0.012f * S,
             16, pm.glow);
  for (float sg : kSides) {
    style_strut(mesh, ctx, {0.5f * S * sg, 0.02f * S, 0.0f}, {0.75f * S * sg, 0.02f * S, 0.0f},
                0.03f * S);
    for (int j = 0; j < 3; ++j) {
      solar_panel(mesh, ctx.palette,
                  {sg * (0.78f * S + 0.16f * S * static_cast<float>(j)), 0.02f * S, 0.0f},
                  0.07f * S, 0.34f * S);
    }
  }
  for (float z : {-0.55f, 0.55f}) {
    style_module(mesh, ctx, {0.25f * S, 0.06f * S, z * S}, {0.12f * S, 0.08f * S, 0.1f * S},
                 pm.trim, true);
  }
  antenna_mast(mesh, {-0.35f * S, 0.1f * S, 0.25f * S}, 0.35f * S, ctx.palette);
}

void sensor_array_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  // The dish rides on whatever top the tower has, leaning stalk included.
  const Vec3f top = style_tower(mesh, ctx, {-0.15f * S, 0.0f, 0.0f}, 0.55f * S, 0.11f * S);
  // dish normalises its direction, so only the ratio matters: 0.55 to 0.85 tips the bowl about 33
  // degrees from vertical toward +x.
  dish(mesh, top + Vec3f{0.12f * S, 0.05f * S, 0.0f}, {0.55f, 0.85f, 0.0f}, 0.5f * S, ctx.palette);
  style_module(mesh, ctx, {-0.15f * S, 0.0f, 0.0f}, {0.3f * S, 0.08f * S, 0.3f * S}, pm.trim, true);
  const std::pair<float, float> masts[] = {{-0.18f, 0.3f}, {0.0f, 0.36f}, {0.18f, 0.42f}};
  for (const auto& [z, h] : masts) {
    antenna_mast(mesh, {-0.38f * S, 0.06f * S, z * S}, h * S, ctx.palette);
  }
}

void turret_platform_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const Vec3f top = style_tower(mesh, ctx, {}, 0.32f * S, 0.2f * S);
  // Lowering the base by 0.02 S sinks the gun into the tower top. Barrel length counts in gun
  // sizes, so 1.9 means 1.9 * 0.42 S, about 0.8 S.
  turret(mesh, top - Vec3f{0.0f, 0.02f * S, 0.0f}, 0.42f * S, 2, 1.9f, ctx.palette);
  for (float z : {-0.32f, 0.32f}) {
    bevel_box(mesh, {-0.05f * S, 0.08f * S, z * S}, {0.12f * S, 0.08f * S, 0.07f * S}, 0.015f * S,
              pm.trim);
  }
}

void siege_battery_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  style_module(mesh, ctx, {}, {0.48f * S, 0.14f * S, 0.42f * S}, pm.hull, true);
  style_module(mesh, ctx, {-0.15f * S, 0.28f * S, 0.0f}, {0.32f * S, 0.14f * S, 0.26f * S}, pm.trim,
               false);
  // A long barrel raised toward +x, banded alternately in team trim and glow.
  const Vec3f b0{0.05f * S, 0.32f * S, 0.0f}, b1{1.3f * S, 0.42f * S, 0.0f};
  const Vec3f span = b1 - b0;
  tube(mesh, b0, b1, 0.085f * S, 0.06f * S, 12, pm.metal, true, true);
  // Dividing by 6 leaves both ends of the barrel bare. The ring radius shrinks with the taper: at
  // k = 5 it is 0.0733 S against a barrel radius of 0.0642 S, so the bands stay outside the metal.
  for (int k = 1; k <= 5; ++k) {
    const float t = static_cast<float>(k) / 6.0f;
    lathe_ring(mesh, b0 + span * t, span, 0.09f * S - 0.02f * S * t, 0.015f * S, 0.03f * S, 12,
               k % 2 == 1 ? pm.team : pm.glow);
  }
  const Vec3f u = normalise_or_zero(span);
  tube(mesh, b1 - u * (0.1f * S), b1, 0.11f * S, 0.1f * S, 10, pm.hull, true, false);
  ellipsoid(mesh, b1 + u * (0.02f * S), all(0.04f * S), 8, pm.glow);
  style_module(mesh, ctx, {-0.55f * S, 0.25f * S, 0.0f}, {0.14f * S, 0.12f * S, 0.2f * S}, pm.hull,
               false);
  tube(mesh, {-0.55f * S, 0.1f * S, 0.25f * S}, {-0.1f * S, 0.25f * S, 0.25f * S}, 0.03f * S,
       0.03f * S, 6, pm.metal, false, true);
}

void jump_gate_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  // An upright ring in the yz plane; ships pass through it along x.
  const Vec3f c{0.0f, 0.85f * S, 0.0f};
  station_ring(mesh, ctx, c, kAlongX, 0.78f * S, 0.09f * S);
  lathe_ring(mesh, c, kAlongX, 0.68f * S, 0.02f * S, 0.05f * S, 32, pm.glow);
  lathe_ring(mesh, c, kAlongX, 0.6f * S, 0.006f * S, 0.02f * S, 32, pm.glow);
  for (int k = 0; k < 6; ++k) {
    const float theta = static_cast<float>(k) * kPi / 3.0f;
    // Angle 0 points straight up and grows toward +z. The modules are not turned with it; equal
    // 0.07 S half extents in y and z let one shape serve at all six stations.
    const Vec3f d{0.0f, std::cos(theta), std::sin(theta)};
    style_module(mesh, ctx, c + d * (0.9f * S), {0.12f * S, 0.07f * S, 0.07f * S},
                 k % 2 == 0 ? pm.team : pm.trim, false);
    ellipsoid(mesh, c + d * (0.7f * S), all(0.035f * S), 6, pm.glow);
  }
  style_module(mesh, ctx, {0.0f, 0.02f * S, 0.0f}, {0.3f * S, 0.06f * S, 0.75f * S}, pm.hull, true);
  for (float z : {-0.55f, 0.55f}) {
    // At z = 0.55 S the gate ring's centre line passes at 0.85 - sqrt(0.78 squared - 0.55
    // squared), about 0.3 S high, so a strut ending at 0.4 S crosses it. Changing the ring's
    // radius or centre means moving these struts too.
    style_strut(mesh, ctx, {0.0f, 0.05f * S, z * S}, {0.0f, 0.4f * S, z * S}, 0.05f * S);
    style_module(mesh, ctx, {0.0f, 0.15f * S, z * S}, {0.14f * S, 0.1f * S, 0.12f * S}, pm.trim,
                 true);
    ellipsoid(mesh, {0.0f, 0.27f * S, z * S}, all(0.06f * S), 10, pm.glow);
    blinking_light(mesh, {0.0f, 0.35f * S, z * S}, 0.02f * S, kRedLight);
  }
}

void shroud_body(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  style_module(mesh, ctx, {}, {0.42f * S, 0.1f * S, 0.42f * S}, pm.hull, true);
  const Vec3f top = style_tower(mesh, ctx, {0.0f, 0.08f * S, 0.0f}, 0.55f * S, 0.09f * S);
  // With a radius of 0.24 S, an orb raised 0.22 S takes the tower's tip 0.02 S inside it.
  const Vec3f orb = top + Vec3f{0.0f, 0.22f * S, 0.0f};
  ellipsoid(mesh, orb, all(0.24f * S), 20, kDarkOrb);
  const std::pair<Vec3f, float> orbits[] = {
      {{1.0f, 0.35f, 0.0f}, 0.33f}, {{-0.4f, 0.3f, 1.0f}, 0.38f}, {{0.3f, 1.0f, -0.5f}, 0.43f}};
  for (const auto& [axis, r] : orbits) {
    lathe_ring(mesh, orb, axis, r * S, 0.012f * S, 0.02f * S, 32, pm.glow);
  }
  for (int k = 0; k < 4; ++k) {
    const float theta = 0.4f + static_cast<float>(k) * kPi / 2.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    bevel_box_along(mesh, {0.5f * S * c, 0.22f * S, 0.5f * S * s}, {c, 1.6f, s},
                    {0.2f * S, 0.015f * S, 0.09f * S}, 0.0f, pm.metal);
    // The lamp sits 0.12 S out and 0.2 S up from its vane's centre, close to the vane's own slope
    // of 1 to 1.6, so the two need to change together.
    blinking_light(mesh, {0.62f * S * c, 0.42f * S, 0.62f * S * s}, 0.018f * S, kVioletLight);
  }
}

}  // namespace qv::meshgen

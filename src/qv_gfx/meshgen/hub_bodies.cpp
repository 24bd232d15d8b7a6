// Command hub bodies: each faction's headquarters has a plan of its own, and all but the organic
// one carry a pair of side arms.
#include <cmath>
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

// Turns a style index into one complete hub plan. hub_body is the way in: it picks a plan, lets it
// append to the mesh, then adds the shared side arms, except that the organic case returns before
// reaching them. Plans measure in S, the hub's size, and often place later parts at written-out
// heights that assume the earlier ones. Detailed blocks, light seeds and random lengths take from
// ctx.rng in call order, so inserting or moving such a call changes the draws that follow.
constexpr Material kShuttleGrey{{0.5f, 0.53f, 0.57f}, paint::kHull};

void hexagon_crystal(Mesh& mesh, Vec3f base, Vec3f direction, float length, float S,
                     const Material& glass) {
  Mesh shard = scratch_for(mesh);
  // Both end stations have zero size, so the crystal closes to points without caps. Its widest
  // place is fixed at 0.15 S from the base, so length has to exceed that; the calls here ask for
  // 0.55 S or more.
  loft(
      shard,
      {{0.0f, 0.0f, 0.0f, 0.0f}, {0.15f * S, 0.0f, 0.1f * S, 0.1f * S}, {length, 0.0f, 0.0f, 0.0f}},
      hexagon_profile(), glass, false, false);
  mesh.append(shard, axis_basis(direction), base);
}

void naval_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  // The three tiers overlap a little so no seam opens: they span -0.12 S to 0.12 S, 0.1 S to 0.3 S
  // and 0.29 S to 0.43 S.
  block(mesh, ctx, {0.0f, 0.0f, 0.0f}, {0.95f * S, 0.12f * S, 0.6f * S}, pm.hull);
  block(mesh, ctx, {0.0f, 0.2f * S, 0.0f}, {0.7f * S, 0.1f * S, 0.46f * S}, pm.trim);
  block(mesh, ctx, {0.0f, 0.36f * S, 0.0f}, {0.48f * S, 0.07f * S, 0.36f * S}, pm.hull);

  ellipsoid(mesh, {0.0f, 0.42f * S, 0.0f}, {0.3f * S, 0.27f * S, 0.3f * S}, 24, pm.glass);
  // Height and radius of each band. At 0.5 S the dome measures 0.3 * sqrt(1 - (0.08 / 0.27)
  // squared), about 0.287 S, so a ring of 0.29 S just clears it; the upper two stand further off.
  // Reshaping the dome means working these out again.
  const std::pair<float, float> bands[] = {{0.5f, 0.29f}, {0.6f, 0.25f}, {0.68f, 0.17f}};
  for (const auto& [y, r] : bands) {
    lathe_ring(mesh, {0.0f, y * S, 0.0f}, kUp, r * S, 0.012f * S, 0.012f * S, 24, pm.team);
  }

  tube(mesh, {0.0f, 0.66f * S, 0.0f}, {0.0f, 1.05f * S, 0.0f}, 0.018f * S, 0.004f * S, 8, pm.glow,
       false, false);
  lathe_ring(mesh, {0.0f, 0.92f * S, 0.0f}, kUp, 0.11f * S, 0.01f * S, 0.006f * S, 20, pm.glow);
  lathe_ring(mesh, {0.0f, 1.0f * S, 0.0f}, kUp, 0.07f * S, 0.008f * S, 0.005f * S, 20, pm.glow);
  blinking_light(mesh, {0.0f, 1.08f * S, 0.0f}, 0.02f * S, lamp(0.6f, 0.85f, 1.0f));

  const std::pair<float, float> corners[] = {
      {-0.62f, -0.36f}, {0.62f, -0.36f}, {-0.62f, 0.36f}, {0.62f, 0.36f}};
  for (const auto& [x, z] : corners) {
    const Vec3f top = style_tower(mesh, ctx, {x * S, 0.12f * S, z * S}, 0.55f * S, 0.065f * S);
    blinking_light(mesh, top + Vec3f{0.0f, 0.02f * S, 0.0f}, 0.014f * S, lamp(1.0f, 0.85f, 0.55f));
  }
  revolve_along(mesh, {}, kDown, {{0.0f, 0.25f * S}, {0.25f * S, 0.14f * S}, {0.45f * S, 0.0f}}, 12,
                pm.trim, false);
  antenna_mast(mesh, {0.55f * S, 0.3f * S, 0.0f}, 0.35f * S, ctx.palette);
}

void sleek_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  block(mesh, ctx, {-0.1f * S, 0.0f, 0.0f}, {0.85f * S, 0.16f * S, 0.42f * S}, pm.hull);
  block(mesh, ctx, {0.35f * S, 0.22f * S, 0.05f * S}, {0.42f * S, 0.1f * S, 0.3f * S}, pm.trim);
  style_tower(mesh, ctx, {-0.2f * S, 0.12f * S, -0.05f * S}, 1.15f * S, 0.14f * S);
  // These heights and the lamp at 1.3 S are written for a tower from 0.12 S to about 1.27 S; its
  // returned top is not used, so altering the tower means altering them by hand.
  const std::pair<float, float> rings[] = {
      {0.47f, 0.17f}, {0.67f, 0.145f}, {0.87f, 0.12f}, {1.04f, 0.095f}};
  for (const auto& [y, r] : rings) {
    lathe_ring(mesh, {-0.2f * S, y * S, -0.05f * S}, kUp, r * S, 0.012f * S, 0.02f * S, 6, pm.glow);
  }
  blinking_light(mesh, {-0.2f * S, 1.3f * S, -0.05f * S}, 0.022f * S, lamp(1.0f, 0.3f, 0.8f));

  // Two display boards, a lit face just proud of each plate.
  const std::pair<Vec3f, Vec3f> boards[] = {
      {{0.3f * S, 0.48f * S, 0.38f * S}, {0.3f * S, 0.48f * S, 0.392f * S}},
      {{-0.6f * S, 0.48f * S, -0.45f * S}, {-0.6f * S, 0.48f * S, -0.462f * S}}};
  for (const auto& [plate, face] : boards) {
    bevel_box(mesh, plate, {0.22f * S, 0.13f * S, 0.01f * S}, 0.0f, pm.metal);
    // The face's centre is 0.012 S from the plate's and its half depth 0.004 S, so it runs out to
    // 0.016 S, past the plate's surface at 0.01 S. With both surfaces at one depth, they would
    // flicker through each other.
    bevel_box(mesh, face, {0.2f * S, 0.11f * S, 0.004f * S}, 0.0f, pm.glow);
  }

  Mesh shuttle = scratch_for(mesh);
  loft(shuttle,
       {{-0.3f * S, 0.0f, 0.03f * S, 0.03f * S},
        {-0.1f * S, 0.0f, 0.08f * S, 0.06f * S},
        {0.25f * S, 0.0f, 0.05f * S, 0.04f * S},
        {0.32f * S, 0.0f, 0.0f, 0.0f}},
       platform_keel_profile(), kShuttleGrey, true, false);
  mesh.append(shuttle, Basis{}, {0.9f * S, 0.05f * S, -0.62f * S});
  for (float x : {0.75f, 1.05f}) {
    style_strut(mesh, ctx, {x * S, 0.05f * S, -0.35f * S}, {x * S, 0.05f * S, -0.62f * S},
                0.03f * S);
  }
  // Point defence whose barrels, like the turrets, grow with the hub.
  const Vec3f guns[] = {{-0.6f * S, 0.17f * S, 0.3f * S},
                        {0.6f * S, 0.17f * S, -0.25f * S},
                        {0.1f * S, 0.17f * S, 0.35f * S}};
  // turret multiplies barrel length by its size, so here the length is 0.06 S * 0.12 S and grows
  // with the square of S: doubling the hub makes it four times as long.
  for (const Vec3f& at : guns) turret(mesh, at, 0.06f * S, 2, 0.12f * S, ctx.palette);
}

void industrial_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  block(mesh, ctx, {0.0f, 0.0f, 0.0f}, {0.8f * S, 0.24f * S, 0.52f * S}, pm.hull);
  block(mesh, ctx, {0.25f * S, 0.32f * S, 0.0f}, {0.4f * S, 0.1f * S, 0.4f * S}, pm.trim);
  style_tower(mesh, ctx, {-0.35f * S, 0.2f * S, 0.0f}, 0.95f * S, 0.16f * S);

  // The cab spans 1.13 S to 1.29 S and so swallows the tower's nominal top at 1.15 S; the lamp at
  // 1.32 S clears its roof.
  bevel_box(mesh, {-0.35f * S, 1.21f * S, 0.0f}, {0.17f * S, 0.08f * S, 0.17f * S}, 0.01f * S,
            pm.glass);
  for (int j = 0; j < 8; ++j) {
    const float a = static_cast<float>(j) * kPi / 4.0f;
    light_panel(mesh, {-0.35f * S + 0.17f * S * std::cos(a), 1.21f * S, 0.17f * S * std::sin(a)},
                {std::cos(a), 0.0f, std::sin(a)}, 0.03f * S, pm.light, draw(ctx.rng));
  }
  blinking_light(mesh, {-0.35f * S, 1.32f * S, 0.0f}, 0.02f * S, lamp(1.0f, 0.25f, 0.15f));

  for (float x : {0.1f, 0.3f, 0.5f}) {
    tube(mesh, {x * S, 0.4f * S, -0.25f * S}, {x * S, 0.85f * S, -0.25f * S}, 0.05f * S, 0.04f * S,
         8, pm.metal, false, false);
    ellipsoid(mesh, {x * S, 0.86f * S, -0.25f * S}, all(0.035f * S), 6, pm.glow);
  }
  for (float sg : kSides) {
    truss(mesh, {0.8f * S * sg, 0.15f * S, 0.25f * S}, {1.15f * S * sg, 0.3f * S, 0.25f * S},
          0.05f * S, ctx.palette);
    style_tank(mesh, ctx, {1.18f * S * sg, 0.12f * S, 0.25f * S}, 0.12f * S, 0.4f * S);
    bevel_box(mesh, {0.82f * S * sg, 0.25f * S, 0.0f}, {0.02f * S, 0.02f * S, 0.53f * S},
              0.004f * S, kHazardPaint);
  }
  revolve_along(mesh, {}, kDown, {{0.0f, 0.3f * S}, {0.2f * S, 0.2f * S}, {0.4f * S, 0.0f}}, 8,
                pm.trim, false);
}

void ark_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  const Vec3f dome_centre{0.0f, 0.2f * S, 0.0f};
  const Vec3f dome{0.36f * S, 0.32f * S, 0.36f * S};
  ellipsoid(mesh, dome_centre, dome, 24, pm.hull);
  lathe_ring(mesh, dome_centre, kUp, 0.37f * S, 0.02f * S, 0.06f * S, 32, pm.team);
  // Passing the dome's own radii puts the lights on its surface. Seventy lights use 210 draws, so
  // changing the count shifts the later draws from ctx.rng.
  scatter_lights(mesh, ctx, dome_centre, dome, 70, 0.02f * S);
  ellipsoid(mesh, {0.0f, 0.55f * S, 0.0f}, {0.14f * S, 0.12f * S, 0.14f * S}, 16, pm.glass);

  // Six pods on an ellipse round the dome, each with a walkway back to it.
  for (int k = 0; k < 6; ++k) {
    const float phi = static_cast<float>(k) * kTwoPi / 6.0f + 0.26f;
    const float c = std::cos(phi), s = std::sin(phi);
    const Vec3f p{0.975f * S * c, 0.1f * S, 0.663f * S * s};
    const Vec3f tangent{-s, 0.0f, c};
    // This points the same way as p, since 0.975 / 1.25 and 0.663 / 0.85 are both 0.78. The
    // walkway therefore runs straight out from the dome's axis, starting at 0.33 S, just inside
    // the shell of 0.36 S.
    const Vec3f n = normalise_or_zero({1.25f * c, 0.0f, 0.85f * s});
    capsule(mesh, p - tangent * (0.2f * S), p + tangent * (0.2f * S), 0.09f * S, pm.hull);
    lathe_ring(mesh, p, tangent, 0.093f * S, 0.006f * S, 0.03f * S, 16, pm.team);
    tube(mesh, {0.33f * S * n.x, 0.18f * S, 0.33f * S * n.z}, p, 0.008f * S, 0.008f * S, 5,
         pm.metal, false, false);
    solar_panel(mesh, ctx.palette, {p.x, 0.3f * S, p.z}, 0.14f * S, 0.06f * S);
    blinking_light(mesh, {p.x, 0.2f * S, p.z}, 0.015f * S, lamp(1.0f, 0.65f, 0.3f));
  }
}

void organic_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  ellipsoid(mesh, {0.0f, 0.05f * S, 0.0f}, {0.62f * S, 0.36f * S, 0.5f * S}, 20, pm.hull);
  for (int k = 0; k < 9; ++k) {
    const float theta = static_cast<float>(k) * kTwoPi / 9.0f;
    // Three draws per lobe, in this order: distance, height, radius. The 0.8 on z below makes the
    // ring of lobes follow the body's oval, 0.62 S by 0.5 S.
    const float rho = 0.45f + 0.15f * draw(ctx.rng);
    const float h = 0.12f + 0.1f * draw(ctx.rng);
    const float r = 0.12f + 0.08f * draw(ctx.rng);
    ellipsoid(mesh, {rho * S * std::cos(theta), h * S, 0.8f * rho * S * std::sin(theta)},
              all(r * S), 10, k % 3 == 0 ? pm.trim : pm.hull);
  }
  ellipsoid(mesh, {0.0f, 0.36f * S, 0.0f}, {0.2f * S, 0.17f * S, 0.2f * S}, 14, pm.glow);
  // Three spires on a circle of 0.22 S about the core, a third of a turn apart.
  const Vec3f spires[] = {{0.2457231f, 0.25f, 0.1054736f},
                          {-0.2391161f, 0.25f, 0.1144651f},
                          {-0.006607011f, 0.25f, -0.2199388f}};
  // By the table, the first base is sqrt(0.2457 squared + 0.1055 squared), about 0.267 S, from the
  // axis and the last 0.22 S, so the three stand on an oval that is longer in x.
  for (const Vec3f& b : spires) style_tower(mesh, ctx, b * S, 0.6f * S, 0.06f * S);

  const Vec3f arm[6] = {{0.5f, 0.0f, 0.0f},
                        {0.66f, 0.0f, 0.08f},
                        {0.82f, 0.031333f, 0.1014f},
                        {0.98f, 0.070287f, 0.032849f},
                        {1.14f, 0.087382f, -0.025226f},
                        {1.3f, 0.069681f, 0.012256f}};
  for (float sg : kSides) {
    const auto at = [&](int i) { return Vec3f{arm[i].x * sg, arm[i].y, arm[i].z} * S; };
    for (int j = 0; j < 5; ++j) {
      tube(mesh, at(j), at(j + 1), 0.09f * S * std::pow(0.85f, static_cast<float>(j)),
           0.09f * S * std::pow(0.85f, static_cast<float>(j + 1)), 8, pm.trim, false, true);
    }
    // The tip's 0.063894 is 1.6 times the arm's last radius, 0.09 * 0.85 to the fifth power, so it
    // must be recomputed if the taper changes.
    ellipsoid(mesh, at(5), all(0.063894f * S), 6, pm.glow);
  }
}

void crystal_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  // The first and last profile points have radius 0, which closes top and bottom, and six segments
  // make a hexagonal slab from -0.15 S to 0.35 S.
  revolve_along(mesh, {0.0f, -0.15f * S, 0.0f}, kUp,
                {{0.0f, 0.0f},
                 {0.0f, 0.5f * S},
                 {0.08f * S, 0.62f * S},
                 {0.4f * S, 0.62f * S},
                 {0.48f * S, 0.5f * S},
                 {0.5f * S, 0.0f}},
                6, pm.hull, false);
  lathe_ring(mesh, {0.0f, 0.1f * S, 0.0f}, kUp, 0.63f * S, 0.03f * S, 0.06f * S, 6, pm.team);
  // A tall central crystal and six drawn-length ones leaning out round it; the lean is a plain
  // number, so it does not grow with the hub.
  for (int k = 0; k < 7; ++k) {
    const float phi = static_cast<float>(k) * kTwoPi / 7.0f;
    const float len = k == 0 ? 1.35f * S : (0.55f + 0.4f * draw(ctx.rng)) * S;
    const float r = k == 0 ? 0.0f : 0.28f;
    const Vec3f base{r * S * std::cos(phi), 0.3f * S, r * S * std::sin(phi)};
    // For the outer six, 0.6 * 0.28 gives 0.168 sideways per unit up, a lean of about 9.5 degrees;
    // for the first, r = 0 leaves it upright.
    const Vec3f d = normalise_or_zero({0.6f * r * std::cos(phi), 1.0f, 0.6f * r * std::sin(phi)});
    hexagon_crystal(mesh, base, d, len, S, pm.glass);
  }
  lathe_ring(mesh, {0.0f, 1.05f * S, 0.0f}, kUp, 0.3f * S, 0.015f * S, 0.01f * S, 6, pm.glow);
  ellipsoid(mesh, {0.0f, 0.36f * S, 0.0f}, all(0.12f * S), 8, pm.glow);
}

// A six-sided pyramid standing on foot F: flat faces, no base.
void pinnacle(Mesh& mesh, Vec3f foot, float S, const Material& material) {
  Mesh cone = scratch_for(mesh);
  const Vec3f apex = foot + Vec3f{0.0f, 0.25f * S, 0.0f};
  const Vec3f inside = foot + Vec3f{0.0f, 0.125f * S, 0.0f};
  const auto corner = [&](int i) {
    // Wrapping i makes corner(6) the very same point as corner(0), so the last face closes without
    // a rounding gap from the sine of a full turn.
    const float a = static_cast<float>(i % 6) * kPi / 3.0f;
    return foot + Vec3f{std::sin(a), 0.0f, std::cos(a)} * (0.03f * S);
  };
  // Giving the apex twice reduces each quad to a triangle.
  for (int i = 0; i < 6; ++i)
    cone.face_quad(corner(i), corner(i + 1), apex, apex, material, inside);
  // Built standing along +y already, so it goes in untransformed.
  mesh.append(cone, Basis{}, {});
}

void spire_hub(Mesh& mesh, BodyContext& ctx, float S) {
  const PaletteMaterials pm = materials(ctx.palette);
  block(mesh, ctx, {0.0f, 0.0f, 0.0f}, {0.72f * S, 0.2f * S, 0.26f * S}, pm.hull);
  bevel_box(mesh, {0.15f * S, 0.04f * S, 0.0f}, {0.17f * S, 0.16f * S, 0.5f * S}, 0.02f * S,
            pm.hull);
  for (float z : {-0.2f, 0.2f}) {
    const Vec3f top = style_tower(mesh, ctx, {-0.68f * S, 0.0f, z * S}, 0.95f * S, 0.1f * S);
    blinking_light(mesh, top, 0.012f * S, lamp(1.0f, 0.6f, 0.3f));
  }
  style_tower(mesh, ctx, {0.15f * S, 0.15f * S, 0.0f}, 1.3f * S, 0.12f * S);
  // Heights here assume the tower ends at 1.45 S: the orb of radius 0.04 S rests on that point,
  // and the lamp sits above the orb's top at 1.53 S.
  ellipsoid(mesh, {0.15f * S, 1.49f * S, 0.0f}, all(0.04f * S), 8, pm.glow);
  blinking_light(mesh, {0.15f * S, 1.55f * S, 0.0f}, 0.025f * S, lamp(1.0f, 0.5f, 0.2f));

  lathe_ring(mesh, {0.74f * S, 0.12f * S, 0.0f}, kAlongX, 0.14f * S, 0.02f * S, 0.02f * S, 16,
             pm.trim);
  ellipsoid(mesh, {0.73f * S, 0.12f * S, 0.0f}, {0.01f * S, 0.13f * S, 0.13f * S}, 12, pm.glow);

  for (float sg : kSides) {
    // These x values keep the legs clear of the cross block, which covers -0.02 S to 0.32 S.
    for (float x : {-0.45f, -0.15f, 0.45f}) {
      const Vec3f foot{x * S, -0.02f * S, 0.45f * S * sg};
      style_strut(mesh, ctx, {x * S, 0.24f * S, 0.25f * S * sg}, foot, 0.03f * S);
      pinnacle(mesh, foot, S, pm.trim);
    }
  }
}

}  // namespace

void hub_side_arms(Mesh& mesh, BodyContext& ctx, float s) {
  const PaletteMaterials pm = materials(ctx.palette);
  for (float sg : kSides) {
    style_strut(mesh, ctx, {0.8f * s * sg, 0.04f * s, 0.0f}, {1.15f * s * sg, 0.04f * s, 0.0f},
                0.035f * s);
    // The module's inner face is at 1.15 s, exactly where the strut ends.
    style_module(mesh, ctx, {1.22f * s * sg, 0.04f * s, 0.0f}, {0.07f * s, 0.07f * s, 0.18f * s},
                 pm.trim, true);
    for (float z : {-0.18f, 0.18f}) {
      blinking_light(mesh, {1.26f * s * sg, 0.13f * s, z * s}, 0.015f * s, lamp(1.0f, 0.85f, 0.5f));
    }
  }
}

void hub_body(Mesh& mesh, BodyContext& ctx) {
  const float S = ctx.size;
  switch (style_index(ctx.style)) {
    case style::kNaval:
      naval_hub(mesh, ctx, S);
      break;
    case style::kSleek:
      sleek_hub(mesh, ctx, S);
      break;
    case style::kIndustrial:
      industrial_hub(mesh, ctx, S);
      break;
    case style::kArk:
      ark_hub(mesh, ctx, S);
      break;
    case style::kOrganic:
      // The organic hub reaches out with its own two arms instead.
      organic_hub(mesh, ctx, S);
      return;
    case style::kCrystal:
      crystal_hub(mesh, ctx, S);
      break;
    // Takes any index not named above, so an unknown style still gets a hub.
    default:
      spire_hub(mesh, ctx, S);
      break;
  }
  // Runs after the plan, so its detailed modules draw from ctx.rng last and leave the plan's own
  // look unchanged.
  hub_side_arms(mesh, ctx, S);
}

}  // namespace qv::meshgen

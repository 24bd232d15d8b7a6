// The industrial ship plan: a bow block with hazard prow and bridge and a stern block with vents,
// joined by an open girder carrying a row of cargo modules each side.
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// A square with its corners cut, in unit coordinates that the loft stations scale. It is built on
// the first call and shared by reference afterwards.
const Profile& block_profile() {
  static const Profile p = {{1.0f, 0.78f},   {0.78f, 1.0f},   {-0.78f, 1.0f}, {-1.0f, 0.78f},
                            {-1.0f, -0.78f}, {-0.78f, -1.0f}, {0.78f, -1.0f}, {1.0f, -0.78f}};
  return p;
}

std::uint64_t modules_per_side(std::uint64_t cls) {
  if (cls == 0) return 2;
  if (cls == 1) return 3;
  return 4;
}

// The modules fill the girder from -0.3 S to 0.04 S in n equal steps. With n = 4 a step is 0.085 S
// and the first centre is at -0.2575 S. Half lengths of 0.42 step leave a gap of 0.16 step between
// neighbouring boxes.
void cargo_modules(Mesh& mesh, BodyContext& ctx, const PaletteMaterials& pm, float S, float W,
                   float H) {
  const std::uint64_t n = modules_per_side(ctx.size_class);
  const float step = 0.34f * S / static_cast<float>(n);
  const bool supply = ctx.category == UnitCategory::Supply;
  for (std::uint64_t i = 0; i < n; ++i) {
    // One draw per pair, so the modules facing each other across the girder share a stamp.
    mesh.stamp = draw(ctx.rng);
    const float x = -0.3f * S + (static_cast<float>(i) + 0.5f) * step;
    for (float sg : kSides) {
      const float z = 0.62f * W * sg;
      if (supply) {
        // Pair by pair, alternating team colour.
        capsule(mesh, {x - 0.42f * step, 0.0f, z}, {x + 0.42f * step, 0.0f, z}, 0.5f * H,
                i % 2 == 0 ? pm.team : pm.trim);
      } else {
        // The two flanks are coloured out of step: with four modules a side, team colour falls on
        // 0 and 3 where sg is negative and on 2 where it is positive, so no facing pair is
        // team-coloured on both sides.
        const bool team = sg < 0.0f ? i % 3 == 0 : i % 3 == 2;
        bevel_box(mesh, {x, 0.0f, z}, {0.42f * step, 0.55f * H, 0.42f * W}, 0.05f * W,
                  team ? pm.team : pm.trim);
      }
    }
  }
}

// Six launch tubes a fixed 0.015 long in each flank rack.
void launcher_racks(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H) {
  for (float sg : kSides) {
    // The inner face is at 1.25 W - 0.25 W = W, flush with the hull's flank.
    bevel_box(mesh, {0.2f * S, 0.0f, 1.25f * W * sg}, {0.08f * S, 0.45f * H, 0.25f * W}, 0.05f * W,
              pm.trim);
    // Two columns 0.11 W either side of the rack's centre, listed in ascending z on both flanks.
    const float zs[2] = {sg < 0.0f ? -1.36f * W : 1.14f * W, sg < 0.0f ? -1.14f * W : 1.36f * W};
    for (float y : {-0.27f * H, 0.0f, 0.27f * H}) {
      for (float z : zs) {
        // The rack's front face is at 0.2 S + 0.08 S = 0.28 S. The tubes start 0.01 behind it and
        // end 0.005 ahead, in plain units that do not grow with the ship.
        tube(mesh, {0.28f * S - 0.01f, y, z}, {0.28f * S + 0.005f, y, z}, 0.07f * W, 0.07f * W, 6,
             pm.metal, true, false);
      }
    }
  }
}

}  // namespace

void industrial_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);
  const float H = 0.8f * W;
  const std::uint64_t cls = ctx.size_class;
  const std::uint8_t cat = ctx.category;

  mesh.stamp = 0.31f;
  loft(mesh,
       {{0.05f * S, 0.0f, W, H},
        {0.36f * S, 0.0f, W, H},
        {0.48f * S, -0.15f * H, 0.7f * W, 0.6f * H},
        {0.52f * S, -0.3f * H, 0.4f * W, 0.25f * H}},
       block_profile(), pm.hull, true, true);
  // Here the hull has narrowed to a half width of 0.8 W, so the 0.85 W plate shows as a strip on
  // each flank, while its top and bottom edges stay inside the hull.
  bevel_box(mesh, {0.44f * S, -0.12f * H, 0.0f}, {0.012f * S, 0.55f * H, 0.85f * W}, 0.0024f * S,
            kHazardPaint);
  // Spans 0.4 H to 1.1 H, so it is rooted in the bow block and rises 0.1 H above the deck.
  bevel_box(mesh, {0.28f * S, 0.75f * H, 0.0f}, {0.06f * S, 0.35f * H, 0.55f * W}, 0.1f * H,
            pm.trim);
  bevel_box(mesh, {0.34f * S, 0.82f * H, 0.0f}, {0.005f * S, 0.12f * H, 0.48f * W}, 0.0f, pm.glass);
  flank_windows(mesh, {0.2f * S, 0.1f * H, 0.0f}, {0.12f * S, 0.5f * H, W}, 2, ctx.palette,
                ctx.rng);

  mesh.stamp = 0.7f;
  bevel_box(mesh, {-0.42f * S, 0.0f, 0.0f}, {0.08f * S, H, W}, 0.15f * H, pm.hull);
  for (float z : {-0.5f * W, -0.212f * W, 0.076f * W, 0.364f * W}) {
    bevel_box(mesh, {-0.47f * S, H + 0.003f, z}, {0.108f * W, 0.0216f * W, 0.054f * W}, 0.0144f * W,
              pm.metal);
  }
  // Runs from the stern block's front face at -0.34 S to the bow loft's first station at 0.05 S.
  // If either block moves, these ends must follow.
  truss(mesh, {-0.34f * S, 0.0f, 0.0f}, {0.05f * S, 0.0f, 0.0f}, 0.36f * W, ctx.palette);
  cargo_modules(mesh, ctx, pm, S, W, H);

  // Guns carry no missile variant here; missiles only add racks to light ships.
  const bool light_or_line =
      cat == UnitCategory::Light || cat == UnitCategory::Line || cat == UnitCategory::Drone;
  // Light, line and drone ships get one turret at any size. Other categories get none below class
  // 3, then a bow and a stern turret, both standing on the flat tops at height H.
  if (light_or_line) {
    turret(mesh, {0.18f * S, H, 0.0f}, 0.42f * W, 2, 1.8f, ctx.palette);
  } else if (cls >= 3) {
    turret(mesh, {0.18f * S, H, 0.0f}, 0.42f * W, 3, 1.8f, ctx.palette);
    turret(mesh, {-0.42f * S, H, 0.0f}, 0.42f * W, 2, 1.8f, ctx.palette);
  }
  // Light ships below class 3 are the one case that depends on ctx.missiles; line and drone ships
  // and classes 3 and up have racks regardless.
  const bool racks = cat == UnitCategory::Line || cat == UnitCategory::Drone || cls >= 3 ||
                     (cat == UnitCategory::Light && ctx.missiles);
  if (racks) launcher_racks(mesh, pm, S, W, H);

  role_equipment(mesh, ctx, W, H, H);
  ship_armament(mesh, ctx, W, H, H);

  const float x = -0.5f * S;
  std::vector<float> zs;
  float radius = 0.44f * W;
  // With two or more nozzles the outer pair stays at 0.6 W, so the radius shrinks as the row
  // fills: 0.44 W for one or two, 0.3 W for three, 0.225 W for four.
  switch (cls) {
    case 0:
      zs = {0.0f};
      break;
    case 1:
    case 2:
      zs = {-0.6f * W, 0.6f * W};
      break;
    case 3:
      zs = {-0.6f * W, 0.0f, 0.6f * W};
      radius = 0.3f * W;
      break;
    default:
      zs = {-0.6f * W, -0.2f * W, 0.2f * W, 0.6f * W};
      radius = 0.225f * W;
      break;
  }
  for (float z : zs) engine_nozzle(mesh, {x, 0.0f, z}, radius, ctx.palette);
  // The foot is on the bridge's roof, 0.75 H + 0.35 H = 1.1 H.
  antenna_mast(mesh, {0.25f * S, 1.1f * H, 0.4f * W}, 0.9f * H, ctx.palette);
  navigation_lights(mesh, {0.3f * S, 0.5f * H, -W}, {0.3f * S, 0.5f * H, W}, 0.05f * W);
}

}  // namespace qv::meshgen

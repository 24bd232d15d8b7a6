// Ship role equipment: the hardware that shows a ship's job (arms, ore bins, tanks, sensors,
// boarding gear, spinal lance) whatever its faction.
#include <algorithm>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// A hazard plate bevelled by a fifth of its thinnest half extent.
void hazard_plate(Mesh& mesh, Vec3f centre, Vec3f half) {
  bevel_box(mesh, centre, half, 0.2f * std::min({half.x, half.y, half.z}), kHazardPaint);
}

// Two construction arms and a gantry.
void builder_gear(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H, float D) {
  for (float sg : kSides) {
    const Vec3f shoulder{0.25f * S, D, 0.55f * W * sg};
    const Vec3f elbow{0.39f * S, D + 0.9f * H, 0.85f * W * sg};
    const Vec3f tool{0.55f * S, D + 0.3f * H, 0.6f * W * sg};
    bevel_box_along(mesh, (shoulder + elbow) * 0.5f, elbow - shoulder,
                    {0.5f * length(elbow - shoulder), 0.07f * W, 0.07f * W}, 0.02f * W, pm.trim);
    bevel_box_along(mesh, (elbow + tool) * 0.5f, tool - elbow,
                    {0.5f * length(tool - elbow), 0.05f * W, 0.05f * W}, 0.015f * W, pm.trim);
    ellipsoid(mesh, elbow, all(0.09f * W), 8, pm.metal);
    ellipsoid(mesh, tool, all(0.07f * W), 8, pm.glow);  // a welding glow
  }
  hazard_plate(mesh, {0.42f * S, 0.4f * H, 0.0f}, {0.012f * S, 0.08f * H, 0.4f * W});
  bevel_box(mesh, {0.0f, D + 0.25f * H, 0.0f}, {0.12f * S, 0.25f * H, 0.55f * W}, 0.08f * H,
            pm.team);
}

// Three ore bins and a scoop. Each bin's draw stays the stamp: whatever the plan appends next
// carries the last bin's seed until the plan sets its own.
void harvester_gear(Mesh& mesh, BodyContext& ctx, const PaletteMaterials& pm, float S, float W,
                    float H, float D) {
  const float xs[3] = {0.12f * S, -0.02f * S, -0.16f * S};
  const Material* bin_paint[3] = {&pm.trim, &pm.team, &pm.trim};
  for (int i = 0; i < 3; ++i) {
    mesh.stamp = draw(ctx.rng);
    bevel_box(mesh, {xs[i], D + 0.4f * H, 0.0f}, {0.06f * S, 0.4f * H, 0.7f * W}, 0.1f * H,
              *bin_paint[i]);
  }
  Mesh scoop = scratch_for(mesh);
  loft(scoop, {{0.0f, 0.0f, 0.5f * W, 0.45f * H}, {0.12f * S, 0.0f, 0.9f * W, 0.75f * H}},
       octagon_profile(), pm.metal, false, false);
  mesh.append(scoop, Basis{}, {0.46f * S, -0.25f * H, 0.0f});
  hazard_plate(mesh, {0.58f * S, -0.25f * H, 0.0f}, {0.01f * S, 0.75f * H, 0.9f * W});
}

// Four tanks hanging outside the hull, the upper ones team-coloured.
void supply_gear(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H) {
  for (float sg : kSides) {
    const float z = 1.05f * W * sg;
    capsule(mesh, {-0.32f * S, 0.55f * H, z}, {0.26f * S, 0.55f * H, z}, 0.32f * W, pm.team);
    capsule(mesh, {-0.32f * S, -0.35f * H, z}, {0.26f * S, -0.35f * H, z}, 0.32f * W, pm.trim);
  }
}

void scout_gear(Mesh& mesh, const BodyContext& ctx, const PaletteMaterials& pm, float S, float H,
                float D) {
  dish(mesh, {-0.05f * S, D + 0.9f * H, 0.0f}, {0.4f, 1.0f, 0.0f}, 0.75f * H, ctx.palette);
  tube(mesh, {0.2f * S, D, 0.0f}, {0.2f * S, D + 1.4f * H, 0.0f}, 0.04f * H, 0.03f * H, 5, pm.metal,
       true, false);
}

// Four claws spreading as they reach forward, and two boarding cones on each flank.
void capture_gear(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H) {
  // Just over 45 degrees, then quarter turns clockwise about +x.
  float c = 0.706825f, s = 0.707388f;
  for (int k = 0; k < 4; ++k) {
    tube(mesh, {0.46f * S, 0.5f * H * c, 0.5f * W * s}, {0.62f * S, 0.9f * H * c, 0.9f * W * s},
         0.07f * W, 0.02f * W, 6, pm.metal, true, true);
    const float next_c = s, next_s = -c;
    c = next_c;
    s = next_s;
  }
  const Profile cone = {{0.0f, 0.22f * W}, {0.25f * W, 0.2f * W}, {0.42f * W, 0.0f}};
  for (float sg : kSides) {
    for (float x : {0.05f * S, -0.15f * S}) {
      revolve_along(mesh, {x, 0.2f * H, sg * W}, {0.0f, 0.0f, sg}, cone, 10, pm.team, true);
    }
  }
}

// A spinal lance on the deck.
void unique_gear(Mesh& mesh, const PaletteMaterials& pm, float S, float H, float D) {
  const float y = D + 0.45f * H;
  tube(mesh, {0.3f * S, y, 0.0f}, {0.58f * S, y, 0.0f}, 0.18f * H, 0.12f * H, 10, pm.metal, true,
       true);
  const float xs[4] = {0.35f * S, 0.41f * S, 0.47f * S, 0.53f * S};
  for (int i = 0; i < 4; ++i) {
    lathe_ring(mesh, {xs[i], y, 0.0f}, kAlongX, 0.3f * H, 0.06f * H, 0.05f * H, 14,
               i % 2 == 0 ? pm.glow : pm.team);
  }
  ellipsoid(mesh, {0.59f * S, y, 0.0f}, all(0.2f * H), 10, pm.glow);
}

}  // namespace

void role_equipment(Mesh& mesh, BodyContext& ctx, float W, float H, float D) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  switch (static_cast<UnitCategory>(ctx.category)) {
    case UnitCategory::Builder:
      builder_gear(mesh, pm, S, W, H, D);
      break;
    case UnitCategory::Harvester:
      harvester_gear(mesh, ctx, pm, S, W, H, D);
      break;
    case UnitCategory::Supply:
      supply_gear(mesh, pm, S, W, H);
      break;
    case UnitCategory::Scout:
      scout_gear(mesh, ctx, pm, S, H, D);
      break;
    case UnitCategory::Capture:
      capture_gear(mesh, pm, S, W, H);
      break;
    case UnitCategory::Unique:
      unique_gear(mesh, pm, S, H, D);
      break;
    default:
      break;
  }
}

}  // namespace qv::meshgen

// Ship armament and fittings: what sets the combat classes apart (scout probe, light fins, line
// missile pods or keel gun, heavy gun pods, capital bulkhead, hangars and bridge).
#include <algorithm>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// A sensor probe with two collars and a tip light, and two swept whiskers.
void scout_fittings(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H, float D) {
  const float y = 0.15f * H;
  tube(mesh, {0.42f * S, y, 0.0f}, {0.74f * S, y, 0.0f}, 0.07f * W, 0.04f * W, 6, pm.metal, true,
       true);
  lathe_ring(mesh, {0.71f * S, y, 0.0f}, kAlongX, 0.42f * W, 0.03f * W, 0.04f * W, 14, pm.team);
  lathe_ring(mesh, {0.65f * S, y, 0.0f}, kAlongX, 0.3f * W, 0.03f * W, 0.04f * W, 14, pm.metal);
  ellipsoid(mesh, {0.74f * S, y, 0.0f}, all(0.1f * W), 8, pm.light);
  for (float sg : kSides) {
    tube(mesh, {-0.1f * S, D, 0.4f * W * sg}, {-0.25f * S, D + 1.6f * H, 1.3f * W * sg}, 0.03f * W,
         0.015f * W, 4, pm.metal, true, false);
  }
}

// Canted tail fins (two faces 0.03 W apart) with team tips, and flat winglets.
void light_fittings(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H, float D) {
  for (float sg : kSides) {
    const Vec3f fin[4] = {{-0.42f * S, 0.8f * D, 0.55f * W * sg},
                          {-0.2f * S, 0.8f * D, 0.5f * W * sg},
                          {-0.36f * S, D + 1.6f * H, 1.25f * W * sg},
                          {-0.48f * S, D + 1.5f * H, 1.35f * W * sg}};
    mesh.face_quad(fin[0], fin[1], fin[2], fin[3], pm.trim, {-0.3f * S, D, 0.0f});
    const Vec3f out{0.0f, 0.0f, 0.03f * W * sg};
    mesh.face_quad(fin[0] + out, fin[1] + out, fin[2] + out, fin[3] + out, pm.trim,
                   {-0.3f * S, D, 2.0f * W * sg});
    bevel_box(mesh, {-0.42f * S, D + 1.55f * H, 1.3f * W * sg}, {0.06f * S, 0.06f * H, 0.04f * W},
              0.0f, pm.team);
    const float y = 0.2f * H;
    mesh.face_quad({0.28f * S, y, 0.85f * W * sg}, {0.38f * S, y, 0.85f * W * sg},
                   {0.3f * S, y, 1.55f * W * sg}, {0.23f * S, y, 1.45f * W * sg}, pm.trim,
                   {0.28f * S, y - 1.0f, 0.85f * W * sg});
  }
}

// Two flank pods, six launch-tube mouths each.
void line_missile_pods(Mesh& mesh, const BodyContext& ctx, const PaletteMaterials& pm, float S,
                       float W, float H) {
  for (float sg : kSides) {
    const float z = 1.22f * W * sg;
    style_pod(mesh, ctx, {0.02f * S, 0.25f * H, z}, {0.2f * S, 0.42f * H, 0.24f * W}, pm.trim);
    tube(mesh, {0.02f * S, 0.25f * H, 0.98f * W * sg}, {0.02f * S, 0.25f * H, 0.77f * W * sg},
         0.12f * H, 0.12f * H, 6, pm.metal, false, false);
    // The mouths are a fixed 0.008 deep, low row first, inboard-to-outboard in z order.
    for (float y : {0.019f * H, 0.25f * H, 0.481f * H}) {
      for (float dz : {-0.108f, 0.108f}) {
        const float mz = z + dz * W;
        tube(mesh, {0.22f * S - 0.004f, y, mz}, {0.22f * S + 0.004f, y, mz}, 0.0672f * W,
             0.0672f * W, 6, pm.metal, true, false);
      }
    }
    bevel_box(mesh, {0.02f * S, 0.67f * H, z}, {0.16f * S, 0.03f * H, 0.168f * W}, 0.0f, pm.team);
  }
}

// A long gun under the keel with four coils.
void line_keel_gun(Mesh& mesh, const PaletteMaterials& pm, float S, float W, float H) {
  const float y = -0.95f * H;
  bevel_box(mesh, {0.08f * S, y, 0.0f}, {0.38f * S, 0.22f * H, 0.3f * W}, 0.06f * H, pm.trim);
  tube(mesh, {-0.3f * S, y, 0.0f}, {0.66f * S, y, 0.0f}, 0.14f * H, 0.11f * H, 10, pm.metal, true,
       true);
  const float xs[4] = {0.18f * S, 0.2952f * S, 0.4104f * S, 0.5256f * S};
  for (int i = 0; i < 4; ++i) {
    lathe_ring(mesh, {xs[i], y, 0.0f}, kAlongX, 0.2f * H, 0.05f * H, 0.05f * H, 12,
               i % 2 == 0 ? pm.glow : pm.metal);
  }
}

// Four turreted gun pods (not on naval hulls, which carry their guns on deck), then a sensor
// tower with a dish.
void heavy_fittings(Mesh& mesh, const BodyContext& ctx, const PaletteMaterials& pm, float S,
                    float W, float H, float D) {
  if (ctx.style != "naval") {
    for (float sg : kSides) {
      for (float x : {0.12f * S, -0.14f * S}) {
        style_pod(mesh, ctx, {x, 0.1f * H, 1.15f * W * sg}, {0.1f * S, 0.45f * H, 0.28f * W},
                  pm.trim);
        turret_at(mesh, {x, 0.505f * H, 1.15f * W * sg}, Basis{}, 0.3f * W, 2, 1.8f, ctx.palette);
      }
    }
  }
  bevel_box(mesh, {-0.3f * S, D + 0.5f * H, 0.0f}, {0.035f * S, 0.5f * H, 0.18f * W}, 0.06f * H,
            pm.hull);
  dish(mesh, {-0.3f * S, D + 1.05f * H, 0.0f}, {0.4f, 1.0f, 0.0f}, 0.3f * H, ctx.palette);
}

// Bow bulkhead, two hangar nacelles with engines, and a bridge tower with its mast.
void capital_fittings(Mesh& mesh, BodyContext& ctx, const PaletteMaterials& pm, float S, float W,
                      float H, float D) {
  style_pod(mesh, ctx, {0.38f * S, 0.15f * H, 0.0f}, {0.07f * S, 0.75f * H, 1.45f * W}, pm.hull);
  for (float z : {-1.45f * W, 1.45f * W}) {
    bevel_box(mesh, {0.38f * S, 0.15f * H, z}, {0.075f * S, 0.2f * H, 0.06f * W}, 0.0f, pm.team);
  }
  window_row(mesh, {0.451f * S, 0.45f * H, -1.2f * W}, {0.0f, 0.0f, 1.0f}, kAlongX, 12, 0.2f * W,
             0.03f, 0.02f, ctx.palette, ctx.rng);

  for (float sg : kSides) {
    style_pod(mesh, ctx, {-0.06f * S, -0.05f * H, 1.62f * W * sg}, {0.3f * S, 0.5f * H, 0.4f * W},
              pm.trim);
    for (float xd : {-0.24f * S, -0.06f * S, 0.12f * S}) {
      bevel_box(mesh, {xd, -0.15f * H, 2.02f * W * sg}, {0.066f * S, 0.21f * H, 0.01f * W}, 0.0f,
                pm.metal);
      window_row(mesh, {xd - 0.06f * S, 0.075f * H, (2.02f * W + 0.005f) * sg}, kAlongX,
                 {0.0f, 0.0f, sg}, 6, 0.024f * S, 0.025f, 0.012f, ctx.palette, ctx.rng);
    }
    tube(mesh, {-0.06f * S, -0.05f * H, 0.85f * W * sg}, {-0.06f * S, -0.05f * H, 1.3f * W * sg},
         0.12f * H, 0.12f * H, 8, pm.metal, false, false);
    engine_nozzle(mesh, {-0.36f * S, -0.05f * H, 1.62f * W * sg},
                  0.65f * std::min(0.5f * H, 0.4f * W), ctx.palette);
  }

  // A tapering stack with a wider bridge deck from 1.4 H to 1.55 H.
  Mesh tower = scratch_for(mesh);
  loft(tower,
       {{0.0f, 0.0f, 0.32f * W, 0.32f * W},
        {1.4f * H, 0.0f, 0.22f * W, 0.22f * W},
        {1.55f * H, 0.0f, 0.3f * W, 0.3f * W},
        {1.8f * H, 0.0f, 0.08f * W, 0.08f * W}},
       turret_profile(), pm.hull, true, true);
  mesh.append(tower, kUpright, {-0.25f * S, D, 0.0f});
  bevel_box(mesh, {-0.25f * S + 0.27f * W, D + 1.48f * H, 0.0f}, {0.02f * W, 0.05f * H, 0.24f * W},
            0.0f, pm.glass);
  antenna_mast(mesh, {-0.25f * S, D + 1.8f * H, 0.0f}, H, ctx.palette);
}

}  // namespace

void ship_armament(Mesh& mesh, BodyContext& ctx, float W, float H, float D) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  switch (static_cast<UnitCategory>(ctx.category)) {
    case UnitCategory::Scout:
      scout_fittings(mesh, pm, S, W, H, D);
      break;
    case UnitCategory::Light:
      light_fittings(mesh, pm, S, W, H, D);
      break;
    case UnitCategory::Line:
      if (ctx.missiles) {
        line_missile_pods(mesh, ctx, pm, S, W, H);
      } else {
        line_keel_gun(mesh, pm, S, W, H);
      }
      break;
    case UnitCategory::Heavy:
      heavy_fittings(mesh, ctx, pm, S, W, H, D);
      break;
    case UnitCategory::Capital:
      capital_fittings(mesh, ctx, pm, S, W, H, D);
      break;
    default:
      break;
  }
}

}  // namespace qv::meshgen

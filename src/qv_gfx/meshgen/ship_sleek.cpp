// The sleek ship plan: a flat lens fuselage with spine and canopy, randomly swept (and unevenly
// long) wings, twin tail fins, flank engine pods, wingtip guns on combat hulls and a cargo capsule
// slung under civilian ones.
#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"

namespace qv::meshgen {

namespace {

// The wing section: a sharp edge at +1, thickest at 0.2 and a blunt edge at -1. After the shear in
// sleek_ship the +1 end faces forward. The list is built on the first call and lives on, so the
// returned reference stays valid.
const Profile& wing_profile() {
  static const Profile p = {
      {1.0f, 0.0f}, {0.2f, 1.0f}, {-1.0f, 0.3f}, {-1.0f, -0.3f}, {0.2f, -1.0f}};
  return p;
}

}  // namespace

void sleek_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);
  const float H = 0.42f * W;
  const float cls = static_cast<float>(ctx.size_class);

  mesh.stamp = 0.21f;
  loft(mesh,
       {{-0.5f * S, 0.0f, 0.85f * W, 0.9f * H},
        {-0.3f * S, 0.05f * H, W, H},
        {0.05f * S, 0.05f * H, 0.78f * W, 0.95f * H},
        {0.3f * S, 0.0f, 0.42f * W, 0.65f * H},
        {0.5f * S, -0.1f * H, 0.04f * W, 0.12f * H}},
       lens_profile(), pm.hull, true, true);

  mesh.stamp = 0.5f;
  loft(mesh,
       {{-0.42f * S, H, 0.2f * W, 0.3f * H},
        {0.1f * S, 0.95f * H, 0.16f * W, 0.32f * H},
        {0.32f * S, 0.6f * H, 0.02f * W, 0.05f * H}},
       lens_profile(), pm.trim, true, true);
  ellipsoid(mesh, {0.18f * S, 0.85f * H, 0.0f}, {0.1f * S, 0.35f * H, 0.17f * W}, 12, pm.glass);

  // Drawn once before the loop so that both wings share one sweep. A draw of 0.5 gives 0.18 + 0.06
  // = 0.24 S. Draws come from ctx.rng in sequence, so moving this one changes what the later parts
  // get.
  const float sweep = (0.18f + 0.12f * draw(ctx.rng)) * S;
  for (float sg : kSides) {
    // Only the port wing varies in length.
    const float k = sg < 0.0f ? 0.85f + 0.15f * draw(ctx.rng) : 1.0f;
    // Measured outward from the root, not from the centre line: at size class 2 the starboard span
    // is 1.7 + 0.5 = 2.2 W, which puts the tip at 0.75 + 2.2 = 2.95 W.
    const float span = k * (1.7f + 0.25f * cls) * W;
    const Vec3f root{-0.1f * S, 0.0f, sg * 0.75f * W};
    const Vec3f tip = root + Vec3f{-sweep, -0.25f * H, sg * span};

    // Lofted along a unit x, then sheared so the loft runs root to tip with the chord along x.
    Mesh wing = scratch_for(mesh);
    loft(wing, {{0.0f, 0.0f, 0.28f * S, 0.22f * H}, {1.0f, 0.0f, 0.1f * S, 0.1f * H}},
         wing_profile(), pm.trim, true, true);
    // The x axis is left unnormalised on purpose: it stretches the unit-long loft to the whole
    // distance from root to tip. The vertices are then in place, so the append below uses an
    // identity basis.
    Mesh::transform(wing.vertices, Basis{tip - root, {0.0f, 1.0f, 0.0f}, kAlongX}, root);
    mesh.append(wing, Basis{}, Vec3f{});
    // The same 0.55 goes into sweep and span, which keeps the panel on the wing for whatever sweep
    // was drawn. With a half length of 0.22 span it covers 33 to 77 per cent of the wing.
    bevel_box(mesh, {root.x - 0.55f * sweep, -0.0175f * H, root.z + sg * 0.55f * span},
              {0.06f * S, 0.03f * H, 0.22f * span}, 0.0f, pm.team);

    if (ctx.category >= 3) {
      revolve_along(
          mesh, tip - Vec3f{0.12f * S, 0.0f, 0.0f}, kAlongX,
          {{0.0f, 0.0f}, {0.03f * S, 0.3f * H}, {0.2f * S, 0.3f * H}, {0.26f * S, 0.12f * H}}, 8,
          pm.hull, true);
      // The barrel starts at 0.13 S, just inside the pod, whose nose ends 0.26 - 0.12 = 0.14 S
      // ahead of the tip, so no gap shows.
      tube(mesh, {tip.x + 0.13f * S, tip.y, tip.z}, {tip.x + 0.24f * S, tip.y, tip.z}, 0.07f * H,
           0.06f * H, 6, pm.metal, true, true);
    }

    const Vec3f fin0{-0.38f * S, 0.6f * H, sg * 0.45f * W};
    mesh.face_quad(fin0, {-0.2f * S, 0.6f * H, sg * 0.45f * W},
                   {-0.4f * S, 2.8f * H, sg * 0.8f * W}, {-0.5f * S, 2.9f * H, sg * 0.85f * W},
                   pm.trim, fin0 - Vec3f{0.0f, 0.0f, sg});

    const Vec3f pod{-0.5f * S, 0.0f, sg * 0.62f * W};
    revolve_along(mesh, pod, kAlongX,
                  {{0.0f, 0.55f * H}, {0.3f * S, 0.6f * H}, {0.38f * S, 0.3f * H}}, 10, pm.hull,
                  true);
    engine_nozzle(mesh, pod, 0.5f * H, ctx.palette);
  }

  if (ctx.category >= 5) {
    const Vec3f dorsal{-0.02f * S, 1.05f * H, 0.0f};
    if (ctx.missiles) {
      missile_block(mesh, dorsal, 0.32f * W, ctx.palette);
    } else {
      turret(mesh, dorsal, 0.3f * W, 2, 2.2f, ctx.palette);
    }
  }

  if (ctx.size_class >= 3) {
    const Profile dome = {
        {0.0f, 0.08f * W}, {0.032f * W, 0.072f * W}, {0.064f * W, 0.04f * W}, {0.076f * W, 0.0f}};
    for (float sg : kSides) {
      revolve_along(mesh, {0.12f * S, 0.6f * H, sg * 0.5f * W}, {0.0f, 1.0f, sg * 0.4f}, dome, 8,
                    pm.metal, true);
      // Keeps the barrel on the dome's tilted axis. The dome stands at 0.6 H = 0.252 W, so 0.3 W
      // is 0.048 W higher, and a lean of 0.4 moves z out by 0.0192 W. A new ratio of H to W needs
      // new numbers here.
      tube(mesh, {0.12f * S, 0.3f * W, sg * 0.5192f * W},
           {0.12f * S + 0.128f * W, 0.3f * W, sg * 0.5192f * W}, 0.0112f * W, 0.0096f * W, 5,
           pm.metal, true, true);
    }
  }

  if (ctx.category <= 2) {
    capsule(mesh, {-0.3f * S, -0.9f * H, 0.35f * W}, {0.15f * S, -0.9f * H, 0.35f * W}, 0.6f * H,
            pm.team);
  }

  role_equipment(mesh, ctx, W, H, H);
  ship_armament(mesh, ctx, W, H, H);

  for (float sg : {1.0f, -1.0f}) {
    window_row(mesh, {-0.2f * S, 0.55f * H, sg * 0.86f * W}, kAlongX, {0.0f, 0.0f, sg}, 6, 0.06f,
               0.03f, 0.015f, ctx.palette, ctx.rng);
  }
  navigation_lights(mesh, {-0.2f * S, 0.0f, -2.0f * W}, {-0.2f * S, 0.0f, 2.0f * W}, 0.05f * W);
}

}  // namespace qv::meshgen

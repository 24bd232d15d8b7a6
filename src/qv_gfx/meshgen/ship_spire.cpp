// The spire ship plan: a cathedral afloat, with an arched nave, a rose window at the prow, flying
// buttresses and lancet windows along the flanks, belfried spires on the roof and casemate guns.
// Any style key the game does not know is built this way.
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

struct Spire {
  float x;
  float height;
};

std::vector<Spire> spires(std::uint64_t cls, float S, float H) {
  switch (cls) {
    case 0:
      return {{-0.1f * S, 1.6f * H}};
    case 1:
      return {{-0.15f * S, 2.0f * H}};
    case 2:
      return {{-0.2f * S, 2.4f * H}, {0.1f * S, 1.5f * H}};
    case 3:
      return {{-0.25f * S, 2.8f * H}, {0.05f * S, 1.8f * H}, {-0.42f * S, 1.4f * H}};
    default:
      return {{-0.22f * S, 3.4f * H},
              {0.02f * S, 2.2f * H},
              {-0.4f * S, 2.0f * H},
              {0.2f * S, 1.4f * H}};
  }
}

// A beam from a to b built along x and leaned into place: X along the beam, Y the upward
// perpendicular in the y-z plane.
void buttress(Mesh& mesh, Vec3f a, Vec3f b, float W, const Material& material) {
  const Vec3f X = normalise_or_zero(b - a);
  Vec3f Y = normalise_or_zero({0.0f, X.z, -X.y});
  if (Y.y < 0.0f) Y = -Y;
  Mesh beam = scratch_for(mesh);
  bevel_box(beam, Vec3f{}, {length(b - a) / 2.0f, 0.05f * W, 0.08f * W}, 0.02f * W, material);
  mesh.append(beam, Basis{X, Y, cross(X, Y)}, (a + b) * 0.5f);
}

}  // namespace

void spire_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);
  const float H = 1.05f * W;
  const std::uint64_t cls = ctx.size_class;

  mesh.stamp = 0.15f;
  loft(mesh,
       {{-0.5f * S, 0.0f, 0.8f * W, 0.8f * H},
        {-0.4f * S, 0.0f, W, H},
        {0.25f * S, 0.0f, W, H},
        {0.42f * S, 0.1f * H, 0.55f * W, 0.7f * H},
        {0.5f * S, 0.15f * H, 0.08f * W, 0.2f * H}},
       arch_profile(), pm.hull, true, true);
  // The rose window's depth is absolute, a pane just proud of the prow.
  revolve_along(mesh, {0.43f * S, 0.2f * H, 0.0f}, kAlongX,
                {{0.0f, 0.35f * H}, {0.002f, 0.3f * H}, {0.004f, 0.0f}}, 12, pm.glow, true);
  lathe_ring(mesh, {0.431f * S, 0.2f * H, 0.0f}, kAlongX, 0.35f * H, 0.05f * H, 0.03f * H, 12,
             pm.team);

  const std::uint64_t bays = cls + 3;
  for (std::uint64_t i = 0; i < bays; ++i) {
    const float x = -0.38f * S + static_cast<float>(i) * 0.6f * S / static_cast<float>(bays);
    for (float sg : kSides) {
      buttress(mesh, {x, -0.3f * H, sg * 1.45f * W}, {x, 0.9f * H, sg * 0.4f * W}, W, pm.hull);
      tube(mesh, {x, -0.5f * H, sg * 1.45f * W}, {x, 0.2f * H, sg * 1.45f * W}, 0.09f * W,
           0.03f * W, 4, pm.trim, true, false);
    }
    for (float sg : kSides) {
      window_row(mesh, {x + 0.04f * S, 0.1f * H, sg * 0.99f * W}, kAlongX, {0.0f, 0.0f, sg}, 1,
                 0.0f, 0.03f, 0.45f * H, ctx.palette, ctx.rng);
    }
  }

  for (const Spire& sp : spires(cls, S, H)) {
    const float h = sp.height;
    Mesh spire = scratch_for(mesh);
    loft(spire,
         {{0.0f, 0.0f, 0.32f * W, 0.32f * W},
          {0.55f * h, 0.0f, 0.24f * W, 0.24f * W},
          {0.62f * h, 0.0f, 0.3f * W, 0.3f * W},
          {h, 0.0f, 0.0f, 0.0f}},
         octagon_profile(), pm.hull, true, false);
    mesh.append(spire, kUpright, {sp.x, 0.8f * H, 0.0f});
    tube(mesh, {sp.x, 0.8f * H + 0.55f * h, 0.0f}, {sp.x, 0.8f * H + 0.62f * h, 0.0f}, 0.33f * W,
         0.33f * W, 8, pm.team, true, false);
    ellipsoid(mesh, {sp.x, 0.8f * H + 0.58f * h, 0.0f}, {0.08f * W, 0.08f * W, 0.08f * W}, 6,
              pm.light);
  }

  // Casemate guns lie on their sides, tops toward the centre line, barrels forward.
  if (ctx.category >= 4 && ctx.category != UnitCategory::Capture) {
    const Basis port{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}};
    const Basis starboard{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};
    const float xs[3] = {0.3f * S, 0.17f * S, 0.04f * S};
    const std::uint64_t guns = cls >= 3 ? 3 : cls;
    for (std::uint64_t g = 0; g < guns; ++g) {
      for (float sg : kSides) {
        turret_at(mesh, {xs[g], 0.1f * H, sg * W}, sg < 0.0f ? port : starboard, 0.32f * W, 2, 1.8f,
                  ctx.palette);
      }
    }
  }

  role_equipment(mesh, ctx, W, H, H);
  ship_armament(mesh, ctx, W, H, H);

  bevel_box(mesh, {-0.5f * S, 0.0f, 0.0f}, {0.02f * S, 0.75f * H, 0.75f * W}, 0.1f * W, pm.trim);
  const float ex = -0.53f * S, ey = -0.1f * H;
  std::vector<float> zs;
  if (cls == 0) {
    zs = {0.0f};
  } else if (cls == 1) {
    zs = {-0.5f * W, 0.5f * W};
  } else {
    zs = {-0.5f * W, 0.0f, 0.5f * W};
  }
  for (float z : zs) engine_nozzle(mesh, {ex, ey, z}, 0.3f * W, ctx.palette);
  navigation_lights(mesh, {0.2f * S, 0.0f, -W}, {0.2f * S, 0.0f, W}, 0.05f * W);
}

}  // namespace qv::meshgen

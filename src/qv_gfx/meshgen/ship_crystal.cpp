// The crystal ship plan: a hexagonal glass spindle with a glowing core and banded rings, a crown of
// shards on radial rods (their angles and lengths varying per ship), prongs round a forward
// emitter on combat forms, and three engines.
#include <cmath>
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"

namespace qv::meshgen {

namespace {

// The spindle's half size at x, linear between the stations' scales.
float spindle_radius(const std::vector<LoftStation>& st, float x) {
  if (!(x > st.front().x)) return st.front().z_scale;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (x <= st[i].x) {
      const float span = st[i].x - st[i - 1].x;
      const float t = span > 0.0f ? (x - st[i - 1].x) / span : 1.0f;
      return st[i - 1].z_scale + (st[i].z_scale - st[i - 1].z_scale) * t;
    }
  }
  return st.back().z_scale;
}

}  // namespace

void crystal_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);

  mesh.stamp = 0.33f;
  const std::vector<LoftStation> spindle = {{-0.5f * S, 0.0f, 0.2f * W, 0.2f * W},
                                            {-0.3f * S, 0.0f, W, W},
                                            {0.15f * S, 0.0f, 0.95f * W, 0.95f * W},
                                            {0.5f * S, 0.0f, 0.0f, 0.0f}};
  loft(mesh, spindle, hexagon_profile(), pm.glass, true, false);
  ellipsoid(mesh, {-0.05f * S, 0.0f, 0.0f}, {0.12f * S, 0.45f * W, 0.45f * W}, 10, pm.glow);
  const float bands[3] = {-0.32f * S, -0.05f * S, 0.18f * S};
  for (int i = 0; i < 3; ++i) {
    lathe_ring(mesh, {bands[i], 0.0f, 0.0f}, kAlongX, 1.02f * spindle_radius(spindle, bands[i]),
               0.1f * W, 0.12f * W, 6, i == 1 ? pm.team : pm.trim);
  }

  const std::uint64_t shards = ctx.size_class + 2;
  const Vec3f hub{-0.1f * S, 0.0f, 0.0f};
  for (std::uint64_t i = 0; i < shards; ++i) {
    const float a =
        kTwoPi * static_cast<float>(i) / static_cast<float>(shards) + 0.3f * draw(ctx.rng);
    const Vec3f e{0.0f, std::cos(a), std::sin(a)};
    const Vec3f tip = hub + e * (1.8f * W);
    tube(mesh, hub + e * (0.9f * W), tip, 0.05f * W, 0.05f * W, 4, pm.metal, false, false);
    const float len = (0.2f + 0.12f * draw(ctx.rng)) * S;
    // Every shard lies along x, whatever its rod's angle.
    Mesh shard = scratch_for(mesh);
    loft(shard,
         {{-0.5f * len, 0.0f, 0.0f, 0.0f},
          {-0.2f * len, 0.0f, 0.28f * W, 0.28f * W},
          {0.5f * len, 0.0f, 0.0f, 0.0f}},
         hexagon_profile(), pm.glass, false, false);
    mesh.append(shard, Basis{}, tip);
    lathe_ring(mesh, tip, kAlongX, 0.3f * W, 0.05f * W, 0.06f * W, 6, pm.trim);
  }

  if (ctx.category >= 4) {
    for (float sg : kSides) {
      tube(mesh, {0.1f * S, 0.0f, sg * 0.8f * W}, {0.42f * S, 0.0f, sg * 0.4f * W}, 0.12f * W,
           0.02f * W, 6, pm.trim, true, false);
    }
    ellipsoid(mesh, {0.46f * S, 0.0f, 0.0f}, {0.18f * W, 0.18f * W, 0.18f * W}, 8, pm.glow);
  }

  role_equipment(mesh, ctx, W, W, W);
  ship_armament(mesh, ctx, W, W, W);

  const float x = -0.42f * S;
  for (const Vec3f& p : {Vec3f{x, 0.45f * W, 0.0f}, Vec3f{x, -0.225f * W, 0.3897f * W},
                         Vec3f{x, -0.225f * W, -0.3897f * W}}) {
    engine_nozzle(mesh, p, 0.22f * W, ctx.palette);
  }
}

}  // namespace qv::meshgen

// The ark ship plan: a banded round hull with a glass nose, spoked habitat wheels studded with
// windows, solar wings on booms, turrets above and below, and a cluster of engines.
#include <cmath>
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

constexpr Material kSolarPanel{{0.08f, 0.12f, 0.24f}, paint::kMetal};
// Half a turn about x. Both y and z are negated, so the basis stays right-handed: a ventral mount
// is turned over rather than mirrored, and forward is still +x.
constexpr Basis kUpsideDown{{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
constexpr int kWheelWindows = 40;

// Classes 0 and 1 get one wheel, 2 and 3 get two, and larger ones three.
std::uint64_t wheel_count(std::uint64_t cls) {
  if (cls <= 1) return 1;
  if (cls <= 3) return 2;
  return 3;
}

// Wheel k sits 0.17 S behind the one before, so three hubs fall at -0.05 S, -0.22 S and -0.39 S. A
// wheel takes forty draws from ctx.rng, so a change to the wheel or window count shifts the draws
// made after it.
void habitat_wheel(Mesh& mesh, BodyContext& ctx, const PaletteMaterials& pm, std::uint64_t k,
                   float S, float W) {
  const Vec3f hub{-0.05f * S - 0.17f * S * static_cast<float>(k), 0.0f, 0.0f};
  lathe_ring(mesh, hub, kAlongX, 2.3f * W, 0.22f * W, 0.28f * W, 24, k == 0 ? pm.team : pm.trim);
  for (int m = 0; m < 4; ++m) {
    // Four spokes a quarter turn apart. The 0.4 rad per wheel keeps the spokes of neighbouring
    // wheels from lining up.
    const float phi = 0.4f * static_cast<float>(k) + static_cast<float>(m) * kPi / 2.0f;
    const Vec3f d{0.0f, std::cos(phi), std::sin(phi)};
    tube(mesh, hub + d * W, hub + d * (2.1f * W), 0.08f * W, 0.08f * W, 6, pm.metal, false, true);
  }
  // The same forty windows on every wheel, whatever the ship's size.
  const float saved = mesh.stamp;
  const Vec3f dx = kAlongX * (0.1f * W);
  for (int j = 0; j < kWheelWindows; ++j) {
    const float theta = static_cast<float>(j) * 2.0f * kPi / static_cast<float>(kWheelWindows);
    const Vec3f n{0.0f, std::cos(theta), std::sin(theta)};
    const Vec3f t = Vec3f{0.0f, -std::sin(theta), std::cos(theta)} * (0.06f * W);
    // The ring's 2.3 W and 0.22 W add up to 2.52 W, and the windows lie 0.005 W beyond that so
    // they do not share its surface.
    const Vec3f c = hub + n * (2.525f * W);
    mesh.stamp = draw(ctx.rng);
    // The corners run counter-clockwise seen from outside, since t cross +x gives n. Reordering
    // them would turn the winding against the normal.
    mesh.quad(c - dx - t, c - dx + t, c + dx + t, c + dx - t, n, pm.light);
    mesh.stamp = saved;
  }
}

void solar_wings(Mesh& mesh, const PaletteMaterials& pm, float S, float W) {
  for (float sg : kSides) {
    tube(mesh, {-0.3f * S, 0.0f, sg * W}, {-0.3f * S, 0.0f, sg * 4.2f * W}, 0.06f * W, 0.06f * W, 5,
         pm.metal, true, false);
    // A panel reaches 0.6 W either side of its centre at 0.7 W, which leaves a slot 0.2 W wide for
    // the boom of radius 0.06 W.
    for (float off : {-0.7f * W, 0.7f * W}) {
      bevel_box(mesh, {-0.3f * S + off, 0.0f, sg * 2.9f * W}, {0.6f * W, 0.018f * W, 1.2f * W},
                0.012f * W, kSolarPanel);
      // The spar is sunk in the panel: it spans 0.0138 W to 0.0282 W in height, and the panel's
      // top is at 0.018 W.
      bevel_box(mesh, {-0.3f * S + off, 0.021f * W, sg * 2.9f * W},
                {0.612f * W, 0.0072f * W, 0.036f * W}, 0.0f, pm.trim);
    }
  }
}

// One mount per size class, dorsal, with a ventral twin in the two largest classes.
void ark_guns(Mesh& mesh, BodyContext& ctx, float S, float W) {
  const auto mount = [&](Vec3f at, const Basis& basis) {
    if (ctx.missiles) {
      missile_block_at(mesh, at, basis, 0.55f * W, ctx.palette);
    } else {
      turret_at(mesh, at, basis, 0.55f * W, 2, 2.0f, ctx.palette);
    }
  };
  // Class 0 gets no mounts. Class 4 puts them at 0.25 S, 0.13 S, 0.01 S and -0.11 S, all on the
  // stretch where the hull's radius is a constant W, which the fixed 0.95 W height relies on.
  for (std::uint64_t i = 0; i < ctx.size_class; ++i) {
    const float x = 0.25f * S - 0.12f * S * static_cast<float>(i);
    mount({x, 0.95f * W, 0.0f}, Basis{});
    if (ctx.size_class >= 3) mount({x, -0.95f * W, 0.0f}, kUpsideDown);
  }
}

}  // namespace

void ark_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);
  const std::uint64_t cls = ctx.size_class;

  mesh.stamp = 0.4f;
  revolve(mesh,
          {{-0.5f * S, 0.85f * W},
           {-0.42f * S, W},
           {0.25f * S, W},
           {0.36f * S, 0.92f * W},
           {0.43f * S, 0.7f * W}},
          14, pm.hull, false);
  // The nose starts at the hull's last station, with the same 0.7 W radius and 14 sides, so the
  // two meet edge to edge. Change them together.
  revolve_along(mesh, {0.43f * S, 0.0f, 0.0f}, kAlongX,
                {{0.0f, 0.7f * W}, {0.35f * W, 0.6f * W}, {0.6f * W, 0.32f * W}, {0.7f * W, 0.0f}},
                14, pm.glass, true);
  for (float x : {-0.35f * S, -0.17f * S, 0.01f * S, 0.19f * S}) {
    lathe_ring(mesh, {x, 0.0f, 0.0f}, kAlongX, W, 0.05f * W, 0.08f * W, 14, pm.trim);
  }
  for (std::uint64_t k = 0; k < wheel_count(cls); ++k) habitat_wheel(mesh, ctx, pm, k, S, W);
  if (ctx.category != UnitCategory::Scout) solar_wings(mesh, pm, S, W);
  if (ctx.category >= 4 && ctx.category != UnitCategory::Capture) ark_guns(mesh, ctx, S, W);

  // The hull is round, so W serves as half width, half height and deck height alike.
  role_equipment(mesh, ctx, W, W, W);
  ship_armament(mesh, ctx, W, W, W);

  const float x = -0.52f * S;
  std::vector<Vec3f> nozzles;
  float radius = 0.38f * W;
  if (cls <= 1) {
    nozzles = {{x, 0.0f, 0.0f}};
    radius = 0.7f * W;
  } else if (cls <= 3) {
    // An equilateral triangle 0.5 W from the axis: 0.25 and 0.433 are 0.5 times the cosine and
    // sine of 60 degrees.
    nozzles = {{x, 0.5f * W, 0.0f}, {x, -0.25f * W, 0.433f * W}, {x, -0.25f * W, -0.433f * W}};
  } else {
    nozzles = {
        {x, 0.5f * W, 0.0f}, {x, 0.0f, 0.5f * W}, {x, -0.5f * W, 0.0f}, {x, 0.0f, -0.5f * W}};
  }
  for (const Vec3f& p : nozzles) engine_nozzle(mesh, p, radius, ctx.palette);
  navigation_lights(mesh, {0.3f * S, 0.0f, -W}, {0.3f * S, 0.0f, W}, 0.08f * W);
}

}  // namespace qv::meshgen

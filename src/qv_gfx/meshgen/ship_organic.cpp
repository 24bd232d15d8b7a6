// The organic ship plan: a segmented living body with carapace, spines, glowing spots, jointed
// legs, mandibles and a glowing tail, its whole skin rippled by noise.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"

namespace qv::meshgen {

namespace {

// Thickest a little behind the middle, never thinner than 0.35.
float taper(float t) { return std::max(1.0f - 1.3f * std::fabs(t - 0.45f), 0.35f); }

// Three segments reaching back, down and out, each 0.7 times as thick as the one before.
void leg(Mesh& mesh, const PaletteMaterials& pm, Vec3f hip, float sg, float W) {
  const Vec3f steps[3] = {{-0.2074f * W, -0.3456f * W, sg * 0.691f * W},
                          {-0.338f * W, -0.5034f * W, sg * 0.522f * W},
                          {-0.4081f * W, -0.58f * W, sg * 0.369f * W}};
  const float radii[4] = {0.12f * W, 0.084f * W, 0.0588f * W, 0.04116f * W};
  const float balls[3] = {0.09f * W, 0.063f * W, 0.0441f * W};
  Vec3f from = hip;
  for (int i = 0; i < 3; ++i) {
    const Vec3f to = from + steps[i];
    tube(mesh, from, to, radii[i], radii[i + 1], 6, pm.trim, false, true);
    ellipsoid(mesh, to, all(balls[i]), 6, pm.trim);
    from = to;
  }
}

}  // namespace

void organic_ship(Mesh& mesh, BodyContext& ctx) {
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = ctx.size;
  const float W = hull_half_width(ctx);
  const std::uint64_t cls = ctx.size_class;
  const std::uint64_t n = cls + 3;
  const float nf = static_cast<float>(n);

  // The body swells and pinches segment by segment.
  Profile body = {{-0.5f * S, 0.0f}};
  for (std::uint64_t i = 0; i <= 2 * n; ++i) {
    const float t = static_cast<float>(i) / (2.0f * nf);
    const float r = i % 2 == 0 ? 0.82f : 1.0f;
    body.push_back({0.85f * t * S - 0.45f * S, r * W * taper(t)});
  }
  body.push_back({0.46f * S, 0.25f * W});
  body.push_back({0.5f * S, 0.0f});
  mesh.stamp = 0.2f;
  Mesh hull = scratch_for(mesh);
  revolve(hull, body, 14, pm.hull, true);
  mesh.append(hull, Basis{{1.0f, 0.0f, 0.0f}, {0.0f, 0.95f, 0.0f}, {0.0f, 0.0f, 1.0f}}, Vec3f{});

  for (std::uint64_t j = 0; j < n; ++j) {
    const float u = (static_cast<float>(j) + 0.5f) / nf;
    const float x = (0.8f * u - 0.42f) * S;
    const float tau = taper(u);
    mesh.stamp = draw(ctx.rng);
    ellipsoid(mesh, {x, 0.55f * W * tau, 0.0f}, {0.08f * S, 0.5f * W * tau, 0.85f * W * tau}, 12,
              j == n / 2 ? pm.team : pm.trim);
    tube(mesh, {x, 0.95f * W * tau, 0.0f}, {x - 0.08f * S, 0.95f * W * tau + 0.9f * W, 0.0f},
         0.1f * W, 0.0f, 6, pm.trim, true, true);
    for (float sg : kSides) {
      ellipsoid(mesh, {x, -0.05f * W, sg * 0.82f * W * tau}, all(0.14f * W * tau), 8, pm.glow);
    }
  }

  for (std::uint64_t k = 0; k < cls + 2; ++k) {
    const float x = 0.2f * S - 0.12f * S * static_cast<float>(k);
    for (float sg : kSides) leg(mesh, pm, {x, -0.2f * W, sg * 0.7f * W}, sg, W);
  }
  for (float sg : kSides) {
    tube(mesh, {0.44f * S, -0.1f * W, sg * 0.25f * W}, {0.56f * S, -0.3f * W, sg * 0.6f * W},
         0.12f * W, 0.0f, 6, pm.trim, true, true);
  }
  if (ctx.category >= 4) {
    for (std::uint64_t i = 0; i < cls; ++i) {
      ellipsoid(mesh, {0.25f * S - 0.1f * S * static_cast<float>(i), 0.7f * W, 0.0f},
                all(0.16f * W), 8, pm.glow);
    }
  }
  revolve_along(mesh, {-0.5f * S, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f},
                {{0.0f, 0.35f * W}, {0.3f * W, 0.25f * W}, {0.4f * W, 0.0f}}, 10, pm.glow, true);

  ship_armament(mesh, ctx, W, 0.8f * W, 0.7f * W);

  // Small hulls share one ripple frequency rather than an ever finer one.
  const float d = draw(ctx.rng);
  mesh.displace(0.12f * W, 3.0f / std::max(W, 0.1f), 50.0f * d);
}

}  // namespace qv::meshgen

// Pieces several platform plans share: station rings, style tanks, solar panels, blinking lights
// and the keel and round cross-sections.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_math/convert.h"

namespace qv::meshgen {

namespace {

// About one light pair per this much circumference, in model units whatever the ring's size.
constexpr float kLightSpacing = 0.09f;
// A ring far thinner than its radius would otherwise string beads without bound.
constexpr std::uint64_t kMaxBeads = 4096;

// The directions of a ring about an axis, in the frame lathe_ring builds it in.
struct RingFrame {
  Vec3f u, v;
  Vec3f dir(float theta) const { return u * std::cos(theta) + v * std::sin(theta); }
};

RingFrame ring_frame(Vec3f axis) {
  const Basis b = axis_basis(axis);
  return {b.y, b.z};
}

void hexagon_shard(Mesh& mesh, const std::vector<LoftStation>& stations, const Material& material,
                   const Basis& basis, Vec3f at) {
  Mesh shard = scratch_for(mesh);
  loft(shard, stations, hexagon_profile(), material, false, false);
  mesh.append(shard, basis, at);
}

}  // namespace

const Profile& platform_keel_profile() {
  static const Profile p = {{1.0f, 0.55f},   {0.82f, 1.0f},    {-0.82f, 1.0f}, {-1.0f, 0.55f},
                            {-1.0f, -0.1f},  {-0.72f, -0.72f}, {-0.3f, -1.0f}, {0.3f, -1.0f},
                            {0.72f, -0.72f}, {1.0f, -0.1f}};
  return p;
}

const Profile& circle14_profile() {
  static const Profile p = [] {
    Profile c;
    for (int i = 0; i < 14; ++i) {
      const float a = (static_cast<float>(i) + 0.5f) * kTwoPi / 14.0f;
      c.push_back({std::cos(a), std::sin(a)});
    }
    return c;
  }();
  return p;
}

void blinking_light(Mesh& mesh, Vec3f centre, float radius, const Material& material) {
  const float saved = mesh.stamp;
  mesh.stamp = kBlinkStamp;
  ellipsoid(mesh, centre, all(radius), 6, material);
  mesh.stamp = saved;
}

void solar_panel(Mesh& mesh, const Palette& palette, Vec3f c, float a, float b) {
  const float m = std::min(a, b);
  bevel_box(mesh, c, {a, 0.03f * m, b}, 0.02f * m, kPanelBlue);
  bevel_box(mesh, c + up(0.035f * m), {1.02f * a, 0.012f * m, 0.03f * b}, 0.0f,
            materials(palette).trim);
}

void station_ring(Mesh& mesh, BodyContext& ctx, Vec3f c, Vec3f axis, float R, float t) {
  const PaletteMaterials pm = materials(ctx.palette);
  const Vec3f a = normalise_or_zero(axis);
  const RingFrame frame = ring_frame(a);
  const std::uint8_t style = style_index(ctx.style);

  if (style == style::kOrganic) {
    // A chain of beads, every third one swollen and every fourth in trim.
    const std::uint64_t n =
        std::min(saturate_cast<std::uint64_t>(std::floor(2.2f * R / t)), kMaxBeads) + 6;
    for (std::uint64_t j = 0; j < n; ++j) {
      const float theta = static_cast<float>(j) * kTwoPi / static_cast<float>(n);
      ellipsoid(mesh, c + frame.dir(theta) * R, all(j % 3 == 0 ? 1.25f * t : 0.95f * t), 8,
                j % 4 == 0 ? pm.trim : pm.hull);
    }
    return;
  }
  if (style == style::kCrystal) {
    lathe_ring(mesh, c, a, R, 0.5f * t, 0.6f * t, 6, pm.team);
    for (int k = 0; k < 6; ++k) {
      const Vec3f d = frame.dir((static_cast<float>(k) + 0.5f) * kTwoPi / 6.0f);
      hexagon_shard(mesh,
                    {{0.0f, 0.0f, 0.0f, 0.0f},
                     {0.8f * t, 0.0f, 0.7f * t, 0.7f * t},
                     {3.0f * t, 0.0f, 0.0f, 0.0f}},
                    pm.glass, axis_basis(d), c + d * R);
    }
    return;
  }

  std::uint32_t segments = 8;  // industrial, spire
  if (style == style::kNaval) segments = 28;
  if (style == style::kSleek) segments = 6;
  if (style == style::kArk) segments = 40;
  lathe_ring(mesh, c, a, R, t, 0.8f * t, segments, pm.hull);
  lathe_ring(mesh, c, a, R + 0.95f * t, 0.12f * t, 0.4f * t, segments, pm.team);
  // Lights at a fixed spacing: a larger ring gets more of them, not larger ones.
  const std::uint64_t pairs = saturate_cast<std::uint64_t>(std::floor(kTwoPi * R / kLightSpacing));
  const float nf = static_cast<float>(pairs);
  for (std::uint64_t k = 0; k < pairs; ++k) {
    const Vec3f d = frame.dir((static_cast<float>(k) + 0.5f) / nf * kTwoPi);
    const float seed = draw(ctx.rng);
    const Vec3f rim = c + d * (R + t);
    light_panel(mesh, rim - a * (0.28f * t), d, 0.018f, pm.light, seed);
    light_panel(mesh, rim + a * (0.28f * t), d, 0.018f, pm.light, seed);
  }
}

void style_tank(Mesh& mesh, const BodyContext& ctx, Vec3f c, float r, float l) {
  const PaletteMaterials pm = materials(ctx.palette);
  switch (style_index(ctx.style)) {
    case style::kSleek: {
      Mesh tank = scratch_for(mesh);
      loft(tank,
           {{-r, 0.0f, 0.3f * r, 0.5f * r},
            {0.0f, 0.0f, 0.8f * r, 0.9f * r},
            {r, 0.0f, 0.3f * r, 0.5f * r}},
           hexagon_profile(), pm.hull, true, true);
      mesh.append(tank, Basis{}, c);
      break;
    }
    case style::kIndustrial:
      capsule(mesh, c - up(0.5f * l), c + up(0.5f * l), r, pm.hull);
      bevel_box(mesh, c + up(0.3f * l), {1.02f * r, 0.08f * r, 1.02f * r}, 0.016f * r,
                kHazardPaint);
      break;
    case style::kArk:
      capsule(mesh, c - kAlongX * (0.6f * l), c + kAlongX * (0.6f * l), r, pm.hull);
      lathe_ring(mesh, c, kAlongX, 1.01f * r, 0.06f * r, 0.2f * r, 18, pm.team);
      break;
    case style::kOrganic:
      ellipsoid(mesh, c, {r, 1.2f * r, r}, 12, pm.trim);
      ellipsoid(mesh, c + up(0.2f * r), all(0.55f * r), 8, pm.glow);
      break;
    case style::kCrystal:
      // An upright crystal from r below the centre to 1.2 r above it, with a glowing heart.
      hexagon_shard(mesh,
                    {{0.0f, 0.0f, 0.0f, 0.0f},
                     {0.6f * r, 0.0f, r, r},
                     {1.6f * r, 0.0f, 0.7f * r, 0.7f * r},
                     {2.2f * r, 0.0f, 0.0f, 0.0f}},
                    pm.glass, kUpright, c - up(r));
      ellipsoid(mesh, c, all(0.35f * r), 6, pm.glow);
      break;
    default:  // naval, spire: a sphere on a stem
      ellipsoid(mesh, c, all(r), 16, pm.hull);
      lathe_ring(mesh, c, kUp, r, 0.05f * r, 0.12f * r, 16, pm.team);
      tube(mesh, c - up(1.2f * r), c - up(0.7f * r), 0.25f * r, 0.25f * r, 8, pm.metal, true,
           false);
      break;
  }
}

}  // namespace qv::meshgen

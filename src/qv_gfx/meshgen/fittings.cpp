// Hull fittings that look the same in every style: capsules, turrets, dishes, masts, girders,
// engines and lit panels.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_math/convert.h"

namespace qv::meshgen {

namespace {

constexpr Material kCapsuleBand{{0.16f, 0.16f, 0.17f}, paint::kMetal};
constexpr Material kBeaconRed{{1.0f, 0.2f, 0.15f}, paint::kLight};
// Bays of a girder too thin for its length would otherwise grow without bound.
constexpr std::uint64_t kMaxBays = 1024;

}  // namespace

void capsule(Mesh& mesh, Vec3f a, Vec3f b, float r, const Material& material) {
  const Vec3f axis = b - a;
  const float len = length(axis);
  // The far cap's arc is centred r short of b, so both round ends lie within a to b, not beyond
  // them. The length has to be at least 2r to keep the caps apart: with length 0.4 and r 0.09, the
  // near cap ends at 0.09 and the far one is centred at 0.31.
  const float m = len - r;
  Profile profile;
  profile.reserve(9);
  for (int i = 0; i <= 4; ++i) {
    const float t = static_cast<float>(i) * kPi / 8.0f;
    profile.push_back({r - r * std::cos(t), r * std::sin(t)});
  }
  profile.front().y = 0.0f;
  for (int i = 1; i <= 4; ++i) {
    const float t = static_cast<float>(i) * kPi / 8.0f;
    profile.push_back({m + r * std::sin(t), r * std::cos(t)});
  }
  revolve_along(mesh, a, axis, profile, 12, material, true);
  for (float f : {0.3f, 0.7f}) {
    lathe_ring(mesh, a + axis * f, axis, r, 0.05f * r, 0.08f * r, 12, kCapsuleBand);
  }
}

void turret(Mesh& mesh, Vec3f base, float s, std::uint32_t barrels, float k,
            const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  tube(mesh, base - Vec3f{0.0f, 0.05f * s, 0.0f}, base + Vec3f{0.0f, 0.22f * s, 0.0f}, 0.62f * s,
       0.58f * s, 12, pm.metal, true, false);

  Mesh housing = scratch_for(mesh);
  loft(housing,
       {{-0.75f * s, 0.0f, 0.62f * s, 0.3f * s},
        {0.25f * s, 0.0f, 0.62f * s, 0.3f * s},
        {0.65f * s, -0.06f * s, 0.46f * s, 0.2f * s}},
       turret_profile(), pm.hull, true, true);
  mesh.append(housing, Basis{}, base + Vec3f{0.0f, 0.5f * s, 0.0f});

  for (std::uint32_t i = 0; i < barrels; ++i) {
    // One barrel has no spread to share, and the division would be 0 / 0. Two barrels sit at z =
    // -0.275 s and 0.275 s; three add one at 0.
    const float z =
        barrels < 2 ? 0.0f
                    : (static_cast<float>(i) / static_cast<float>(barrels - 1) - 0.5f) * 0.55f * s;
    const Vec3f root = base + Vec3f{0.5f * s, 0.48f * s, z};
    const Vec3f tip = base + Vec3f{0.5f * s + k * s, 0.48f * s, z};
    tube(mesh, root, tip, 0.075f * s, 0.06f * s, 6, pm.metal, true, true);
    tube(mesh, tip - Vec3f{0.18f * s, 0.0f, 0.0f}, tip, 0.09f * s, 0.09f * s, 6, pm.metal, true,
         true);
  }
  ellipsoid(mesh, base + Vec3f{-0.45f * s, 0.85f * s, 0.3f * s}, all(0.12f * s), 8, pm.metal);
}

void turret_at(Mesh& mesh, Vec3f pos, const Basis& basis, float size, std::uint32_t barrels,
               float barrel_length, const Palette& palette) {
  Mesh gun = scratch_for(mesh);
  turret(gun, Vec3f{}, size, barrels, barrel_length, palette);
  mesh.append(gun, basis, pos);
}

void missile_block_at(Mesh& mesh, Vec3f pos, const Basis& basis, float size,
                      const Palette& palette) {
  Mesh block = scratch_for(mesh);
  missile_block(block, Vec3f{}, size, palette);
  mesh.append(block, basis, pos);
}

void dish(Mesh& mesh, Vec3f base, Vec3f direction, float s, const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  const Vec3f d = normalise_or_zero(direction);
  Profile bowl;
  // Depth 0.35 s t squared at radius s t is a parabola with a focal length of s / 1.4, about 0.714
  // s, so the small lamp at 0.72 s sits almost at the focus.
  for (float t : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) bowl.push_back({0.35f * s * t * t, s * t});
  revolve_along(mesh, base, d, bowl, 14, pm.hull, true);
  revolve_along(mesh, base - d * (0.04f * s), d, {{0.0f, s}, {0.02f * s, 0.98f * s}}, 14, pm.metal,
                true);
  tube(mesh, base, base + d * (0.7f * s), 0.04f * s, 0.03f * s, 5, pm.metal, true, false);
  ellipsoid(mesh, base + d * (0.72f * s), all(0.07f * s), 6, pm.light);
}

void antenna_mast(Mesh& mesh, Vec3f base, float h, const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  tube(mesh, base, base + Vec3f{0.0f, h, 0.0f}, 0.056f * h, 0.035f * h, 6, pm.metal, true, false);
  tube(mesh, base + Vec3f{0.0f, 0.55f * h, -0.28f * h}, base + Vec3f{0.0f, 0.55f * h, 0.28f * h},
       0.021f * h, 0.021f * h, 4, pm.metal, false, false);
  tube(mesh, base + Vec3f{0.0f, 0.8f * h, -0.2f * h}, base + Vec3f{0.0f, 0.8f * h, 0.2f * h},
       0.021f * h, 0.021f * h, 4, pm.metal, false, false);
  ellipsoid(mesh, base + Vec3f{0.0f, 1.02f * h, 0.0f}, all(0.063f * h), 6, kBeaconRed);
}

void truss(Mesh& mesh, Vec3f a, Vec3f b, float w, const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  const Vec3f axis = b - a;
  const float len = length(axis);
  const Basis frame = axis_basis(axis);
  const Vec3f side = frame.z, lift = frame.y;
  // Listed in order round the square, so the next index is the neighbouring corner. The braces
  // rely on this: swapping two neighbours would send some of them across the girder's middle.
  const Vec3f corner[4] = {(side + lift) * w, (lift - side) * w, (side + lift) * -w,
                           (side - lift) * w};
  for (const Vec3f& c : corner)
    tube(mesh, a + c, b + c, 0.09f * w, 0.09f * w, 4, pm.metal, false, false);

  // A bay is about 2w long, as long as the girder is wide: length 0.38 with w 0.05 gives 3.8,
  // rounded up to 4. Saturating first matters because converting an out-of-range float to an
  // integer is undefined in C++, and the lower bound of 1 keeps a zero-length girder from dividing
  // by zero.
  const std::uint64_t bays = std::clamp<std::uint64_t>(
      saturate_cast<std::uint64_t>(std::ceil(len / (2.0f * w))), 1, kMaxBays);
  const float n = static_cast<float>(bays);
  for (std::uint64_t k = 0; k < bays; ++k) {
    const Vec3f p0 = a + axis * (static_cast<float>(k) / n);
    const Vec3f p1 = a + axis * (static_cast<float>(k + 1) / n);
    // Each brace steps one corner round, so the four wind once about the girder per bay.
    for (int c = 0; c < 4; ++c) {
      tube(mesh, p0 + corner[c], p1 + corner[(c + 1) % 4], 0.063f * w, 0.063f * w, 4, pm.metal,
           false, false);
    }
  }
}

void engine_nozzle(Mesh& mesh, Vec3f p, float r, const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  const Vec3f aft{-1.0f, 0.0f, 0.0f}, fore{1.0f, 0.0f, 0.0f};
  tube(mesh, p + Vec3f{0.5f * r, 0.0f, 0.0f}, p, 1.08f * r, 1.08f * r, 14, pm.trim, false, true);
  revolve_along(mesh, p, aft, {{0.0f, 0.82f * r}, {0.675f * r, 0.9f * r}, {1.5f * r, 1.12f * r}},
                14, pm.metal, true);
  // The exhaust cone fills the bell's mouth and closes back inside it.
  revolve_along(mesh, p - Vec3f{1.47f * r, 0.0f, 0.0f}, fore,
                {{0.0f, 1.06f * r}, {1.05f * r, 0.6f * r}, {1.425f * r, 0.0f}}, 14, pm.glow, true);
  // Position 1.5 r and radius 1.12 r repeat the bell's last profile point, so the lip covers its
  // edge; change them together.
  lathe_ring(mesh, p - Vec3f{1.5f * r, 0.0f, 0.0f}, fore, 1.12f * r, 0.06f * r, 0.05f * r, 14,
             pm.metal);
}

void light_panel(Mesh& mesh, Vec3f p, Vec3f normal, float s, const Material& material, float seed) {
  const Vec3f n = normalise_or_zero(normal);
  if (n == Vec3f{}) return;
  // The helper axis must not be parallel to n, or the cross product vanishes. A panel facing
  // straight up has n.y = 1 and so uses x.
  const Vec3f ref = std::fabs(n.y) >= 0.9f ? Vec3f{1.0f, 0.0f, 0.0f} : Vec3f{0.0f, 1.0f, 0.0f};
  const Vec3f t = normalise_or_zero(cross(n, ref));
  const Vec3f u = normalise_or_zero(cross(n, t));
  const Vec3f c = p + n * (0.08f * s);
  const float saved = mesh.stamp;
  mesh.stamp = seed;
  mesh.quad(c - t * s - u * (0.7f * s), c + t * s - u * (0.7f * s), c + t * s + u * (0.7f * s),
            c - t * s + u * (0.7f * s), n, material);
  mesh.stamp = saved;
}

void scatter_lights(Mesh& mesh, BodyContext& ctx, Vec3f centre, Vec3f radii, std::uint64_t count,
                    float s) {
  const Material light = materials(ctx.palette).light;
  // Only the normal divides by these floored radii; positions use the true ones, so an ellipsoid
  // flattened to zero on one axis keeps its lights in that plane without dividing by zero.
  const Vec3f floor_radii{std::max(radii.x, 0.0001f), std::max(radii.y, 0.0001f),
                          std::max(radii.z, 0.0001f)};
  for (std::uint64_t i = 0; i < count; ++i) {
    // Angle, height and seed are drawn in separate statements, which fixes their order; as
    // arguments of one call, C++ would leave that order open and the same seed could give other
    // lights.
    const float theta = draw(ctx.rng) * kTwoPi;
    // Heights from -0.25 to 0.75: the lights gather on the upper three quarters.
    const float h = draw(ctx.rng) - 0.25f;
    const float ring = std::sqrt(std::max(1.0f - h * h, 0.0f));
    const float seed = draw(ctx.rng);
    const Vec3f e{ring * std::cos(theta), h, ring * std::sin(theta)};
    const Vec3f point = centre + Vec3f{radii.x * e.x, radii.y * e.y, radii.z * e.z} * 1.003f;
    // An ellipsoid's normal is the unit-sphere point divided by the radii, not the direction from
    // the centre. It is not unit length here; light_panel normalises it.
    const Vec3f normal{e.x / floor_radii.x, e.y / floor_radii.y, e.z / floor_radii.z};
    light_panel(mesh, point, normal, s, light, seed);
  }
}

void navigation_lights(Mesh& mesh, Vec3f port, Vec3f starboard, float radius) {
  const float saved = mesh.stamp;
  mesh.stamp = kBlinkStamp;
  ellipsoid(mesh, port, all(radius), 6, kNavRed);
  ellipsoid(mesh, starboard, all(radius), 6, kNavGreen);
  mesh.stamp = saved;
}

}  // namespace qv::meshgen

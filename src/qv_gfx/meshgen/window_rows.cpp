// Lit window rows, flank windows on a box and the missile launcher block.
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_math/convert.h"

namespace qv::meshgen {

namespace {

// Flank windows have one size on every hull, so bigger hulls show more of them.
constexpr float kFlankSpacing = 0.075f;
constexpr float kFlankWidth = 0.032f;
constexpr float kFlankHeight = 0.022f;

}  // namespace

void window_row(Mesh& mesh, Vec3f start, Vec3f direction, Vec3f normal, std::uint64_t count,
                float spacing, float width, float height, const Palette& palette,
                std::uint32_t& rng) {
  if (count == 0) return;
  const Material light = materials(palette).light;
  const Vec3f d = normalise_or_zero(direction);
  Vec3f side = normalise_or_zero(cross(normal, d));
  // A window's upward edge never points down, whichever way the row runs.
  if (side.y < 0.0f) side = -side;
  const Vec3f along = d * (0.5f * width);
  const Vec3f up = side * (0.5f * height);
  const float saved = mesh.stamp;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Each window its own seed, so they light up unevenly.
    mesh.stamp = draw(rng);
    const Vec3f c = start + d * (static_cast<float>(i) * spacing) + normal * 0.004f;
    mesh.quad(c - along - up, c + along - up, c + along + up, c - along + up, normal, light);
    mesh.stamp = saved;
  }
}

void flank_windows(Mesh& mesh, Vec3f c, Vec3f h, std::uint64_t rows, const Palette& palette,
                   std::uint32_t& rng) {
  const std::uint64_t n = saturate_cast<std::uint64_t>(
      std::max(std::floor((2.0f * h.x - kFlankSpacing) / kFlankSpacing), 1.0f));
  // Centred on c.x.
  const float x0 = c.x - (static_cast<float>(n) - 1.0f) * kFlankSpacing / 2.0f;
  for (std::uint64_t i = 0; i < rows; ++i) {
    const float y = c.y + h.y * (0.45f - 0.5f * static_cast<float>(i) / static_cast<float>(rows));
    window_row(mesh, {x0, y, c.z - h.z}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, n, kFlankSpacing,
               kFlankWidth, kFlankHeight, palette, rng);
    window_row(mesh, {x0, y, c.z + h.z}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, n, kFlankSpacing,
               kFlankWidth, kFlankHeight, palette, rng);
  }
}

void missile_block(Mesh& mesh, Vec3f b, float s, const Palette& palette) {
  const PaletteMaterials pm = materials(palette);
  bevel_box(mesh, {b.x, b.y + 0.2f * s, b.z}, {0.9f * s, 0.2f * s, 0.6f * s}, 0.08f * s, pm.trim);
  for (float x : {-0.63f, -0.21f, 0.21f, 0.63f}) {
    for (float z : {-0.38f, 0.0f, 0.38f}) {
      bevel_box(mesh, {b.x + x * s, b.y + 0.41f * s, b.z + z * s},
                {0.16f * s, 0.02f * s, 0.14f * s}, 0.02f * s, pm.metal);
    }
  }
}

}  // namespace qv::meshgen

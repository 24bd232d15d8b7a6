// The record one unit's mesh is built from: style, size, palette and the one random generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/styles.h"

namespace qv {

struct UnitDef;

// Read by the ship plans, the hull parts and the platform bodies; only `rng` changes while a mesh
// is built.
struct BodyContext {
  std::string style;             // the definition's style key, compared whole and case-sensitive
  std::uint64_t size_class = 0;  // 0 scout .. 4 capital
  Palette palette;
  float size = 0.0f;          // S: ship length (or platform span) in model units
  std::uint32_t rng = 1;      // xorshift32 state shared by every part of the mesh
  bool missiles = false;      // the first weapon fires missiles
  std::uint8_t category = 0;  // UnitCategory
};

// The palette colours, each paired with the paint code it always takes.
struct PaletteMaterials {
  Material hull;  // paint 0
  Material trim;  // paint 0
  Material team;  // trim colour as team paint
  Material metal;
  Material glow;
  Material light;
  Material glass;
};

inline constexpr Material kHazardPaint{{0.95f, 0.72f, 0.1f}, paint::kHazard};
inline constexpr Material kNavRed{{1.0f, 0.15f, 0.1f}, paint::kLight};
inline constexpr Material kNavGreen{{0.2f, 1.0f, 0.35f}, paint::kLight};
// Seeds above 100 make paint-3 lights blink.
inline constexpr float kBlinkStamp = 200.0f;

}  // namespace qv

namespace qv::meshgen {

// One xorshift32 step (13, 17, 5) of `state`; returns (state mod 10000) / 10000, in [0, 0.9999].
float draw(std::uint32_t& state);

PaletteMaterials materials(const Palette& palette);

// Scout 0; builder, harvester, light 1; heavy, unique 3; capital 4; everything else 2.
std::uint64_t size_class(std::uint8_t category);
// The ship's beam relative to its style's norm; 1 above category 9.
float width_factor(std::uint8_t category);
// The style's hull half width per unit of ship length, before the category's factor.
float style_width(std::string_view style);
// W = style width x category factor x S.
float hull_half_width(const BodyContext& ctx);

// The context of one definition: palette and style from its style key, S from its radius (2.8
// radii for a ship, 1.25 for a platform), generator from its mesh seed.
BodyContext body_context(const UnitDef& def);

}  // namespace qv::meshgen

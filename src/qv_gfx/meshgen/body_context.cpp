// The unit body context: generator draws, palette materials, size classes and hull widths.
#include "qv_gfx/meshgen/body_context.h"

#include <array>

#include "qv_math/convert.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// Indexed by the raw UnitCategory value, so the entries must stay in the enum's order.
constexpr std::array<float, 10> kWidthFactor = {1.25f, 1.25f, 1.25f, 0.62f, 1.18f,
                                                0.8f,  1.05f, 1.0f,  1.08f, 0.92f};
// Ordered as style_index numbers the styles. If kCount grows without a new entry here, the added
// style silently gets width 0.
constexpr std::array<float, style::kCount> kStyleWidth = {0.115f, 0.13f, 0.125f, 0.088f,
                                                          0.115f, 0.11f, 0.1f};
constexpr float kShipLengthPerRadius = 2.8f;
constexpr float kPlatformSpanPerRadius = 1.25f;

}  // namespace

float draw(std::uint32_t& state) {
  // Zero maps to itself under these shifts, so a zero state would draw 0 forever. From state 1 the
  // step gives 270369, which returns 0.0369.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state % 10000u) / 10000.0f;
}

PaletteMaterials materials(const Palette& p) {
  // Filled by position, so the order must match the fields of PaletteMaterials; the second trim
  // entry is the team material.
  return {{p.hull, paint::kHull},   {p.trim, paint::kHull}, {p.trim, paint::kTeam},
          {p.metal, paint::kMetal}, {p.glow, paint::kGlow}, {p.light, paint::kLight},
          {p.glass, paint::kGlass}};
}

std::uint64_t size_class(std::uint8_t category) {
  switch (static_cast<UnitCategory>(category)) {
    case UnitCategory::Scout:
      return 0;
    case UnitCategory::Builder:
    case UnitCategory::Harvester:
    case UnitCategory::Light:
      return 1;
    case UnitCategory::Heavy:
    case UnitCategory::Unique:
      return 3;
    case UnitCategory::Capital:
      return 4;
    default:
      return 2;
  }
}

float width_factor(std::uint8_t category) {
  return category < kWidthFactor.size() ? kWidthFactor[category] : 1.0f;
}

float style_width(std::string_view style) { return kStyleWidth[style_index(style)]; }

float hull_half_width(const BodyContext& ctx) {
  return style_width(ctx.style) * width_factor(ctx.category) * ctx.size;
}

BodyContext body_context(const UnitDef& def) {
  BodyContext ctx;
  ctx.style = def.style;
  ctx.size_class = size_class(def.category);
  ctx.palette = style_palette(def.style);
  // Setting the low bit keeps the generator off zero; seeds 6 and 7 therefore share one sequence.
  ctx.rng = def.seed | 1u;
  // The empty test must come first, as front() needs an element. An unarmed Line ship thus gets
  // the keel gun in ship_armament.
  ctx.missiles = !def.weapons.empty() && def.weapons.front().projectile == ProjectileKind::Missile;
  ctx.category = def.category;
  // Metres to render units in single precision, in this order, so every build agrees on S.
  const float radius = float_from_fixed(def.radius) / 100.0f;
  // A radius of 50 becomes 0.5 above, giving a ship 1.4 long or a platform 0.625 across.
  ctx.size = radius * (unit_category::is_platform(def.category) ? kPlatformSpanPerRadius
                                                                : kShipLengthPerRadius);
  return ctx;
}

}  // namespace qv::meshgen

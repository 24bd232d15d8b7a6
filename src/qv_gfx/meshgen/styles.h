// Faction styles: the style number the builders switch on and the six-colour palette.
#pragma once

#include <cstdint>
#include <string_view>

#include "qv_gfx/meshgen/vec3f.h"

namespace qv {

// Linear RGB colours, each paired by the builders with a fixed paint code: hull and trim with
// hull plating (trim also as team paint), metal with metal, glow with engine glow, light with
// lights and windows, glass with glass.
struct Palette {
  Vec3f hull;
  Vec3f trim;
  Vec3f metal;
  Vec3f glow;
  Vec3f light;
  Vec3f glass;
};

namespace style {
inline constexpr std::uint8_t kNaval = 0;
inline constexpr std::uint8_t kSleek = 1;
inline constexpr std::uint8_t kIndustrial = 2;
inline constexpr std::uint8_t kArk = 3;
inline constexpr std::uint8_t kOrganic = 4;
inline constexpr std::uint8_t kCrystal = 5;
inline constexpr std::uint8_t kSpire = 6;  // also every unknown style string
inline constexpr std::uint8_t kCount = 7;
}  // namespace style

}  // namespace qv

namespace qv::meshgen {

// Exact, case-sensitive match on the whole string; anything unknown is the spire style.
std::uint8_t style_index(std::string_view style);
Palette style_palette(std::string_view style);

}  // namespace qv::meshgen

// Style names, style numbers and palettes.
#include "qv_gfx/meshgen/styles.h"

#include <array>

namespace qv::meshgen {

namespace {

// Turns a style string into a number and that number into six colours. The number is also the
// subscript into this table, so the rows must stand in the order of the style constants: kArk is 3
// and its colours are the fourth row. A new style needs its constant, its row and its test in
// style_index together, with kCount raised to match.
constexpr std::array<Palette, style::kCount> kPalettes = {{
    // naval
    {{0.5f, 0.53f, 0.57f},
     {0.34f, 0.37f, 0.41f},
     {0.16f, 0.17f, 0.19f},
     {0.45f, 0.7f, 1.0f},
     {1.0f, 0.86f, 0.6f},
     {0.25f, 0.4f, 0.55f}},
    // sleek
    {{0.24f, 0.23f, 0.28f},
     {0.42f, 0.38f, 0.47f},
     {0.1f, 0.09f, 0.12f},
     {0.95f, 0.35f, 1.0f},
     {1.0f, 0.5f, 0.85f},
     {0.5f, 0.25f, 0.55f}},
    // industrial
    {{0.58f, 0.47f, 0.3f},
     {0.38f, 0.36f, 0.33f},
     {0.15f, 0.14f, 0.13f},
     {1.0f, 0.62f, 0.25f},
     {1.0f, 0.8f, 0.45f},
     {0.3f, 0.35f, 0.3f}},
    // ark
    {{0.72f, 0.68f, 0.58f},
     {0.32f, 0.48f, 0.45f},
     {0.17f, 0.2f, 0.2f},
     {0.35f, 1.0f, 0.85f},
     {0.7f, 1.0f, 0.9f},
     {0.3f, 0.6f, 0.6f}},
    // organic
    {{0.27f, 0.33f, 0.2f},
     {0.55f, 0.48f, 0.36f},
     {0.12f, 0.1f, 0.08f},
     {0.6f, 1.0f, 0.25f},
     {0.8f, 1.0f, 0.4f},
     {0.4f, 0.6f, 0.2f}},
    // crystal
    {{0.32f, 0.28f, 0.2f},
     {0.62f, 0.52f, 0.3f},
     {0.12f, 0.11f, 0.09f},
     {0.55f, 0.95f, 1.0f},
     {0.7f, 0.95f, 1.0f},
     {0.45f, 0.85f, 1.0f}},
    // spire and every unknown style
    {{0.82f, 0.78f, 0.7f},
     {0.55f, 0.42f, 0.25f},
     {0.2f, 0.15f, 0.13f},
     {1.0f, 0.45f, 0.3f},
     {1.0f, 0.7f, 0.45f},
     {0.6f, 0.3f, 0.25f}},
}};

}  // namespace

std::uint8_t style_index(std::string_view s) {
  // By length first: at most two names share one.
  switch (s.size()) {
    case 3:
      if (s == "ark") return style::kArk;
      break;
    case 5:
      if (s == "naval") return style::kNaval;
      if (s == "sleek") return style::kSleek;
      break;
    case 7:
      if (s == "organic") return style::kOrganic;
      if (s == "crystal") return style::kCrystal;
      break;
    case 10:
      if (s == "industrial") return style::kIndustrial;
      break;
    default:
      break;
  }
  // "spire" has no test of its own: its five letters lead to case 5, where neither name matches,
  // and it ends here like an empty or misspelt string.
  return style::kSpire;
}

// The subscript is unchecked, which holds because style_index returns nothing outside 0 to 6 and
// the table has seven rows.
Palette style_palette(std::string_view s) { return kPalettes[style_index(s)]; }

}  // namespace qv::meshgen

// Style names: exact matching, the spire fallback and the palettes.
#include "qv_gfx/meshgen/styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace {

using qv::Vec3f;
namespace meshgen = qv::meshgen;

// Index 6 is both the spire's own number and the answer for any name that fails to match, so near
// misses in case, spacing or length all expect 6. The NUL case passes its length of 4 explicitly,
// because a plain C string would end at "ark" and match 3.
TEST(StyleIndex, MatchesWholeNamesExactly) {
  struct Case {
    const char* name;
    std::uint8_t index;
  };
  const Case cases[] = {
      {"naval", 0},   {"sleek", 1}, {"industrial", 2}, {"ark", 3},       {"organic", 4},
      {"crystal", 5}, {"spire", 6}, {"Naval", 6},      {"naval ", 6},    {" ark", 6},
      {"", 6},        {"arc", 6},   {"crystals", 6},   {"industria", 6}, {"CRYSTAL", 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(meshgen::style_index(c.name), c.index) << '"' << c.name << '"';
  // Bytes after an embedded NUL still count.
  EXPECT_EQ(meshgen::style_index(std::string_view("ark\0", 4)), 6);
}

// Exact float comparison of all six colours: one differing component in any slot makes two
// palettes different.
bool same(const qv::Palette& a, const qv::Palette& b) {
  return a.hull == b.hull && a.trim == b.trim && a.metal == b.metal && a.glow == b.glow &&
         a.light == b.light && a.glass == b.glass;
}

TEST(StylePalette, FollowsTheStyleNumber) {
  // Spot checks of one colour per palette slot, across the styles.
  EXPECT_EQ(meshgen::style_palette("naval").hull, (Vec3f{0.5f, 0.53f, 0.57f}));
  EXPECT_EQ(meshgen::style_palette("sleek").glow, (Vec3f{0.95f, 0.35f, 1.0f}));
  EXPECT_EQ(meshgen::style_palette("industrial").metal, (Vec3f{0.15f, 0.14f, 0.13f}));
  EXPECT_EQ(meshgen::style_palette("ark").trim, (Vec3f{0.32f, 0.48f, 0.45f}));
  EXPECT_EQ(meshgen::style_palette("organic").light, (Vec3f{0.8f, 1.0f, 0.4f}));
  EXPECT_EQ(meshgen::style_palette("crystal").glass, (Vec3f{0.45f, 0.85f, 1.0f}));
  EXPECT_EQ(meshgen::style_palette("spire").hull, (Vec3f{0.82f, 0.78f, 0.7f}));

  const char* names[] = {"naval", "sleek", "industrial", "ark", "organic", "crystal", "spire"};
  // With j below i each of the 21 pairs is compared once and no palette meets itself, so a style
  // that wrongly fell back to the spire palette would fail here.
  for (std::size_t i = 0; i < 7; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(same(meshgen::style_palette(names[i]), meshgen::style_palette(names[j])));
    }
  }
  // Unknown names take the spire palette, in step with the index 6 they get above.
  for (const char* other : {"", "Naval", "naval ", "ORGANIC"}) {
    EXPECT_TRUE(same(meshgen::style_palette(other), meshgen::style_palette("spire"))) << other;
  }
}

}  // namespace

// Orbital ring pieces: the generator seed, the deck shared by the first three variants, the end
// wall, the deck's measures and the frame the details are laid in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh_checks.h"
#include "platform_fixtures.h"
#include "qv_gfx/meshgen/body_context.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "unit_fixtures.h"

namespace {

using qv::Mesh;
using qv::MeshVertex;
using qv::Vec3f;
namespace meshgen = qv::meshgen;

constexpr float kStamp = 0.31f;
constexpr float kHalfSpan = 0.06544985f;

std::vector<float> light_seeds(const Mesh& m) {
  std::vector<float> seeds;
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    if (qv::test::lit_panel_vertex(m.vertices[i], kStamp)) seeds.push_back(m.vertices[i].seed);
  }
  return seeds;
}

float widest_angle(const Mesh& m) {
  float widest = 0.0f;
  for (const MeshVertex& v : m.vertices) {
    widest = std::max(widest, std::fabs(std::atan2(v.pos.z, v.pos.x)));
  }
  return widest;
}

bool has_centre_light(const std::string& style) {
  return style == "naval" || style == "sleek" || style == "ark";
}

TEST(RingPiece, SideLightSeedsDependOnlyOnVariantAndStyleLength) {
  // Two side lights per step in naval, sleek and spire, plus a centre light in variant 0 for
  // naval and sleek; five-letter styles share their seeds.
  const std::vector<float> naval = light_seeds(meshgen::style_mesh("naval", 0));
  const std::vector<float> sleek = light_seeds(meshgen::style_mesh("sleek", 0));
  const std::vector<float> spire = light_seeds(meshgen::style_mesh("spire", 0));
  ASSERT_EQ(naval.size(), 4 * (8 + 1));
  ASSERT_EQ(sleek.size(), 4 * (8 + 1));
  ASSERT_EQ(spire.size(), 4 * 8);
  EXPECT_EQ(naval, sleek);
  EXPECT_TRUE(std::equal(spire.begin(), spire.end(), naval.begin()));
  EXPECT_TRUE(light_seeds(meshgen::style_mesh("industrial", 0)).empty());
  EXPECT_NE(light_seeds(meshgen::style_mesh("naval", 2)), naval);
  // The generator starts at ((variant x 0x1EEF + length x 0x83) AND NOT 1) XOR 0x9E37: 0x9CB9 for
  // a five-letter style's variant 0 and 0xDE5B for its variant 2.
  for (const auto& [variant, state] : {std::pair{0u, 0x9CB9u}, std::pair{2u, 0xDE5Bu}}) {
    std::uint32_t s = state;
    EXPECT_EQ(light_seeds(meshgen::style_mesh("naval", variant)).front(), meshgen::draw(s));
  }

  // Unknown keys build the spire piece; one of the same length draws the same too.
  EXPECT_TRUE(
      qv::test::same_bytes(meshgen::style_mesh("Spire", 1), meshgen::style_mesh("spire", 1)));
  EXPECT_FALSE(
      qv::test::same_bytes(meshgen::style_mesh("cathedral", 1), meshgen::style_mesh("spire", 1)));
}

TEST(RingPiece, FirstThreeVariantsShareTheDeckAndTheEndWallHasNone) {
  for (std::string_view name : meshgen::kRingStyles) {
    const std::string style(name);
    SCOPED_TRACE(style);
    const Mesh v0 = meshgen::style_mesh(style, 0);
    const std::size_t deck = v0.vertices.size() - (has_centre_light(style) ? 4 : 0);
    for (std::uint32_t variant : {1u, 2u}) {
      const Mesh v = meshgen::style_mesh(style, variant);
      ASSERT_GT(v.vertices.size(), deck);
      for (std::size_t i = 0; i < deck; ++i) {
        ASSERT_EQ(v.vertices[i].pos, v0.vertices[i].pos) << variant << " " << i;
      }
      // The deck runs to the ends of the span (rails and nodules a little past them); the
      // details stay near the middle.
      EXPECT_GE(widest_angle(v), kHalfSpan - 1e-5f);
    }
    const Mesh wall = meshgen::style_mesh(style, 3);
    EXPECT_LT(widest_angle(wall), 0.05f);
    EXPECT_TRUE(light_seeds(wall).empty());
    // Organic and crystal decks are bare rails: no lights at all.
    if (style == "organic" || style == "crystal") {
      EXPECT_EQ(qv::test::count_vertices(
                    v0, [](const MeshVertex& v) { return v.paint == qv::paint::kLight; }),
                0U);
    }
  }
}

TEST(RingPiece, NavalDeckMeasures) {
  // Walls at 24 -+ 1.4, top at 0.14 with the team stripe and centre strip just above, bottom at
  // -0.26.
  const Mesh m = meshgen::style_mesh("naval", 0);
  float r_lo = 1e9f, r_hi = 0.0f, y_lo = 1e9f, y_hi = -1e9f;
  for (const MeshVertex& v : m.vertices) {
    if (v.paint == qv::paint::kLight) continue;
    const float r = std::hypot(v.pos.x, v.pos.z);
    r_lo = std::min(r_lo, r);
    r_hi = std::max(r_hi, r);
    y_lo = std::min(y_lo, v.pos.y);
    y_hi = std::max(y_hi, v.pos.y);
  }
  EXPECT_NEAR(r_lo, 22.6f, 1e-4f);
  EXPECT_NEAR(r_hi, 25.4f, 1e-4f);
  EXPECT_NEAR(y_lo, -0.26f, 1e-6f);
  EXPECT_NEAR(y_hi, 0.15f, 1e-6f);
  const qv::PaletteMaterials pm = meshgen::materials(meshgen::style_palette("naval"));
  for (const MeshVertex& v : m.vertices) {
    if (qv::test::same_material(v, pm.trim)) {
      EXPECT_NEAR(v.pos.y, 0.14f, 1e-6f);
    }
  }
}

TEST(RingPiece, DetailsStandInTheDetailFrame) {
  // A local point (x, y, z) lands at (24 - z, h + y, x), h = 0.14 for variants 1 and 2 (also on
  // the lower sleek deck) and 0 for the end wall.
  struct Case {
    const char* style;
    std::uint32_t variant;
    Vec3f colour;
    std::vector<Vec3f> centres;
  };
  const Vec3f warm{1.0f, 0.85f, 0.55f}, cool{0.6f, 0.85f, 1.0f}, beacon{1.0f, 0.8f, 0.45f};
  const Case cases[] = {
      {"ark", 1, {1.0f, 0.7f, 0.35f}, {{24.0f, 0.74f, 0.7f}}},
      {"ark", 3, beacon, {{24.0f, 0.75f, 0.0f}}},
      {"industrial", 3, beacon, {{24.0f, 0.75f, 0.0f}}},
      {"sleek", 2, warm, {{24.88f, 0.88f, 0.0f}}},  // the mast at local z = -0.8 w, w = 1.1
      {"sleek", 2, cool, {{23.12f, 0.88f, 0.0f}}},
      {"naval", 2, warm, {{25.12f, 0.88f, 0.0f}}},
      {"spire", 1, {1.0f, 0.55f, 0.3f}, {{24.0f, 1.74f, 0.5f}}},
      {"naval", 1, beacon, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.variant));
    const std::vector<Vec3f> lights =
        qv::test::blinking_lights(meshgen::style_mesh(c.style, c.variant), c.colour);
    ASSERT_EQ(lights.size(), c.centres.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
      EXPECT_NEAR(length(lights[i] - c.centres[i]), 0.0f, 1e-5f);
    }
  }
}

}  // namespace

// The start-up mesh list: its length and order, and every mesh in it sound and rebuilt byte for
// byte.
#include "qv_gfx/meshgen/mesh_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_checks.h"
#include "qv_data/data.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace {

using qv::Mesh;
namespace meshgen = qv::meshgen;

TEST(MeshList, UnitsThenBustsThenRingPiecesEachSoundAndRebuiltIdentically) {
  const qv::Defs defs = qv::data::build_defs();
  const std::vector<Mesh> list = meshgen::mesh_list(defs);
  const std::size_t n = defs.units.size();
  ASSERT_EQ(n, 155U);  // 71 ships and 84 platforms
  ASSERT_EQ(list.size(), n + 9 + 7 * 4);

  // Each entry must equal its builder's mesh made afresh: this checks the order and that a second
  // build gives the same bytes.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string what = "unit " + defs.units[i].key;
    qv::test::expect_sound_mesh(list[i], what);
    EXPECT_FALSE(list[i].vertices.empty()) << what;
    EXPECT_TRUE(qv::test::same_bytes(list[i], meshgen::unit_mesh(defs.units[i]))) << what;
  }
  for (std::uint32_t b = 0; b < 9; ++b) {
    const std::string what = "bust " + std::to_string(b);
    qv::test::expect_sound_mesh(list[n + b], what);
    EXPECT_TRUE(qv::test::same_bytes(list[n + b], meshgen::bust_mesh(b))) << what;
  }
  for (std::uint8_t s = 0; s < 7; ++s) {
    const std::string_view style = meshgen::kRingStyles[s];
    ASSERT_EQ(meshgen::style_index(style), s);
    for (std::uint32_t v = 0; v < 4; ++v) {
      const std::string what = "ring " + std::string(style) + " " + std::to_string(v);
      const Mesh& piece = list[meshgen::ring_piece_id(n, s, v)];
      qv::test::expect_sound_mesh(piece, what);
      EXPECT_EQ(meshgen::ring_piece_id(n, s, v), n + 9 + 4 * s + v);
      EXPECT_TRUE(qv::test::same_bytes(piece, meshgen::style_mesh(style, v))) << what;
    }
  }
}

}  // namespace

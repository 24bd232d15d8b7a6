// Icon, portrait-tile and film-clip quads, and the upload slots that carry pictures to the
// renderer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "qv_gfx/ui/ui.h"

namespace {

using qv::PortraitTile;
using qv::UiBatch;
using qv::UiVertex;
using Rgba = std::array<float, 4>;
namespace ui = qv::ui;

// The four channels all differ, so a swapped or dropped channel fails the colour check in
// expect_quad.
constexpr Rgba kTint{0.5f, 0.6f, 0.7f, 0.8f};

// Expected texture corners. The whole part of u tells the pictures apart: icons lie between 2 and
// 3, portrait tiles and clip frames between 4 and 5, while v stays within 0 to 1.
struct UvBox {
  float left, top, right, bottom;
};

// The suite shares one batch, and SetUp puts back the fields these tests write, so no test depends
// on what ran before it.
class UiQuads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { batch_ = new UiBatch(); }
  static void TearDownTestSuite() {
    delete batch_;
    batch_ = nullptr;
  }
  void SetUp() override {
    batch_->vertices.clear();
    batch_->portrait_tiles.clear();
    batch_->clip_frame.reset();
    // Side 0 is the state before the renderer has reported a texture, so a test that expects a
    // portrait or clip quad has to set the side first.
    batch_->portrait_side = 0;
  }
  UiBatch& b() { return *batch_; }
  const std::vector<UiVertex>& v() { return batch_->vertices; }

  // One quad (x, y, w, h) with the given texture corners and the tint on every vertex.
  void expect_quad(float x, float y, float w, float h, const UvBox& uv, float tol = 1e-5f) {
    // Exactly six vertices are wanted, so callers clear the batch between draws. The assert also
    // returns before the loop can index past the end.
    ASSERT_EQ(v().size(), 6U);
    // Two triangles share the diagonal from top-left to bottom-right; a change of vertex order in
    // the batch has to be repeated here.
    const std::array<std::array<float, 4>, 6> want{{{x, y, uv.left, uv.top},
                                                    {x + w, y, uv.right, uv.top},
                                                    {x + w, y + h, uv.right, uv.bottom},
                                                    {x, y, uv.left, uv.top},
                                                    {x + w, y + h, uv.right, uv.bottom},
                                                    {x, y + h, uv.left, uv.bottom}}};
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(v()[i].pos[0], want[i][0]);
      EXPECT_FLOAT_EQ(v()[i].pos[1], want[i][1]);
      // Texture corners get a tolerance because many expected values are decimals rounded to four
      // or five places.
      EXPECT_NEAR(v()[i].uv[0], want[i][2], tol);
      EXPECT_NEAR(v()[i].uv[1], want[i][3], tol);
      EXPECT_EQ(v()[i].color, kTint);
    }
  }
  static UiBatch* batch_;
};
UiBatch* UiQuads::batch_ = nullptr;

// Icons sit in a 16 x 16 grid, row by row. Icon 37 is column 5 of row 2, so its left edge is 2 +
// 5/16 + 1/4096 = 2.31274 and its top 2/16 + 1/4096 = 0.12524.
TEST_F(UiQuads, IconsAddressTheirCellInsetByHalfATexel) {
  ui::draw_icon(b(), 10, 20, 64, 48, 37, kTint);
  expect_quad(10, 20, 64, 48, {2.3127f, 0.1252f, 2.3748f, 0.1873f}, 5e-5f);
  b().vertices.clear();
  ui::draw_icon(b(), 0, 0, 8, 8, 0, kTint);
  expect_quad(0, 0, 8, 8,
              {2 + 1 / 4096.0f, 1 / 4096.0f, 2.0625f - 1 / 4096.0f, 0.0625f - 1 / 4096.0f});
  b().vertices.clear();
  // The last icon is column 15 of row 15; the inset keeps its right edge just short of 3, where
  // the u range of icons ends.
  ui::draw_icon(b(), 0, 0, 8, 8, 255, kTint);
  expect_quad(0, 0, 8, 8,
              {2.9375f + 1 / 4096.0f, 0.9375f + 1 / 4096.0f, 3 - 1 / 4096.0f, 1 - 1 / 4096.0f});
}

// The crop is a square of zoom times the tile side, and panning can move it only as far as the
// tile's edge. At zoom 0.5 a quarter tile is free on each side, so pan 0.9 moves the left edge to
// 4.625 + 0.25 x 0.125 + 0.03125 = 4.6875, plus the half texel C.
TEST_F(UiQuads, PortraitTilesCropAClampedSquareOfTheirTile) {
  struct Case {
    float zoom, pan_x, pan_y;
    UvBox uv;
  };
  // S = 2048: eight tiles a row, so tile 5 is column 5 of row 0; B = 0.125, C = 0.5 / 2048.
  const Case cases[] = {
      {1.0f, 0.0f, 0.0f, {4.62524f, 0.00024f, 4.74976f, 0.12476f}},
      {0.5f, 0.0f, 0.0f, {4.65649f, 0.03149f, 4.71851f, 0.09351f}},   // the central half
      {0.5f, 0.9f, 0.0f, {4.68774f, 0.03149f, 4.74976f, 0.09351f}},   // stops at the right edge
      {0.5f, 0.0f, -0.9f, {4.65649f, 0.00024f, 4.71851f, 0.06226f}},  // and at the top
      {0.1f, 0.0f, 0.0f, {4.67524f, 0.05024f, 4.69976f, 0.07476f}},   // shown as zoom 0.2
      {2.0f, 0.3f, 0.0f, {4.62524f, 0.00024f, 4.74976f, 0.12476f}},   // shown as 1: no room to pan
  };
  b().portrait_side = 2048;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " pan " << c.pan_x << "," << c.pan_y);
    b().vertices.clear();
    ui::draw_portrait_tile(b(), 1, 2, 100, 100, 5, c.zoom, c.pan_x, c.pan_y, kTint);
    expect_quad(1, 2, 100, 100, c.uv);
  }

  // Rows: with S = 512 there are two tiles a row, so tile 3 is column 1 of row 1.
  b().vertices.clear();
  b().portrait_side = 512;
  ui::draw_portrait_tile(b(), 0, 0, 10, 10, 3, 1, 0, 0, kTint);
  const float c = 0.5f / 512;
  expect_quad(0, 0, 10, 10, {4.5f + c, 0.5f + c, 5 - c, 1 - c});
}

// The frame takes the top 288 rows of the bottom-right 512 x 512 square. In a texture of side 512
// that square is the whole texture, so u spans 4 to 5 less half a texel at each end.
TEST_F(UiQuads, ClipFrameShowsTheReservedCornerOfTheTexture) {
  b().portrait_side = 512;
  ui::draw_clip_frame(b(), 5, 6, 512, 288, kTint);
  expect_quad(5, 6, 512, 288, {4.00098f, 0.00098f, 4.99902f, 288 / 512.0f - 0.5f / 512});

  b().vertices.clear();
  b().portrait_side = 2048;
  ui::draw_clip_frame(b(), 0, 0, 10, 10, kTint);
  const float c = 0.5f / 2048;
  expect_quad(0, 0, 10, 10, {4.75f + c, 0.75f + c, 5 - c, (1536 + 288) / 2048.0f - c});
}

TEST_F(UiQuads, NothingIsDrawnBeforeTheRendererReportsABigEnoughTexture) {
  ui::draw_portrait_tile(b(), 0, 0, 10, 10, 0, 1, 0, 0, kTint);
  ui::draw_clip_frame(b(), 0, 0, 10, 10, kTint);
  EXPECT_TRUE(v().empty());
  // A side of 256 holds one portrait tile but not a frame 512 wide, so the frame is still refused
  // while tile 0 is drawn.
  b().portrait_side = 256;
  ui::draw_clip_frame(b(), 0, 0, 10, 10, kTint);
  EXPECT_TRUE(v().empty());
  ui::draw_portrait_tile(b(), 0, 0, 10, 10, 0, 1, 0, 0, kTint);
  EXPECT_EQ(v().size(), 6U);
}

TEST_F(UiQuads, UploadSlotsQueueTilesInOrderAndKeepOnlyTheLatestFrame) {
  ui::queue_portrait_tile(b(), 7, std::vector<std::uint8_t>(qv::kPortraitTileBytes, 1));
  // Queueing does not check the length: this 10-byte picture is stored like a full one, and
  // portrait_tile_fits is what turns such a tile down.
  ui::queue_portrait_tile(b(), 2, std::vector<std::uint8_t>(10, 2));
  ASSERT_EQ(b().portrait_tiles.size(), 2U);
  EXPECT_EQ(b().portrait_tiles[0].index, 7U);
  EXPECT_EQ(b().portrait_tiles[1].pixels.front(), 2);

  ui::set_clip_frame(b(), std::vector<std::uint8_t>(qv::kClipFrameBytes, 3));
  ui::set_clip_frame(b(), std::vector<std::uint8_t>(qv::kClipFrameBytes, 4));
  ASSERT_TRUE(b().clip_frame.has_value());
  EXPECT_EQ(b().clip_frame->front(), 4);

  // What the renderer accepts: tiles inside the n x n grid with exactly 256 x 256 RGBA pixels,
  // frames of exactly 512 x 288 RGBA once the texture is at least 512.
  const std::vector<std::uint8_t> tile_pixels(qv::kPortraitTileBytes);
  // A side of 2048 gives 2048 / 256 = 8 tiles a row and 64 in all, so 63 is the last index that
  // fits.
  EXPECT_TRUE(ui::portrait_tile_fits(PortraitTile{63, tile_pixels}, 2048));
  EXPECT_FALSE(ui::portrait_tile_fits(PortraitTile{64, tile_pixels}, 2048));
  EXPECT_FALSE(ui::portrait_tile_fits(PortraitTile{0, tile_pixels}, 0));
  EXPECT_FALSE(ui::portrait_tile_fits(PortraitTile{0, std::vector<std::uint8_t>(10)}, 2048));
  EXPECT_TRUE(ui::clip_frame_fits(*b().clip_frame, 512));
  EXPECT_FALSE(ui::clip_frame_fits(*b().clip_frame, 256));
  EXPECT_FALSE(ui::clip_frame_fits(tile_pixels, 2048));

  // Tile 11 is column 3 of row 1, which gives texel (3 x 256, 256).
  EXPECT_EQ(ui::portrait_tile_origin(11, 2048), (std::array<std::uint32_t, 2>{768, 256}));
  // The reserved square starts 512 texels before the far edge on both axes: 2048 - 512 = 1536.
  EXPECT_EQ(ui::clip_frame_origin(2048), (std::array<std::uint32_t, 2>{1536, 1536}));
  EXPECT_EQ(ui::clip_frame_origin(512), (std::array<std::uint32_t, 2>{0, 0}));
}

}  // namespace

// Picture quads (unit icons, portrait tiles, the film-clip frame) and the batch's upload slots
// that carry portraits and film frames to the renderer.
#include <algorithm>
#include <cmath>
#include <utility>

#include "qv_gfx/ui/ui.h"
#include "qv_gfx/ui/ui_append.h"

namespace qv::ui {
namespace {

// The shader reads the icon atlas at uv - (2, 0) and the portraits texture at uv - (4, 0).
constexpr float kIconAtlasU = 2.0f;
constexpr float kPortraitsU = 4.0f;
// The row in draw_icon comes from a shift by 4, so this value and that shift have to change
// together. The column mask also needs it to stay a power of two.
constexpr std::uint32_t kIconGrid = 16;
// Half a texel of the 2048-texel icon atlas: keeps linear filtering inside the cell.
constexpr float kIconInset = 1.0f / 4096.0f;
constexpr std::uint32_t kClipCorner = 512;

}  // namespace

void draw_icon(UiBatch& batch, float x, float y, float w, float h, std::uint32_t icon,
               const std::array<float, 4>& tint) {
  // Icons are numbered row by row: 35 is column 3 (35 & 15), row 2 (35 >> 4). Indexes 0 to 255
  // cover the grid.
  const auto col = static_cast<float>(icon & (kIconGrid - 1));
  const auto row = static_cast<float>(icon >> 4);
  const float cell = static_cast<float>(kIconGrid);
  const detail::UvRect uv{kIconAtlasU + col / cell + kIconInset, row / cell + kIconInset,
                          kIconAtlasU + (col + 1.0f) / cell - kIconInset,
                          (row + 1.0f) / cell - kIconInset};
  detail::push_rect(batch, x, y, w, h, uv, tint);
}

void draw_portrait_tile(UiBatch& batch, float x, float y, float w, float h, std::uint32_t tile,
                        float zoom, float pan_x, float pan_y, const std::array<float, 4>& tint) {
  const std::uint32_t side = batch.portrait_side;
  if (side == 0) return;
  // The floor of 1 keeps the modulo and division below defined when the texture is narrower than
  // one tile.
  const std::uint32_t per_row = std::max<std::uint32_t>(side / kPortraitTileSide, 1);
  // NaN zoom shows the whole tile and NaN pan keeps the crop centred.
  const float z = std::isnan(zoom) ? 1.0f : std::clamp(zoom, 0.2f, 1.0f);
  // Zoom is the share of the tile's side that stays visible, and pan moves the crop from its
  // centre in the same unit. Zoom 0.5 leaves 0.5 spare, so the centred offset is 0.25; pan 0.1
  // makes it 0.35, while pan 0.4 stops at 0.5, where the crop touches the tile's edge.
  const float spare = 1.0f - z;
  const float ox =
      detail::clamp_or_low(spare / 2.0f + (std::isnan(pan_x) ? 0.0f : pan_x), 0.0f, spare);
  const float oy =
      detail::clamp_or_low(spare / 2.0f + (std::isnan(pan_y) ? 0.0f : pan_y), 0.0f, spare);
  const auto col = static_cast<float>(tile % per_row);
  const auto row = static_cast<float>(tile / per_row);
  const float s = static_cast<float>(side);
  const float b = static_cast<float>(kPortraitTileSide) / s;
  // Half a texel, taken off each side of the crop so that linear filtering does not blend in the
  // neighbouring tile.
  const float c = 0.5f / s;
  const detail::UvRect uv{kPortraitsU + (col + ox) * b + c, (row + oy) * b + c,
                          kPortraitsU + (col + ox + z) * b - c, (row + oy + z) * b - c};
  detail::push_rect(batch, x, y, w, h, uv, tint);
}

void draw_clip_frame(UiBatch& batch, float x, float y, float w, float h,
                     const std::array<float, 4>& tint) {
  const std::uint32_t side = batch.portrait_side;
  // Below this size the unsigned subtraction that finds the corner would wrap around.
  if (side < kClipCorner) return;
  const float s = static_cast<float>(side);
  const float corner = static_cast<float>(side - kClipCorner);
  // The frame starts at the corner square's top-left, runs to the texture's right edge and is
  // kClipFrameHeight rows tall. For a side of 2048 the corner is 1536, so u runs from 4.75 to 5,
  // less half a texel at each end.
  const detail::UvRect uv{kPortraitsU + corner / s + 0.5f / s, corner / s + 0.5f / s,
                          kPortraitsU + 1.0f - 0.5f / s,
                          (corner + static_cast<float>(kClipFrameHeight)) / s - 0.5f / s};
  detail::push_rect(batch, x, y, w, h, uv, tint);
}

// Tiles are appended without checking index or size; portrait_tile_fits is the separate test for
// both.
void queue_portrait_tile(UiBatch& batch, std::uint32_t index, std::vector<std::uint8_t> pixels) {
  batch.portrait_tiles.push_back(PortraitTile{index, std::move(pixels)});
}

// There is one slot, so a second call replaces the frame set before it.
void set_clip_frame(UiBatch& batch, std::vector<std::uint8_t> pixels) {
  batch.clip_frame = std::move(pixels);
}

bool portrait_tile_fits(const PortraitTile& tile, std::uint32_t portrait_side) {
  // No floor of 1 here, unlike portrait_tile_origin: a texture smaller than a tile gives 0 and no
  // index fits. The 64-bit type keeps the square from overflowing.
  const std::uint64_t per_row = portrait_side / kPortraitTileSide;
  return tile.index < per_row * per_row && tile.pixels.size() == kPortraitTileBytes;
}

bool clip_frame_fits(std::span<const std::uint8_t> pixels, std::uint32_t portrait_side) {
  return portrait_side >= kClipCorner && pixels.size() == kClipFrameBytes;
}

// Must use the same row-by-row numbering as draw_portrait_tile, or a tile would be drawn from a
// place it was not written to. With 4 tiles per row, index 6 lands in column 2, row 1.
std::array<std::uint32_t, 2> portrait_tile_origin(std::uint32_t index,
                                                  std::uint32_t portrait_side) {
  const std::uint32_t per_row = std::max<std::uint32_t>(portrait_side / kPortraitTileSide, 1);
  return {(index % per_row) * kPortraitTileSide, (index / per_row) * kPortraitTileSide};
}

std::array<std::uint32_t, 2> clip_frame_origin(std::uint32_t portrait_side) {
  // A side too small for the corner gives (0, 0) instead of a wrapped value; clip_frame_fits
  // rejects such a side.
  const std::uint32_t corner = portrait_side >= kClipCorner ? portrait_side - kClipCorner : 0;
  return {corner, corner};
}

}  // namespace qv::ui

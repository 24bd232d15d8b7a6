// The immediate-mode 2D batch every screen draws into each frame, and the ui drawing calls:
// shapes, text, and icon, portrait and film-clip quads.
//
// Positions are pixels from the window's top-left corner, y down; angles are radians from +x,
// growing clockwise on screen; colours are straight RGBA in 0..1. Every call appends whole
// triangles at the end of the vertex list and never touches what is already there; nothing is
// clipped or validated, so a negative width or height simply mirrors the quad.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qv_gfx/ui/text.h"
#include "qv_gfx/ui/ui_vertex.h"

namespace qv {

// One 256 x 256 portrait image waiting to be copied into the portraits texture.
struct PortraitTile {
  std::uint32_t index = 0;           // tile number in the portraits texture
  std::vector<std::uint8_t> pixels;  // RGBA8, rows top to bottom: kPortraitTileBytes
};

inline constexpr std::uint32_t kPortraitTileSide = 256;
inline constexpr std::size_t kPortraitTileBytes =
    std::size_t{kPortraitTileSide} * kPortraitTileSide * 4;
// The film-clip frame lives in the top rows of the portraits texture's bottom-right 512 x 512.
inline constexpr std::uint32_t kClipFrameWidth = 512;
inline constexpr std::uint32_t kClipFrameHeight = 288;
inline constexpr std::size_t kClipFrameBytes = std::size_t{kClipFrameWidth} * kClipFrameHeight * 4;

inline constexpr std::size_t kUiBatchStartVertices = 20'000;

struct UiBatch {
  // Room for 20,000 vertices, a fresh text system, nothing queued, scale 1, portrait side 0.
  UiBatch();
  static UiBatch create() { return UiBatch(); }

  std::vector<UiVertex> vertices;  // this frame's triangles; emptied (not freed) every frame
  TextSystem text;
  std::vector<PortraitTile> portrait_tiles;             // uploads in arrival order
  std::optional<std::vector<std::uint8_t>> clip_frame;  // at most one pending film frame
  float scale = 1.0f;                                   // clamp(window height / 1080, 0.6, 2)
  std::uint32_t portrait_side = 0;  // side of the renderer's portraits texture; 0 before it ran
};

}  // namespace qv

namespace qv::ui {

// --- shapes ---------------------------------------------------------------------------------

void fill_rect(UiBatch& batch, float x, float y, float w, float h,
               const std::array<float, 4>& color);
// Four bars inside the rectangle: top, bottom, left, right.
void draw_rect_outline(UiBatch& batch, float x, float y, float w, float h, float thickness,
                       const std::array<float, 4>& color);
// Translucent black background, then the first clamp(fraction, 0, 1) of the width in the colour.
void draw_bar(UiBatch& batch, float x, float y, float w, float h, float fraction,
              const std::array<float, 4>& color);
void draw_gradient_v(UiBatch& batch, float x, float y, float w, float h,
                     const std::array<float, 4>& top, const std::array<float, 4>& bottom);
void draw_gradient_h(UiBatch& batch, float x, float y, float w, float h,
                     const std::array<float, 4>& left, const std::array<float, 4>& right);
void draw_triangle(UiBatch& batch, std::array<float, 2> p0, std::array<float, 2> p1,
                   std::array<float, 2> p2, const std::array<float, 4>& color);
void draw_triangle_colored(UiBatch& batch, std::array<float, 2> p0, std::array<float, 2> p1,
                           std::array<float, 2> p2, const std::array<float, 4>& c0,
                           const std::array<float, 4>& c1, const std::array<float, 4>& c2);
// A stroke quad centred on the segment; equal end points give six copies of the point.
void draw_line(UiBatch& batch, float x0, float y0, float x1, float y1, float thickness,
               const std::array<float, 4>& color);
// A stroke for every edge including the closing one; nothing for no points.
void draw_polygon_outline(UiBatch& batch, std::span<const std::array<float, 2>> points,
                          float thickness, const std::array<float, 4>& color);
// A triangle fan from the first point; nothing for fewer than three.
void fill_convex(UiBatch& batch, std::span<const std::array<float, 2>> points,
                 const std::array<float, 4>& color);
// 24 independent strokes centred on the radius.
void draw_circle(UiBatch& batch, float cx, float cy, float radius, float thickness,
                 const std::array<float, 4>& color);
// 16 triangles around the centre.
void fill_circle(UiBatch& batch, float cx, float cy, float radius,
                 const std::array<float, 4>& color);
// A band from start to end (either direction), 2 to 64 segments, 48 per full turn.
void draw_arc(UiBatch& batch, float cx, float cy, float radius, float thickness, float start,
              float end, const std::array<float, 4>& color);
// An octagon with all four corners cut; the 1-pixel outline only when its alpha is above 0.
void draw_chamfered_panel(UiBatch& batch, float x, float y, float w, float h, float chamfer,
                          const std::array<float, 4>& fill, const std::array<float, 4>& outline);
// The game's standard dark panel: top-left and bottom-right corners cut, a sheen along the top,
// an outline and, with accent, a short orange bar at the top left.
void draw_styled_panel(UiBatch& batch, float x, float y, float w, float h, float chamfer,
                       bool accent);
// draw_styled_panel with chamfer 8 and the accent.
void draw_panel(UiBatch& batch, float x, float y, float w, float h);
// Red at 0, orange at 0.5, green at 1 (clamped); the colour of a readout's current / maximum.
std::array<float, 4> ramp_color(float t);

// --- text -----------------------------------------------------------------------------------
// y is the top of the line; the baseline is 0.82 x size below it and wrapped lines advance by
// 1.2 x size. Glyphs are rasterised at round(size) pixels, at least 6. Text is UTF-8.

// Returns the pen position after the last glyph minus x.
float draw_text_font(UiBatch& batch, float x, float y, float size,
                     const std::array<float, 4>& color, std::string_view text, std::uint8_t font);
float draw_text(UiBatch& batch, float x, float y, float size, const std::array<float, 4>& color,
                std::string_view text);
// Font 0, ending at right_x.
float draw_text_right(UiBatch& batch, float right_x, float y, float size,
                      const std::array<float, 4>& color, std::string_view text);
float draw_text_centered(UiBatch& batch, float centre_x, float y, float size,
                         const std::array<float, 4>& color, std::string_view text,
                         std::uint8_t font);
// The sum of the glyph advances, unrounded; caches glyphs it has not seen.
float measure_text(UiBatch& batch, std::string_view text, float size, std::uint8_t font);
// Font 0, wrapped at spaces to max_width and at every line feed; a word wider than max_width
// stands alone. Returns the height used: lines x 1.2 x size.
float draw_wrapped_text(UiBatch& batch, float x, float y, float max_width, float size,
                        const std::array<float, 4>& color, std::string_view text);
// What draw_wrapped_text would return, drawing nothing.
float wrapped_text_height(UiBatch& batch, float max_width, float size, std::string_view text);

// --- icon, portrait and film-clip quads -------------------------------------------------------

// Cell i of the 16 x 16 icon atlas (column i & 15, row i >> 4).
void draw_icon(UiBatch& batch, float x, float y, float w, float h, std::uint32_t icon,
               const std::array<float, 4>& tint);
// A square crop of portrait tile `tile`: zoom is the shown fraction of its side (0.2..1), pan
// moves the crop from the centre in tile units, never past the tile's edge. Nothing before the
// renderer has reported its portraits texture.
void draw_portrait_tile(UiBatch& batch, float x, float y, float w, float h, std::uint32_t tile,
                        float zoom, float pan_x, float pan_y, const std::array<float, 4>& tint);
// Whatever film frame the portraits texture's reserved corner holds; nothing while the texture
// is smaller than 512.
void draw_clip_frame(UiBatch& batch, float x, float y, float w, float h,
                     const std::array<float, 4>& tint);

// --- upload slots ---------------------------------------------------------------------------

// Queues a decoded portrait for the renderer to copy into tile `index`.
void queue_portrait_tile(UiBatch& batch, std::uint32_t index, std::vector<std::uint8_t> pixels);
// Stores the film frame to show next, replacing one still pending.
void set_clip_frame(UiBatch& batch, std::vector<std::uint8_t> pixels);
// Whether the renderer copies a tile or frame into a portraits texture of this side; anything
// else is dropped without a message.
bool portrait_tile_fits(const PortraitTile& tile, std::uint32_t portrait_side);
bool clip_frame_fits(std::span<const std::uint8_t> pixels, std::uint32_t portrait_side);
// Texel origin of tile `index` and of the film frame in a portraits texture of this side.
std::array<std::uint32_t, 2> portrait_tile_origin(std::uint32_t index, std::uint32_t portrait_side);
std::array<std::uint32_t, 2> clip_frame_origin(std::uint32_t portrait_side);

}  // namespace qv::ui

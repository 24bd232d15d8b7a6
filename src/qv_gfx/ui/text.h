// The text system: the two interface fonts, the glyph cache and the 1024 x 1024 coverage atlas
// that every piece of interface text is drawn from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qv_gfx/ui/font_face.h"

namespace qv {

// Font numbers: 0 Rajdhani SemiBold (the default), 1 Chakra Petch SemiBold.
inline constexpr std::uint8_t kFontBody = 0;
inline constexpr std::uint8_t kFontTitle = 1;

inline constexpr std::uint32_t kAtlasSide = 1024;
inline constexpr std::size_t kAtlasBytes = std::size_t{kAtlasSide} * kAtlasSide;
// Rows 0..7 hold the full-coverage block and the first shelf's top; a reset keeps them.
inline constexpr std::uint32_t kAtlasKeptRows = 8;
// The largest bitmap that is sure to fit the first shelf after a reset, which starts at (6, 8)
// and needs 2 texels of gap on the right and below. Anything larger is cached blank.
inline constexpr std::uint32_t kMaxGlyphWidth = kAtlasSide - 6 - 2;
inline constexpr std::uint32_t kMaxGlyphHeight = kAtlasSide - kAtlasKeptRows - 2;

struct GlyphKey {
  std::uint32_t codepoint = 0;  // a Unicode scalar value
  std::uint32_t px = 0;         // pixel size
  std::uint8_t font = 0;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& key) const noexcept;
};

// Where a glyph sits in the atlas (texels / 1024) and how it is placed on the pen.
struct Glyph {
  float uv_left = 0.0f;
  float uv_top = 0.0f;
  float uv_right = 0.0f;
  float uv_bottom = 0.0f;
  float width = 0.0f;  // 0 for a blank glyph such as a space
  float height = 0.0f;
  float xmin = 0.0f;  // bitmap's bottom-left corner from the pen, x right, y up
  float ymin = 0.0f;
  float advance = 0.0f;
};

struct TextSystem {
  // Loads both fonts (a font that fails to load stops the program), writes the block of full
  // coverage and marks the atlas dirty so the first upload carries it.
  TextSystem();
  static TextSystem create() { return TextSystem(); }

  // The cached glyph, rasterised and packed on first use.
  Glyph glyph(std::uint32_t codepoint, std::uint32_t px, std::uint8_t font);

  // Packs a bitmap into the atlas on the shelves (resetting the atlas when it is full) and returns
  // its record; it does not touch the cache except through a reset.
  Glyph pack(const GlyphBitmap& bitmap);

  std::vector<std::uint8_t> atlas;  // kAtlasBytes, texel (x, y) at y * 1024 + x; 255 = full
  std::array<FontFace, 2> fonts;
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
  std::uint32_t cursor_x = 6;
  std::uint32_t cursor_y = 0;
  std::uint32_t shelf_height = 6;
  bool dirty = true;  // cleared by the renderer after it uploads the atlas

 private:
  void reset_atlas();
};

// The pixel size text of a nominal size is rasterised at: round(size), at least 6.
std::uint32_t text_px(float size);

}  // namespace qv

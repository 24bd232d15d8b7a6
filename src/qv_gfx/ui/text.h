// The text system: the two interface fonts, the glyph cache and the 1024 x 1024 coverage atlas
// that every piece of interface text is drawn from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The cache key's code point for a font's missing-glyph shape: every character a font lacks is
// drawn with that one shape, so they share one cached glyph and one atlas cell per size. Text
// from outside (replay labels, chat, player names) can hold any number of distinct characters
// the fonts lack, and a cell for each would fill the atlas. Not a Unicode scalar value.
inline constexpr std::uint32_t kMissingGlyph = 0x110000;

struct GlyphKey {
  std::uint32_t codepoint = 0;  // a Unicode scalar value, or kMissingGlyph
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

  // The cached glyph, rasterised and packed on first use; characters the font lacks share its
  // missing-glyph shape (kMissingGlyph). When the atlas has no room left the glyph is returned
  // blank, with its advance, and not cached: the atlas is emptied before the next frame's first
  // glyph and it is packed again then.
  Glyph glyph(std::uint32_t codepoint, std::uint32_t px, std::uint8_t font);

  // Packs a bitmap into the atlas on the shelves and returns its record; nothing when the atlas
  // is full, which schedules the reset. A blank bitmap (or one too large for an empty shelf)
  // takes no cell and gives a record of width and height 0.
  std::optional<Glyph> pack(const GlyphBitmap& bitmap);

  std::vector<std::uint8_t> atlas;  // kAtlasBytes, texel (x, y) at y * 1024 + x; 255 = full
  std::array<FontFace, 2> fonts;
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
  std::uint32_t cursor_x = 6;
  std::uint32_t cursor_y = 0;
  std::uint32_t shelf_height = 6;
  bool dirty = true;  // cleared by the renderer after it uploads the atlas
  // The atlas filled up. It is emptied only once the renderer has drawn the frame that filled
  // it (`dirty` cleared again), never within a frame: quads placed earlier in the frame hold the
  // cells of their glyphs, and a reset under them drew that frame's text with other glyphs.
  bool reset_pending = false;

 private:
  void reset_atlas();
};

// The pixel size text of a nominal size is rasterised at: round(size), at least 6.
std::uint32_t text_px(float size);

}  // namespace qv

// The text system: loading the fonts, the glyph cache and shelf packing into the coverage atlas.
#include "qv_gfx/ui/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qv_gfx/ui/fonts.h"
#include "qv_math/convert.h"

namespace qv {
namespace {

FontFace load_or_stop(std::span<const std::uint8_t> bytes, const char* name) {
  std::optional<FontFace> face = FontFace::load(bytes);
  if (!face) {
    // The fonts are part of the executable; without them no screen can be drawn.
    std::fprintf(stderr, "quorvane: the embedded font %s does not load\n", name);
    std::abort();
  }
  return std::move(*face);
}

// A glyph record with the bitmap's placement and advance and no cell.
Glyph blank_glyph(const GlyphBitmap& bitmap) {
  Glyph g;
  g.xmin = static_cast<float>(bitmap.xmin);
  g.ymin = static_cast<float>(bitmap.ymin);
  g.advance = bitmap.advance;
  return g;
}

}  // namespace

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const noexcept {
  const std::uint64_t packed =
      (std::uint64_t{key.codepoint} << 32) ^ (std::uint64_t{key.px} << 8) ^ std::uint64_t{key.font};
  return std::hash<std::uint64_t>{}(packed * 0x9E3779B97F4A7C15ULL);
}

TextSystem::TextSystem()
    : atlas(kAtlasBytes, 0),
      fonts{load_or_stop(fonts::rajdhani(), "Rajdhani"),
            load_or_stop(fonts::chakra_petch(), "Chakra Petch")} {
  // The block of full coverage that every solid primitive samples.
  for (std::uint32_t y = 0; y < 4; ++y) {
    std::fill_n(atlas.begin() + std::ptrdiff_t{y} * kAtlasSide, 4, std::uint8_t{255});
  }
}

Glyph TextSystem::glyph(std::uint32_t codepoint, std::uint32_t px, std::uint8_t font) {
  // The frame that filled the atlas has been drawn; this is the first glyph of a later one.
  if (reset_pending && !dirty) reset_atlas();
  // Only fonts 0 and 1 exist; any other number reads as the default.
  if (font >= fonts.size()) font = kFontBody;
  GlyphKey key{codepoint, px, font};
  if (const auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  const FontFace& face = fonts[font];
  const std::uint32_t index = face.glyph_index(codepoint);
  if (index == 0) {
    key.codepoint = kMissingGlyph;
    if (const auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  }
  const GlyphBitmap bitmap = face.rasterize(index, static_cast<float>(px));
  if (const std::optional<Glyph> g = pack(bitmap)) {
    glyphs.emplace(key, *g);
    return *g;
  }
  // No room before the reset: nothing drawn this frame, but the text keeps its width.
  return blank_glyph(bitmap);
}

std::optional<Glyph> TextSystem::pack(const GlyphBitmap& bitmap) {
  std::uint32_t w = bitmap.width;
  std::uint32_t h = bitmap.height;
  // A bitmap that might not fit an empty shelf is kept blank: it still advances the pen, and
  // nothing can be written past the atlas.
  const bool oversized =
      w > kMaxGlyphWidth || h > kMaxGlyphHeight || bitmap.coverage.size() < std::size_t{w} * h;
  Glyph g = blank_glyph(bitmap);
  // Nothing is drawn for a blank glyph, so it needs no cell, and a full atlas never blanks it.
  if (oversized || w == 0 || h == 0) return g;

  std::uint32_t x = cursor_x, y = cursor_y, shelf = shelf_height;
  if (x + w + 2 > kAtlasSide) {
    x = 0;
    y += shelf + 2;
    shelf = 0;
  }
  if (y + h + 2 > kAtlasSide) {
    reset_pending = true;
    dirty = true;  // so the renderer's next upload, after this frame, marks the frame drawn
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < h; ++i) {
    std::copy_n(bitmap.coverage.begin() + std::ptrdiff_t{i} * w, w,
                atlas.begin() + (std::ptrdiff_t{y} + i) * kAtlasSide + x);
  }

  constexpr float kTexel = 1.0f / static_cast<float>(kAtlasSide);
  g.uv_left = static_cast<float>(x) * kTexel;
  g.uv_top = static_cast<float>(y) * kTexel;
  g.uv_right = static_cast<float>(x + w) * kTexel;
  g.uv_bottom = static_cast<float>(y + h) * kTexel;
  g.width = static_cast<float>(w);
  g.height = static_cast<float>(h);

  cursor_x = x + w + 2;
  cursor_y = y;
  shelf_height = std::max(shelf, h);
  dirty = true;
  return g;
}

void TextSystem::reset_atlas() {
  glyphs.clear();
  std::fill(atlas.begin() + std::ptrdiff_t{kAtlasKeptRows} * kAtlasSide, atlas.end(),
            std::uint8_t{0});
  cursor_x = 6;
  cursor_y = kAtlasKeptRows;
  shelf_height = 0;
  reset_pending = false;
  dirty = true;
}

std::uint32_t text_px(float size) {
  return std::max<std::uint32_t>(6, qv::nearest<std::uint32_t>(static_cast<double>(size)));
}

}  // namespace qv

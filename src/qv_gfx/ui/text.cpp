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
  // Only fonts 0 and 1 exist; any other number reads as the default.
  if (font >= fonts.size()) font = kFontBody;
  const GlyphKey key{codepoint, px, font};
  if (const auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  const FontFace& face = fonts[font];
  const Glyph g = pack(face.rasterize(face.glyph_index(codepoint), static_cast<float>(px)));
  glyphs.emplace(key, g);
  return g;
}

Glyph TextSystem::pack(const GlyphBitmap& bitmap) {
  std::uint32_t w = bitmap.width;
  std::uint32_t h = bitmap.height;
  // A bitmap that might not fit an empty shelf is kept blank: it still advances the pen, and
  // nothing can be written past the atlas.
  const bool oversized =
      w > kMaxGlyphWidth || h > kMaxGlyphHeight || bitmap.coverage.size() < std::size_t{w} * h;
  if (oversized) w = h = 0;

  if (cursor_x + w + 2 > kAtlasSide) {
    cursor_x = 0;
    cursor_y += shelf_height + 2;
    shelf_height = 0;
  }
  if (cursor_y + h + 2 > kAtlasSide) reset_atlas();

  for (std::uint32_t i = 0; i < h; ++i) {
    std::copy_n(bitmap.coverage.begin() + std::ptrdiff_t{i} * w, w,
                atlas.begin() + (std::ptrdiff_t{cursor_y} + i) * kAtlasSide + cursor_x);
  }

  constexpr float kTexel = 1.0f / static_cast<float>(kAtlasSide);
  Glyph g;
  g.uv_left = static_cast<float>(cursor_x) * kTexel;
  g.uv_top = static_cast<float>(cursor_y) * kTexel;
  g.uv_right = static_cast<float>(cursor_x + w) * kTexel;
  g.uv_bottom = static_cast<float>(cursor_y + h) * kTexel;
  g.width = static_cast<float>(w);
  g.height = static_cast<float>(h);
  g.xmin = static_cast<float>(bitmap.xmin);
  g.ymin = static_cast<float>(bitmap.ymin);
  g.advance = bitmap.advance;

  cursor_x += w + 2;
  shelf_height = std::max(shelf_height, h);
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
}

std::uint32_t text_px(float size) {
  return std::max<std::uint32_t>(6, qv::nearest<std::uint32_t>(static_cast<double>(size)));
}

}  // namespace qv

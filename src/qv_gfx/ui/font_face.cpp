// The font engine behind FontFace: memory faces, character lookup and 8-bit coverage rendering.
#include "qv_gfx/ui/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>

#include "qv_math/convert.h"

namespace qv {

void FontFace::LibraryDone::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }

void FontFace::FaceDone::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

FontFace& FontFace::operator=(FontFace&& other) noexcept {
  if (this != &other) {
    face_ = std::move(other.face_);  // the old face goes while its library still stands
    library_ = std::move(other.library_);
  }
  return *this;
}

std::optional<FontFace> FontFace::load(std::span<const std::uint8_t> bytes) {
  FontFace font;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  font.library_.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
      0) {
    return std::nullopt;
  }
  font.face_.reset(face);
  return font;
}

std::uint32_t FontFace::glyph_index(std::uint32_t codepoint) const {
  if (!face_) return 0;
  return FT_Get_Char_Index(face_.get(), codepoint);
}

GlyphBitmap FontFace::rasterize(std::uint32_t glyph_index, float px) const {
  GlyphBitmap out;
  if (!face_) return out;
  // Sizes go to the engine in 1/64 pixel at 72 dpi, so one point is one pixel per em.
  const FT_F26Dot6 size = qv::nearest<FT_F26Dot6>(static_cast<double>(px) * 64.0);
  if (size <= 0 || FT_Set_Char_Size(face_.get(), 0, size, 72, 72) != 0) return out;
  // Unhinted outlines: text is placed at fractional pens, so the shapes and advances should be the
  // font's own at this size rather than snapped to the pixel grid.
  if (FT_Load_Glyph(face_.get(), glyph_index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) {
    return out;
  }
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.advance = static_cast<float>(static_cast<double>(slot->linearHoriAdvance) / 65536.0);
  out.xmin = slot->bitmap_left;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return out;
  out.width = bitmap.width;
  out.height = bitmap.rows;
  out.ymin = slot->bitmap_top - static_cast<std::int32_t>(bitmap.rows);
  out.coverage.resize(std::size_t{out.width} * out.height);
  for (std::uint32_t row = 0; row < out.height; ++row) {
    // The pitch is negative when the engine stores rows bottom first.
    const std::ptrdiff_t pitch = bitmap.pitch;
    const std::ptrdiff_t start = pitch >= 0 ? pitch * row : -pitch * (out.height - 1 - row);
    std::memcpy(out.coverage.data() + std::size_t{row} * out.width, bitmap.buffer + start,
                out.width);
  }
  return out;
}

}  // namespace qv

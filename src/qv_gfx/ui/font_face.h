// One TrueType face loaded from bytes in memory, rasterised to 8-bit coverage; the only place the
// font engine's own types appear.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The engine's handles are pointers to these; declaring them keeps its headers out of ours.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace qv {

// A rasterised glyph: coverage rows top first, width bytes each. (xmin, ymin) is the bitmap's
// bottom-left corner relative to the pen on the baseline, y up.
struct GlyphBitmap {
  std::int32_t xmin = 0;
  std::int32_t ymin = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float advance = 0.0f;
  std::vector<std::uint8_t> coverage;
};

class FontFace {
 public:
  // Nothing when the bytes are not a font the engine reads. The bytes must outlive the face.
  static std::optional<FontFace> load(std::span<const std::uint8_t> bytes);

  FontFace() = default;  // no face: every glyph is empty
  FontFace(FontFace&&) noexcept = default;
  // Not the defaulted one: that would replace the library first, and freeing a library frees its
  // faces, so the old face would then be freed twice.
  FontFace& operator=(FontFace&& other) noexcept;
  ~FontFace() = default;

  // The glyph index for a Unicode scalar value; 0 (the missing-glyph shape) when the face lacks it.
  std::uint32_t glyph_index(std::uint32_t codepoint) const;

  // The glyph at a size of px pixels per em. A size or glyph the engine refuses gives an empty
  // bitmap with no advance.
  GlyphBitmap rasterize(std::uint32_t glyph_index, float px) const;

 private:
  struct LibraryDone {
    void operator()(FT_LibraryRec_* library) const;
  };
  struct FaceDone {
    void operator()(FT_FaceRec_* face) const;
  };
  // Declared in this order so the face is released before the library that made it.
  std::unique_ptr<FT_LibraryRec_, LibraryDone> library_;
  std::unique_ptr<FT_FaceRec_, FaceDone> face_;
};

}  // namespace qv

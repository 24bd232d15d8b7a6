// Software rasterisation of interface triangles into an RGBA8 bitmap, for the mouse-cursor images
// that the window system takes as plain pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qv_gfx/ui/ui_vertex.h"

namespace qv::ui {

// Draws the triangles of `vertices` (three per triangle, in order; a trailing group of fewer than
// three is ignored) into a width x height bitmap with 4 x 4 sub-samples per pixel, blending like
// the GPU interface pass: coverage from the glyph atlas (`atlas`, 1024 x 1024 coverage bytes, as
// held by the batch's text system) for uv.x below 1.5, nothing for icon and portrait quads.
// Returns width x height x 4 bytes, rows from the top: sRGB colour, not premultiplied, linear
// alpha. A width or height of 0 gives an empty result. Texels beyond a short atlas read as 0.
std::vector<std::uint8_t> rasterize_batch(std::span<const UiVertex> vertices,
                                          std::span<const std::uint8_t> atlas, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace qv::ui

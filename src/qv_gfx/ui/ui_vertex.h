// UiVertex: the 2D interface's vertex, both the in-memory record and the GPU vertex format.
#pragma once

#include <array>
#include <cstddef>

namespace qv {

// Position in pixels from the window's top-left corner (y down), texture coordinate whose x also
// picks the texture (below 1.5 the glyph atlas, from 1.5 the icon atlas shifted by 2, from 3.5 the
// portraits texture shifted by 4), straight (not premultiplied) RGBA.
struct UiVertex {
  std::array<float, 2> pos{};
  std::array<float, 2> uv{};
  std::array<float, 4> color{};
};

static_assert(sizeof(UiVertex) == 32, "the GPU vertex buffer has a 32-byte stride");
static_assert(offsetof(UiVertex, pos) == 0);
static_assert(offsetof(UiVertex, uv) == 8);
static_assert(offsetof(UiVertex, color) == 16);

// The centre of texel (1, 1) of the glyph atlas, inside its block of full coverage: solid
// primitives sample coverage 1 there and show their colour unchanged.
inline constexpr std::array<float, 2> kSolidUv = {1.5F / 1024.0F, 1.5F / 1024.0F};

}  // namespace qv

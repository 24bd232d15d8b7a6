// Shared helpers of the unit-mesh tests: a hand-made body context and generator bookkeeping.
#pragma once

#include <cstdint>
#include <string>

#include "qv_gfx/meshgen/body_context.h"
#include "qv_gfx/meshgen/mesh.h"

namespace qv::test {

// Every faction style the mesh generator knows.
inline const char* const kStyles[] = {"naval",   "sleek",   "industrial", "ark",
                                      "organic", "crystal", "spire"};

// A ship context of the style and category at size S, as unit_mesh would build it for a
// definition of that radius.
inline BodyContext ship_context(const std::string& style, std::uint8_t category, float size = 1.0f,
                                std::uint32_t rng = 12345, bool missiles = false) {
  BodyContext ctx;
  ctx.style = style;
  ctx.size_class = meshgen::size_class(category);
  ctx.palette = meshgen::style_palette(style);
  ctx.size = size;
  ctx.rng = rng;
  ctx.missiles = missiles;
  ctx.category = category;
  return ctx;
}

// How many draws lead from `from` to `to` (at most `limit`); -1 when `to` is not reached.
inline int draws_between(std::uint32_t from, std::uint32_t to, int limit = 10000) {
  for (int n = 0; n <= limit; ++n) {
    if (from == to) return n;
    meshgen::draw(from);
  }
  return -1;
}

inline std::uint32_t after_draws(std::uint32_t state, int n) {
  for (int i = 0; i < n; ++i) meshgen::draw(state);
  return state;
}

inline bool same_material(const MeshVertex& v, const Material& m) {
  return v.color == m.color && v.paint == m.paint;
}

template <typename Pred>
std::size_t count_vertices(const Mesh& m, Pred pred) {
  std::size_t n = 0;
  for (const MeshVertex& v : m.vertices) n += pred(v) ? 1 : 0;
  return n;
}

}  // namespace qv::test

// The two quad layouts every ui call is built from, appended whole to the batch's vertex list.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "qv_gfx/ui/ui.h"

namespace qv::ui::detail {

using Rgba = std::array<float, 4>;

// Texture rectangle of a quad: (left, top) at the top-left corner, (right, bottom) at the
// bottom-right.
struct UvRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

inline constexpr UvRect kSolidRect{kSolidUv[0], kSolidUv[1], kSolidUv[0], kSolidUv[1]};

// The corners (x0, y0) top-left to (x1, y1) bottom-right as top-left, top-right, bottom-right,
// top-left, bottom-right, bottom-left; each corner has its own colour.
inline void push_quad(UiBatch& batch, float x0, float y0, float x1, float y1, const UvRect& uv,
                      const Rgba& top_left, const Rgba& top_right, const Rgba& bottom_right,
                      const Rgba& bottom_left) {
  const UiVertex tl{{x0, y0}, {uv.left, uv.top}, top_left};
  const UiVertex tr{{x1, y0}, {uv.right, uv.top}, top_right};
  const UiVertex br{{x1, y1}, {uv.right, uv.bottom}, bottom_right};
  const UiVertex bl{{x0, y1}, {uv.left, uv.bottom}, bottom_left};
  const std::array<UiVertex, 6> quad{tl, tr, br, tl, br, bl};
  batch.vertices.insert(batch.vertices.end(), quad.begin(), quad.end());
}

// The rectangle quad for (x, y, w, h) in one colour.
inline void push_rect(UiBatch& batch, float x, float y, float w, float h, const UvRect& uv,
                      const Rgba& color) {
  push_quad(batch, x, y, x + w, y + h, uv, color, color, color, color);
}

// A band of the given thickness centred on p0 -> p1. The length floor keeps a zero-length stroke
// finite: it collapses onto p0.
inline void push_stroke(UiBatch& batch, float x0, float y0, float x1, float y1, float thickness,
                        const Rgba& color) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
  const float nx = -dy * thickness / (2.0f * len);
  const float ny = dx * thickness / (2.0f * len);
  const UiVertex a{{x0 + nx, y0 + ny}, kSolidUv, color};
  const UiVertex b{{x1 + nx, y1 + ny}, kSolidUv, color};
  const UiVertex c{{x1 - nx, y1 - ny}, kSolidUv, color};
  const UiVertex d{{x0 - nx, y0 - ny}, kSolidUv, color};
  const std::array<UiVertex, 6> quad{a, b, c, a, c, d};
  batch.vertices.insert(batch.vertices.end(), quad.begin(), quad.end());
}

// clamp that reads NaN as `lo`, so a bad fraction or zoom cannot spread NaN into the geometry.
inline float clamp_or_low(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

}  // namespace qv::ui::detail

// The CPU rasteriser: 16 sub-samples per pixel, premultiplied blending in list order, then a
// resolve to sRGB bytes.
#include "qv_gfx/ui/raster.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "qv_math/convert.h"

namespace qv::ui {
namespace {

constexpr std::int64_t kSub = 4;  // sub-samples per pixel along each axis
constexpr std::int64_t kAtlasSide = 1024;

using Premul = std::array<float, 4>;

// Atlas byte to coverage, looked up rather than divided for every sub-sample.
constexpr std::array<float, 256> kCoverage = [] {
  std::array<float, 256> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i) / 255.0f;
  return t;
}();

// Coverage of the glyph atlas at (u, v), nearest texel; icon and portrait quads (u >= 1.5) cover
// nothing here because their textures are not available on the processor.
float coverage(std::span<const std::uint8_t> atlas, double u, double v) {
  if (u >= 1.5) return 0.0f;
  const auto texel = [](double t) {
    return std::clamp<std::int64_t>(saturate_cast<std::int64_t>(t * 1024.0), 0, kAtlasSide - 1);
  };
  const std::int64_t tx = texel(u);
  const std::int64_t ty = texel(v);
  const std::size_t at = static_cast<std::size_t>(ty * kAtlasSide + tx);
  return at < atlas.size() ? kCoverage[atlas[at]] : 0.0f;
}

// Narrows the sub-sample columns [first, end) of one row to those that can satisfy
// alpha + beta x >= 0, with a column of slack on each side: the exact per-point test still
// decides, this only saves visiting points that are clearly outside. Bounds that are not finite
// (an edge parallel to the row) leave the range as it is.
void narrow_columns(double alpha, double beta, std::int64_t& first, std::int64_t& end) {
  if (beta == 0.0) return;
  const double bound = -alpha / beta * kSub - 0.5;
  if (!std::isfinite(bound)) return;
  if (beta > 0.0) {
    first = std::max(first, saturate_cast<std::int64_t>(std::ceil(bound)) - 1);
  } else {
    end = std::min(end, saturate_cast<std::int64_t>(std::floor(bound)) + 2);
  }
}

void draw_triangle(std::vector<Premul>& grid, std::int64_t grid_w, std::int64_t grid_h,
                   std::uint32_t width, std::uint32_t height, const UiVertex& v0,
                   const UiVertex& v1, const UiVertex& v2, std::span<const std::uint8_t> atlas) {
  const double x0 = v0.pos[0], y0 = v0.pos[1];
  const double x1 = v1.pos[0], y1 = v1.pos[1];
  const double x2 = v2.pos[0], y2 = v2.pos[1];
  const double area = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
  // Also skips corners that are not numbers.
  if (!(std::abs(area) >= 0.000001)) return;

  const double lo_x = std::max(std::min({x0, x1, x2}), 0.0);
  const double lo_y = std::max(std::min({y0, y1, y2}), 0.0);
  const double hi_x = std::min(std::max({x0, x1, x2}), static_cast<double>(width));
  const double hi_y = std::min(std::max({y0, y1, y2}), static_cast<double>(height));
  if (!(hi_x > lo_x) || !(hi_y > lo_y)) return;

  const std::int64_t sx0 = saturate_cast<std::int64_t>(lo_x * kSub);
  const std::int64_t sy0 = saturate_cast<std::int64_t>(lo_y * kSub);
  const std::int64_t sx1 = std::min(saturate_cast<std::int64_t>(std::ceil(hi_x * kSub)), grid_w);
  const std::int64_t sy1 = std::min(saturate_cast<std::int64_t>(std::ceil(hi_y * kSub)), grid_h);

  // Solid fills and single-colour shapes: an attribute equal at all three corners interpolates
  // to itself, so it is read once instead of at every sub-sample.
  const bool uniform_uv = v0.uv == v1.uv && v1.uv == v2.uv;
  const bool uniform_color = v0.color == v1.color && v1.color == v2.color;
  const float uniform_cov = uniform_uv ? coverage(atlas, v0.uv[0], v0.uv[1]) : 0.0f;
  if (uniform_uv && uniform_cov <= 0.0f) return;

  const double sign = area > 0.0 ? 1.0 : -1.0;
  for (std::int64_t sy = sy0; sy < sy1; ++sy) {
    const double y = (static_cast<double>(sy) + 0.5) / kSub;
    // The weights' numerators along this row, as alpha + beta x, turned to the area's sign.
    const double a0 = sign * (x1 * (y2 - y) - x2 * (y1 - y));
    const double b0 = sign * ((y1 - y) - (y2 - y));
    const double a1 = sign * (x2 * (y0 - y) - x0 * (y2 - y));
    const double b1 = sign * ((y2 - y) - (y0 - y));
    std::int64_t first = sx0;
    std::int64_t end = sx1;
    narrow_columns(a0, b0, first, end);
    narrow_columns(a1, b1, first, end);
    narrow_columns(std::abs(area) - a0 - a1, -b0 - b1, first, end);
    for (std::int64_t sx = first; sx < end; ++sx) {
      const double x = (static_cast<double>(sx) + 0.5) / kSub;
      const double w0 = ((x1 - x) * (y2 - y) - (x2 - x) * (y1 - y)) / area;
      const double w1 = ((x2 - x) * (y0 - y) - (x0 - x) * (y2 - y)) / area;
      const double w2 = 1.0 - w0 - w1;
      // Points on an edge count as inside; weights that are not numbers (a corner at infinity)
      // cover nothing.
      if (!(w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0)) continue;

      float cov = uniform_cov;
      if (!uniform_uv) {
        const double u = w0 * v0.uv[0] + w1 * v1.uv[0] + w2 * v2.uv[0];
        const double v = w0 * v0.uv[1] + w1 * v1.uv[1] + w2 * v2.uv[1];
        cov = coverage(atlas, u, v);
      }
      if (cov <= 0.0f) continue;
      std::array<float, 4> c = v0.color;
      if (!uniform_color) {
        for (std::size_t i = 0; i < 4; ++i) {
          c[i] = static_cast<float>(w0 * v0.color[i] + w1 * v1.color[i] + w2 * v2.color[i]);
        }
      }
      const float a = c[3] * cov;
      Premul& dst = grid[static_cast<std::size_t>(sy * grid_w + sx)];
      const float keep = 1.0f - a;
      dst = {c[0] * a + keep * dst[0], c[1] * a + keep * dst[1], c[2] * a + keep * dst[2],
             a + keep * dst[3]};
    }
  }
}

// The sRGB transfer function (IEC 61966-2-1) of a linear value in 0..1.
double srgb_encode(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

std::uint8_t to_byte(double c) {
  return saturate_cast<std::uint8_t>(std::clamp(c * 255.0 + 0.5, 0.0, 255.0));
}

}  // namespace

std::vector<std::uint8_t> rasterize_batch(std::span<const UiVertex> vertices,
                                          std::span<const std::uint8_t> atlas, std::uint32_t width,
                                          std::uint32_t height) {
  if (width == 0 || height == 0) return {};
  const std::int64_t grid_w = std::int64_t{width} * kSub;
  const std::int64_t grid_h = std::int64_t{height} * kSub;
  std::vector<Premul> grid(static_cast<std::size_t>(grid_w * grid_h), Premul{});

  for (std::size_t t = 0; t + 3 <= vertices.size(); t += 3) {
    draw_triangle(grid, grid_w, grid_h, width, height, vertices[t], vertices[t + 1],
                  vertices[t + 2], atlas);
  }

  std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
  for (std::int64_t py = 0; py < height; ++py) {
    for (std::int64_t px = 0; px < width; ++px) {
      std::array<float, 4> sum{};
      for (std::int64_t sy = 0; sy < kSub; ++sy) {
        const Premul* row = &grid[static_cast<std::size_t>((py * kSub + sy) * grid_w + px * kSub)];
        for (std::int64_t sx = 0; sx < kSub; ++sx) {
          for (std::size_t i = 0; i < 4; ++i) sum[i] += row[sx][i];
        }
      }
      for (float& s : sum) s *= 0.0625f;
      std::uint8_t* pixel = &out[static_cast<std::size_t>((py * width + px) * 4)];
      const float alpha = sum[3];
      if (alpha > 0.0001f) {
        for (std::size_t i = 0; i < 3; ++i) {
          pixel[i] = to_byte(srgb_encode(std::clamp(double{sum[i]} / alpha, 0.0, 1.0)));
        }
      }
      pixel[3] = to_byte(std::clamp(double{alpha}, 0.0, 1.0));
    }
  }
  return out;
}

}  // namespace qv::ui

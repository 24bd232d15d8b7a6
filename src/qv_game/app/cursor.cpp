// Cursor images and their cache keys.
#include "qv_game/app/cursor.h"

#include <algorithm>
#include <cmath>

#include "qv_gfx/ui/icons.h"
#include "qv_gfx/ui/raster.h"
#include "qv_math/convert.h"
#include "qv_math/fnv1a.h"

namespace qv::app {
namespace {

// Turns a wished style into the window's cursor: the scale is rounded to a step, style and step
// are hashed, and only a changed hash goes on to the cache and, on a miss, to drawing. Drawing
// borrows the interface's batch, rasterizes just the vertices it added and takes them off again.
// Key and image must come from the same stepped scale, or a cached image would answer for another
// size.
constexpr std::uint8_t kPointer = 255;
constexpr std::uint8_t kSelect = 30;

// Truncates, so 0.5 gives 15 and only a full 1.0 gives 31; each level fits the five bits
// cursor_hash leaves for it.
std::uint64_t level(float component) {
  return saturate_cast<std::uint64_t>(std::trunc(31.0 * std::clamp(component, 0.0f, 1.0f)));
}

}  // namespace

float cursor_step(float scale) { return std::round(8.0f * scale) / 8.0f; }

std::uint64_t cursor_hash(const CursorStyle& style, float s) {
  const std::uint64_t eighths = saturate_cast<std::uint64_t>(8.0 * s);
  // The pointer is drawn in a fixed colour, so the style's colour stays out of its key. At scale
  // 1.25 the key is 10 * 256 + 1 = 2561.
  if (style.shape == kPointer) return eighths * 256 + 1;
  const std::uint64_t h = fnv1a64(ui::icon_name(static_cast<Icon>(style.shape)));
  return h ^ (eighths << 17 | level(style.colour[2]) << 11 | level(style.colour[1]) << 6 |
              level(style.colour[0]) << 1);
}

CursorImage draw_cursor_image(UiBatch& batch, const CursorStyle& style, float s) {
  const std::size_t mark = batch.vertices.size();
  CursorImage image;
  if (style.shape == kPointer) {
    // Never below 24 pixels: at scale 0.5 the 16 computed ones become 24.
    image.size = std::max<std::uint16_t>(saturate_cast<std::uint16_t>(std::ceil(32.0 * s)), 24);
    ui::draw_vector_icon(batch, Icon::Pointer, 2.0f, 2.0f, 14.0f * s, {0.92f, 0.94f, 0.98f, 1.0f});
    image.hot_x = image.hot_y = 2;
  } else {
    const float r = 15.0f * s;
    // At scale 1 this gives (6 + 15) * 2 = 42 pixels, with centre and hot spot at 21.
    image.size = saturate_cast<std::uint16_t>(std::ceil((6.0 + r) * 2.0));
    const float c = static_cast<float>(image.size) * 0.5f;
    const auto& col = style.colour;
    ui::fill_circle(batch, c, c, 17.0f * s, {0.02f, 0.03f, 0.05f, 0.55f});
    ui::draw_circle(batch, c, c, 16.0f * s, 1.8f * s, {col[0], col[1], col[2], 0.85f});
    ui::draw_vector_icon(batch, static_cast<Icon>(style.shape), c, c,
                         (style.shape == kSelect ? 11.0f : 9.5f) * s, col);
    ui::fill_circle(batch, c, c, 1.6f * s, {1.0f, 1.0f, 1.0f, 0.9f});
    image.hot_x = image.hot_y = static_cast<std::uint16_t>(image.size / 2);
  }
  const std::vector<UiVertex> drawn(batch.vertices.begin() + static_cast<std::ptrdiff_t>(mark),
                                    batch.vertices.end());
  batch.vertices.resize(mark);
  image.rgba = ui::rasterize_batch(drawn, batch.text.atlas, image.size, image.size);
  return image;
}

void CursorCache::apply(const CursorStyle& style, float scale, UiBatch& ui, Window& window) {
  const float s = cursor_step(scale);
  const std::uint64_t hash = cursor_hash(style, s);
  if (hash == shown_) return;
  shown_ = hash;
  auto cached = images_.find(hash);
  if (cached == images_.end()) {
    const CursorImage image = draw_cursor_image(ui, style, s);
    std::unique_ptr<Cursor> cursor =
        window.make_cursor(image.rgba, image.size, image.hot_x, image.hot_y);
    if (!cursor) return;  // the window keeps its cursor until the wish changes
    cached = images_.emplace(hash, std::move(cursor)).first;
  }
  window.set_cursor(*cached->second);
}

void CursorCache::clear() {
  images_.clear();
  // Without this reset, an unchanged wish would return early in apply and its cursor would not be
  // made again.
  shown_ = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace qv::app

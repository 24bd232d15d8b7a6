// Shared helpers of the HUD panel tests: looking for a colour in a region of a recorded batch and
// scripting a mouse frame.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"
#include "qv_gfx/ui/ui.h"

namespace qv::test {

inline bool same_colour(const Rgba& a, const Rgba& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
  }
  return true;
}

// How many vertices of the batch have that colour.
inline std::size_t vertices_of(const UiBatch& ui, const Rgba& colour) {
  std::size_t n = 0;
  for (const UiVertex& v : ui.vertices) n += same_colour(v.color, colour) ? 1 : 0;
  return n;
}

// Whether any vertex of that colour lies in the box [x0, x1) by [y0, y1).
inline bool colour_in(const UiBatch& ui, const Rgba& colour, float x0, float y0, float x1,
                      float y1) {
  for (const UiVertex& v : ui.vertices) {
    if (v.pos[0] >= x0 && v.pos[0] < x1 && v.pos[1] >= y0 && v.pos[1] < y1 &&
        same_colour(v.color, colour)) {
      return true;
    }
  }
  return false;
}

// Whether `ui` holds every vertex of `ref` (same place, same colour): `ref` is a batch the test
// drew by hand with what the panel should have drawn.
inline bool holds_drawing(const UiBatch& ui, const UiBatch& ref) {
  if (ref.vertices.empty()) return false;
  for (const UiVertex& r : ref.vertices) {
    bool found = false;
    for (const UiVertex& v : ui.vertices) {
      if (std::fabs(v.pos[0] - r.pos[0]) < 1e-3f && std::fabs(v.pos[1] - r.pos[1]) < 1e-3f &&
          same_colour(v.color, r.color)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether `ui` holds every vertex that drawing `text` centred at (cx, y) would add, in that colour.
inline bool centred_text_drawn(const UiBatch& ui, float cx, float y, float size, const Rgba& colour,
                               std::string_view text, std::uint8_t font = 0) {
  UiBatch ref;
  ui::draw_text_centered(ref, cx, y, size, colour, text, font);
  return holds_drawing(ui, ref);
}

// The same for text drawn left-aligned at (x, y) (font 0).
inline bool text_drawn(const UiBatch& ui, float x, float y, float size, const Rgba& colour,
                       std::string_view text) {
  UiBatch ref;
  ui::draw_text(ref, x, y, size, colour, text);
  return holds_drawing(ui, ref);
}

// The same for text ending at `right`.
inline bool right_text_drawn(const UiBatch& ui, float right, float y, float size,
                             const Rgba& colour, std::string_view text) {
  UiBatch ref;
  ui::draw_text_right(ref, right, y, size, colour, text);
  return holds_drawing(ui, ref);
}

// The mouse at (x, y), inside the window, optionally with the left button going down this frame.
inline frame::InputState mouse_at(float x, float y, bool click = false) {
  frame::InputState in;
  in.mouse = {x, y};
  in.prev_mouse = in.mouse;
  in.mouse_inside = true;
  in.focused = true;
  in.buttons_pressed[frame::kLeft] = click;
  in.buttons_down[frame::kLeft] = click;
  return in;
}

// A batch rasterised on the processor over a region of the window, to ask which colours the
// player would see where.
struct Picture {
  std::vector<std::uint8_t> rgba;
  float x0 = 0, y0 = 0;
  std::uint32_t w = 0, h = 0;

  // The region [x0, x0 + w) x [y0, y0 + h) of the window.
  Picture(const UiBatch& ui, std::uint32_t width, std::uint32_t height, float left = 0,
          float top = 0)
      : x0(left), y0(top), w(width), h(height) {
    std::vector<UiVertex> moved = ui.vertices;
    for (UiVertex& v : moved) v.pos = {v.pos[0] - x0, v.pos[1] - y0};
    rgba = ui::rasterize_batch(moved, ui.text.atlas, w, h);
  }

  // Whether some pixel in the rectangle (window coordinates) shows the colour: its sRGB bytes
  // within `tolerance` of the colour's, at an opacity of at least `min_alpha`. The background is
  // transparent, so a pixel touched by that colour alone keeps it exactly, whatever its coverage;
  // a translucent colour over another shows a little of it.
  bool shows(const frame::Rect& r, const Rgba& c, float min_alpha = 0.3f, int tolerance = 2) const {
    std::array<int, 3> want{};
    for (int i = 0; i < 3; ++i) {
      const float v = std::clamp(c[i], 0.0f, 1.0f);
      const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      want[i] = static_cast<int>(e * 255 + 0.5);
    }
    const int left = std::max(0, static_cast<int>(r.x - x0));
    const int top = std::max(0, static_cast<int>(r.y - y0));
    const int right = std::min(static_cast<int>(w), static_cast<int>(r.right() - x0));
    const int bottom = std::min(static_cast<int>(h), static_cast<int>(r.bottom() - y0));
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        if (p[3] < min_alpha * 255) continue;
        if (std::abs(p[0] - want[0]) <= tolerance && std::abs(p[1] - want[1]) <= tolerance &&
            std::abs(p[2] - want[2]) <= tolerance) {
          return true;
        }
      }
    }
    return false;
  }
};

// Writes a w x h region of the batch as <QV_PICTURE_DIR>/<name>.png when that variable is set,
// for a look by eye.
// The region's top-left corner is (x0, y0); the default is the whole window.
inline void save_picture(const UiBatch& ui, std::uint32_t w, std::uint32_t h, const std::string& name,
                         float x0 = 0, float y0 = 0) {
  const char* dir = std::getenv("QV_PICTURE_DIR");
  if (!dir) return;
  std::vector<UiVertex> moved = ui.vertices;
  for (UiVertex& v : moved) v.pos = {v.pos[0] - x0, v.pos[1] - y0};
  const auto img = ui::rasterize_batch(moved, ui.text.atlas, w, h);
  const auto png = png::encode_png(img, w, h);
  std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace qv::test

// Measuring drawn text against the boxes it belongs in, from the glyph quads a batch records
// (every vertex that samples the glyph atlas away from its solid block), not from pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "hud_fixtures.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::test {

// One line of drawn text: the ink box of glyphs drawn one after another in one colour along one
// line.
struct TextRun {
  frame::Rect box;
  Rgba colour{};
};

inline bool is_glyph(const UiVertex& v) {
  return v.uv[0] < 1.5f && (v.uv[0] != kSolidUv[0] || v.uv[1] != kSolidUv[1]);
}

// The runs of a batch, in drawing order. A glyph quad joins the run before it when nothing else
// was drawn in between, in the same colour, on the same line, a little to the right.
inline std::vector<TextRun> text_runs(const UiBatch& ui) {
  std::vector<TextRun> runs;
  bool joinable = false;
  for (std::size_t i = 0; i < ui.vertices.size();) {
    if (!is_glyph(ui.vertices[i]) || i + 6 > ui.vertices.size()) {
      joinable = false;
      ++i;
      continue;
    }
    float x0 = ui.vertices[i].pos[0], y0 = ui.vertices[i].pos[1], x1 = x0, y1 = y0;
    for (std::size_t k = i; k < i + 6; ++k) {
      x0 = std::min(x0, ui.vertices[k].pos[0]);
      x1 = std::max(x1, ui.vertices[k].pos[0]);
      y0 = std::min(y0, ui.vertices[k].pos[1]);
      y1 = std::max(y1, ui.vertices[k].pos[1]);
    }
    const Rgba& colour = ui.vertices[i].color;
    i += 6;
    if (joinable) {
      frame::Rect& last = runs.back().box;
      const float line = std::max(last.h, y1 - y0);
      const bool same_line = std::fabs((y0 + y1) / 2 - (last.y + last.bottom()) / 2) < line / 2;
      if (runs.back().colour == colour && same_line && x0 >= last.x &&
          x0 - last.right() < line) {
        const float right = std::max(last.right(), x1), bottom = std::max(last.bottom(), y1);
        last.x = std::min(last.x, x0);
        last.y = std::min(last.y, y0);
        last.w = right - last.x;
        last.h = bottom - last.y;
        continue;
      }
    }
    runs.push_back({{x0, y0, x1 - x0, y1 - y0}, colour});
    joinable = true;
  }
  return runs;
}

inline bool inside(const frame::Rect& inner, const frame::Rect& outer, float slack = 0.5f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}
inline bool overlap(const frame::Rect& a, const frame::Rect& b, float slack = 0.5f) {
  return std::min(a.right(), b.right()) - std::max(a.x, b.x) > slack &&
         std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y) > slack;
}

inline std::string describe(const frame::Rect& r) {
  return fmt::format("({:.1f}, {:.1f}, {:.1f} x {:.1f})", r.x, r.y, r.w, r.h);
}

// What is wrong with the text of a batch drawn by one panel: a run outside every box of the
// panel, a run that crosses the edge of a box inside it (a button), two runs on top of each
// other. Empty when the text fits.
inline std::vector<std::string> text_faults(const UiBatch& ui, const std::vector<frame::Rect>& boxes,
                                            const std::vector<frame::Rect>& inner = {}) {
  std::vector<std::string> faults;
  const std::vector<TextRun> runs = text_runs(ui);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const frame::Rect& r = runs[i].box;
    if (std::none_of(boxes.begin(), boxes.end(), [&](const frame::Rect& b) { return inside(r, b); })) {
      faults.push_back("text at " + describe(r) + " runs out of its box");
    }
    for (const frame::Rect& b : inner) {
      if (overlap(r, b) && !inside(r, b)) {
        faults.push_back("text at " + describe(r) + " crosses the edge of " + describe(b));
      }
    }
    for (std::size_t k = i + 1; k < runs.size(); ++k) {
      if (overlap(r, runs[k].box)) {
        faults.push_back("text at " + describe(r) + " and at " + describe(runs[k].box) +
                         " overlap");
      }
    }
  }
  return faults;
}


// The relative luminance of a linear colour, and the contrast of two luminances (1 to 21).
inline float luminance(float r, float g, float b) {
  return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}
inline float contrast(float a, float b) {
  return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}
inline float linear(std::uint8_t srgb) {
  const float v = static_cast<float>(srgb) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The lines of a screen drawn over a moving battle that do not read over a bright moon: the
// screen drawn over a window of the grey of a moon's lit face a little brighter than the battle
// behind the menu shows it (sRGB 211 at most there), each run of text against the brightest of
// what lies behind its glyphs, the screen's panels and shading included. A line under 3 : 1 (the
// least for large text and labels) is washed out. Greyed-out text (drawn translucent) is meant
// to recede and is left out.
inline std::vector<std::string> washed_out_lines(const UiBatch& page, float w, float h) {
  UiBatch behind;
  ui::fill_rect(behind, 0, 0, w, h, {0.7f, 0.7f, 0.7f, 1});
  for (std::size_t i = 0; i + 6 <= page.vertices.size();) {
    if (is_glyph(page.vertices[i])) {
      i += 6;
      continue;
    }
    behind.vertices.push_back(page.vertices[i++]);
  }
  std::vector<std::string> out;
  for (const TextRun& run : text_runs(page)) {
    if (run.colour[3] < 1.0f) continue;
    // Only the run's own box is drawn: the whole window at once would take far longer.
    const Picture under(behind, static_cast<std::uint32_t>(std::ceil(run.box.w)) + 1,
                        static_cast<std::uint32_t>(std::ceil(run.box.h)) + 1,
                        std::floor(run.box.x), std::floor(run.box.y));
    float brightest = 0.0f;
    for (std::size_t at = 0; at + 4 <= under.rgba.size(); at += 4) {
      const std::uint8_t* p = &under.rgba[at];
      brightest = std::max(brightest, luminance(linear(p[0]), linear(p[1]), linear(p[2])));
    }
    const float c = contrast(luminance(run.colour[0], run.colour[1], run.colour[2]), brightest);
    if (c < 3.0f) {
      out.push_back(fmt::format("text at {} reads at {:.1f} : 1", describe(run.box), c));
    }
  }
  return out;
}

}  // namespace qv::test

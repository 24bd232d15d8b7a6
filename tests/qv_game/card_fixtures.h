// Shared helpers of the command-card tests: finding drawn text in a recorded batch.
#pragma once

#include <cmath>
#include <string_view>

#include "hud_fixtures.h"

namespace qv::test {

// Whether every vertex of `ref` is also in `ui` (same place, same colour).
inline bool holds_all(const UiBatch& ui, const UiBatch& ref) {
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

// Whether `ui` holds `text` drawn left-aligned at (x, y) in that size and colour (font 0).
inline bool text_drawn(const UiBatch& ui, float x, float y, float size, const Rgba& colour,
                       std::string_view text) {
  UiBatch ref;
  ui::draw_text(ref, x, y, size, colour, text);
  return holds_all(ui, ref);
}

// The same for text drawn right-aligned, ending at `right`.
inline bool text_right_drawn(const UiBatch& ui, float right, float y, float size,
                             const Rgba& colour, std::string_view text) {
  UiBatch ref;
  ui::draw_text_right(ref, right, y, size, colour, text);
  return holds_all(ui, ref);
}

}  // namespace qv::test

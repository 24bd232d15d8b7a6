// The game's own mouse cursors: a light pointer, or a round badge with an interface icon in the
// colour of what a click would do, drawn on the CPU with the interface's shape calls.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qv_game/app/app_state.h"
#include "qv_game/app/window.h"

namespace qv::app {

struct CursorImage {
  std::vector<std::uint8_t> rgba;  // size x size pixels, rows from the top
  std::uint16_t size = 0;
  std::uint16_t hot_x = 0;
  std::uint16_t hot_y = 0;
};

// The scale in steps of 1/8, halves away from zero.
float cursor_step(float scale);

// The cache key of a wish at a stepped scale: shape, colour (31 levels per channel, alpha not
// counted) and scale step.
std::uint64_t cursor_hash(const CursorStyle& style, float step_scale);

// Draws the cursor with the batch's scratch space; the batch ends with the vertices it had.
CursorImage draw_cursor_image(UiBatch& ui, const CursorStyle& style, float step_scale);

// The window's cursor kept in step with the wished one. Each distinct cursor is drawn once and
// kept for the rest of the run; a frame whose wish is unchanged only computes its hash.
class CursorCache {
 public:
  // Shows the wish at `scale` (stepped first). An image the window refuses leaves the previous
  // cursor and is not tried again until the wish changes.
  void apply(const CursorStyle& style, float scale, UiBatch& ui, Window& window);
  std::size_t images() const { return images_.size(); }
  // Drops every image; the window's library must still be running.
  void clear();

 private:
  std::unordered_map<std::uint64_t, std::unique_ptr<Cursor>> images_;
  std::uint64_t shown_ = std::numeric_limits<std::uint64_t>::max();  // so the first wish applies
};

}  // namespace qv::app

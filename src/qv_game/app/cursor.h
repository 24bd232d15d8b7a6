// The game's own mouse cursors: a light pointer, or a round badge with an interface icon in the
// colour of what a click would do, drawn on the CPU with the interface's shape calls.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_game/app/app_state.h"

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

}  // namespace qv::app

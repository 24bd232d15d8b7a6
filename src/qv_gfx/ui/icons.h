// The 32 vector symbols of the interface (resources, orders, states, buttons, cursors), drawn from
// geometry with the batch's shape calls so that they scale with their size and take any colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "qv_gfx/ui/ui.h"

namespace qv {

enum class Icon : std::uint8_t {
  Ore,
  Gas,
  Crew,
  Command,
  AttackMove,
  Stop,
  Hold,
  Escort,
  Ability,
  Admiral,
  Research,
  Cancel,
  Idle,
  Attack,
  Built,
  Lost,
  Supply,
  Star,
  Menu,
  Prev,
  Next,
  Info,
  Clock,
  Pointer,
  Move,
  Repair,
  Jump,
  Board,
  Rally,
  Harvest,
  Select,
  Salvage,
};

inline constexpr std::size_t kIconCount = 32;

}  // namespace qv

namespace qv::ui {

// The symbol's name as written in the enumeration ("Ore", "AttackMove", ...): its text form, which
// the cursor images use in their cache key. Empty for a value outside the enumeration.
std::string_view icon_name(Icon icon);

// The six corners of the Ore hexagon: corner k at angle 0.52 + k x 2 pi / 6 radians on a circle
// of radius 0.9 x size around (cx, cy).
std::array<std::array<float, 2>, 6> hexagon_points(float cx, float cy, float size);

// Draws the symbol centred on (cx, cy) with half-extent `size`; strokes are max(0.18 size, 1.2)
// pixels wide so that small symbols keep visible lines. `Pointer` has its tip at (cx, cy) and
// extends down and to the right. A value outside the enumeration draws nothing.
void draw_vector_icon(UiBatch& batch, Icon icon, float cx, float cy, float size,
                      const std::array<float, 4>& color);

}  // namespace qv::ui

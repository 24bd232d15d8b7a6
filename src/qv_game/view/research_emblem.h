// The research lines' emblems and level pips, drawn with the 2D calls of the UI batch: used by the
// command card's research buttons, the requisition screen and the screenshot gallery.
#pragma once

#include <array>
#include <cstdint>

#include "qv_gfx/ui/ui.h"

namespace qv::view {

// The colour of a research line (Weapons red ... Boarding violet); kinds 6 and above are Boarding.
std::array<float, 3> research_colour(std::uint8_t kind);

// The emblem of a research line inside a round badge centred on (cx, cy). `size` is the unit of
// the figure (the badge's radius is 0.92 x size); the command card passes 0.3 of the button's
// shorter side. A disabled emblem has every colour's RGB scaled by 0.45. Strokes stay at least
// 1.4 px wide however small the emblem.
void draw_class_icon(UiBatch& ui, std::uint8_t kind, float cx, float cy, float size, bool disabled);

// A row of `count` pips centred on cx with its top at `top`, the first `filled` lit in the line's
// colour and the rest dark. Each pip is 7 x 4 px times `scale`, 3 px times `scale` apart.
void draw_pips(UiBatch& ui, float cx, float top, std::uint8_t filled, std::uint8_t count,
               float scale, std::uint8_t kind);

}  // namespace qv::view

// Text that stands straight over a moving battle (the one behind the menus, or the match under its
// end screen), on a dark plate of its own.
//
// The menus shade the left of the window and the end screen darkens the match, but a bright
// moon turning past behind that shading still washes their lines out (dim text falls under
// 2 : 1 against it). A plate of the panels'
// own fill under each such line keeps it readable whatever passes behind; an outline round the
// glyphs was the other way, and leaves the bright gaps between the letters showing.
#pragma once

#include <cstdint>
#include <string_view>

#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// As ui::draw_text_font (font 0 unless told), on its plate; the width drawn.
float draw_backed_text(UiBatch& ui, float x, float y, float size, const Rgba& colour,
                       std::string_view text, std::uint8_t font = 0);

// As ui::draw_text_centered, on its plate; the width drawn.
float draw_backed_text_centered(UiBatch& ui, float centre_x, float y, float size,
                                const Rgba& colour, std::string_view text, std::uint8_t font);

// As ui::draw_wrapped_text, on one plate max_width wide (as wide as the text when it takes one
// line); the height used.
float draw_backed_wrapped_text(UiBatch& ui, float x, float y, float max_width, float size,
                               const Rgba& colour, std::string_view text);

}  // namespace qv::frame

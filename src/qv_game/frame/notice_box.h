// The box in which a screen tells the player about their files: what could not be used or is
// not saved yet, what waited and is saved now, what could not be kept. A panel under a title in
// the box's colour, each line wrapped to fit; the panel keeps the text readable over whatever
// moves behind it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// The titles of the boxes of what waits to be saved, of what waited and is saved now (in the
// success colour), and of what could not be kept at all.
inline constexpr std::string_view kWaitingTitle = "Not saved yet";
inline constexpr std::string_view kSavedTitle = "Saved";
inline constexpr std::string_view kLostTitle = "Lost";

// Between two boxes one above the other, in units of the screen's scale s.
inline constexpr float kNoticeBoxGap = 10.0f;

// The height of the box of these lines at width w; 0 for none.
float notice_box_height(UiBatch& ui, float w, float s, std::span<const std::string> lines);

// Draws the box with its top left corner at (x, y), its frame and title in `colour`; nothing for
// no lines. The height it takes with the gap under it; 0 for no lines.
float draw_notice_box(UiBatch& ui, float x, float y, float w, float s,
                      std::span<const std::string> lines, std::string_view title, Rgba colour);

}  // namespace qv::frame

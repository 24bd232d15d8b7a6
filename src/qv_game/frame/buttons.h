// The front end's two immediate-mode buttons: the large button with a title and an optional second
// line (main menu, mission and replay lists, START) and the small centred-label button that also
// serves as a toggle (Back, faction and count choices, tabs). Each draws and hit-tests in one call
// and says whether it was clicked this frame. Colours come from the shared interface palette.
#pragma once

#include <string_view>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// Clicked: the left button went down over it this frame. A disabled button is drawn dimmed, never
// highlights and never reports a click.
bool menu_button(UiBatch& ui, const InputState& input, Rect r, std::string_view title,
                 std::string_view subtitle, float s, bool enabled = true);

// A selected button is drawn highlighted and can still be clicked; the caller decides what a
// second click means.
bool menu_small_button(UiBatch& ui, const InputState& input, Rect r,
                       std::string_view label, float s, bool selected);

}  // namespace qv::frame

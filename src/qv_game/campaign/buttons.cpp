// The front-end buttons as the campaign screens use them: hovering also marks the cursor as over
// the interface.
#include "qv_game/campaign/buttons.h"

#include <algorithm>

#include "qv_game/frame/buttons.h"

namespace qv::campaign {

namespace {

bool hover(frame::InputState& input, frame::Rect r) {
  const bool over = r.contains(input.mouse[0], input.mouse[1]);
  if (over) input.over_ui = true;
  return over;
}

}  // namespace

bool menu_button(UiBatch& ui, frame::InputState& input, frame::Rect r, std::string_view title,
                 std::string_view subtitle, float s) {
  hover(input, r);
  return frame::menu_button(ui, input, r, title, subtitle, s);
}

bool menu_small_button(UiBatch& ui, frame::InputState& input, frame::Rect r, std::string_view label,
                       float s, bool selected) {
  hover(input, r);
  return frame::menu_small_button(ui, input, r, label, s, selected);
}

bool pressed(const frame::InputState& input, frame::Key key) { return input.was_pressed(key); }

}  // namespace qv::campaign

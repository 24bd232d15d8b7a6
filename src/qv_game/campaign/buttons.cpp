// The front-end buttons as the campaign screens use them: hovering also marks the cursor as over
// the interface.
#include "qv_game/campaign/buttons.h"

#include <algorithm>

#include "qv_game/menu/buttons.h"

namespace qv::campaign {

namespace {

bool hover(play::InputState& input, play::Rect r) {
  const bool over = r.contains(input.mouse[0], input.mouse[1]);
  if (over) input.over_ui = true;
  return over;
}

}  // namespace

bool menu_button(UiBatch& ui, play::InputState& input, play::Rect r, std::string_view title,
                 std::string_view subtitle, float s) {
  hover(input, r);
  return menu::menu_button(ui, input, r, title, subtitle, s);
}

bool menu_small_button(UiBatch& ui, play::InputState& input, play::Rect r, std::string_view label,
                       float s, bool selected) {
  hover(input, r);
  return menu::menu_small_button(ui, input, r, label, s, selected);
}

bool pressed(const play::InputState& input, play::Key key) { return input.was_pressed(key); }

}  // namespace qv::campaign

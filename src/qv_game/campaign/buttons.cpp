// Large and small menu buttons for the campaign screens.
#include "qv_game/campaign/buttons.h"

#include <algorithm>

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
  const bool over = hover(input, r);
  ui::draw_chamfered_panel(ui, r.x, r.y, r.w, r.h, 8.0f * s,
                           over ? palette::kHoveredFill : palette::kSelectedFill,
                           over ? palette::kAccent : palette::faded(palette::kAccent, 0.7f));
  ui::fill_rect(ui, r.x, r.y + 8.0f * s, 3.0f * s, r.h - 16.0f * s, palette::kAccent);
  ui::draw_text_font(ui, r.x + 20.0f * s, r.y + 9.0f * s, 24.0f * s,
                     over ? palette::kAccent : palette::kText, title, 1);
  ui::draw_text(ui, r.x + 21.0f * s, r.y + r.h - 24.0f * s, 14.0f * s, palette::kDim, subtitle);
  return over && input.buttons_pressed[play::kLeft];
}

bool menu_small_button(UiBatch& ui, play::InputState& input, play::Rect r, std::string_view label,
                       float s, bool selected) {
  const bool over = hover(input, r);
  const Rgba fill = selected ? palette::kSelectedFill : over ? palette::kHoveredFill
                                                             : palette::kPanelFill;
  const Rgba outline = selected ? palette::kAccent
                       : over   ? palette::faded(palette::kText, 0.7f)
                                : palette::kOutline;
  ui::draw_chamfered_panel(ui, r.x, r.y, r.w, r.h, 5.0f * s, fill, outline);
  const float size = std::min(15.0f * s, r.h * 0.42f);
  ui::draw_text_centered(ui, r.x + r.w / 2.0f, r.y + r.h / 2.0f - size / 2.0f, size,
                         selected || over ? palette::kAccent : palette::kText, label, 0);
  return over && input.buttons_pressed[play::kLeft];
}

bool pressed(const play::InputState& input, play::Key key) {
  return std::find(input.keys_pressed.begin(), input.keys_pressed.end(), play::code(key)) !=
         input.keys_pressed.end();
}

}  // namespace qv::campaign

// Large and small front-end buttons.
#include "qv_game/frame/buttons.h"

#include "qv_game/frame/fit_text.h"

namespace qv::frame {
namespace {

// Each button tests the mouse against its rectangle, picks its colours from the result, draws the
// panel and then the text over it, and returns whether the left button was pressed there. Nothing
// is kept between calls, so a button exists only in the frames that call it.
bool hovered(const InputState& input, Rect r) {
  return r.contains(input.mouse[0], input.mouse[1]);
}

Rgba with_alpha(Rgba c, float a) { return {c[0], c[1], c[2], a}; }

}  // namespace

bool menu_button(UiBatch& ui, const InputState& input, Rect r, std::string_view title,
                 std::string_view subtitle, float s, bool enabled) {
  // A disabled button is never hot, which rules out both the highlight and the click returned at
  // the end.
  const bool hot = enabled && hovered(input, r);
  // Scales the opacity of outline, bar and texts; the bar of a disabled button gets 0.6 x 0.45 =
  // 0.27.
  const float l = enabled ? 1.0f : 0.45f;
  ui::draw_chamfered_panel(ui, r.x, r.y, r.w, r.h, 8.0f * s,
                           hot ? palette::kHoveredFill : palette::kPanelFill,
                           hot ? palette::kAccent : with_alpha(palette::kOutline, l));
  ui::fill_rect(ui, r.x + 1.0f, r.y + 10.0f * s, 3.0f * s, r.h - 20.0f * s,
                hot ? palette::kAccent : with_alpha(palette::kDim, 0.6f * l));
  // Titles and second lines can come from files (a replay's label): cut, never past the edge.
  const float room = r.w - 30.0f * s;
  // The text starts 18 units in and may take the width less 30, leaving 12 at the right: with w
  // 300 and s 1 it ends by 288.
  ui::draw_text_font(ui, r.x + 18.0f * s, r.y + 8.0f * s, 21.0f * s,
                     hot ? palette::kAccent : with_alpha(palette::kText, l),
                     fitted_text(ui, title, 21.0f * s, room, 1), 1);
  if (!subtitle.empty()) {
    ui::draw_text_font(ui, r.x + 18.0f * s, r.y + 36.0f * s, 14.0f * s,
                       with_alpha(palette::kDim, l),
                       fitted_text(ui, subtitle, 14.0f * s, room), 0);
  }
  return hot && input.buttons_pressed[kLeft];
}

bool menu_small_button(UiBatch& ui, const InputState& input, Rect r,
                       std::string_view label, float s, bool selected) {
  const bool over = hovered(input, r);
  // Selection is tested before hovering, so a selected button keeps its fill under the mouse.
  const Rgba fill = selected ? palette::kSelectedFill
                    : over   ? palette::kHoveredFill
                             : palette::kPanelFill;
  const Rgba outline = selected ? palette::kAccent
                       : over   ? with_alpha(palette::kText, 0.7f)
                                : palette::kOutline;
  ui::draw_chamfered_panel(ui, r.x, r.y, r.w, r.h, 5.0f * s, fill, outline);
  // The label may take the width less 12 units, which leaves 6 on either side.
  ui::draw_text_centered(ui, r.x + r.w / 2.0f, r.y + r.h / 2.0f - 9.0f * s, 16.0f * s,
                         selected || over ? palette::kAccent : palette::kText,
                         fitted_text(ui, label, 16.0f * s, r.w - 12.0f * s), 0);
  return over && input.buttons_pressed[kLeft];
}

}  // namespace qv::frame

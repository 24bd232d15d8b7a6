// HUD rectangles and the text button.
#include "qv_game/frame/layout.h"

#include <algorithm>

#include "qv_game/frame/fit_text.h"

namespace qv::frame {

// Places the HUD panels from the window size and runs a button that draws itself and reports its
// click in one call. The clamped height factor multiplies nearly all lengths, so a window 1080
// pixels high gives 1.0 and one 540 high gives 0.6 rather than 0.5. The button takes its scale as
// an argument instead of working it out.
float hud_scale(float height) { return std::min(std::max(height / 1080.0f, 0.6f), 2.0f); }

HudLayout hud_layout(float width, float height) {
  const float s = hud_scale(height);
  HudLayout l;
  l.scale = s;
  l.top_bar = {0.0f, 0.0f, width, 40.0f * s};
  l.bottom_panel = {0.0f, height - 222.0f * s, width, 222.0f * s};
  const float row = height - 213.0f * s;
  l.minimap = {8.0f * s, row, 204.0f * s, 204.0f * s};
  l.sector_map = {220.0f * s, row, 204.0f * s, 204.0f * s};
  // The 890 s are 434 s to the left, 446 s for command and its margin, and a 10 s gap between. At
  // 1920 by 1080, info spans 434 to 1464 and command starts at 1474.
  l.info = {434.0f * s, row, std::max(width - 890.0f * s, 100.0f), 204.0f * s};
  l.command = {width - 446.0f * s, row, 438.0f * s, 204.0f * s};
  return l;
}

bool text_button(UiBatch& ui, InputState& input, Rect rect, std::string_view label,
                 bool enabled, bool primary, float s) {
  const bool hovered = rect.contains(input.mouse[0], input.mouse[1]);
  // A disabled button claims the mouse too, although it never reports a click.
  if (hovered) input.over_ui = true;
  Rgba fill = palette::kPanelFill;
  Rgba outline = palette::kOutline;
  if (primary) {
    fill = palette::kSelectedFill;
    outline = palette::kAccent;
  } else if (enabled && hovered) {
    fill = palette::kHoveredFill;
    outline = palette::faded(palette::kText, 0.7f);
  }
  ui::draw_chamfered_panel(ui, rect.x, rect.y, rect.w, rect.h, 5.0f * s, fill, outline);
  const Rgba text = !enabled ? palette::kDim : hovered ? palette::kAccent : palette::kText;
  ui::draw_text_centered(ui, rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f - 7.5f * s,
                         15.0f * s, text,
                         fitted_text(ui, label, 15.0f * s, rect.w - 10.0f * s), 0);
  return enabled && hovered && input.buttons_pressed[kLeft];
}

}  // namespace qv::frame

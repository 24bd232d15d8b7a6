// The command card's square button.
#include "qv_game/hud/icon_button.h"

#include <algorithm>

#include "qv_game/frame/tooltip.h"
#include "qv_game/view/research_emblem.h"

namespace qv::hud {
namespace {

// Paints one square tile and answers whether it was clicked, keeping nothing between calls. The
// hover test runs first, because the claim on the mouse, the panel's style and the click result
// all depend on it. The panel, the icon with its label, the cost strip and the hotkey badge then
// go into the batch in that order, the strip and the badge landing on top of the icon's tile.
constexpr Rgba kHoverFill{0.018f, 0.028f, 0.045f, 0.97f};
constexpr Rgba kHoverOutline{0.7157f, 0.7913f, 0.8632f, 0.7f};
constexpr Rgba kDisabledTint{0.3f, 0.32f, 0.35f, 0.8f};
using palette::kWhite;

void draw_amount(UiBatch& ui, Icon icon, const Rgba& colour, float icon_x, float text_x, float yb,
                 std::int64_t amount, const Fixed& stock, float s) {
  ui::draw_vector_icon(ui, icon, icon_x, yb + 6 * s, 4.5f * s, colour);
  // The test is strict and on whole units: a stock of 100 pays a price of 100, a stock of 99 turns
  // it red.
  const bool short_of = stock.whole() < amount;
  ui::draw_text(ui, text_x, yb - s, 12 * s, short_of ? palette::kAlarm : palette::kText,
                frame::format_int(amount));
}

}  // namespace

bool icon_button(UiBatch& ui, frame::InputState& input, frame::Rect rect, ButtonIcon icon,
                 std::string_view label, std::string_view hotkey, bool enabled, bool active,
                 const std::optional<Cost>& cost, const Stock& stock, float s) {
  const auto [x, y, w, h] = rect;
  const bool hovered = input.mouse_in(x, y, w, h);
  if (hovered) input.over_ui = true;
  // The press is the button's: no box drag in the world may start under it.
  if (hovered && input.buttons_pressed[frame::kLeft]) input.drag_start.reset();

  // Active is tested before hover, so a selected button keeps its look under the mouse; a disabled
  // one falls through to the plain panel even when hovered.
  if (active) {
    ui::draw_chamfered_panel(ui, x, y, w, h, 5 * s, palette::kSelectedFill, palette::kAccent);
  } else if (hovered && enabled) {
    ui::draw_chamfered_panel(ui, x, y, w, h, 5 * s, kHoverFill, kHoverOutline);
  } else {
    ui::draw_chamfered_panel(ui, x, y, w, h, 5 * s, palette::kHoveredFill, palette::kOutline);
  }

  if (const auto* cell = std::get_if<AtlasCell>(&icon)) {
    // The atlas picture stays square on a tile that is not: at s = 1 a 60 by 50 tile gives m = 46,
    // centred with 7 pixels on either side.
    const float m = std::min(w, h) - 4 * s;
    ui::draw_icon(ui, x + (w - m) / 2, y + s, m, m, cell->cell, enabled ? kWhite : kDisabledTint);
  } else if (const auto* research = std::get_if<ResearchIcon>(&icon)) {
    view::draw_class_icon(ui, research->kind, x + 0.5f * w, y + 0.4f * h, 0.3f * std::min(w, h),
                          !enabled && !active);
  } else {
    // A label over a cost line (Admiral) stands above the line, and its icon a little higher.
    const bool above_cost = cost && !label.empty();
    const Rgba colour = !enabled ? palette::kDim : active ? palette::kAccent : palette::kText;
    ui::draw_vector_icon(ui, std::get<Icon>(icon), x + 0.5f * w, y + (above_cost ? 0.3f : 0.4f) * h,
                         12 * s, colour);
    if (!label.empty()) {
      ui::draw_text_centered(ui, x + 0.5f * w, y + h - (above_cost ? 31 : 18) * s, 12.5f * s,
                             enabled ? palette::kText : palette::kDim, label, 0);
    }
  }

  if (cost) {
    const auto [ore, gas, crew] = *cost;
    const float yb = y + h - 15 * s;
    ui::draw_gradient_v(ui, x + 2, yb - 2 * s, w - 4, 16 * s, {0, 0, 0, 0}, {0, 0, 0, 0.75f});
    if (ore > 0) {
      draw_amount(ui, Icon::Ore, palette::kOre, x + 9 * s, x + 16 * s, yb, ore, stock[0], s);
    } else if (gas > 0) {
      draw_amount(ui, Icon::Gas, palette::kGas, x + 9 * s, x + 16 * s, yb, gas, stock[1], s);
    } else {
      // Also reached when all three prices are zero, so such a cost shows a crew amount of 0.
      draw_amount(ui, Icon::Crew, palette::kCrew, x + 9 * s, x + 16 * s, yb, crew, stock[2], s);
    }
    // Gas gets the second slot only when ore took the first; with no ore it already stands on the
    // left and would appear twice.
    if (ore > 0 && gas > 0) {
      draw_amount(ui, Icon::Gas, palette::kGas, x + 0.55f * w, x + 0.55f * w + 7 * s, yb, gas,
                  stock[1], s);
    }
  }

  if (!hotkey.empty()) {
    ui::draw_chamfered_panel(ui, x + 2 * s, y + 2 * s, 14 * s, 14 * s, 3 * s, {0, 0, 0, 0.6f},
                             {0, 0, 0, 0});
    ui::draw_text_centered(ui, x + 9 * s, y + 2.5f * s, 11 * s,
                           enabled ? palette::kAccent : palette::kDim, hotkey, 0);
  }
  // The press flag stays set for code that runs later in the frame; over_ui is the mark that the
  // interface has the mouse.
  return enabled && hovered && input.buttons_pressed[frame::kLeft];
}

}  // namespace qv::hud

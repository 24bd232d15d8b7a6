// The square button of the command card and the commander powers panel: a chamfered tile with an
// icon, an optional label, an optional cost line and an optional hotkey badge.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/icons.h"
#include "qv_gfx/ui/ui.h"
#include "qv_math/fixed.h"

namespace qv::hud {

// A cell of the unit icon atlas; a unit definition's index is its cell.
struct AtlasCell {
  std::uint32_t cell = 0;
};
// The emblem of a research line (`ResearchKind`).
struct ResearchIcon {
  std::uint8_t kind = 0;
};
using ButtonIcon = std::variant<AtlasCell, Icon, ResearchIcon>;

// Ore, gas and crew in whole units.
using Cost = std::array<std::int64_t, 3>;
using Stock = std::array<Fixed, 3>;

// Draws the button and reports a click: enabled, hovered (half-open box) and the left button
// pressed this frame. Hovering claims the mouse for the interface whether enabled or not; a
// disabled button is drawn in full, dimmed (a research emblem only when it is not active either:
// a line being researched keeps its colours). The cost line shows ore (or gas, or crew when neither
// costs anything) and, when both ore and gas cost something, gas beside it; an amount the stock
// cannot pay is red. `stock` is read only with a cost.
bool icon_button(UiBatch& ui, frame::InputState& input, frame::Rect rect, ButtonIcon icon,
                 std::string_view label, std::string_view hotkey, bool enabled, bool active,
                 const std::optional<Cost>& cost, const Stock& stock, float s);

}  // namespace qv::hud

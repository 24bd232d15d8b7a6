// The two menu button kinds the campaign screens are built from: a large button with a subtitle
// line and a small button or toggle. Each draws and hit-tests in one call.
#pragma once

#include <string_view>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::campaign {

// Clicked when the left button went down on it this frame.
bool menu_button(UiBatch& ui, frame::InputState& input, frame::Rect r, std::string_view title,
                 std::string_view subtitle, float s);
// Drawn highlighted when selected.
bool menu_small_button(UiBatch& ui, frame::InputState& input, frame::Rect r, std::string_view label,
                       float s, bool selected);

// The colours the campaign screens share.
namespace colours {
inline constexpr Rgba kDim = palette::kDim;
inline constexpr Rgba kLight = palette::kText;
inline constexpr Rgba kOrange = palette::kAccent;
inline constexpr Rgba kRule = palette::kOutline;
inline constexpr Rgba kRuleSoft{0.0423f, 0.063f, 0.0931f, 0.8f};
inline constexpr Rgba kCardFill = palette::kPanelFill;
inline constexpr Rgba kAlarm = palette::kAlarm;
}  // namespace colours

// Whether the key went down this frame.
bool pressed(const frame::InputState& input, frame::Key key);

}  // namespace qv::campaign

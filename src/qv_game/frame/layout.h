// The match screen's HUD rectangles, the interface palette and the plain text button the pause
// menu and end screens are built from.
//
// Everything here is immediate mode: `hud_layout` is recomputed every frame from the window
// size and handed to each panel; `text_button` draws and hit-tests in one call.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "qv_game/frame/input.h"
#include "qv_gfx/ui/ui.h"

namespace qv {

using Rgba = std::array<float, 4>;

// The interface palette shared by the HUD, the menus and the tooltips.
namespace palette {
inline constexpr Rgba kAccent{0.8879f, 0.4621f, 0.0578f, 1.0f};
inline constexpr Rgba kText{0.7157f, 0.7913f, 0.8632f, 1.0f};
inline constexpr Rgba kDim{0.2705f, 0.3372f, 0.4179f, 1.0f};
inline constexpr Rgba kAlarm{1.0f, 0.0742f, 0.1119f, 1.0f};
inline constexpr Rgba kWarning{1.0f, 0.3467f, 0.0561f, 1.0f};
inline constexpr Rgba kSuccess{0.1144f, 0.6308f, 0.2542f, 1.0f};
inline constexpr Rgba kInfo{0.15f, 0.552f, 1.0f, 1.0f};
inline constexpr Rgba kPanelFill{0.006f, 0.0091f, 0.0144f, 0.92f};
inline constexpr Rgba kHoveredFill{0.011f, 0.0176f, 0.0296f, 0.96f};
inline constexpr Rgba kSelectedFill{0.06f, 0.035f, 0.008f, 0.97f};
inline constexpr Rgba kFrameFill{0.0033f, 0.0052f, 0.008f, 0.94f};
inline constexpr Rgba kOutline{0.0423f, 0.063f, 0.0931f, 1.0f};
inline constexpr Rgba kOre{0.807f, 0.3813f, 0.1022f, 1.0f};
inline constexpr Rgba kGas{0.2122f, 0.7454f, 0.4342f, 1.0f};
inline constexpr Rgba kCrew{0.3372f, 0.4793f, 1.0f, 1.0f};
inline constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Rgba kNone{0.0f, 0.0f, 0.0f, 0.0f};  // draws nothing

// The colour with its alpha multiplied by a.
inline Rgba faded(Rgba c, float a) { return {c[0], c[1], c[2], c[3] * a}; }
}  // namespace palette

namespace frame {

// (x, y, width, height) in pixels.
struct Rect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  float bottom() const { return y + h; }
  float right() const { return x + w; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where every HUD panel draws, for one window size. The bottom panel's four boxes stand 9 s below
// its top edge; `info` never narrows below 100 px, so on very narrow windows it runs under
// `command`.
struct HudLayout {
  Rect top_bar;
  Rect bottom_panel;
  Rect minimap;
  Rect sector_map;
  Rect info;     // selection and unit-info panels
  Rect command;  // command card
  float scale = 1.0f;
};

// The HUD scale of a window height: height / 1080, at least 0.6, at most 2.0.
float hud_scale(float height);
HudLayout hud_layout(float width, float height);

// A chamfered text button. Hovering it (half-open box) claims the mouse for the interface
// (input.over_ui); it reports a click when it is enabled and the left button went down on it in
// this frame. A primary button keeps its highlighted look whether hovered or not.
bool text_button(UiBatch& ui, InputState& input, Rect rect, std::string_view label,
                 bool enabled, bool primary, float s);

}  // namespace frame
}  // namespace qv

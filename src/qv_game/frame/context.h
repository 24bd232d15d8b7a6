// The frame context: what one frame of a screen is drawn from besides the screen's own state.
//
// The application makes one at the start of every frame and hands it down to the screen, which
// hands it to each panel; nothing here outlives the frame. A screen or panel reads the window,
// the input and the mouse mode from it and posts its tooltip into it, never into a slot of its
// own, so a draw call is a function of what it is given: a test builds a context, calls the panel
// and looks at what was drawn and posted.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/frame/tooltip.h"

namespace qv::frame {

struct Context {
  InputState& input;
  std::array<float, 2> screen{1280.0f, 720.0f};  // the window's client area in pixels
  // The play screen's mouse mode, which it sets at the start of its frame: whether the left
  // button gives orders. Hint and tooltip texts name the order button by it.
  bool left_click_orders = true;
  // The one tooltip of the frame: a later post replaces an earlier one, and the HUD compositor
  // takes it after the last panel.
  std::optional<Tooltip> tooltip{};

  float width() const { return screen[0]; }
  float height() const { return screen[1]; }
  float scale() const { return hud_scale(screen[1]); }

  void post_tooltip(Tooltip t) { tooltip = std::move(t); }
  std::optional<Tooltip> take_tooltip() { return std::exchange(tooltip, std::nullopt); }
  std::string_view order_button_label() const;
};

// "Left-click" while the left button gives orders, else "Right-click".
inline std::string_view order_button_label(bool left_click_orders) {
  return left_click_orders ? "Left-click" : "Right-click";
}
inline std::string_view Context::order_button_label() const {
  return frame::order_button_label(left_click_orders);
}

}  // namespace qv::frame

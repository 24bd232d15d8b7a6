// The frame context: what one frame of a screen is drawn from besides the screen's own state.
//
// The application makes one at the start of every frame and hands it down to the screen, which
// hands it to each panel; nothing here outlives the frame. A screen or panel reads the window,
// the input and the mouse mode from it, posts its tooltip into it and finds there what it borrows
// from the campaign screens above it (the faces, the cutscene player), never in a slot of its
// own, so a draw call is a function of what it is given: a test builds a context, calls the panel
// and looks at what was drawn and posted.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/frame/portraits.h"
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
  // The campaign's painters of commanders and speakers; none: no faces, no commander names.
  const Portraits* portraits = nullptr;
  // Draws the running cutscene of the match on screen (letterbox, subtitle, portrait) and reads
  // its keys; the play screen hands it its frame while a cutscene runs. Empty: the cutscene is
  // not drawn and the match goes on under it.
  std::function<void(Context& ctx, UiBatch& ui)> cutscene{};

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

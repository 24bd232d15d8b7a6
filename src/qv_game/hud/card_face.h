// What the command card's faces share within one frame: the session, the play screen's state,
// input and batch, the slot geometry, the local player's purse and the hotkeys bound so far.
// Internal to the card (command_card.cpp and platform_controls.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/hud/key_bindings.h"
#include "qv_game/control/play_ui.h"

namespace qv::hud {

struct CardFrame {
  Session& session;
  control::PlayUi& play;  // the targeting mode the faces start
  frame::Context& ctx;
  frame::InputState& input;  // ctx.input
  UiBatch& ui;
  const frame::HudLayout& layout;
  float s = 1.0f;
  float cw = 0.0f, ch = 0.0f;  // slot size
  Stock stock{};
  std::int64_t free_command = 0;
  // The card's hotkeys, bound by the face as it draws its buttons; the card runs them for every
  // press of the frame in the order typed, leaving out presses made with Ctrl (another command).
  KeyBindings keys{};

  frame::Rect slot(std::size_t i) const { return card_slot(layout, i); }
  bool hovered(std::size_t i) const {
    const frame::Rect r = slot(i);
    return input.mouse_in(r.x, r.y, r.w, r.h);
  }
  // The amber bar along a slot's bottom that fills as a recharge of `full` ticks runs out.
  void recharge_bar(std::size_t i, std::uint32_t remaining, std::uint32_t full) const;
};

// The platform face, for the one selected platform of the local player.
void draw_platform_face(CardFrame& card, const Entity& platform);

}  // namespace qv::hud

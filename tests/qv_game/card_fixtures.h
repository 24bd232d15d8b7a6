// What the command-card tests share: a session whose local player can afford anything, and the
// card drawn for one scripted frame — pointed at a slot, clicked, or given a key.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/control/play_ui.h"

namespace qv::test {

class CardTest : public testing::Test {
 protected:
  void SetUp() override { rich(); }
  void rich() {
    Player& me = s.world.players[0];
    me.ore = me.gas = me.crew = Fixed::from_int(5000);
    me.command_cap = 200;
    me.command_used = 0;
  }

  std::optional<frame::Tooltip> draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    s.pending.clear();
    hud::draw_command_card(s, play_ui, ctx, ui, layout);
    return ctx.take_tooltip();
  }
  frame::Rect slot(std::size_t i) const { return hud::card_slot(layout, i); }
  std::optional<frame::Tooltip> hover(std::size_t i, bool click = false, bool shift = false) {
    const frame::Rect r = slot(i);
    frame::InputState in = mouse_at(r.x + r.w / 2, r.y + r.h / 2, click);
    in.shift = shift;
    return draw(std::move(in));
  }
  std::optional<frame::Tooltip> key(frame::Key k, bool ctrl = false) {
    frame::InputState in = mouse_at(5, 5);
    in.keys_pressed.emplace_back(frame::code(k), false, ctrl, false);  // Ctrl held as it went down
    in.ctrl = ctrl;
    if (ctrl) in.keys_down.insert(frame::code(frame::Key::ControlLeft));
    return draw(std::move(in));
  }

  Session s = play_session();
  control::PlayUi play_ui;
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1
};

}  // namespace qv::test

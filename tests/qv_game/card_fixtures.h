// What the command-card tests share: a session whose local player can afford anything, and the
// card drawn for one scripted frame — pointed at a slot, clicked, or given a key.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/hud/tooltip.h"

namespace qv::test {

class CardTest : public testing::Test {
 protected:
  void SetUp() override {
    hud::reset_tooltip_slot();
    play::publish_mouse_mode(true);
    rich();
  }
  void TearDown() override {
    hud::reset_tooltip_slot();
    play::publish_mouse_mode(true);
  }
  void rich() {
    Player& me = s.world.players[0];
    me.ore = me.gas = me.crew = Fixed::from_int(5000);
    me.command_cap = 200;
    me.command_used = 0;
  }

  std::optional<hud::Tooltip> draw(play::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    s.pending.clear();
    hud::draw_command_card(s, input, ui, layout);
    return hud::take_tooltip();
  }
  play::Rect slot(std::size_t i) const { return hud::card_slot(layout, i); }
  std::optional<hud::Tooltip> hover(std::size_t i, bool click = false, bool shift = false) {
    const play::Rect r = slot(i);
    play::InputState in = mouse_at(r.x + r.w / 2, r.y + r.h / 2, click);
    in.shift = shift;
    return draw(std::move(in));
  }
  std::optional<hud::Tooltip> key(play::Key k, bool ctrl = false) {
    play::InputState in = mouse_at(5, 5);
    in.keys_pressed.emplace_back(play::code(k), false, ctrl, false);  // Ctrl held as it went down
    in.ctrl = ctrl;
    if (ctrl) in.keys_down.insert(play::code(play::Key::ControlLeft));
    return draw(std::move(in));
  }

  Session s = play_session();
  UiBatch ui;
  play::InputState input;
  const play::HudLayout layout = play::hud_layout(1920, 1080);  // s = 1
};

}  // namespace qv::test

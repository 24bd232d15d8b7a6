// The commander powers panel: visibility, slot keys and tooltips, recharge veil and seconds, aiming
// and immediate calls.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/powers_panel.h"
#include "qv_sim/powers.h"

namespace qv {
namespace {

constexpr std::uint8_t kStrike = 0, kEmp = 1, kWarp = 2, kReinforce = 3;

class PowersPanelTest : public testing::Test {
 protected:
  void SetUp() override { s.world.tick = 1000; }
  void give(std::vector<PowerSlot> p) { s.world.players[s.local_player].powers = std::move(p); }
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_commander_powers(s, play_ui, ctx, ui, layout);
  }
  static frame::InputState keys(std::initializer_list<frame::Key> ks) {
    frame::InputState in = test::mouse_at(5, 500);
    for (frame::Key k : ks) in.keys_pressed.push_back(frame::code(k));
    return in;
  }
  // Top-left corner of slot i of n.
  std::array<float, 2> slot(std::size_t i, std::size_t n) const {
    const float b = 66;
    const float x0 = layout.command.right() - (static_cast<float>(n) * (b + 8) - 8);
    return {x0 + static_cast<float>(i) * (b + 8), layout.command.y - b - 34};
  }
  Session s = test::play_session();
  control::PlayUi play_ui;
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1
};

TEST_F(PowersPanelTest, NothingWithoutPowersOrOnceTheMatchIsDecided) {
  draw(keys({frame::Key::F5}));
  EXPECT_TRUE(ui.vertices.empty());
  give({{0, 0, kStrike}});
  s.outcome = kOutcomeVictory;
  draw(keys({frame::Key::F5}));
  EXPECT_TRUE(ui.vertices.empty());
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
}

TEST_F(PowersPanelTest, SlotKeysAndTooltips) {
  give({{0, 1, kStrike}, {0, 0, kEmp}, {0, 0, kWarp}, {0, 0, kReinforce}, {0, 0, kStrike}});
  const char* titles[] = {"Orbital Strike (F5)", "EMP Pulse (F6)", "Emergency Warp (F7)",
                          "Reinforcements (F8)", "Orbital Strike (F8)"};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto [x, y] = slot(i, 5);
    draw(test::mouse_at(x + 30, y + 30));
    EXPECT_TRUE(input.over_ui);
    const auto tip = ctx.take_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, titles[i]);
    EXPECT_FALSE(tip->warning);
    // The badge in the corner carries the key.
    EXPECT_TRUE(test::centred_text_drawn(ui, x + 9, y + 2.5f, 11, palette::kAccent,
                                         hud::power_key_text(i)));
  }
  const PowerSlot& first = s.world.players[0].powers[0];
  draw(test::mouse_at(slot(0, 5)[0] + 1, slot(0, 5)[1] + 1));
  const auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->body, fmt::format("{}\nRecharges in {} s after use.",
                                   powers::describe(kStrike, 1),
                                   powers::cooldown_secs(first.kind, first.level)));
  // The row ends flush with the card's right edge.
  EXPECT_FLOAT_EQ(slot(4, 5)[0] + 66, layout.command.right());
}

TEST_F(PowersPanelTest, RechargeShowsSecondsAndAShrinkingVeil) {
  give({{1000 + 41, 0, kStrike}});
  const auto [x, y] = slot(0, 1);
  draw(test::mouse_at(x + 30, y + 30, true));
  EXPECT_TRUE(test::centred_text_drawn(ui, x + 33, y + 33 - 9, 18, palette::kText, "3"));
  const float T = static_cast<float>(powers::cooldown_secs(kStrike, 0)) * 20;
  const float f = 41 / T;
  const float top = y + 2 + (1 - f) * 62;
  EXPECT_TRUE(test::colour_in(ui, {0, 0, 0, 0.62f}, x + 1, top - 0.01f, x + 66, top + 0.01f));
  EXPECT_FALSE(test::colour_in(ui, {0, 0, 0, 0.62f}, x + 1, y, x + 66, top - 0.01f));
  // A click does nothing on a recharging power; its tooltip warns.
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  EXPECT_EQ(ctx.take_tooltip()->warning, "Recharging");
  // Its key only explains.
  draw(keys({frame::Key::F5}));
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  ASSERT_FALSE(s.hints.empty());
  EXPECT_EQ(s.hints.back().text, "Orbital Strike is recharging");
}

TEST_F(PowersPanelTest, AimedPowersToggleAndSwitchTheAim) {
  give({{0, 0, kStrike}, {0, 0, kEmp}});
  draw(keys({frame::Key::F5}));
  EXPECT_EQ(play_ui.targeting, control::Targeting::Power);
  EXPECT_EQ(play_ui.power_slot, 0);
  draw(keys({frame::Key::F6}));
  EXPECT_EQ(play_ui.targeting, control::Targeting::Power);
  EXPECT_EQ(play_ui.power_slot, 1);
  draw(keys({frame::Key::F6}));
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  const auto [x, y] = slot(0, 2);
  draw(test::mouse_at(x + 30, y + 30, true));
  EXPECT_EQ(play_ui.targeting, control::Targeting::Power);
  EXPECT_EQ(play_ui.power_slot, 0);
  EXPECT_TRUE(s.pending.empty());
}

TEST_F(PowersPanelTest, ImmediatePowersOrderOwnUnitsOnly) {
  give({{0, 0, kStrike}, {0, 0, kStrike}, {0, 0, kWarp}});
  const EntityId mine = test::put(s, 4, 0, 100, 0);
  const EntityId theirs = test::put(s, 4, 1, 200, 0);
  s.selection = {theirs, mine};
  s.viewed_system = 1;
  draw(keys({frame::Key::F7}));
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(s.pending[0].units, std::vector<EntityId>{mine});
  EXPECT_EQ(s.pending[0].kind, (CommandKind{cmd::Power{2, 1, {}, {}}}));
  ASSERT_FALSE(s.sounds.empty());
  EXPECT_EQ(s.sounds.back(), (SoundRequest{7, 0.6f}));
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);

  s.selection = {theirs};
  draw(keys({frame::Key::F7}));
  ASSERT_EQ(s.pending.size(), 2u);
  EXPECT_TRUE(s.pending[1].units.empty());
}

TEST_F(PowersPanelTest, PictureShowsEachButtonsState) {
  // Strike recharging for 15 s more, the pulse being aimed, the warp under the mouse, the
  // reinforcements ready.
  give({{1000 + 300, 0, kStrike}, {0, 0, kEmp}, {0, 0, kWarp}, {0, 0, kReinforce}});
  play_ui.targeting = control::Targeting::Power;
  play_ui.power_slot = 1;
  const auto [x, y] = slot(2, 4);
  draw(test::mouse_at(x + 20, y + 20));
  test::save_picture(ui, 1920, 1080, "powers");
  const float left = slot(0, 4)[0];
  const test::Picture p(ui, 400, 140, left - 10, y - 30);
  const auto button = [&](std::size_t i) {
    const auto [bx, by] = slot(i, 4);
    return frame::Rect{bx, by, 66, 66};
  };
  constexpr Rgba kHoverFill{0.018f, 0.028f, 0.045f, 0.97f};

  // The heading above the row.
  EXPECT_TRUE(p.shows({left, y - 18, 150, 16}, palette::kAccent));
  // Recharging: the seconds left in plain text, the name and key dimmed, no ready pulse.
  EXPECT_TRUE(p.shows(button(0), palette::kText));
  EXPECT_TRUE(p.shows(button(0), palette::kDim));
  EXPECT_FALSE(p.shows(button(0), palette::kAccent));
  // Being aimed: the selected face with the symbol in the accent colour.
  EXPECT_TRUE(p.shows(button(1), palette::kSelectedFill));
  EXPECT_TRUE(p.shows(button(1), palette::kAccent));
  // Under the mouse and ready: the hover face; its name in plain text, not dimmed.
  EXPECT_TRUE(p.shows(button(2), kHoverFill));
  EXPECT_TRUE(p.shows(button(2), palette::kText));
  EXPECT_FALSE(p.shows(button(2), palette::kDim));
  // Ready and idle: the plain face, the symbol in plain text and the key in the accent colour.
  EXPECT_TRUE(p.shows(button(3), palette::kHoveredFill));
  EXPECT_TRUE(p.shows(button(3), palette::kText));
  EXPECT_TRUE(p.shows(button(3), palette::kAccent));
  EXPECT_FALSE(p.shows(button(3), palette::kSelectedFill));
}

}  // namespace
}  // namespace qv

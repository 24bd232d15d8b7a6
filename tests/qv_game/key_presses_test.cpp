// Keys typed faster than the frame rate: each press counts and keeps the modifiers it was typed
// with, from the window library's queued events through the input record to the match screen.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "play_fixtures.h"
#include "qv_game/app/input_events.h"
#include "qv_game/app/window.h"
#include "qv_game/play/play_frame.h"

namespace qv {
namespace {

class KeyPresses : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(app::Window::start_library(&error)) << error;
    window = app::Window::open("keys", 320, 200, &error);
    ASSERT_TRUE(window) << error;
    s.selection = {ship};
  }
  void TearDown() override {
    window.reset();
    app::Window::stop_library();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // Queues a key event the way the library does, with the modifiers of that moment.
  static void queue_key(SDL_Scancode scancode, bool down, Uint16 mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void tap(SDL_Scancode scancode, Uint16 mod) {
    queue_key(scancode, true, mod);
    queue_key(scancode, false, mod);
  }

  // Everything queued since the last frame, through the window layer into one frame's record,
  // then one frame of the match screen.
  void frame() {
    frame::InputState in;
    app::InputQueue later;
    for (const app::WindowEvent& e : window->poll()) app::record_input(in, later, e, 0.0);
    test::play_frame(s, play_ui, in, ui, 1920, 1080, 1.0f, 0.016f);
  }

  std::unique_ptr<app::Window> window;
  Session s = test::play_session();
  EntityId ship = test::put(s, 4, 0, 0, 0);
  control::PlayUi play_ui;
  UiBatch ui;
};

TEST_F(KeyPresses, AQuickCtrlDigitTapSetsTheGroup) {
  // Ctrl down, 1 down and up, Ctrl up: all between two frames, so Ctrl is no longer held when
  // the frame reads its keys.
  queue_key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  tap(SDL_SCANCODE_1, KMOD_LCTRL);
  queue_key(SDL_SCANCODE_LCTRL, false, KMOD_NONE);
  frame();
  EXPECT_EQ(s.groups[1], std::vector<EntityId>{ship});

  // The same digit without Ctrl selects the group.
  s.selection.clear();
  tap(SDL_SCANCODE_1, KMOD_NONE);
  frame();
  EXPECT_EQ(s.selection, std::vector<EntityId>{ship});
}

TEST_F(KeyPresses, EveryPressInOneFrameCounts) {
  for (int i = 0; i < 6; ++i) tap(SDL_SCANCODE_EQUALS, KMOD_NONE);
  frame();
  EXPECT_FLOAT_EQ(s.speed, 4.0f);  // from x1.0 in six steps of 0.5
  EXPECT_EQ(s.hints.back().text, "Game speed x4.0");

  tap(SDL_SCANCODE_MINUS, KMOD_NONE);
  tap(SDL_SCANCODE_KP_MINUS, KMOD_NONE);
  tap(SDL_SCANCODE_KP_PLUS, KMOD_NONE);
  frame();
  EXPECT_FLOAT_EQ(s.speed, 3.5f);

  // Two quick presses of the power key: the aim opens and closes again.
  s.world.players[0].powers = {{0, 0, 0}};
  tap(SDL_SCANCODE_F5, KMOD_NONE);
  tap(SDL_SCANCODE_F5, KMOD_NONE);
  frame();
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
}

// Several presses of the card's, the power row's and the order keys in one frame: each counts,
// in the order typed, whichever slot its button sits in.
TEST_F(KeyPresses, CardPowerAndOrderKeysCountEveryPressInOrder) {
  Player& me = s.world.players[0];
  me.ore = me.gas = me.crew = Fixed::from_int(5000);
  me.command_cap = 200;
  const EntityId hub = test::put(s, 10, 0, 3000, 0);
  const EntityId lab = test::put(s, 15, 0, 6000, 0);
  const std::vector<std::uint16_t>& made = s.world.def_of(*s.world.entity(hub)).buildable;
  ASSERT_GE(made.size(), 2u);
  const std::uint16_t q = made[0], w = made[1];  // the hub's Constructor and Prospector

  struct Case {
    const char* what;
    EntityId selected;
    std::vector<SDL_Scancode> keys;
    std::vector<CommandKind> orders;
  };
  const std::vector<Case> cases = {
      {"w w w on the hub", hub, {SDL_SCANCODE_W, SDL_SCANCODE_W, SDL_SCANCODE_W},
       {cmd::Queue{w}, cmd::Queue{w}, cmd::Queue{w}}},
      {"w w q on the hub", hub, {SDL_SCANCODE_W, SDL_SCANCODE_W, SDL_SCANCODE_Q},
       {cmd::Queue{w}, cmd::Queue{w}, cmd::Queue{q}}},
      {"w q on the lab", lab, {SDL_SCANCODE_W, SDL_SCANCODE_Q},
       {cmd::Research{1}, cmd::Research{0}}},
      {"h s h on a ship", ship, {SDL_SCANCODE_H, SDL_SCANCODE_S, SDL_SCANCODE_H},
       {cmd::Hold{}, cmd::Stop{}, cmd::Hold{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.pending.clear();
    s.selection = {c.selected};
    for (const SDL_Scancode k : c.keys) tap(k, KMOD_NONE);
    frame();
    std::vector<CommandKind> got;
    for (const Command& cmd : s.pending) got.push_back(cmd.kind);
    EXPECT_EQ(got, c.orders);
  }

  // A builder's letters pick what to place: the last one typed wins.
  const EntityId builder = test::put(s, 0, 0, 9000, 0);
  const std::vector<std::uint16_t>& platforms = s.world.def_of(*s.world.entity(builder)).buildable;
  ASSERT_GE(platforms.size(), 3u);
  s.selection = {builder};
  tap(SDL_SCANCODE_E, KMOD_NONE);
  tap(SDL_SCANCODE_Q, KMOD_NONE);
  frame();
  EXPECT_EQ(play_ui.targeting, control::Targeting::Place);
  EXPECT_EQ(play_ui.pending_platform, platforms[0]);

  // Two aimed powers: F6 then F5 ends aiming the F5 power, the one pressed last.
  s.world.players[0].powers = {{0, 0, 0}, {0, 0, 1}};
  tap(SDL_SCANCODE_F6, KMOD_NONE);
  tap(SDL_SCANCODE_F5, KMOD_NONE);
  frame();
  EXPECT_EQ(play_ui.targeting, control::Targeting::Power);
  EXPECT_EQ(play_ui.power_slot, 0);
}

}  // namespace
}  // namespace qv

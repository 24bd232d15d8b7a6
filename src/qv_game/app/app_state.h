// The state every screen works on, shared by the window game and the screenshot tool.
//
// Until the menus, briefings and requisition screen exist the application shows one of two
// screens: the front end (the background battle with its turning camera) or a match being played
// or watched.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "qv_game/audio/audio.h"
#include "qv_game/menu/start_setup.h"
#include "qv_game/play/input.h"
#include "qv_game/session/session.h"
#include "qv_gfx/render/scene.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"

namespace qv::app {

// The frame's input record lives with the play screen, which writes into it too.
using play::InputState;

// Appends every character of `source` that is not a control character.
void push_printable(std::string& target, std::string_view source);

// The cursor a screen wants: an interface icon in a colour, or 255 for the plain pointer.
struct CursorSpec {
  std::uint8_t shape = 255;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
};

using menu::StartSetup;

struct FrontEnd {};  // the main menu takes this place
struct PlayScreen {
  StartSetup setup;
  std::unique_ptr<Session> session;
};
using Screen = std::variant<FrontEnd, PlayScreen>;

struct AppState {
  // Released in declaration order by the destructor below: the running match first, then the
  // background battle, the batch, the input and the sound system.
  std::shared_ptr<const Defs> defs;
  Screen screen;
  std::unique_ptr<Session> backdrop;
  UiBatch ui;
  InputState input;
  std::optional<SoundSystem> sound;
  std::string music_key;
  CursorSpec cursor;
  float clock = 0.0f;
  float cursor_scale = 1.0f;
  bool quit = false;
  bool draw_cursor = false;

  AppState() = default;
  AppState(AppState&&) = default;
  AppState& operator=(AppState&&) = default;
  ~AppState();
};

// Content, the background battle (map seed 4, two systems, 3000 computer-played ticks) and the
// front end.
AppState initial_state();

// One frame of the current screen: advances it by dt, draws its interface into `ui` and returns
// its 3D scene.
SceneFrame update_frame(AppState& app, float dt, float width, float height);

// Starts a skirmish from the setup and shows it; a campaign mission is not available yet and
// leaves the screen unchanged.
void start_from_setup(AppState& app, StartSetup setup);

}  // namespace qv::app

// The state every screen works on, shared by the window game and the screenshot tool.
//
// The application is on one screen at a time. A screen draws and reads its input in one call and
// returns what it wants next; update_frame carries that out after the screen's frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "qv_game/app/input_events.h"
#include "qv_game/app/waiting.h"
#include "qv_game/audio/audio.h"
#include "qv_game/campaign/briefing.h"
#include "qv_game/campaign/film_clip.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/input.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/menu/start_setup.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/render/scene.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"

namespace qv::app {

// The frame's input record lives with the play screen, which writes into it too.
using frame::InputState;

// Appends every character of `source` that is not a control character.
void push_printable(std::string& target, std::string_view source);

// The cursor a screen wants: an interface icon in a colour, or 255 for the plain pointer.
struct CursorStyle {
  std::uint8_t shape = 255;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
};

using menu::StartSetup;

// A match being played or watched: the setup it came from (for playing it again and for its
// campaign mission), the match screen's interface state and the session.
struct PlayScreen {
  StartSetup setup;
  control::PlayUi ui;
  std::unique_ptr<Session> session;
  bool prefetched = false;  // the map's attack alerts were asked for
  // Which of the run's matches this is (show_play_screen numbers them from 1): the session's
  // address cannot tell two matches apart, as the next one may be built where the last one was.
  std::uint64_t number = 0;
};

// The between-missions shop, over the background battle.
struct RequisitionView {
  std::unique_ptr<requisition::RequisitionScreen> screen;
};

// A campaign mission's briefing: its film plays in its own preview world.
struct BriefingView {
  std::unique_ptr<briefing::BriefingState> state;
};

// The front end (over the background battle), a match, the requisition screen or a briefing.
using Screen = std::variant<menu::MenuState, PlayScreen, RequisitionView, BriefingView>;

struct AppState {
  // Released in declaration order by the destructor below: the running match first, then the
  // background battle, the batch, the input and the sound system.
  std::shared_ptr<const Defs> defs;
  Screen screen;
  std::unique_ptr<Session> backdrop;
  UiBatch ui;
  InputState input;
  InputQueue input_queue;  // the window's events that wait for a later frame's record
  std::optional<SoundSystem> sound;
  std::string music_key;
  CursorStyle cursor;
  // The one film-clip slot and painted-portrait cache of the run: the renderer's portraits
  // texture holds what they hand over, so every screen shares them.
  clip::ClipSlot clips;
  portrait_art::PortraitArtCache art;
  float clock = 0.0f;
  float cursor_scale = 1.0f;
  std::uint64_t matches_shown = 0;
  bool quit = false;
  bool draw_cursor = false;
  // Off in the screenshot tool, which leaves nothing behind but its picture: its matches keep no
  // brain, replay or campaign progress.
  bool writes_files = true;
  // What the player's files do not hold yet (a save failed): kept and tried again until they do,
  // and said on standard error if the run ends first.
  Unstored unstored;
  // A quit or a window close was refused once for what waits (may_quit); the next one goes
  // ahead while what would be lost is said over the screen, until `warning_until` (the clock).
  bool quit_warned = false;
  float warning_until = 0.0f;
  // What waited and is stored now, for the menu to say until `saved_until`.
  std::vector<std::string> saved;
  float saved_until = 0.0f;
  // What the computer players of the match last left could not keep (brain.bin could not be
  // written at its end, nor when it was left), for the menu or the next match to say.
  std::string brain_lost;
  // The volumes settings.cfg holds, as far as this run knows: a click writes the file only when
  // a level differs. None until a match screen first sees the sound system.
  std::optional<Volumes> volumes_kept;

  AppState() = default;
  AppState(AppState&&) = default;
  AppState& operator=(AppState&&) = default;
  // Ends the run as leave_match does, then drops the background battle and the sound system.
  ~AppState();

  // Drops the running match, if any, as the end of the run does: its neural player writes what
  // it learned (a match the player plays), an open requisition screen saves what it shows as
  // leaving it does, and what waits to be stored is tried once more. The screen becomes the
  // menu.
  void leave_match();
};

// Content, the background battle (map seed 4, two systems, 3000 computer-played ticks) and the
// menu on its main page.
AppState initial_state();
// The same on content built already: the content never changes, so runs may share it.
AppState initial_state(std::shared_ptr<const Defs> defs);

// One frame of the current screen: advances it by dt, draws its interface into `ui`, carries out
// what the screen asked for (a new screen or a match start) and returns the scene of the screen
// that ran.
SceneFrame update_frame(AppState& app, float dt, float width, float height);

// The match starts. Each replaces the screen with the new match, or leaves the application as it
// was when the match cannot be built; a campaign mission that does not exist opens the menu.
// A skirmish, or the campaign mission the setup names.
void start_from_setup(AppState& app, StartSetup setup);
void start_campaign_mission(AppState& app, std::uint64_t mission);
// The same from this progression (a side choice just made) instead of requisition.cfg's.
void start_campaign_mission(AppState& app, std::uint64_t mission, const rpg::Progress& progress);
// Catches the saved match up to its tick; the continued match records onto its log.
void load_saved_game(AppState& app, GameRecord record);
// Plays the record back; nothing of it is recorded again.
void start_replay(AppState& app, GameRecord record);

// A fresh match screen state for a new match: the mouse mode from settings.cfg and the campaign
// screens' faces and cutscene overlay.
control::PlayUi match_ui(const AppState& app);

// Makes the match the screen, numbered as the run's next one.
void show_play_screen(AppState& app, PlayScreen play);

// The brain file of a match started from here: a played match keeps what it learns unless the
// state writes no files.
neural::BrainFile match_brain(const AppState& app);

// The setup that starts campaign mission i: the default skirmish with the mission set.
StartSetup campaign_setup(std::uint64_t mission);

}  // namespace qv::app

// The match screen's interface state kept from one frame to the next, beside the running Session.
//
// A fresh PlayUi is built whenever the application enters the match screen (new skirmish or
// mission, loaded game, replay, play again); nothing of it survives the screen. The frame is its
// main writer; the application mirrors the sound volumes into it and takes `volumes_changed`,
// the HUD compositor keeps its tooltip timer and minimap drag here, and the command card and
// the powers panel start the targeting modes that the mouse step carries out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_base/retry.h"
#include "qv_base/settings_file.h"
#include "qv_game/control/income.h"
#include "qv_game/control/intent.h"
#include "qv_game/control/targeting.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/entity.h"

namespace qv::control {

inline constexpr std::uint8_t kGhostBlocked = 0;
inline constexpr std::uint8_t kGhostPlaceable = 1;
inline constexpr std::uint8_t kNoGhost = 2;

// The platform the player is about to place, as the placement rules put it this frame.
struct PlacementGhost {
  Fixed x, y;
  std::uint16_t def = 0;
  std::uint8_t orbit = 0;  // 1 when it sits on an orbit slot run
  std::uint8_t body = 0;   // with orbit only
  std::uint8_t slot = 0;   // first slot of the run, with orbit only
  std::uint8_t validity = kNoGhost;
};

// What the right button is doing.
inline constexpr std::uint8_t kPanArmed = 0;    // held, not yet moved more than 6 px
inline constexpr std::uint8_t kPanDragging = 1;  // dragging the camera
inline constexpr std::uint8_t kPanNone = 2;

// No control group key pressed yet.
inline constexpr std::uint64_t kNoGroupKey = 99;

// Where the match screen reads and writes its files; tests point them at a scratch folder.
struct PlayFiles {
  // Holds saves/ and requisition.cfg (the campaign difficulty for "Retry on"); empty: the
  // working directory.
  std::filesystem::path root;
  std::filesystem::path settings = files::kSettingsFile;  // the "mouse=" line
};

// What the end screen read of the campaign progression for its "Retry on" button: read when the
// screen opens, after its save and, while that reading failed, again a few times a second; the
// screen draws from it, never from the file.
struct EndScreenFiles {
  bool read = false;          // a reading was made
  bool failed = false;        // it failed: nothing is known, so no retry is offered
  std::uint8_t level = 0;     // the stored difficulty, with a reading that worked
  files::Retry again;         // when a failed reading is made again (the session's clock)
  std::string retry_problem;  // why the last "Retry on" stored nothing, for the player
};

struct PlayUi {
  IncomeMeter income;                                 // fed once a frame, read by the resource bar
  frame::TooltipTimer tooltip;                    // compositor only
  std::optional<intent::OrderHint> cursor_hint;   // none over the HUD
  std::optional<std::array<float, 3>> volumes_changed;  // music, voices, effects; taken by the app
  PlacementGhost ghost;
  Targeting targeting = Targeting::None;
  std::uint16_t pending_platform = 0;  // the definition to place, with Targeting::Place
  std::uint8_t power_slot = 0;         // the commander power aimed, with Targeting::Power
  std::uint64_t group_key = kNoGroupKey;  // the last control group key and when it was pressed
  float group_key_time = 0.0f;            // (session clock), for the double press that jumps
  std::optional<LastClick> last_click;    // the run of quick clicks on one unit, for its barks
  std::optional<EntityId> hover;  // the unit under the cursor; none over the HUD
  std::array<float, 2> rotate_last{};  // mouse at the previous frame of a middle-button drag
  std::array<float, 2> pan_anchor{};   // where the right button went down
  float clock = 0.0f;  // seconds since the screen was built; frames add min(dt, 0.25)
  float music = 0.7f;  // the sound system's volumes, mirrored every frame by the application
  float voices = 1.0f;
  float effects = 0.85f;
  std::uint8_t pan_state = kPanNone;
  bool rotate_drag = false;  // the middle button was already held in the previous frame
  bool menu_open = false;
  bool controls_open = false;
  bool minimap_drag = false;
  bool save_open = false;
  // The slots as the save panel read them (their first bytes; a save can be large): as it
  // opened, and again after every save it tried. Empty while it was not read.
  std::vector<record::Listing> save_slots;
  bool left_click_orders = true;  // the mouse mode: the left button gives orders
  EndScreenFiles end;
  PlayFiles files;
};

// A fresh state; the mouse mode comes from settings.cfg (right-click orders only when a line is
// exactly "mouse=right").
PlayUi new_play_ui(const std::filesystem::path& settings = files::kSettingsFile);

}  // namespace qv::control

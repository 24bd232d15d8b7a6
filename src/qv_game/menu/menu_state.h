// The front end between matches: its state, the result of one frame and the frame itself.
//
// The application owns one MenuState while its screen is the menu and builds a fresh one every
// time it comes back to it, so the skirmish setup, the chosen act and the cached brain count do
// not outlive a match. `menu_frame` draws the page over the background battle, reads the mouse
// and returns one MenuAction; most clicks only change the state, an action leaves the menu.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_base/retry.h"
#include "qv_data/rpg.h"
#include "qv_game/frame/input.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/menu/lobby.h"
#include "qv_game/menu/start_setup.h"
#include "qv_game/session/record.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"
#include "qv_sim/mission.h"

namespace qv::menu {

// The page shown; the values are the page bytes the application knows (5 opens the mission list).
enum class MenuScreen : std::uint8_t {
  Main = 0,
  SkirmishSetup = 1,
  Factions = 2,
  Lobby = 4,
  Campaign = 5,
  LoadGame = 7,
  Replays = 8,
};

// One entry of the load or replay list, as read when the page opened (or since, for an entry the
// system would not let the game read). The page draws from this, never from the file.
struct ListEntry {
  record::Listing listing;
  bool read = false;  // false: read at the page's next frame
  // Clicked, and it could not be loaded: the page says why beside it, until the entry reads
  // cleanly or another entry is clicked. One entry of a list at a time.
  bool told = false;
};

// Entry i of `list` could not be loaded (or watched), as `listing` says: it says why beside it
// when the listing has a trouble to tell, and no other entry of the list says anything any more.
void tell_why_not(std::span<ListEntry> list, std::size_t i, record::Listing listing);

// A difficulty the player chose that could not be saved: the page says so for as long as what
// kept it from being saved lasts, as its readings find it.
struct RefusedChoice {
  // What kept the choice from being saved.
  enum class Why : std::uint8_t {
    unreadable,  // requisition.cfg could not be read: until a reading of it works
    stuck,       // it did not read cleanly and could not be moved aside: until the run's notes
                 // hold it stuck no more (it read cleanly, or a save kept it aside)
    unwritable,  // the new file could not be written: until a file of its bytes can be, beside it
  };
  std::string note;  // "Hard is not saved: requisition.cfg could not be read (Permission
                     // denied). The difficulty stays as it was."
  Why why = Why::unwritable;
};

// What the campaign page read of the campaign files when it opened, after its own save and, while
// its Campaign files box holds a trouble that a reading may find mended, again every
// files::kRetrySeconds; it draws from this, never from the files.
struct CampaignFiles {
  rpg::ProgressFile progress;
  UnlockFile unlock;
  files::Retry again;  // when the files are read again (the menu's clock)
  // The last difficulty chosen, when it was not saved and its trouble lasts; none otherwise.
  std::optional<RefusedChoice> refused;
};

// What the application holds for the player's files that they do not hold yet, set by it every
// frame: the pages count it in and say so.
struct WaitingFiles {
  std::uint64_t unlocked = 0;  // the unlock count a win waits to store in campaign.cfg; 0: none
  std::uint32_t renown = 0;    // the Renown of scored wins not yet in requisition.cfg
  // One sentence each, in the player's words: of everything that waits, and of what waits for
  // the campaign's files alone (the campaign page's).
  std::vector<std::string> notes, campaign_notes;
  // For a little while, one short line each: what waited and is stored now ("Your win of mission
  // 4 is saved"); and what could not be kept at all (what the computer players learned).
  std::vector<std::string> saved, lost;
  bool quit_warned = false;  // a quit or a close was refused once for what waits
};

// The line a refused quit adds to what waits: it follows one note or several, each of one thing
// or of several.
inline constexpr std::string_view kQuitLoses = "Quitting now goes without what is not saved yet.";

// What the box of what waits says: the notes, and kQuitLoses once a quit was refused.
std::vector<std::string> waiting_box(const WaitingFiles& waiting);
// The main page's box of what waits, and under it the boxes of what could not be kept and of
// what was stored at last, from (x, y) down, w wide. Their height.
float draw_waiting(UiBatch& ui, const WaitingFiles& waiting, float x, float y, float w, float s);

// The campaign as last built, for the branch choices it was built from.
struct CampaignCache {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> choices;
  std::vector<Mission> missions;
  bool built = false;
};

struct MenuState {
  MenuScreen screen = MenuScreen::Main;
  std::uint8_t codex_faction = 0;
  StartSetup setup = default_skirmish_setup();
  std::optional<std::uint64_t> campaign_act;  // the act tab chosen, 1..6
  // The campaign list's selected mission: its act is shown until an act tab is chosen.
  std::optional<std::uint64_t> campaign_mission;
  std::optional<std::uint32_t> brain_games;   // read once per visit, on the setup page
  std::array<ListEntry, record::kSaveSlots> saves;
  std::array<ListEntry, record::kReplays> replays;
  files::Retry lists_again;  // when list entries the system would not let us read are read again
  CampaignCache campaign;
  std::optional<CampaignFiles> campaign_files;  // none until the campaign page is shown
  WaitingFiles waiting;
  lobby::LobbyState lobby;
  // Where the small files live; the working directory in the game.
  std::filesystem::path root;

  static MenuState create();
};

namespace action {
struct None {};
struct Start {
  StartSetup setup;
};
struct BeginMission {
  std::uint64_t mission = 0;
};
struct ChooseMission {
  std::uint64_t mission = 0;
};
struct OpenRequisition {};
struct LoadSave {
  std::uint64_t slot = 0;
};
struct WatchReplay {
  std::uint64_t index = 0;
};
struct Quit {};
// The relay started a networked match: its seats, settings and the connection to keep playing on.
struct StartMultiplayer {
  lobby::MultiplayerStart start;
};
}  // namespace action

using MenuAction = std::variant<action::None, action::Start, action::BeginMission,
                                action::ChooseMission, action::OpenRequisition, action::LoadSave,
                                action::WatchReplay, action::Quit, action::StartMultiplayer>;

// One frame of the menu: width and height are the client size, time the application's clock (it
// only drives the title's pulse).
MenuAction menu_frame(MenuState& menu, const Defs& defs, const frame::InputState& input,
                      UiBatch& ui, float width, float height, float time);

}  // namespace qv::menu

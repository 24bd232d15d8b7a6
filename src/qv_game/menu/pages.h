// The menu's pages, each drawn by menu_frame while it is the one shown. Every page draws and
// reads the mouse in one call; s is the menu's UI scale.
#pragma once

#include <string>
#include <string_view>

#include "qv_game/menu/menu_state.h"

namespace qv::menu {

// A page's frame: what it draws from and into.
struct Page {
  MenuState& menu;
  const Defs& defs;
  const frame::InputState& input;
  UiBatch& ui;
  float width = 0.0f;
  float height = 0.0f;
  float s = 1.0f;
  float time = 0.0f;  // the application's clock, for retries of files that failed
};

MenuAction main_page(Page& p);
MenuAction setup_page(Page& p);
MenuAction codex_page(Page& p);
MenuAction campaign_page(Page& p);
MenuAction load_page(Page& p);
MenuAction replays_page(Page& p);
MenuAction lobby_page(Page& p);

// The line under a mission's title: completed, playable now, or locked.
std::string mission_subtitle(const Mission& m, std::uint64_t unlocked);

// Headings are set in capitals; names keep their other characters as they are.
std::string upper_ascii(std::string_view text);

// A faction's colour at full opacity.
Rgba faction_colour(const FactionDef& f);

}  // namespace qv::menu

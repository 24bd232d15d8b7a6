// The menu frame: the backdrop shading and title common to every page, the main page, and the
// page that stands in for multiplayer until it is playable.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "qv_game/campaign/file_notices.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/pages.h"

namespace qv::menu {
namespace {

// Draws one frame of the menu and turns its input into a MenuAction. The frame function works out
// the scale, draws the shading and title, then passes a Page of references to whichever page the
// menu state names. Pages move between each other by writing the screen into that state, which
// takes effect at the next frame, while a returned action asks the application to do something.
// The main page builds its buttons from a table and shows what still waits to be saved; the lobby
// page translates the lobby's own result into these terms.
struct MainEntry {
  std::string_view title;
  std::string_view subtitle;
  MenuScreen opens;
};

// Table order is row order on the page, and Quit takes the row after the last entry. The size must
// match the list: a slot left without an initialiser would be a blank button opening Main.
constexpr std::array<MainEntry, 6> kMainEntries{{
    {"Skirmish", "Battle the neural AI on a generated wormhole cluster", MenuScreen::SkirmishSetup},
    {"Campaign", "55 missions in six acts", MenuScreen::Campaign},
    {"Load Game", "Continue a saved campaign mission or skirmish", MenuScreen::LoadGame},
    {"Multiplayer", "Play with friends online or on LAN", MenuScreen::Lobby},
    {"Replays", "Watch your last finished games again", MenuScreen::Replays},
    {"Factions", "Read about the seven powers", MenuScreen::Factions},
}};

}  // namespace

// Works byte by byte on a to z alone, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Rgba faction_colour(const FactionDef& f) { return {f.colour[0], f.colour[1], f.colour[2], 1.0f}; }

// A default LobbyState has an empty name and server, so the lobby is filled by fresh(); the other
// members keep their own defaults.
MenuState MenuState::create() {
  MenuState m;
  m.lobby = lobby::LobbyState::fresh();
  return m;
}

MenuAction main_page(Page& p) {
  const float s = p.s;
  // At scale 1 the rows start at 250 and step by 64, each 54 high, which leaves gaps of 10; Quit,
  // row 6, sits at 634.
  const auto row = [&](std::size_t k) {
    return frame::Rect{80 * s, 250 * s + static_cast<float>(k) * 64 * s, 460 * s, 54 * s};
  };
  for (std::size_t k = 0; k < kMainEntries.size(); ++k) {
    const MainEntry& e = kMainEntries[k];
    if (frame::menu_button(p.ui, p.input, row(k), e.title, e.subtitle, s)) {
      // The loop goes on after a click, so the main page is still drawn whole in this frame.
      p.menu.screen = e.opens;
      if (e.opens == MenuScreen::Factions) p.menu.codex_faction = 0;
      // These pages read their files as they open.
      if (e.opens == MenuScreen::Campaign) p.menu.campaign_files.reset();
      // Fresh entries have read set to false, which makes the list page read each one again, and
      // they drop any note told earlier.
      if (e.opens == MenuScreen::LoadGame) p.menu.saves = {};
      if (e.opens == MenuScreen::Replays) p.menu.replays = {};
    }
  }
  // Quitting while the game still holds what the player's files could not take loses it: the
  // application refuses the first press, and the page then says so.
  const WaitingFiles& waiting = p.menu.waiting;
  // The warning needs something still waiting: once the notes are empty, the plain Quit button is
  // back even though a quit was refused before.
  const bool warned = waiting.quit_warned && !waiting.notes.empty();
  if (frame::menu_button(p.ui, p.input, row(kMainEntries.size()), "Quit",
                         warned ? "Again to quit without what is not saved yet" : "", s)) {
    return action::Quit{};
  }
  // The box starts at 600 and may end no further than 40 short of the right edge: at scale 1, a
  // width of 1100 gives 460 instead of 560.
  draw_waiting(p.ui, waiting, 600 * s, 250 * s, std::min(560 * s, p.width - 640 * s), s);
  frame::draw_backed_text(p.ui, 80 * s, p.height - 40 * s, 13 * s, palette::kDim,
                          "V1 build 18 - The full campaign: 55 missions in six acts. M mutes sound.");
  return action::None{};
}

// Works on a copy, so the quit line never gets into the stored notes; with no notes the result
// stays empty.
std::vector<std::string> waiting_box(const WaitingFiles& waiting) {
  std::vector<std::string> notes = waiting.notes;
  if (waiting.quit_warned && !notes.empty()) notes.emplace_back(kQuitLoses);
  return notes;
}

// Each box starts below the heights summed so far: boxes of 90 and 40 put the third at y + 130.
float draw_waiting(UiBatch& ui, const WaitingFiles& waiting, float x, float y, float w, float s) {
  float h = campaign::draw_notice_box(ui, x, y, w, s, waiting_box(waiting), campaign::kWaitingTitle,
                                      palette::kAlarm);
  h += campaign::draw_notice_box(ui, x, y + h, w, s, waiting.lost, campaign::kLostTitle,
                                 palette::kWarning);
  h += campaign::draw_notice_box(ui, x, y + h, w, s, waiting.saved, campaign::kSavedTitle,
                                 palette::kSuccess);
  return h;
}

MenuAction lobby_page(Page& p) {
  lobby::LobbyResult result =
      lobby::lobby_screen(p.menu.lobby, p.defs, p.input, p.ui, p.width, p.height);
  if (std::holds_alternative<lobby::LobbyBack>(result)) p.menu.screen = MenuScreen::Main;
  // The start holds the link in a unique_ptr, so it can only be moved out; that is why the result
  // above is not const.
  if (auto* started = std::get_if<lobby::LobbyStart>(&result)) {
    return action::StartMultiplayer{std::move(started->start)};
  }
  return action::None{};
}

MenuAction menu_frame(MenuState& menu, const Defs& defs, const frame::InputState& input,
                      UiBatch& ui, float width, float height, float time) {
  // Scale is 1 at a height of 1080; a height of 540 would give 0.5 and is held at 0.6.
  const float s = std::clamp(height / 1080.0f, 0.6f, 2.0f);
  // Darkens the left side for the text; the battle behind stays visible on the right.
  ui::draw_gradient_h(ui, 0, 0, 0.62f * width, height, {0, 0, 0, 0.72f}, {0, 0, 0, 0});
  // Swings between 0.70 and 1.00, so the title dims but never exceeds its base colour.
  const float pulse = 0.85f + 0.15f * std::sin(0.8f * time);
  // The battle behind turns: every line drawn over it stands on a plate (frame/backed_text.h).
  frame::draw_backed_text(ui, 80 * s, 80 * s, 64 * s,
                          {0.72f * pulse, 0.79f * pulse, 0.86f * pulse, 1.0f}, "Quorvane", 1);
  frame::draw_backed_text(ui, 84 * s, 158 * s, 24 * s, palette::kAccent, "Tessaline", 1);
  ui::fill_rect(ui, 80 * s, 196 * s, 520 * s, 2 * s, {0.4f, 0.75f, 1.0f, 0.7f});

  // The values follow the order of Page's fields. Page holds references, so it must not outlive
  // this call.
  Page page{menu, defs, input, ui, width, height, s, time};
  // There is no default case: a new screen needs its own line here, or its frame shows only the
  // backdrop and title and returns None.
  switch (menu.screen) {
    case MenuScreen::Main: return main_page(page);
    case MenuScreen::SkirmishSetup: return setup_page(page);
    case MenuScreen::Factions: return codex_page(page);
    case MenuScreen::Lobby: return lobby_page(page);
    case MenuScreen::Campaign: return campaign_page(page);
    case MenuScreen::LoadGame: return load_page(page);
    case MenuScreen::Replays: return replays_page(page);
  }
  return action::None{};
}

}  // namespace qv::menu

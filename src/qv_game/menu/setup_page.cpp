// The skirmish setup page: the player's faction, the opponent and ally seats, the computer level,
// the cluster size and the map seed.
#include <fmt/format.h>

#include <array>
#include <string>

#include "qv_brain/weights.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/pages.h"
#include "qv_game/frame/counted.h"

namespace qv::menu {
namespace {

// These are the cluster sizes offered, with no 7 among them. A setup holding a size outside this
// list leaves every button in the row unlit until one is clicked.
constexpr std::array<std::uint64_t, 6> kSystemChoices{2, 3, 4, 5, 6, 8};
constexpr std::array<std::string_view, 3> kLevels{"Easy", "Normal", "Hard"};

// The cases follow the order of kLevels, and any level from 2 upwards reads as the hardest one.
std::string_view level_text(std::uint8_t level) {
  switch (level) {
    case 0: return "thinks slowly, two orders at a time";
    case 1: return "thinks a little slower than you";
    default: return "full speed, and learns from your games on this PC";
  }
}

void heading(Page& p, float x, float y, std::string_view text) {
  frame::draw_backed_text(p.ui, x, y, 18 * p.s, palette::kAccent, text);
}

// Random, then every faction in order, then Random again.
std::optional<std::uint8_t> next_choice(std::optional<std::uint8_t> c, std::size_t factions) {
  // With three factions the clicks run none, 0, 1, 2, none. With no factions the choice stays
  // none, so no index is ever made for an empty list.
  if (!c) return factions == 0 ? std::nullopt : std::optional<std::uint8_t>{0};
  if (std::size_t{*c} + 1 >= factions) return std::nullopt;
  return static_cast<std::uint8_t>(*c + 1);
}

// The seat's cycling choice button: drawn by hand, since it shows its value between arrows.
void seat_row(Page& p, float y, std::string_view label, std::optional<std::uint8_t>& choice) {
  const float s = p.s;
  frame::draw_backed_text(p.ui, 80 * s, y + 6 * s, 15 * s, palette::kDim, label);
  const frame::Rect r{170 * s, y, 260 * s, 34 * s};
  const bool hot = r.contains(p.input.mouse[0], p.input.mouse[1]);
  ui::draw_chamfered_panel(p.ui, r.x, r.y, r.w, r.h, 5 * s,
                           hot ? palette::kHoveredFill : palette::kPanelFill,
                           hot ? palette::faded(palette::kText, 0.7f) : palette::kOutline);
  // An index past the faction list is shown as Random, and the test also keeps the name lookup in
  // bounds.
  const bool known = choice && *choice < p.defs.factions.size();
  const std::string name = known ? p.defs.factions[*choice].name : std::string("Random");
  ui::draw_text_centered(p.ui, 300 * s, y + 8 * s, 16 * s,
                         hot ? palette::kAccent : palette::kText, fmt::format("< {} >", name), 0);
  if (hot && p.input.buttons_pressed[frame::kLeft]) {
    // The label is already drawn by now, so the new choice shows from the next frame. An unknown
    // index counts as Random here too, so its next step is faction 0.
    choice = next_choice(known ? choice : std::nullopt, p.defs.factions.size());
  }
}

// Buttons "first".."first+2" that set the list's length; kept entries keep their choices.
void count_buttons(Page& p, float x, std::size_t first,
                   std::vector<std::optional<std::uint8_t>>& seats) {
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t n = first + k;
    const frame::Rect r{x + static_cast<float>(k) * 50 * p.s, 394 * p.s, 44 * p.s, 32 * p.s};
    if (frame::menu_small_button(p.ui, p.input, r, fmt::format("{}", n), p.s, seats.size() == n)) {
      // Growing the list appends empty choices, which are Random, and shrinking it drops seats
      // from the end. Going from 3 to 1 and back to 3 therefore returns seats 2 and 3 as Random.
      seats.resize(n);
    }
  }
}

}  // namespace

// Draws the page and handles its clicks in one pass from top to bottom, editing the setup kept in
// the menu state directly. A click higher up is thus already seen by the rows drawn after it in
// the same frame. Only START returns an action that carries the setup.
MenuAction setup_page(Page& p) {
  const float s = p.s;
  StartSetup& setup = p.menu.setup;

  heading(p, 80 * s, 230 * s, "YOUR FACTION");
  for (const FactionDef& f : p.defs.factions) {
    // Four buttons to a row: faction 5 lands in column 1, row 1, at x 238 and y 306 before
    // scaling. Two rows end at y 348, just above the description at 355, so a ninth faction would
    // run into it.
    const float x = 80 * s + static_cast<float>(f.index % 4) * 158 * s;
    const float y = 258 * s + static_cast<float>(f.index / 4) * 48 * s;
    if (frame::menu_small_button(p.ui, p.input, {x, y, 150 * s, 42 * s}, f.name, s,
                                 f.index == setup.faction)) {
      setup.faction = f.index;
    }
    // Drawn after the button, so the colour strip lies over its bottom 3 units.
    ui::fill_rect(p.ui, x, y + 39 * s, 150 * s, 3 * s, faction_colour(f));
  }
  if (setup.faction < p.defs.factions.size()) {
    // Two lines fit between the faction buttons and the OPPONENTS row.
    frame::draw_backed_wrapped_text(p.ui, 80 * s, 355 * s, 640 * s, 14 * s, palette::kDim,
                                    p.defs.factions[setup.faction].description);
  }

  heading(p, 80 * s, 398 * s, "OPPONENTS");
  count_buttons(p, 260 * s, 1, setup.opponents);
  heading(p, 440 * s, 398 * s, "ALLIES");
  count_buttons(p, 530 * s, 0, setup.ally_seats);

  // One y runs through both lists, so everything below moves with the number of seats: one
  // opponent puts the computer level row at 484, three opponents and two allies put it at 644. The
  // count buttons come first, so these loops already use the new lengths.
  float y = 438 * s;
  for (std::size_t i = 0; i < setup.opponents.size(); ++i, y += 40 * s) {
    seat_row(p, y, fmt::format("Enemy {}", i + 1), setup.opponents[i]);
  }
  for (std::size_t i = 0; i < setup.ally_seats.size(); ++i, y += 40 * s) {
    seat_row(p, y, fmt::format("Ally {}", i + 1), setup.ally_seats[i]);
  }

  const float y_ai = y + 6 * s;
  heading(p, 80 * s, y_ai + 6 * s, "AI");
  for (std::size_t k = 0; k < kLevels.size(); ++k) {
    const frame::Rect r{170 * s + static_cast<float>(k) * 110 * s, y_ai, 104 * s, 34 * s};
    if (frame::menu_small_button(p.ui, p.input, r, kLevels[k], s, setup.difficulty == k)) {
      setup.difficulty = static_cast<std::uint8_t>(k);
    }
  }
  // Asked for only while the menu holds no count, since this code runs every frame. It must come
  // before the text below, which dereferences the count.
  if (!p.menu.brain_games) p.menu.brain_games = neural::trained_games(p.menu.root / neural::kBrainFile);
  frame::draw_backed_text(p.ui, 170 * s, y_ai + 42 * s, 14 * s, palette::kDim,
                          fmt::format("Neural AI ({}). Sees only what you see. Trained on {}.",
                                      level_text(setup.difficulty),
                                      counted(*p.menu.brain_games, "game", "games")));

  const float y_sys = y_ai + 70 * s;
  heading(p, 80 * s, y_sys + 6 * s, "SYSTEMS");
  for (std::size_t k = 0; k < kSystemChoices.size(); ++k) {
    const frame::Rect r{200 * s + static_cast<float>(k) * 54 * s, y_sys, 48 * s, 34 * s};
    const std::uint64_t n = kSystemChoices[k];
    if (frame::menu_small_button(p.ui, p.input, r, fmt::format("{}", n), s, setup.systems == n)) {
      setup.systems = n;
    }
  }

  const float y_seed = y_sys + 46 * s;
  heading(p, 80 * s, y_seed + 6 * s, "MAP SEED");
  if (frame::menu_small_button(p.ui, p.input, {200 * s, y_seed, 160 * s, 34 * s},
                               fmt::format("< {} >", setup.seed), s, false)) {
    // Steps upwards only and stays within 1 to 999: 1 gives 2, and 999 wraps to 1. A larger seed
    // set elsewhere is brought into range by the first click, 1500 becoming 502.
    setup.seed = setup.seed % 999 + 1;
  }

  if (frame::menu_button(p.ui, p.input, {80 * s, y_seed + 60 * s, 300 * s, 56 * s}, "START", "",
                         s)) {
    // The seats left on Random go out still unset. Returning here also skips the Back button for
    // this frame.
    return action::Start{setup};
  }
  if (frame::menu_small_button(p.ui, p.input, {400 * s, y_seed + 68 * s, 140 * s, 40 * s}, "Back",
                               s, false)) {
    // Only the screen changes; the edited setup stays in the menu state.
    p.menu.screen = MenuScreen::Main;
  }
  return action::None{};
}

}  // namespace qv::menu

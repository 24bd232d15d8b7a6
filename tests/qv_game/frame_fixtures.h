// Shared helpers of the match-screen frame tests: a small recorded skirmish, scripted key and
// click frames, and looking for a text in a recorded batch.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/scratch_dir.h"
#include "hud_fixtures.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "session_fixtures.h"

namespace qv::test {

// A one-system skirmish of faction 0 against one opponent, recorded as the menu records it. The
// opponent's neural player is left out, so the match is cheap and a saved game replays it alone.
inline Session recorded_skirmish(const ScratchDir& dir) {
  const SkirmishSetup setup{{{1, 1}}, {}, 3, 1, 0};
  std::optional<Session> s = Session::new_skirmish(game_defs(), setup.faction, setup.opponents,
                                                   setup.ally_seats, setup.systems, setup.seed,
                                                   false, dir.path() / "brain.bin");
  s->neural.reset();
  s->recording = GameRecord{"Skirmish", {}, setup, 0};
  return std::move(*s);
}

// A PlayUi whose files live in the scratch folder.
inline control::PlayUi scratch_play_ui(const ScratchDir& dir) {
  control::PlayUi ui;
  ui.files.root = dir.path();
  ui.files.settings = dir.path() / "settings.cfg";
  return ui;
}

// A frame with these keys pressed and the mouse parked in the middle of nowhere.
inline frame::InputState keys(std::initializer_list<frame::Key> pressed) {
  frame::InputState in = mouse_at(-100.0f, -100.0f);
  in.mouse_inside = false;
  for (frame::Key k : pressed) in.keys_pressed.push_back(frame::code(k));
  return in;
}

// The centre of a rectangle.
inline frame::InputState click_on(const frame::Rect& r) {
  return mouse_at(r.x + r.w / 2.0f, r.y + r.h / 2.0f, true);
}

// Whether the batch holds a button label drawn by frame::text_button over `r` in that colour.
inline bool button_label_drawn(const UiBatch& ui, const frame::Rect& r, float s, const Rgba& colour,
                               std::string_view text) {
  return centred_text_drawn(ui, r.x + r.w / 2.0f, r.y + r.h / 2.0f - 7.5f * s, 15.0f * s, colour,
                            text);
}

}  // namespace qv::test

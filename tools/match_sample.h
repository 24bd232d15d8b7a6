// A match in progress for HUD pictures and frame timings: rule-based computer players on a
// generated cluster, run on for a while and seen by player 0, whose units are selected; and the
// dressing that makes every HUD layer show something (hints, alerts, a transmission, objectives,
// powers, groups, a targeting mode and a tooltip).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "skirmish_world.h"

namespace qv::tools {

// `players` rule-based players on `systems` star systems after `ticks` ticks; the local player 0
// has its ships selected (its warships when it has any) and its home system in view.
inline Session sample_match(std::uint32_t players, std::uint32_t systems, std::uint64_t ticks,
                            std::uint64_t seed = 7) {
  World w = skirmish_world(seed, players, systems);
  seat_rule_based_players(w, 3);
  const std::vector<Command> none;
  for (std::uint64_t i = 0; i < ticks; ++i) w.tick_once(none);
  Session s = Session::from_world(std::move(w), 0, "Sample");
  s.focus_home();
  std::vector<EntityId> ships, warships;
  for (const Entity& e : s.world.entities) {
    if (!e.alive || e.owner != 0) continue;
    const std::uint8_t c = s.world.def_of(e).category;
    if (unit_category::is_platform(c)) continue;
    ships.push_back(e.id);
    if (unit_category::is_warship(c)) warships.push_back(e.id);
  }
  s.selection = warships.empty() ? ships : warships;
  s.visible.assign(s.world.entities.size(), 1);
  return s;
}

// Something on every layer of the HUD, for pictures: two hints, three alerts, a transmission, a
// mission with a done, a failed and an open objective, two commander powers, two control groups,
// the attack-move mode, and the mouse resting on the ore stock so its tooltip shows at once.
inline void dress_for_picture(Session& s, control::PlayUi& ui, frame::InputState& input,
                              float width, float height) {
  s.hint("Game speed x1.5");
  s.hint("Group 2 set (6 units)");
  const std::uint16_t home = s.viewed_system;
  s.push_message(0, "Your fleet is under attack", FeedPlace{home, {}, {}});
  s.push_message(2, "Shipyard complete", FeedPlace{home, {}, {}});
  s.push_message(3, "Research finished: Armour I", std::nullopt);
  s.add_transmission("Admiral Voss", "Hold the gate until the convoy is through. Every ship we "
                                     "lose here is one we will miss at the Rim.");
  MissionState mission;
  mission.objectives = {
      {"Build a shipyard", {}, true, false, true, false},
      {"Keep the convoy alive", {}, true, false, false, true},
      {"Destroy the enemy hub", {}, true, false, false, false},
      {"A secret", {}, false, true, false, false},
  };
  s.world.mission = mission;
  if (!s.world.players.empty()) {
    s.world.players[0].powers = {PowerSlot{0, 1, 0}, PowerSlot{s.world.tick + 1200, 0, 1}};
  }
  if (!s.selection.empty()) {
    s.groups[1] = s.selection;
    s.groups[2] = {s.selection.front()};
  }
  ui.targeting = control::Targeting::AttackMove;

  // The mouse on the ore stock of the resource bar; a tooltip drawn a moment ago lets the next
  // one show at once.
  const frame::HudLayout layout = frame::hud_layout(width, height);
  input.mouse = {250.0f * layout.scale, layout.top_bar.h / 2.0f};
  input.prev_mouse = input.mouse;
  input.mouse_inside = true;
  input.focused = true;
  ui.clock = 5.0f;
  ui.tooltip.drawn = ui.clock;
}

}  // namespace qv::tools

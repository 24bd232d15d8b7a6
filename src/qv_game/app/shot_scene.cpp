// The default battle the screenshot tool shows: an autoplayed three-system skirmish, simulated
// for a while and seen from the first warship in a fight.
#include "qv_game/app/shot_scene.h"

#include <algorithm>
#include <array>

namespace qv::app::shot_scene {
namespace {

bool starts_with(std::string_view key, std::string_view prefix) { return key.starts_with(prefix); }

// Keys that look at the map under fog of war.
bool wants_fog(std::string_view key) {
  return starts_with(key, "fog") || starts_with(key, "play") || starts_with(key, "cursor") ||
         starts_with(key, "ring") || key == "base";
}

float focus_distance(std::string_view key) {
  if (key == "zoom") return 460.0f;
  if (key == "base" || key == "single") return 110.0f;
  return 70.0f;
}

}  // namespace

void set_up(AppState& app, std::string_view key) {
  if (key == "menu") return;
  StartSetup battle;
  battle.opponents = {std::uint8_t{4}};
  battle.faction = 0;
  battle.systems = 3;
  battle.seed = 5;
  battle.autoplay = true;
  battle.difficulty = 2;
  start_from_setup(app, std::move(battle));
}

void after_set_up(AppState& app, std::string_view key, std::uint32_t ticks, float width,
                  float height) {
  auto* play = std::get_if<PlayScreen>(&app.screen);
  if (play != nullptr) {
    Session& s = *play->session;
    World& w = s.world;
    s.fog_enabled = wants_fog(key);
    if (!starts_with(key, "play")) {
      const std::vector<Command> none;
      for (std::uint32_t i = 0; i < ticks; ++i) {
        w.tick_once(none);
        if (s.fog_enabled && i % 20 == 0) s.refresh_fog();
      }
    }
    s.refresh_fog();
    w.events.clear();

    // The camera finds the fight: the first warship with a target, else the first own unit.
    const Entity* focus = nullptr;
    for (const Entity& e : w.entities) {
      if (e.alive && e.target && unit_category::is_warship(w.def_of(e).category)) {
        focus = &e;
        break;
      }
    }
    if (focus == nullptr) {
      for (const Entity& e : w.entities) {
        if (e.alive && e.owner == s.local_player) {
          focus = &e;
          break;
        }
      }
    }
    if (focus != nullptr && focus->system < s.cameras.size()) {
      s.viewed_system = focus->system;
      Camera& camera = s.cameras[focus->system];
      camera.target_x = view::to_render(focus->pos.x);
      camera.target_z = view::to_render(focus->pos.y);
      camera.distance = focus_distance(key);
    }

    s.selection.clear();
    for (const Entity& e : w.entities) {
      if (s.selection.size() == 6) break;
      if (e.alive && e.owner == s.local_player && e.system == s.viewed_system) {
        s.selection.push_back(e.id);
      }
    }
    if (key == "single") {
      for (const Entity& e : w.entities) {
        if (e.alive && e.owner == s.local_player && w.def_of(e).category == UnitCategory::Hub) {
          s.selection = {e.id};
          break;
        }
      }
    }
  }
  app.input.mouse = {0.5f * width, 0.4f * height};
  app.input.mouse_inside = true;
}

}  // namespace qv::app::shot_scene

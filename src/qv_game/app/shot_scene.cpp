// The screenshot tool's scenes: what each key stages before the simulation, what it adds after,
// where the camera looks and what is selected.
#include "qv_game/app/shot_scene.h"

#include "qv_game/app/scene_key.h"
#include "qv_game/app/shot_extras.h"
#include "qv_game/app/shot_presets.h"
#include "qv_game/app/shot_screens.h"
#include "qv_game/app/shot_sheets.h"
#include "qv_game/session/camera.h"

namespace qv::app::shot_scene {
namespace {

using scene::Kind;

// Turns a scene key into a finished application state in two calls, with a third drawn over each
// frame. set_up classifies the key and opens a menu, a campaign screen or a skirmish; after_set_up
// then simulates the match, frames it and selects units, and last applies the additions of single
// keys. Both find the match through the current screen, so for scenes without one the match steps
// fall away. The order inside after_set_up counts: the selection depends on the system the camera
// step chose, and late additions override camera, selection and mouse.
Session* match(AppState& app) {
  auto* play = std::get_if<PlayScreen>(&app.screen);
  return play != nullptr ? play->session.get() : nullptr;
}

// A key without a number means faction 0.
std::uint8_t faction_of(const scene::Scene& sc) { return static_cast<std::uint8_t>(sc.n.value_or(0)); }

// Starts the scene's skirmish and stages its fleet or base before the simulation.
void stage_skirmish(AppState& app, std::string_view key, const scene::Scene& sc) {
  // This replaces the screen, so the session can only be looked up afterwards. Staging is given up
  // if no match came of it.
  start_from_setup(app, preset(sc.kind, faction_of(sc)));
  Session* s = match(app);
  if (s == nullptr) return;
  World& w = s->world;
  switch (sc.kind) {
    case Kind::Fight:
      remove_computer_players(w);
      place_fight(w);
      break;
    case Kind::Ring:
      remove_computer_players(w);
      place_ring(*s, faction_of(sc));
      break;
    case Kind::Hangar:
      remove_computer_players(w);
      place_hangar(w, faction_of(sc));
      break;
    case Kind::Stations:
      remove_computer_players(w);
      place_stations(w, faction_of(sc));
      break;
    case Kind::Fog: place_fog_shroud(w); break;
    // The pause does not keep the scene from being simulated: after_set_up ticks the world
    // directly, not through Session::update.
    case Kind::Pause: open_pause_menu(app, key == "pausesave"); break;
    default: break;
  }
}

// Whole keys are compared before the prefixes, which also cover numbered keys such as hangar3.
// Anything else gets 70.
float focus_distance(std::string_view key) {
  if (key == "zoom") return 460.0f;
  if (key == "base" || key == "single") return 110.0f;
  if (key == "kesh") return 150.0f;
  if (key == "keshwing") return 48.0f;
  if (key.starts_with("hangar")) return 52.0f;
  if (key.starts_with("stations")) return 80.0f;
  return 70.0f;
}

struct Focus {
  std::uint16_t system = 0;
  Vec2 at;
};

// The fixed points follow the formations in shot_presets.cpp: the fight lines are centred on y =
// 6000, and 9600 is midway between the first two station rows at 8300 and 10900. Nothing is
// returned when the entity looked for does not exist, and the camera then stays put.
std::optional<Focus> focus_of(const Session& s, std::string_view key) {
  const World& w = s.world;
  auto m = [](std::int64_t v) { return Fixed::from_int(v); };
  if (key == "fight") return Focus{0, {m(0), m(6000)}};
  if (key.starts_with("hangar")) return Focus{0, {m(0), m(9700)}};
  if (key.starts_with("stations")) return Focus{0, {m(0), m(9600)}};
  if (key == "kesh") {
    const Entity* hub = first_of(w, 0, UnitCategory::Hub);
    if (hub == nullptr) return std::nullopt;
    return Focus{hub->system, {hub->pos.x + m(1500), hub->pos.y - m(800)}};
  }
  if (key == "keshwing") {
    const Entity* capital = first_of(w, 0, UnitCategory::Capital);
    if (capital == nullptr) return std::nullopt;
    return Focus{capital->system, capital->pos};
  }
  // The first warship in a fight, else the first own unit.
  for (const Entity& e : w.entities) {
    // The warship may belong to any player; having a target is what counts as fighting.
    if (e.alive && e.target && unit_category::is_warship(w.def_of(e).category)) {
      return Focus{e.system, e.pos};
    }
  }
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == s.local_player) return Focus{e.system, e.pos};
  }
  return std::nullopt;
}

void point_camera(Session& s, std::string_view key) {
  // A mission that played itself keeps the view its own run left.
  if (key.starts_with("play")) return;
  if (key.starts_with("ring")) {
    // place_ring has already aimed at the planet, so only the distance is set.
    if (s.viewed_system < s.cameras.size()) s.cameras[s.viewed_system].distance = 95.0f;
    return;
  }
  if (key.starts_with("fog")) {
    const auto own = std::find_if(s.world.entities.begin(), s.world.entities.end(),
                                  [](const Entity& e) { return e.alive && e.owner == 0; });
    // Shows the system of the first own entity, or system 0 if none is left, from high above the
    // map's origin.
    s.view_system(own != s.world.entities.end() ? own->system : 0);
    if (s.viewed_system < s.cameras.size()) {
      Camera& c = s.cameras[s.viewed_system];
      c.target_x = 0.0f;
      c.target_z = 0.0f;
      c.distance = 420.0f;
      c.pitch = 1.1f;
    }
    return;
  }
  const std::optional<Focus> focus = focus_of(s, key);
  if (!focus || focus->system >= s.cameras.size()) return;
  s.view_system(focus->system);
  Camera& c = s.cameras[focus->system];
  c.target_x = session::to_render(focus->at.x);
  c.target_z = session::to_render(focus->at.y);
  c.distance = focus_distance(key);
}

void select_for(Session& s, std::string_view key) {
  if (key.starts_with("play") || key.starts_with("ring") || key.starts_with("fog")) return;
  const World& w = s.world;
  std::vector<EntityId> picked;
  for (const Entity& e : w.entities) {
    // At most six own units of the viewed system are taken, in entity order, so point_camera must
    // have chosen that system first.
    if (picked.size() == 6) break;
    if (e.alive && e.owner == s.local_player && e.system == s.viewed_system) picked.push_back(e.id);
  }
  // The hub replaces the six units; without a living hub they stay selected.
  if (key == "single") {
    if (const Entity* hub = first_of(w, 0, UnitCategory::Hub)) picked = {hub->id};
  }
  s.select(std::move(picked));
}

}  // namespace

void set_up(AppState& app, std::string_view key, float seconds, float width, float height) {
  const scene::Scene sc = scene::classify(key);
  switch (sc.kind) {
    case Kind::Menu:
    case Kind::Codex:
    case Kind::Setup:
    case Kind::LoadPage:
    case Kind::ReplayPage:
    case Kind::Campaign:
    case Kind::Lobby: stage_menu(app, sc, width, height); break;
    case Kind::Mission:
    case Kind::Replay:
    case Kind::Play:
    case Kind::EnemyBase:
    case Kind::Briefing: stage_campaign(app, sc, seconds); break;
    default: stage_skirmish(app, key, sc); break;
  }
  // Comes after the staging so that the key has the last word on fog, even where staging switched
  // it itself, as the enemy base scene does.
  if (Session* s = match(app)) s->show_fog(scene::wants_fog(key));
}

void after_set_up(AppState& app, std::string_view key, std::uint32_t ticks, float width,
                  float height) {
  if (Session* s = match(app)) {
    World& w = s->world;
    // Play scenes have already run for their seconds inside set_up and are not simulated a second
    // time.
    if (!key.starts_with("play")) {
      const std::vector<Command> none;
      for (std::uint32_t i = 0; i < ticks; ++i) {
        w.tick_once(none);
        // Refreshing on one tick in twenty is enough while nothing is drawn: 45 ticks refresh
        // after the first, 21st and 41st, and the call below the loop brings the fog up to the
        // final state.
        if (s->fog_enabled && i % 20 == 0) s->refresh_fog();
      }
    }
    // The wing has to arrive before the fog refresh and the camera step, because the keshwing view
    // looks for a capital ship.
    if (key == "kesh" || key == "keshwing") add_kesh_wing(w);
    s->refresh_fog();
    // Drops the events gathered during the simulation, so they do not carry over into the frames.
    w.events.clear();
    point_camera(*s, key);
    select_for(*s, key);
  }
  // A default position, set before the late additions because those may move the mouse: 1600 x 900
  // gives (800, 360).
  app.input.mouse = {0.5f * width, 0.4f * height};
  app.input.mouse_inside = true;

  Session* s = match(app);
  if (s != nullptr && (key == "plans" || key == "rally")) add_plans(*s, key);
  if (auto* play = std::get_if<PlayScreen>(&app.screen); play && key == "powers") {
    stage_powers(*play->session, play->ui, app.input, width, height);
  }
  if (const auto n = scene::cursor_number(key); s != nullptr && n) {
    stage_cursor(*s, app.input, *n, width, height);
  }
  // Must stay last: it replaces the play screen, after which the session pointer s may no longer
  // be used.
  if (const auto tab = scene::requisition_tab(key)) open_requisition(app, *tab);
}

void overlay(AppState& app, std::string_view key, float width, float height) {
  draw_sheet(app.ui, *app.defs, key, width, height, app.art);
}

}  // namespace qv::app::shot_scene

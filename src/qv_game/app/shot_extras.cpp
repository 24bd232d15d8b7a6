// The screenshot tool's late additions to a staged match.
#include "qv_game/app/shot_extras.h"

#include <cmath>
#include <limits>
#include <optional>

#include "qv_game/app/shot_presets.h"
#include "qv_game/session/camera.h"

namespace qv::app::shot_scene {
namespace {


// Adds build plans, a hover target or fired powers to a match that has already been simulated and
// framed. after_set_up calls these functions once its own camera and selection are in place, so
// what they set replaces that. stage_cursor and stage_powers work in the viewed system, which must
// be chosen beforehand, while add_plans moves to the system of its hub. Player 0 is taken as the
// own side throughout. Where a hub, unit or target is missing, the steps that need it are skipped
// and the picture is still taken.
void look_at(Session& s, std::uint16_t system, Vec2 at, float distance) {
  if (system >= s.cameras.size()) return;
  s.look_at(system, at);
  s.cameras[system].distance = distance;
}

// Puts the mouse on the render point when the camera shows it.
void hover(const Session& s, frame::InputState& input, glm::vec3 point, float width, float height) {
  if (s.viewed_system >= s.cameras.size()) return;
  const auto p = session::project_to_screen(s.cameras[s.viewed_system], point, width, height);
  // A point that cannot be projected or lies outside the picture leaves the mouse where it was.
  // The right and bottom edges count as outside: at width 1600, x may be 0 up to just below 1600.
  if (!p || p->x < 0 || p->y < 0 || p->x >= width || p->y >= height) return;
  input.mouse = {p->x, p->y};
}

const Entity* first_in(const World& w, std::uint16_t system, UnitCategory category) {
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == 0 && e.system == system &&
        w.def_of(e).category == static_cast<std::uint8_t>(category)) {
      return &e;
    }
  }
  return nullptr;
}

std::vector<EntityId> own_warships(const World& w, std::uint16_t system) {
  std::vector<EntityId> out;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == 0 && e.system == system && unit_category::is_warship(w.def_of(e).category)) {
      out.push_back(e.id);
    }
  }
  return out;
}

// Compares squared distances, which sort the same way as distances and need no root. Of two
// equally near fields the earlier one stays; a system without fields gives nothing.
std::optional<Vec2> nearest_field(const System& sys, Vec2 from) {
  std::optional<Vec2> best;
  std::optional<U128> best_d;
  for (const AsteroidField& f : sys.fields) {
    const U128 d = distance_squared(f.pos, from);
    if (!best_d || d < *best_d) {
      best_d = d;
      best = f.pos;
    }
  }
  return best;
}

// The first lane touching the system decides, and the end returned is the one on this system's
// side.
std::optional<Vec2> lane_end_in(const World& w, std::uint16_t system) {
  for (const Lane& lane : w.map.lanes) {
    if (lane.a_system == system) return lane.a_end;
    if (lane.b_system == system) return lane.b_end;
  }
  return std::nullopt;
}

}  // namespace

void add_plans(Session& s, std::string_view key) {
  World& w = s.world;
  const Entity* hub = first_of(w, 0, UnitCategory::Hub);
  const Entity* builder = first_of(w, 0, UnitCategory::Builder);
  if (hub == nullptr || builder == nullptr || w.players.empty()) return;
  // Ids, system and position are copied out here, so nothing below reads through the entity
  // pointers once commands have changed the world.
  const EntityId hub_id = hub->id;
  const EntityId builder_id = builder->id;
  const std::uint16_t system = hub->system;
  const Vec2 at = hub->pos;
  look_at(s, system, at, 120.0f);

  w.apply(Command{{hub_id}, cmd::SetRally{system, at.x + metres(4200), at.y + metres(2600)}, 0});
  const std::uint8_t faction = w.players[0].faction;
  struct Plan {
    UnitCategory category;
    std::int64_t dx;
    bool queue;
  };
  // Only the first plan is unqueued; the next two line up behind it. They stand in a row 3800 m
  // off the hub in y, at x offsets of -5200, -2600 and 0 m. A category the faction has no unit for
  // is left out.
  for (const Plan& p : {Plan{UnitCategory::Turret, -5200, false}, Plan{UnitCategory::Sensor, -2600, true},
                        Plan{UnitCategory::Depot, 0, true}}) {
    const auto def = w.defs->def_for(faction, p.category);
    if (!def) continue;
    cmd::Build build;
    build.queue = p.queue;
    build.def = *def;
    build.system = system;
    build.x = at.x + metres(p.dx);
    build.y = at.y - metres(3800);
    w.apply(Command{{builder_id}, build, 0});
  }
  s.select({key == "rally" ? hub_id : builder_id});
}

void stage_cursor(Session& s, frame::InputState& input, std::uint32_t n, float width,
                  float height) {
  World& w = s.world;
  const std::uint16_t system = s.viewed_system;
  const Entity* hub = first_in(w, system, UnitCategory::Hub);
  std::optional<Vec2> target;
  if (n == 0) {
    const Entity* harvester = first_in(w, system, UnitCategory::Harvester);
    s.clear_selection();
    if (harvester) s.select({harvester->id});
    if (hub && system < w.map.systems.size()) target = nearest_field(w.map.systems[system], hub->pos);
  } else if (n == 1) {
    const Entity* builder = first_in(w, system, UnitCategory::Builder);
    s.clear_selection();
    if (builder) s.select({builder->id});
    // The hull is divided before it is multiplied, in whole units: 1003 becomes 200 * 3 = 600.
    if (hub) {
      // Damaged, so the cursor offers a repair.
      if (Entity* h = w.entity_mut(hub->id)) h->hull = Fixed::from_int(h->hull.whole() / 5 * 3);
      target = hub->pos;
    }
  } else if (n == 2) {
    s.select(own_warships(w, system));
    for (EntityId id : s.selection) {
      if (Entity* e = w.entity_mut(id)) e->supply = Fixed::from_raw(e->supply.raw / 5);
    }
    if (hub) target = hub->pos;
  } else {
    s.select(own_warships(w, system));
    target = lane_end_in(w, system);
  }
  // Without a target the selection made above still stands, but camera and mouse stay as they
  // were.
  if (!target) return;
  look_at(s, system, *target, 90.0f);
  hover(s, input, session::render_point(target->x, target->y, 0.0f), width, height);
}

void stage_powers(Session& s, control::PlayUi& ui, frame::InputState& input, float width,
                  float height) {
  World& w = s.world;
  const std::uint16_t system = s.viewed_system;
  if (system >= s.cameras.size()) return;
  w.apply_loadout(0, {}, {{0, 2}, {1, 1}, {2, 0}}, {});

  Camera& camera = s.cameras[system];
  Vec2 target{session::from_render(camera.target_x), session::from_render(camera.target_z)};
  // Takes the first living enemy ship in entity order, not the closest. If there is none, the
  // powers land where the camera already looks.
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner != 0 && e.system == system && !w.def_of(e).is_platform()) {
      target = e.pos;
      break;
    }
  }
  camera.target_x = session::to_render(target.x);
  camera.target_z = session::to_render(target.y);

  s.issue(cmd::Power{0, system, target.x, target.y}, {});
  for (float t = 0.0f; t < 2.75f;) {
    s.update(0.05f);
    t += 0.05f;
    // Steps are 0.05 s, so a tolerance just over half a step matches exactly one of them, the one
    // near 2.3, even though the summed float is slightly off. The second power then has about 0.45
    // s to show.
    if (std::fabs(t - 2.3f) < 0.026f) {
      s.issue(cmd::Power{1, system, target.x + metres(2600), target.y + metres(900)}, {});
    }
    s.drop_sound_requests();
  }

  ui.targeting = control::Targeting::Power;
  ui.power_slot = 0;
  camera.distance = 95.0f;
  // Aims beside the camera's target, so the aiming marker does not sit on the point where the
  // first power was fired.
  hover(s, input, {camera.target_x - 20.0f, 0.0f, camera.target_z + 12.0f}, width, height);
}

}  // namespace qv::app::shot_scene

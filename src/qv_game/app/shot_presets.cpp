// The screenshot tool's staged matches.
#include "qv_game/app/shot_presets.h"

#include <array>
#include <cmath>

#include "qv_game/session/camera.h"
#include "qv_math/convert.h"

namespace qv::app::shot_scene {
namespace {

// Builds the starting positions of the staged matches. preset picks the skirmish by scene kind,
// with fixed seeds, and the place functions then spawn units straight into its world before the
// simulation; add_kesh_wing is the exception, running after it and ticking the world further
// itself. Factions and systems in the place functions must agree with preset: place_fight, for
// instance, uses factions 0 and 4 and system 0 because the fight skirmish is set up that way. A
// unit category that a faction lacks is skipped.
constexpr std::uint8_t kEasy = 0;
constexpr std::uint8_t kHard = 2;

menu::StartSetup skirmish(std::uint8_t opponent, std::uint8_t faction, std::uint64_t systems,
                          std::uint64_t seed, bool autoplay, std::uint8_t difficulty) {
  menu::StartSetup s;
  s.opponents = {opponent};
  s.faction = faction;
  s.systems = systems;
  s.seed = seed;
  s.autoplay = autoplay;
  s.difficulty = difficulty;
  return s;
}

// Spawns a platform into the first free run of its width on the body, facing as it would when
// built there. Nothing when the body has no such run.
void spawn_on_body(World& w, std::uint16_t def, std::uint8_t owner, std::uint16_t system,
                   std::uint8_t body) {
  const std::uint8_t width = w.defs->slot_width(def);
  // The slot search takes the platform's full width, so a body with only narrower gaps left yields
  // nothing and no platform is spawned.
  const std::optional<std::uint8_t> slot = w.find_free_orbit_slot(system, body, width);
  if (!slot) return;
  const Vec2 at = w.orbit_slot_position(system, body, *slot, width);
  const EntityId id = w.spawn(def, owner, system, at.x, at.y);
  // spawn is given only a position, so the place in orbit and the facing are written to the new
  // entity afterwards.
  if (Entity* e = w.entity_mut(id)) {
    e->orbit = OrbitPlace{body, *slot};
    e->facing = w.orbit_slot_facing(system, body, *slot, width);
  }
}

}  // namespace

menu::StartSetup preset(scene::Kind kind, std::uint8_t faction) {
  // The opponent is the following faction, wrapping after 6, so it differs from the scene's own:
  // faction 2 meets 3, and faction 6 meets 0.
  const auto next = static_cast<std::uint8_t>((faction + 1) % 7);
  switch (kind) {
    case scene::Kind::Fight: return skirmish(4, 0, 1, 9, true, kHard);
    case scene::Kind::Fog: return skirmish(1, 0, 1, 21, true, kHard);
    case scene::Kind::Pause: return skirmish(4, 0, 2, 5, false, kHard);
    case scene::Kind::Kesh: return skirmish(0, 3, 2, 31, true, kEasy);
    case scene::Kind::Ring: return skirmish(next, faction, 1, 5, false, kEasy);
    case scene::Kind::Hangar:
    case scene::Kind::Stations: return skirmish(next, faction, 1, 11, false, kEasy);
    default: return skirmish(4, 0, 3, 5, true, kHard);
  }
}

// Only the controllers go. The players and their entities stay, so place_fight can still spawn and
// command units for player 1.
void remove_computer_players(World& w) { w.ai.clear(); }

// The pointer refers into the world's entity list. Callers that spawn afterwards must copy what
// they need first, since spawning may move that list.
const Entity* first_of(const World& w, std::uint8_t owner, UnitCategory category) {
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == owner && w.def_of(e).category == static_cast<std::uint8_t>(category)) {
      return &e;
    }
  }
  return nullptr;
}

void place_fight(World& w) {
  using C = UnitCategory;
  constexpr std::array<C, 10> kLine{C::Light, C::Line,  C::Heavy, C::Capital, C::Unique,
                                    C::Light, C::Line,  C::Heavy, C::Light,   C::Line};
  Command left{{}, cmd::Move{}, 0};
  Command right{{}, cmd::Move{}, 1};
  for (std::uint32_t i = 0; i < kLine.size(); ++i) {
    // Both sides use the same offset for the same index, so the two formations are shifted copies
    // of each other, 7000 m apart, and not mirrored.
    const Vec2 o = defs::ring_offset(i, metres(450));
    if (const auto def = w.defs->def_for(0, kLine[i])) {
      left.units.push_back(w.spawn(*def, 0, 0, o.x - metres(3500), o.y + metres(6000)));
    }
    if (const auto def = w.defs->def_for(4, kLine[i])) {
      right.units.push_back(w.spawn(*def, 1, 0, o.x + metres(3500), o.y + metres(6000)));
    }
  }
  // Attack-move, not queued.
  left.kind = cmd::Move{true, false, 0, metres(2000), metres(6000)};
  // Each side is sent past the middle: the left one starts round x = -3500 and heads for 2000, the
  // right one the reverse. Their paths therefore cross and they meet near x = 0.
  right.kind = cmd::Move{true, false, 0, metres(-2000), metres(6000)};
  w.apply(left);
  w.apply(right);
}

void place_ring(Session& s, std::uint8_t faction) {
  World& w = s.world;
  const Entity* hub = first_of(w, 0, UnitCategory::Hub);
  if (hub == nullptr || !hub->orbit) return;
  // System and body are copied before the first spawn, after which the hub pointer may no longer
  // be valid.
  const std::uint16_t system = hub->system;
  const std::uint8_t body = hub->orbit->body;
  using C = UnitCategory;
  // The order matters on a crowded planet: earlier platforms take the free slots, and one that
  // finds no room is dropped while the rest are still tried.
  for (C c : {C::HeavyYard, C::Refinery, C::LightYard, C::Habitat, C::Turret}) {
    if (const auto def = w.defs->def_for(faction, c)) spawn_on_body(w, *def, 0, system, body);
  }
  s.view_system(system);
  if (system < s.cameras.size() && system < w.map.systems.size() &&
      body < w.map.systems[system].bodies.size()) {
    const Vec2 at = w.map.systems[system].bodies[body].pos;
    s.aim_camera(system, at);
  }
}

void place_hangar(World& w, std::uint8_t faction) {
  std::int64_t i = 0;
  for (std::size_t id = 0; id < w.defs->units.size(); ++id) {
    const UnitDef& d = w.defs->units[id];
    if (d.faction != faction || d.is_platform()) continue;
    // i counts the ships placed, not the unit ids. Ship 7 is in column 2 of row 1, so x = 2 * 2100
    // - 4200 = 0 and y = 1500 + 9000 = 10500.
    const EntityId e = w.spawn(static_cast<std::uint16_t>(id), 0, 0, metres((i % 5) * 2100 - 4200),
                               metres((i / 5) * 1500 + 9000));
    if (i % 3 == 2) {
      if (Entity* ship = w.entity_mut(e)) {
        // Shown damaged: through float metres as the hull bars see it.
        const float quarter = float_from_fixed(ship->hull) * 0.25f;
        ship->hull = fixed_from_float(quarter);
      }
    }
    ++i;
  }
}

void place_stations(World& w, std::uint8_t faction) {
  std::int64_t x = -5600;
  std::int64_t row = 0;
  for (std::size_t id = 0; id < w.defs->units.size(); ++id) {
    const UnitDef& d = w.defs->units[id];
    if (d.faction != faction || !d.is_platform()) continue;
    // Half the room a platform gets is 1.7 times its radius, in whole-number arithmetic: a radius
    // of 500 gives 850.
    const std::int64_t half = 17 * d.radius.whole() / 10;
    // The row breaks when the platform's centre would pass 5600, so its edge may reach further.
    // With a half width of 850, centres run -4750, -2700 and so on to 5500, six to a row; the
    // seventh would be at 7550 and starts the next row.
    if (x + half >= 5601) {
      ++row;
      x = -5600;
    }
    w.spawn(static_cast<std::uint16_t>(id), 0, 0, metres(x + half), metres(8300 + 2600 * row));
    x += 2 * half + 350;
  }
}

void place_fog_shroud(World& w) {
  const Entity* hub = first_of(w, 1, UnitCategory::Hub);
  if (hub == nullptr || !hub->orbit) return;
  // The 1 here is a faction, and the 1 passed to spawn_on_body is the owner. They agree because
  // the fog skirmish gives player 1 faction 1.
  if (const auto def = w.defs->def_for(1, UnitCategory::Shroud)) {
    spawn_on_body(w, *def, 1, hub->system, hub->orbit->body);
  }
}

void add_kesh_wing(World& w) {
  const Entity* hub = first_of(w, 0, UnitCategory::Hub);
  if (hub == nullptr) return;
  const std::uint16_t system = hub->system;
  const Vec2 at = hub->pos;  // copied: spawning may move the slot list
  if (const auto def = w.defs->def_for(3, UnitCategory::Heavy)) {
    w.spawn(*def, 0, system, at.x + metres(2600), at.y - metres(1500));
  }
  if (const auto def = w.defs->def_for(3, UnitCategory::Capital)) {
    w.spawn(*def, 0, system, at.x + metres(4400), at.y - metres(1500));
  }
  const std::vector<Command> none;
  // These ticks come on top of the ones the shot asked for and carry no commands.
  for (int i = 0; i < 120; ++i) w.tick_once(none);
}

}  // namespace qv::app::shot_scene

// The screenshot tool's staged matches: the skirmish each scene starts from and the fleets and
// bases it places by hand.
#pragma once

#include <cstdint>

#include "qv_game/app/scene_key.h"
#include "qv_game/menu/start_setup.h"
#include "qv_game/session/session.h"
#include "qv_sim/world.h"

namespace qv::app::shot_scene {

// Whole metres as a world length.
inline Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

// The skirmish a scene starts: one opponent of a set faction, no allies, no mission. `faction`
// is the scene's faction for ring, hangar and stations.
menu::StartSetup preset(scene::Kind kind, std::uint8_t faction);

// Nothing but the scene's own orders moves the units afterwards.
void remove_computer_players(World& w);

// Two lines of ten warships, factions 0 and 4, attack-moving into each other in system 0.
void place_fight(World& w);
// Up to five platforms of `faction` round the own hub's planet; the camera looks at the planet.
void place_ring(Session& s, std::uint8_t faction);
// Every ship of `faction` in rows of five, every third at a quarter hull.
void place_hangar(World& w, std::uint8_t faction);
// Every platform of `faction` in rows.
void place_stations(World& w, std::uint8_t faction);
// A shroud generator beside player 1's hub, for the fog scene.
void place_fog_shroud(World& w);
// Faction 3's heavy and capital ships beside the own hub, then 120 more ticks.
void add_kesh_wing(World& w);

// The first live entity of `owner` with the category, in slot order.
const Entity* first_of(const World& w, std::uint8_t owner, UnitCategory category);

}  // namespace qv::app::shot_scene

// The generated cluster a match is played on, its seeded generator and the lane operations.
//
// `map::generate` is a pure function of (seed, players, systems): every peer builds the same map by
// drawing from one Pcg32 in a fixed order. Positions of bodies, fields, nebulae, lane ends and start
// points are metres in their system's own frame with the star at the origin; a system's own `pos`
// is a sector-map position on a circle of radius 100.0 (the centre system at the origin).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/pcg32.h"

namespace qv {

// A planet. The first resource triple is what is left, the second what it started with.
struct Body {
  Vec2 pos;
  Fixed radius;  // metres
  Fixed ore, gas, crew;
  Fixed ore_max, gas_max, crew_max;
  std::uint32_t seed = 0;  // recorded for the body's users; the generator only stores it
  std::uint8_t slots = 0;  // orbit slots for platforms: 8, 12 or 14
  std::uint8_t kind = 0;   // 0 to 5

  friend bool operator==(const Body&, const Body&) = default;
};

// An asteroid field (ore) or a gas cloud (gas).
struct AsteroidField {
  Vec2 pos;
  Fixed radius;  // metres, 1200 to 2399
  Fixed amount;  // resource left: starts at 5000 ore (field) or 3000 gas (cloud)
  std::uint32_t seed = 0;
  std::uint8_t is_gas = 0;  // 1 for a gas cloud

  friend bool operator==(const AsteroidField&, const AsteroidField&) = default;
};

enum class NebulaKind : std::uint8_t { Ion = 0, Ember = 1, Static = 2, Cold = 3 };

struct Nebula {
  Vec2 pos;
  Fixed radius;  // metres, 2000 to 3299
  std::uint32_t seed = 0;
  NebulaKind kind = NebulaKind::Ion;

  friend bool operator==(const Nebula&, const Nebula&) = default;
};

struct System {
  std::string name;
  std::vector<Body> bodies;         // in placement order
  std::vector<AsteroidField> fields;  // in placement order
  std::vector<Nebula> nebulae;      // zero or one
  Fixed radius;                     // playable radius: 16000 to 19000 metres
  Vec2 pos;                         // sector-map position
  std::array<float, 3> star_color{};  // presentation only, never read by the simulation
  std::uint32_t seed = 0;
  std::uint16_t id = 0;  // its own index in Map::systems

  friend bool operator==(const System&, const System&) = default;
};

// A wormhole pair, undirected: (a, b) and (b, a) are the same link and a map never holds both.
struct Lane {
  Vec2 a_end;  // in system a_system's frame
  std::uint16_t a_system = 0;
  Vec2 b_end;  // in system b_system's frame
  std::uint16_t b_system = 0;
  std::uint16_t id = 0;  // its index in Map::lanes

  friend bool operator==(const Lane&, const Lane&) = default;
};

struct StartPosition {
  std::uint16_t system = 0;
  Vec2 pos;

  friend bool operator==(const StartPosition&, const StartPosition&) = default;
};

struct Map {
  std::string name;                   // "Generated <seed>"
  std::vector<System> systems;        // index = system id
  std::vector<Lane> lanes;            // creation order; index = lane id
  std::vector<StartPosition> starts;  // one per player, in player order

  friend bool operator==(const Map&, const Map&) = default;
};

namespace map {

// The star-system names, drawn by map generation and spoken by the announcer.
inline constexpr std::array<std::string_view, 32> kSystemNames = {
    "Asher",  "Bellatrix Reach", "Cobalt", "Dunmore", "Eridan",     "Farrow", "Galen's Rest",
    "Halvard", "Ilos",           "Juno Drift", "Kestrel", "Lumen",  "Marrow", "Nadir",
    "Oriel",  "Pell",            "Quill",  "Rhosk",   "Sable",      "Tamsin", "Umber",
    "Vesper", "Wyld",            "Xanthe", "Ysolde",  "Zenith",     "Arden",  "Briar",
    "Corvane", "Delphi",         "Ember Gate", "Fallow"};

// At most this many systems; a larger request (or more players than this) is clamped.
inline constexpr std::uint32_t kMaxSystems = 16;

// Builds the cluster for (seed, players, systems): max(systems, players) systems clamped to
// 1..16, one start per player. Same inputs, same map, on every machine.
Map generate(std::uint64_t seed, std::uint32_t players, std::uint32_t systems);

// Adds a lane a-b unless one already joins them; always spends exactly two draws of `g`.
// a and b must be system ids of `m` (a caller bug otherwise: aborts with a message).
void add_lane(Map& m, Pcg32& g, std::uint16_t a, std::uint16_t b);

// Id of the first lane joining a and b in either direction; none when there is none.
std::optional<std::uint16_t> find_lane(const Map& m, std::uint16_t a, std::uint16_t b);

// The lane's mouth in `system`: its a end when that lies there, else its b end; none when the
// lane does not touch the system.
std::optional<Vec2> mouth_in(const Lane& lane, std::uint16_t system);

// System ids from `from` to `to` inclusive over the fewest lanes (ties: breadth-first scan order);
// none when they are not connected or either id is not a system.
std::optional<std::vector<std::uint16_t>> route(const Map& m, std::uint16_t from, std::uint16_t to);

// How far a start point stands from its planet toward the star, in whole metres: a skirmish's
// and a campaign mission's alike, so the two kinds of game open on the same ground.
inline constexpr std::int64_t kStartFromPlanet = 2600;

// The start point of `player` (of `players`) in system `sys`, exposed for tests: 2600 metres from
// the system's first kind-0 body toward the star (its first body of any kind when it has none),
// or on the 9000-metre circle when the map has one system or the start system has no bodies.
// When `sharing` players start in that system, the one of `rank` (from 0, in player order)
// stands at the same 2600 metres, turned round the body by rank / sharing of a turn.
Vec2 start_point(const System& sys, std::size_t system_count, std::uint32_t player,
                 std::uint32_t players, std::uint32_t rank = 0, std::uint32_t sharing = 1);

}  // namespace map
}  // namespace qv

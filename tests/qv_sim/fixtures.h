// The simulation tests' shared fixtures: worlds of chosen definitions, systems and entities.
//
// Rule tests build on `fixture_defs`, a catalogue written here with round numbers, so a change to
// the shipped content never moves them; `shared_defs` (the shipped content, built once) is for the
// tests that are about that content or about the game as shipped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qv_data/data.h"
#include "qv_sim/defs.h"
#include "qv_sim/world.h"

namespace qv::test {

inline const std::shared_ptr<const Defs>& shared_defs() {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  return defs;
}

inline Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

// Two factions, 0 "alpha" and 1 "beta", each with one definition of every category: definition
// id = faction x kUnitCategoryCount + category, so faction 0's ids are the category numbers.
// Beta's hub flies. fixtures.cpp lists the numbers.
const std::shared_ptr<const Defs>& fixture_defs();

constexpr std::uint16_t fixture_def(UnitCategory category, std::uint8_t faction = 0) {
  return static_cast<std::uint16_t>(faction * kUnitCategoryCount +
                                    static_cast<std::uint8_t>(category));
}

// A system of that radius with nothing in it.
System empty_system(std::int64_t radius_metres = 20000);
// `n` empty systems of that radius named "S0", "S1", ...
std::vector<System> empty_systems(std::size_t n, std::int64_t radius_metres = 20000);
// A planet at (x, y) metres with `slots` orbit slots and no resources.
Body planet(std::int64_t x, std::int64_t y, std::int64_t radius_metres, std::uint8_t slots = 12);
// A wormhole lane joining point a of system sa with point b of system sb.
Lane lane(std::uint16_t sa, Vec2 a, std::uint16_t sb, Vec2 b);

// `n` players of faction 0, "P0", "P1", ..., each on a team of its own.
std::vector<PlayerSetup> rivals(std::size_t n);
// Three players of faction 0: "Ada" and "Cy" (players 0 and 2) allied on team 0, "Bo" (player 1)
// their enemy on team 1.
std::vector<PlayerSetup> allies_and_enemy();

// What a test world is made of. By default: one empty system of radius 20 km and two players of
// faction 0, "Ada" on team 0 and "Bo" on team 1, on the fixture definitions.
struct Scene {
  std::vector<System> systems = {empty_system()};
  std::vector<Lane> lanes;
  std::vector<StartPosition> starts;
  std::vector<PlayerSetup> players = {{"Ada", false, 0, 0}, {"Bo", false, 0, 1}};
  WorldRules rules;
  std::shared_ptr<const Defs> defs = fixture_defs();
};

// The world of the scene; system and lane ids are set from their positions in the lists.
World world_of(Scene scene);

// Spawns the owner's faction's definition of `category` at (x, y) metres of `system`.
EntityId put(World& w, UnitCategory category, std::uint8_t owner, std::int64_t x, std::int64_t y,
             std::uint16_t system = 0);

}  // namespace qv::test

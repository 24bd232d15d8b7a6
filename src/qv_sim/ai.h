// The rule-based computer player: its turn in the tick, and the site and target choices that the
// other computer player shares.
//
// The rule-based player reads the whole world (it is not limited by vision) and changes it only
// through commands applied at once with World::apply, except for the harvest orders it gives idle
// harvesters and the resource bonus of personality 2, which it writes directly. It draws nothing
// from the world's generator, so its play follows from the world state and the tick alone.
//
// Files: ai.cpp (schedule, survey, economy), ai_sites.cpp (build sites), ai_military.cpp (attack
// waves, home defence, garrisons); ai_internal.h joins them.
#pragma once

#include <cstdint>
#include <optional>

#include "qv_math/fixed.h"
#include "qv_sim/world.h"

namespace qv::ai {

// Where a new platform of a computer player will stand; maps one to one onto a Build command.
struct BuildSite {
  Fixed x, y;
  std::uint16_t system = 0;
  bool orbital = false;   // in a run of orbit slots of `body`, else in the open
  std::uint8_t body = 0;  // orbital sites only
  std::uint8_t slot = 0;  // first slot of the run; orbital sites only
  friend bool operator==(const BuildSite&, const BuildSite&) = default;
};

// The point an attack wave goes for: the position of one enemy entity.
struct AttackTarget {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const AttackTarget&, const AttackTarget&) = default;
};

// One controller's turn in the tick; it decides by itself on which ticks it does its full work.
void think(World& world, AiController& controller);

// Queues one unit of the faction's definition of `category` at the producer (slot, generation)
// when the producer lives under that generation, holds fewer than 2 queued units and the player
// can pay; otherwise does nothing.
void queue_unit(World& world, std::uint8_t player, std::uint32_t producer_slot,
                std::uint32_t producer_generation, std::uint8_t faction, std::uint8_t category);

// A site in `system` where a Build of `player`'s platform of `category` can start now, placed
// relative to the reference point (the computer player passes its HQ): free platforms on a
// spiral around the point, gates inside an unguarded wormhole mouth, everything else in the
// first free run of orbit slots of the nearest suitable body. The placement rules allow every
// site it gives, and none lies where another Build order, current or queued, is already headed
// (gates and orbit runs). None when there is no such place, also for a gate when the player's
// faction has none.
std::optional<BuildSite> choose_build_site(const World& world, std::uint8_t player,
                                           std::uint16_t system, Fixed x, Fixed y,
                                           std::uint8_t category);

// Where `player`'s next attack wave goes: the first enemy hub in slot order, else the first
// other enemy platform, else the first enemy entity at all; none when no enemy is left.
std::optional<AttackTarget> pick_attack_target(const World& world, std::uint8_t player);

}  // namespace qv::ai

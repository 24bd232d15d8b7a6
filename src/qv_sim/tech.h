// Research effects and unit abilities: the multipliers research, veterancy and admirals give,
// cloak detection, and the special abilities ships trigger.
//
// Everything here reads the World; only `use_ability` changes it. The slot-taking operations
// expect a slot of the world's list (a slot beyond it is a caller bug and aborts with a message);
// `use_ability` is the exception, since command ids reach it unchecked.
#pragma once

#include <cstdint>
#include <span>

#include "qv_math/fixed.h"
#include "qv_sim/world.h"

namespace qv {
class StandingIndex;
}  // namespace qv

namespace qv::tech {

// A research line and the level a player has in it.
struct ResearchPick {
  std::uint8_t level = 0;
  ResearchKind kind = ResearchKind::Weapons;
  friend bool operator==(const ResearchPick&, const ResearchPick&) = default;
};

// The player's level in that line; 0 for a player or line this world does not have.
std::uint8_t level(const World& world, std::uint8_t player, ResearchKind kind);

// A price in whole ore, gas and crew.
struct Price {
  std::uint64_t ore = 0;
  std::uint64_t gas = 0;
  std::uint64_t crew = 0;
  friend bool operator==(const Price&, const Price&) = default;
};
using ResearchPrice = Price;

// What the level after `level` in line `kind` costs: the line's base price times (level + 1).
// Every player, human or computer, pays this; nothing for a line beyond the seven.
ResearchPrice research_price(std::uint8_t kind, std::uint8_t level);

// Making a ship an admiral: what it costs, how many a player may have at once, and which ships
// may lead (heavies, capitals and uniques).
inline constexpr Price kAdmiralPrice{300, 300, 150};
inline constexpr std::size_t kMaxAdmirals = 3;
constexpr bool may_be_admiral(std::uint8_t category) {
  return category == UnitCategory::Heavy || category == UnitCategory::Capital ||
         category == UnitCategory::Unique;
}

// Ticks a research takes from `level` to the next level: 800 + 500 per level already reached.
constexpr std::uint32_t research_ticks(std::uint32_t level) { return 800 + 500 * level; }

// Ticks an ability of that kind (AbilityKind) needs to recharge after use; 0 for none or a kind
// the game does not have.
std::uint32_t ability_recharge(std::uint8_t kind);

// Ticks a sensor platform needs to recharge after a sweep.
inline constexpr std::uint32_t kSensorSweepRecharge = 1200;

// True when the entity carries an admiral or stands within 3500 m of one of its owner's.
bool in_admiral_aura(const World& world, std::uint32_t slot);
// Factor on every shot of the entity and on its Nova Burst: Weapons, veterancy, admiral.
Fixed damage_multiplier(const World& world, std::uint32_t slot);
// Factor on the entity's top speed: Engines, admiral.
Fixed speed_multiplier(const World& world, std::uint32_t slot);
// Factor on the supply each volley costs: Supply Efficiency, admiral.
Fixed supply_use_multiplier(const World& world, std::uint32_t slot);

// The part of `raw` damage that reaches the target's hull through `shield` and its owner's
// Shields and Hull Plating research.
Fixed mitigated_damage(const World& world, std::uint32_t target_slot, Fixed raw, Fixed shield);

// Whether `viewer` detects the entity: always unless it is cloaked; a cloaked one only within
// 1500 m of something of the viewer's or an ally's in the same system.
bool detects(const World& world, std::uint8_t viewer, std::uint32_t slot);

// The entity's sensor range after its owner's Sensors research.
Fixed sensor_range(const World& world, std::uint32_t slot);

// Whether `player`'s Boarding research lets its capture ships board the target.
bool may_board(const World& world, std::uint8_t player, std::uint32_t target_slot);

// The candidate with the lowest level, the earlier one on ties; `initial` unless some candidate
// is strictly lower.
ResearchPick weakest_research(const World& world, std::uint8_t player,
                              std::span<const ResearchKind> candidates, ResearchPick initial);

// Triggers the ability of the entity in `slot` for `player` when it is that player's, alive
// under `generation`, off cooldown, not stunned and has the supply; otherwise does nothing
// (lack of supply tells the player). A pass that casts many abilities without moving anything
// hands in its index of positions, so an area effect looks around instead of at every slot.
void use_ability(World& world, std::uint8_t player, std::uint32_t slot, std::uint32_t generation,
                 const StandingIndex* index = nullptr);
inline void use_ability(World& world, std::uint8_t player, EntityId id) {
  use_ability(world, player, id.index, id.generation);
}

}  // namespace qv::tech

// Shared pieces of the rule-based computer player: personalities, the think schedule, the survey
// of the seat's own forces, and the steps that live in their own files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/ai.h"
#include "qv_sim/world.h"

namespace qv::ai {

// What a personality does; the garrison personality (4) uses only the think period.
struct Personality {
  std::uint64_t think_period = 0;     // ticks between full thinks
  std::uint64_t attack_threshold = 0; // army value (ore + gas + crew) that launches a wave
  std::uint64_t attack_cooldown = 0;  // ticks after a wave ends before the next may start
  bool defences = false;              // builds turrets
  bool science = false;               // builds a tech lab, researches, appoints admirals
  bool shroud = false;                // builds a shroud
  bool resource_bonus = false;        // receives a trickle of free resources
};

inline constexpr std::uint8_t kGarrisonPersonality = 4;
inline constexpr std::uint8_t kPersonalityCount = 5;

// The rules of personality 0 to 4; none for any other value (such a seat never thinks).
const Personality* personality(std::uint8_t q);

// Periodic steps of a think, in ticks. They are spaced on each seat's own think clock: a step of
// period P runs on a think where (7 x player + tick) mod P == 0. Gating them on the world tick
// alone would line them up with the thinks of seat 0 only, because seats think on ticks staggered
// by 7 x player; every period below is a multiple of the think period of each personality that
// uses the step, so the step falls on every (P / think period)-th think of every seat.
inline constexpr std::uint64_t kResourceBonusPeriod = 200;
inline constexpr std::uint64_t kResearchPeriod = 100;  // research and admirals
inline constexpr std::uint64_t kHomeDefencePeriod = 40;

// Whether `player`'s clock is at a multiple of `period` on this tick; thinks and periodic steps
// share it so that seats spread over different ticks.
inline bool due(std::uint8_t player, std::uint64_t tick, std::uint64_t period) {
  return period != 0 && (7 * static_cast<std::uint64_t>(player) + tick) % period == 0;
}

// The warships that make up an army: scouts, capture ships and drones do not fight in waves.
inline bool is_army(std::uint8_t c) {
  return c == UnitCategory::Light || c == UnitCategory::Line || c == UnitCategory::Heavy ||
         c == UnitCategory::Capital || c == UnitCategory::Unique;
}

// A unit of the seat with its current order at the survey.
struct OwnUnit {
  EntityId id;
  bool idle = false;
};

struct ArmyUnit {
  EntityId id;
  Vec2 pos;
  std::uint16_t system = 0;
  bool idle = false;
};

struct Hub {
  EntityId id;
  Vec2 pos;
  std::uint16_t system = 0;
};

struct Yard {
  EntityId id;
  std::uint8_t category = 0;
  std::size_t queued = 0;
};

// Everything one think needs to know about its own seat, gathered in one pass over the slots.
// The lists are in slot order. Kept between thinks only to reuse its memory.
struct Survey {
  std::vector<OwnUnit> builders, harvesters, supply_ships;
  std::vector<ArmyUnit> army;  // light, line, heavy, capital and unique ships
  std::vector<Hub> hubs;       // finished; the first is the HQ
  std::vector<Yard> yards;     // finished light and heavy yards
  std::vector<EntityId> labs;  // finished tech labs
  // Per category: entities of the seat (finished or not) plus Build orders under way for it.
  std::array<std::uint32_t, kUnitCategoryCount> counts{};
  std::uint32_t admirals = 0;
  std::optional<EntityId> admiral_candidate;  // first heavy or capital without an admiral

  std::uint32_t count(UnitCategory c) const { return counts[static_cast<std::uint8_t>(c)]; }
};

// Refills `out` from the world for `player`.
void survey(const World& world, std::uint8_t player, Survey& out);

// Applies one command of `player` for the listed units at once (memory reused between calls).
void order(World& world, std::uint8_t player, std::span<const EntityId> units,
           const CommandKind& kind);
inline void order(World& world, std::uint8_t player, EntityId unit, const CommandKind& kind) {
  order(world, player, std::span<const EntityId>(&unit, 1), kind);
}

// A whole-unit price in Fixed, saturating instead of wrapping for absurd content.
Fixed whole_units(std::uint64_t v);
// Whether the player's ore, gas and crew each cover the definition's costs.
bool can_pay(const Player& player, const UnitDef& def);

// The platforms the seat wants next, most wanted first, as categories.
void build_list(const World& world, const AiController& controller, const Survey& own,
                const Hub& hq, std::vector<std::uint8_t>& out);

// The army step of a think of personality 0 to 3: attack waves, gathering and home defence.
void army_step(World& world, AiController& controller, const Survey& own, const Hub& hq);
// The whole think of the garrison personality.
void garrison_step(World& world, AiController& controller);

}  // namespace qv::ai

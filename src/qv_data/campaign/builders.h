// Mission builders: the shared operations of the act builders and a short notation for their data.
//
// The acts are data written as code: one builder call per record, in the order the mission runs
// them. The helpers below keep a record to a line or two so the act files read like tables:
//   trigger(unit_count(0, refinery, 1), {say("Captain Vance", "...")})
//   spawn_wave(1, units({{3, light}}), lane_mouth(1, 0), start_of(0))
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/mission.h"

namespace qv::campaign {

// ---- Unit categories, faction indexes and controls as the act tables name them --------------
// clang-format off
inline constexpr std::uint8_t builder = 0, harvester = 1, supply = 2, scout = 3, light = 4,
    line = 5, capture = 6, heavy = 7, capital = 8, unique = 9, hub = 10, refinery = 11,
    habitat = 12, light_yard = 13, heavy_yard = 14, tech_lab = 15, sensor = 16, depot = 17,
    turret = 18, heavy_defense = 19, gate = 20, shroud = 21, drone = 22;
inline constexpr std::uint8_t any_category = cond::kAnyCategory;
inline constexpr std::uint8_t compact = 0, syndicate = 1, directorate = 2, kesh = 3, brood = 4,
    lattice = 5, synod = 6;
// clang-format on
inline constexpr std::uint8_t kHuman = kHumanPersonality;    // slot 0
inline constexpr std::uint8_t kPassive = kHumanPersonality;  // any other slot: acts only by script
inline constexpr std::uint8_t kGarrison = 4;                 // computer level of every act's enemy

// The unlock order: five groups of categories, one line each (drone is in none).
// clang-format off
inline constexpr std::array<std::uint8_t, 22> kUnlockOrder = {
  hub, builder, harvester, refinery, habitat, light_yard, depot, sensor, gate, scout, light, turret,
  line, supply, capture,
  heavy_yard, heavy, tech_lab, heavy_defense,
  capital, shroud,
  unique,
};
// clang-format on
// Where each group ends in kUnlockOrder.
inline constexpr std::array<std::size_t, 5> kUnlockGroupEnds = {12, 15, 19, 21, 22};

// ---- Speakers of the mission lines ---------------------------------------------------------
inline constexpr std::string_view kOkonkwo = "Admiral Okonkwo";
inline constexpr std::string_view kVance = "Captain Vance";
inline constexpr std::string_view kDray = "Corwin Dray";
inline constexpr std::string_view kVasquez = "Foreman Vasquez";
inline constexpr std::string_view kTamsin = "Elder Tamsin";
inline constexpr std::string_view kSefa = "Sefa Quietwater";
inline constexpr std::string_view kCantor = "The Cantor";
inline constexpr std::string_view kLattice = "The Lattice";
inline constexpr std::string_view kIris = "Iris Quell";
inline constexpr std::string_view kAurel = "Hierophant Aurel";
inline constexpr std::string_view kHalvorsen = "Director Halvorsen";
inline constexpr std::string_view kPip = "Pip Vance";
inline constexpr std::string_view kOrrin = "Orrin Needle";
inline constexpr std::string_view kKade = "Professor Kade";

// ---- The shared builder operations ----------------------------------------------------------

// The input of wave_triggers: when a wave comes and what it brings.
struct TimedWave {
  std::uint32_t seconds = 0;
  std::vector<CategoryCount> units;
};

struct Resources {
  std::int64_t ore = 0, gas = 0, crew = 0;  // whole units
};

// A mission from its parts: the label ("Mission " + index + 1) and the allowed categories (the
// first index + 1 unlock groups) follow from the index; the trigger parts are concatenated.
Mission make_mission(std::uint64_t index, std::string_view title,
                     std::array<std::string_view, 3> briefing, std::uint64_t map_seed,
                     std::uint64_t system_count, std::vector<MissionPlayer> players,
                     std::vector<std::uint16_t> start_systems, Resources start,
                     std::vector<Objective> objectives,
                     std::vector<std::vector<Trigger>> trigger_parts);

// "Mission 1" for index 0.
std::string mission_label(std::uint64_t index);

// Elapsed(seconds) -> Say(speaker, line).
Trigger timed_line_trigger(std::uint32_t seconds, std::string_view speaker, std::string_view text);
// Elapsed(seconds) -> SpawnWave of the units for the player, no group.
Trigger timed_wave_trigger(std::uint32_t seconds, std::uint8_t player,
                           std::vector<CategoryCount> units, const Placement& at,
                           const Placement& target);
TriggerAction say_action(std::string_view speaker, std::string_view text);
// One timed_wave_trigger per wave, in the order given.
std::vector<Trigger> wave_triggers(std::vector<TimedWave> waves, std::uint8_t player,
                                   const Placement& at, const Placement& target);
// The parts concatenated in order.
std::vector<Trigger> collect_triggers(std::vector<std::vector<Trigger>> parts);

// Difficulty scaling of enemy waves and fleets, which the simulation applies when they spawn:
// difficulty_count(light, 4, 55) == 2. Players allied with player 0 are never scaled.
using mission::difficulty_count;

// The campaign player "Commander": compact, team 0, with a hub, these ships and no platforms.
MissionPlayer commander(std::vector<CategoryCount> ships);

// ---- Notation -------------------------------------------------------------------------------

// "3 light + 2 line": units({{3, light}, {2, line}}).
std::vector<CategoryCount> units(
    std::initializer_list<std::pair<std::uint64_t, std::uint8_t>> list);

MissionPlayer player(std::string_view name, std::uint8_t faction, std::uint8_t team,
                     std::uint8_t control, std::vector<CategoryCount> ships,
                     std::vector<CategoryCount> platforms, bool starts_with_hub = true);
Objective objective(std::string_view text, Condition condition, bool required = true,
                    bool hidden = false);
Trigger trigger(Condition condition, std::vector<TriggerAction> actions);

// Placements.
Placement start_of(std::uint8_t player);
Placement lane_mouth(std::uint16_t in_system, std::uint16_t toward);
Placement point(std::uint16_t system, std::int64_t x, std::int64_t y);
Placement near_body(std::uint16_t system, std::uint8_t number);
inline constexpr Placement kNowhere{};  // a wave sent nowhere

// Conditions.
Condition elapsed(std::uint32_t seconds);
Condition no_base(std::uint8_t player);
Condition unit_count(std::uint8_t player, std::uint8_t category, std::uint64_t count);
Condition units_in_system(std::uint8_t player, std::uint16_t system, std::uint64_t count);
Condition group_dead(std::uint8_t group);
Condition group_alive_for(std::uint8_t group, std::uint32_t seconds);
Condition choice_made(std::uint8_t choice);
Condition all_of(std::vector<Condition> list);
Condition any_of(std::vector<Condition> list);
Condition group_owned_by(std::uint8_t group, std::uint8_t player);
Condition group_in_system(std::uint8_t group, std::uint16_t system, std::uint64_t count);
Condition group_alive(std::uint8_t group, std::uint64_t count);
Condition group_below(std::uint8_t group, std::uint64_t count);
Condition units_near_group(std::uint8_t player, std::uint8_t group, std::uint8_t category,
                           std::uint64_t radius_m, std::uint64_t count);
Condition not_(Condition inner);

// Actions. Say is say_action.
TriggerAction spawn_wave(std::uint8_t player, std::vector<CategoryCount> units, const Placement& at,
                         const Placement& target = kNowhere,
                         std::optional<std::uint8_t> group = std::nullopt);
TriggerAction spawn_unit(std::uint8_t player, std::uint8_t faction, std::uint8_t category,
                         const Placement& at, std::uint8_t group);
TriggerAction set_alliance(std::uint8_t a, std::uint8_t b, bool allied);
TriggerAction complete_objective(std::uint64_t index);
TriggerAction fail_objective(std::uint64_t index);
TriggerAction reveal_objective(std::uint64_t index);
TriggerAction grant(std::uint8_t player, std::int64_t ore, std::int64_t gas, std::int64_t crew);
TriggerAction ai_takeover(std::uint8_t player, std::uint8_t level);
TriggerAction record_choice(std::uint8_t choice);
TriggerAction victory();
TriggerAction defeat();
TriggerAction cue(std::uint16_t number);
TriggerAction destroy_group(std::uint8_t group);
TriggerAction move_group(std::uint8_t group, const Placement& to);
TriggerAction protect_group(std::uint8_t group);

inline constexpr bool allied = true, hostile = false;

}  // namespace qv::campaign

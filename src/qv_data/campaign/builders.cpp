// The shared mission builders and the notation helpers of the act files.
#include "qv_data/campaign/builders.h"

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

// The index alone sets the label, the allowed categories and the stored index, so moving a mission
// to another slot changes all three together. The views in the title and the briefing are copied
// into owned strings, while the vectors are taken by value and moved in, so the mission keeps no
// reference to the caller's data.
Mission make_mission(std::uint64_t index, std::string_view title,
                     std::array<std::string_view, 3> briefing, std::uint64_t map_seed,
                     std::uint64_t system_count, std::vector<MissionPlayer> players,
                     std::vector<std::uint16_t> start_systems, Resources start,
                     std::vector<Objective> objectives,
                     std::vector<std::vector<Trigger>> trigger_parts) {
  Mission m;
  m.title = std::string(title);
  m.label = mission_label(index);
  for (std::string_view paragraph : briefing) m.briefing.emplace_back(paragraph);
  m.triggers = collect_triggers(std::move(trigger_parts));
  // The step is clamped at 4, so index 2 allows the first 19 entries of kUnlockOrder, and index 4
  // and every later mission allow all 22.
  m.allowed = categories_up_to_act(index);
  m.players = std::move(players);
  m.start_systems = std::move(start_systems);
  m.objectives = std::move(objectives);
  m.index = index;
  m.map_seed = map_seed;
  m.system_count = system_count;
  // Resources holds plain integers while the mission stores Fixed, so each amount is converted
  // here and callers pass whole units, not raw fixed-point values.
  m.start_ore = Fixed::from_int(start.ore);
  m.start_gas = Fixed::from_int(start.gas);
  m.start_crew = Fixed::from_int(start.crew);
  return m;
}

std::string mission_label(std::uint64_t index) { return fmt::format("Mission {}", index + 1); }

Trigger timed_line_trigger(std::uint32_t seconds, std::string_view speaker, std::string_view text) {
  return trigger(elapsed(seconds), {say_action(speaker, text)});
}

// The parameter named units hides the units() helper inside this body, so the list has to arrive
// already built.
Trigger timed_wave_trigger(std::uint32_t seconds, std::uint8_t player,
                           std::vector<CategoryCount> units, const Placement& at,
                           const Placement& target) {
  return trigger(elapsed(seconds), {spawn_wave(player, std::move(units), at, target)});
}

TriggerAction say_action(std::string_view speaker, std::string_view text) {
  return {action::Say{std::string(speaker), std::string(text)}};
}

// Each wave's seconds goes to elapsed unchanged and is not added to the one before: waves at 60
// and 90 give elapsed(60) and elapsed(90). All waves share one player, origin and target, and an
// empty list gives no triggers.
std::vector<Trigger> wave_triggers(std::vector<TimedWave> waves, std::uint8_t player,
                                   const Placement& at, const Placement& target) {
  std::vector<Trigger> out;
  out.reserve(waves.size());
  for (TimedWave& w : waves) {
    out.push_back(timed_wave_trigger(w.seconds, player, std::move(w.units), at, target));
  }
  return out;
}

// Empty parts add nothing, so {{a, b}, {}, {c}} becomes a, b, c. Nothing is sorted or merged.
std::vector<Trigger> collect_triggers(std::vector<std::vector<Trigger>> parts) {
  std::vector<Trigger> out;
  for (std::vector<Trigger>& part : parts) {
    for (Trigger& t : part) out.push_back(std::move(t));
  }
  return out;
}

// ---- Notation -------------------------------------------------------------------------------

std::vector<CategoryCount> units(
    std::initializer_list<std::pair<std::uint64_t, std::uint8_t>> list) {
  std::vector<CategoryCount> out;
  out.reserve(list.size());
  // The notation puts the count first but CategoryCount puts the category first, so {3, light}
  // becomes CategoryCount{4, 3}. A pair written the wrong way round still compiles when both
  // numbers are small. A category listed twice stays as two entries.
  for (const auto& [count, category] : list) out.push_back(CategoryCount{category, count});
  return out;
}

// Faction, team and control are neighbouring bytes, so swapping them compiles without complaint.
// The control value is stored as the personality; kHuman and kPassive are the same number there,
// and only the slot tells them apart.
MissionPlayer player(std::string_view name, std::uint8_t faction, std::uint8_t team,
                     std::uint8_t control, std::vector<CategoryCount> ships,
                     std::vector<CategoryCount> platforms, bool starts_with_hub) {
  MissionPlayer p;
  p.name = std::string(name);
  p.ships = std::move(ships);
  p.platforms = std::move(platforms);
  p.starts_with_hub = starts_with_hub;
  p.personality = control;
  p.faction = faction;
  p.team = team;
  return p;
}

// The hub comes from the default of starts_with_hub in player(), so changing that default changes
// the commander too.
MissionPlayer commander(std::vector<CategoryCount> ships) {
  return player("Commander", compact, 0, kHuman, std::move(ships), {});
}

Objective objective(std::string_view text, Condition condition, bool required, bool hidden) {
  Objective o;
  o.text = std::string(text);
  o.condition = std::move(condition);
  o.required = required;
  o.hidden = hidden;
  return o;
}

Trigger trigger(Condition condition, std::vector<TriggerAction> actions) {
  Trigger t;
  t.actions = std::move(actions);
  t.condition = std::move(condition);
  return t;
}

// A Placement's kind decides how its other fields are read: byte is a player here but a body
// number in near_body. Fields that a helper does not set keep their defaults.
Placement start_of(std::uint8_t player) {
  Placement p;
  p.kind = PlacementKind::StartOf;
  p.byte = player;
  return p;
}

// The order matters: the first system is the one the placement lies in, the second is the one its
// lane leads to.
Placement lane_mouth(std::uint16_t in_system, std::uint16_t toward) {
  Placement p;
  p.kind = PlacementKind::LaneMouth;
  p.system = in_system;
  p.system2 = toward;
  return p;
}

Placement point(std::uint16_t system, std::int64_t x, std::int64_t y) {
  Placement p;
  p.kind = PlacementKind::Point;
  p.system = system;
  p.x = x;
  p.y = y;
  return p;
}

Placement near_body(std::uint16_t system, std::uint8_t number) {
  Placement p;
  p.kind = PlacementKind::Body;
  p.system = system;
  p.byte = number;
  return p;
}

Condition elapsed(std::uint32_t seconds) { return {cond::Elapsed{seconds}}; }
Condition no_base(std::uint8_t player) { return {cond::NoBase{player}}; }
Condition unit_count(std::uint8_t player, std::uint8_t category, std::uint64_t count) {
  return {cond::UnitCount{player, category, count}};
}
Condition units_in_system(std::uint8_t player, std::uint16_t system, std::uint64_t count) {
  return {cond::UnitsInSystem{player, system, count}};
}
Condition group_dead(std::uint8_t group) { return {cond::GroupDead{group}}; }
Condition group_alive_for(std::uint8_t group, std::uint32_t seconds) {
  return {cond::GroupAliveFor{group, seconds}};
}
Condition choice_made(std::uint8_t choice) { return {cond::ChoiceMade{choice}}; }
Condition all_of(std::vector<Condition> list) { return {cond::AllOf{std::move(list)}}; }
Condition any_of(std::vector<Condition> list) { return {cond::AnyOf{std::move(list)}}; }
Condition group_owned_by(std::uint8_t group, std::uint8_t player) {
  return {cond::GroupOwnedBy{group, player}};
}
Condition group_in_system(std::uint8_t group, std::uint16_t system, std::uint64_t count) {
  return {cond::GroupInSystem{group, system, count}};
}
Condition group_alive(std::uint8_t group, std::uint64_t count) {
  return {cond::GroupAlive{group, count}};
}
Condition group_below(std::uint8_t group, std::uint64_t count) {
  return {cond::GroupBelow{group, count}};
}
// The radius comes before the count and both are 64-bit, so swapped arguments would compile.
Condition units_near_group(std::uint8_t player, std::uint8_t group, std::uint8_t category,
                           std::uint64_t radius_m, std::uint64_t count) {
  return {cond::UnitsNearGroup{player, group, category, radius_m, count}};
}
// A Condition cannot contain another Condition by value, so the inner one is boxed; all_of and
// any_of get the same indirection from their vectors. The trailing underscore is needed because
// "not" is an operator token in C++.
Condition not_(Condition inner) { return {cond::Not{Boxed<Condition>(std::move(inner))}}; }

// The record lists its fields in another order than the parameters, with the player last. Without
// a group argument the group is nullopt, whereas spawn_unit always requires one.
TriggerAction spawn_wave(std::uint8_t player, std::vector<CategoryCount> units, const Placement& at,
                         const Placement& target, std::optional<std::uint8_t> group) {
  return {action::SpawnWave{std::move(units), at, target, group, player}};
}
// Four of these arguments are bytes, and SpawnUnit wants category, player, faction, group, so the
// braces must follow the record's order and not the parameter order.
TriggerAction spawn_unit(std::uint8_t player, std::uint8_t faction, std::uint8_t category,
                         const Placement& at, std::uint8_t group) {
  return {action::SpawnUnit{at, category, player, faction, group}};
}
TriggerAction set_alliance(std::uint8_t a, std::uint8_t b, bool allied) {
  return {action::SetAlliance{allied, a, b}};
}
TriggerAction complete_objective(std::uint64_t index) { return {action::CompleteObjective{index}}; }
TriggerAction fail_objective(std::uint64_t index) { return {action::FailObjective{index}}; }
TriggerAction reveal_objective(std::uint64_t index) { return {action::RevealObjective{index}}; }
// Amounts are signed integers and are passed on as given, with no conversion to Fixed at this
// point, unlike the starting resources in make_mission.
TriggerAction grant(std::uint8_t player, std::int64_t ore, std::int64_t gas, std::int64_t crew) {
  return {action::Grant{ore, gas, crew, player}};
}
// AiTakeover takes the level first and the player second, the reverse of the parameters. Both are
// bytes, so the compiler would not notice a swap.
TriggerAction ai_takeover(std::uint8_t player, std::uint8_t level) {
  return {action::AiTakeover{level, player}};
}
TriggerAction record_choice(std::uint8_t choice) { return {action::RecordChoice{choice}}; }
TriggerAction victory() { return {action::Victory{}}; }
TriggerAction defeat() { return {action::Defeat{}}; }
TriggerAction cue(std::uint16_t number) { return {action::Cue{number}}; }
TriggerAction destroy_group(std::uint8_t group) { return {action::DestroyGroup{group}}; }
TriggerAction move_group(std::uint8_t group, const Placement& to) {
  return {action::MoveGroup{to, group}};
}
TriggerAction protect_group(std::uint8_t group) { return {action::ProtectGroup{group}}; }

}  // namespace qv::campaign

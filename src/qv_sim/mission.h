// Campaign missions as the simulation runs them: the authored records, the world's running copy,
// conditions and the places a mission names on the map.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/entity.h"
#include "qv_sim/map.h"

namespace qv {

struct World;

// A heap-held value with value semantics, for the one recursive link of a condition tree (Not).
template <class T>
class Boxed {
 public:
  Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  const T& operator*() const { return *ptr_; }
  T& operator*() { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  T* operator->() { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

struct CategoryCount {
  std::uint8_t category = 0;  // UnitCategory
  std::uint64_t count = 0;
};

struct Condition;

// Condition kinds in tag order (index() of Condition::kind is the tag).
namespace cond {
struct Elapsed {
  std::uint32_t seconds = 0;
};
struct NoBase {
  std::uint8_t player = 0;
};
struct UnitCount {
  std::uint8_t player = 0;
  std::uint8_t category = 0;
  std::uint64_t count = 0;
};
struct UnitsInSystem {
  std::uint8_t player = 0;
  std::uint16_t system = 0;
  std::uint64_t count = 0;
};
struct GroupDead {
  std::uint8_t tag = 0;
};
struct GroupAliveFor {
  std::uint8_t tag = 0;
  std::uint32_t seconds = 0;
};
struct ChoiceMade {
  std::uint8_t choice = 0;
};
struct AllOf {
  std::vector<Condition> list;
};
struct AnyOf {
  std::vector<Condition> list;
};
struct GroupOwnedBy {
  std::uint8_t tag = 0;
  std::uint8_t player = 0;
};
struct GroupInSystem {
  std::uint8_t tag = 0;
  std::uint16_t system = 0;
  std::uint64_t count = 0;
};
struct GroupAlive {
  std::uint8_t tag = 0;
  std::uint64_t count = 0;
};
struct GroupBelow {
  std::uint8_t tag = 0;
  std::uint64_t count = 0;
};
struct UnitsNearGroup {
  std::uint8_t player = 0;
  std::uint8_t tag = 0;
  std::uint8_t category = 0;  // kAnyCategory for any
  std::uint64_t distance = 0;  // whole metres
  std::uint64_t count = 0;
};
struct Not {
  Boxed<Condition> inner;
};
inline constexpr std::uint8_t kAnyCategory = 255;
}  // namespace cond

struct Condition {
  std::variant<cond::Elapsed, cond::NoBase, cond::UnitCount, cond::UnitsInSystem, cond::GroupDead,
               cond::GroupAliveFor, cond::ChoiceMade, cond::AllOf, cond::AnyOf,
               cond::GroupOwnedBy, cond::GroupInSystem, cond::GroupAlive, cond::GroupBelow,
               cond::UnitsNearGroup, cond::Not>
      kind;
};

enum class PlacementKind : std::uint8_t { StartOf = 0, LaneMouth = 1, Point = 2, Body = 3, None = 255 };

// A place named by a mission, resolved when it is used.
struct Placement {
  PlacementKind kind = PlacementKind::None;
  std::uint8_t byte = 0;       // the player of StartOf, the rank of Body
  std::uint16_t system = 0;    // of Point and Body; the from-system of LaneMouth
  std::uint16_t system2 = 0;   // the to-system of LaneMouth
  std::int64_t x = 0, y = 0;   // whole metres (Point)
};

// Trigger actions in tag order (index() of TriggerAction::kind is the tag).
namespace action {
struct Say {
  std::string speaker;
  std::string text;
};
struct SpawnWave {
  std::vector<CategoryCount> units;
  Placement placement;
  Placement target;  // kind None: not sent anywhere
  std::optional<std::uint8_t> group;
  std::uint8_t player = 0;
};
struct SpawnUnit {
  Placement placement;
  std::uint8_t category = 0;
  std::uint8_t player = 0;
  std::uint8_t faction = 0;
  std::uint8_t group = 0;
};
struct SetAlliance {
  bool allied = false;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};
struct CompleteObjective {
  std::uint64_t objective = 0;
};
struct FailObjective {
  std::uint64_t objective = 0;
};
struct RevealObjective {
  std::uint64_t objective = 0;
};
struct Grant {
  std::int64_t ore = 0, gas = 0, crew = 0;  // whole units
  std::uint8_t player = 0;
};
struct AiTakeover {
  std::uint8_t personality = 0;
  std::uint8_t player = 0;
};
struct RecordChoice {
  std::uint8_t choice = 0;
};
struct Victory {};
struct Defeat {};
struct Cue {
  std::uint16_t cue = 0;
};
struct DestroyGroup {
  std::uint8_t group = 0;
};
struct MoveGroup {
  Placement placement;
  std::uint8_t group = 0;
};
struct ProtectGroup {
  std::uint8_t group = 0;
};
}  // namespace action

struct TriggerAction {
  std::variant<action::Say, action::SpawnWave, action::SpawnUnit, action::SetAlliance,
               action::CompleteObjective, action::FailObjective, action::RevealObjective,
               action::Grant, action::AiTakeover, action::RecordChoice, action::Victory,
               action::Defeat, action::Cue, action::DestroyGroup, action::MoveGroup,
               action::ProtectGroup>
      kind;
};

struct Objective {
  std::string text;
  Condition condition;
  bool required = false;  // only required objectives decide victory and defeat
  bool hidden = false;    // neither shown nor evaluated until revealed
  bool done = false;
  bool failed = false;
};

struct Trigger {
  std::vector<TriggerAction> actions;  // carried out in order when it fires
  Condition condition;
  bool fired = false;  // a trigger fires once
};

struct MissionPlayer {
  std::string name;
  std::vector<CategoryCount> ships;
  std::vector<CategoryCount> platforms;  // besides the hub
  bool starts_with_hub = false;
  std::uint8_t personality = 0;  // kHumanPersonality: not a computer player
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
};

inline constexpr std::uint8_t kHumanPersonality = 255;

struct Mission {
  std::string title;
  std::string label;
  std::vector<std::string> briefing;
  std::vector<MissionPlayer> players;  // player 0 is the campaign player
  std::vector<std::uint16_t> start_systems;
  std::vector<Objective> objectives;
  std::vector<Trigger> triggers;  // in evaluation order
  std::vector<std::uint8_t> allowed;  // categories the campaign player may build; empty = all
  std::uint64_t index = 0;
  std::uint64_t map_seed = 0;
  std::uint64_t system_count = 0;
  Fixed start_ore, start_gas, start_crew;
};

struct GroupMember {
  EntityId id;
  std::uint8_t tag = 0;
  std::uint64_t spawn_tick = 0;
};

enum class MissionResult : std::uint8_t { Lost = 0, Won = 1, Running = 2 };

// The world's running copy of a mission.
struct MissionState {
  std::vector<Objective> objectives;
  std::vector<Trigger> triggers;
  std::vector<std::uint8_t> choices;   // recorded by RecordChoice, in order
  std::vector<GroupMember> groups;     // members that die stay listed
  std::vector<std::uint8_t> protected_tags;  // members of these groups cannot be destroyed
  std::uint32_t difficulty = 100;      // enemy-strength percentage
  std::uint8_t result = static_cast<std::uint8_t>(MissionResult::Running);
};

namespace mission {

// Whether `c` is met now; reads the world and the state only.
bool eval_condition(const World& world, const Condition& c, const MissionState& state);
// The system and point a placement names in this world.
StartPosition resolve_placement(const World& world, const Placement& p);
// How many units of one entry of an enemy's wave or starting fleet come at a strength in percent:
// light, line, heavy, capital and unique ships thin to max(1, (count x strength + 50) / 100) when
// the strength lies in 1..99; other categories and zero counts stay as written.
std::uint64_t difficulty_count(std::uint8_t category, std::uint64_t count, std::uint32_t strength);
// Ids of the members of group `tag`, in list order, living or not.
std::vector<EntityId> group_ids(const MissionState& state, std::uint8_t tag);

// The tick's mission step (every 20 ticks): objectives, triggers and their actions, the outcome.
void evaluate(World& world);

}  // namespace mission
}  // namespace qv

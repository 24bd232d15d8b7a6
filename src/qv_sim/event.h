// What a tick reports: the only channel from the simulation to presentation.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "qv_math/fixed.h"
#include "qv_sim/entity.h"

namespace qv {

// Alternatives in tag order: index() is the EventKind.
namespace event {
// Both points share the one system id, so the record itself cannot say that a shot's two ends lie
// in different systems.
struct WeaponFired {
  std::uint8_t owner = 0;
  std::uint8_t projectile = 0;
  std::uint16_t system = 0;
  std::uint32_t flight_ticks = 0;
  Fixed from_x, from_y, to_x, to_y;
  friend bool operator==(const WeaponFired&, const WeaponFired&) = default;
};
struct Hit {
  bool heavy = false;  // damage above 30.0
  std::uint16_t system = 0;
  Fixed x, y;  // of the target
  friend bool operator==(const Hit&, const Hit&) = default;
};
// Definition, radius and position are held by value, so a reader need not look up the entity,
// whose slot may already have been reused.
struct Destroyed {
  std::uint8_t owner = 0;
  std::uint16_t system = 0;
  std::uint16_t def = 0;
  Fixed radius;  // of the definition
  Fixed x, y;
  friend bool operator==(const Destroyed&, const Destroyed&) = default;
};
// Same layout as UnitProduced; only the type, and so the variant index, tells the two apart.
struct ConstructionComplete {
  EntityId id;
  friend bool operator==(const ConstructionComplete&, const ConstructionComplete&) = default;
};
struct UnitProduced {
  EntityId id;
  friend bool operator==(const UnitProduced&, const UnitProduced&) = default;
};
struct WormholeJump {
  std::uint8_t owner = 0;
  std::uint16_t from_system = 0;
  std::uint16_t to_system = 0;
  friend bool operator==(const WormholeJump&, const WormholeJump&) = default;
};
// Here the position comes before the radius, while SensorSweep and PowerEffect put the radius
// first. All three values are Fixed, so a positional initialiser in the wrong order still
// compiles.
struct AbilityEffect {
  std::uint8_t player = 0;
  std::uint8_t ability = 0;  // AbilityKind
  std::uint16_t system = 0;
  Fixed x, y;
  Fixed radius;
  friend bool operator==(const AbilityEffect&, const AbilityEffect&) = default;
};
struct PlayerMessage {
  // The default 0 is an ordinary player number, so a message for everybody has to set kEveryPlayer
  // explicitly.
  std::uint8_t player = 0;  // kEveryPlayer for all
  std::string text;
  friend bool operator==(const PlayerMessage&, const PlayerMessage&) = default;
};
// Unlike PlayerMessage it has no player field, so it names no addressee.
struct MissionText {
  std::string heading;  // a speaker, "New objective" or "Objective complete"
  std::string text;
  friend bool operator==(const MissionText&, const MissionText&) = default;
};
struct ScriptedLine {
  std::uint16_t cue = 0;
  friend bool operator==(const ScriptedLine&, const ScriptedLine&) = default;
};
struct SensorSweep {
  std::uint8_t player = 0;
  std::uint16_t system = 0;
  Fixed radius;
  Fixed x, y;
  friend bool operator==(const SensorSweep&, const SensorSweep&) = default;
};
// As in Destroyed, system precedes def, the reverse of their order in Entity; both are 16-bit, so
// swapping them goes unnoticed by the compiler.
struct Removed {
  std::uint8_t owner = 0;
  std::uint16_t system = 0;
  std::uint16_t def = 0;
  std::int64_t ore = 0, gas = 0, crew = 0;  // refunded, whole units
  Fixed x, y;
  friend bool operator==(const Removed&, const Removed&) = default;
};
struct PowerEffect {
  std::uint8_t player = 0;
  std::uint8_t power = 0;  // PowerKind
  std::uint8_t phase = 0;  // 0 marked or charging, 1 takes effect
  std::uint16_t system = 0;
  Fixed radius;
  Fixed x, y;
  friend bool operator==(const PowerEffect&, const PowerEffect&) = default;
};

// PlayerMessage addressed to every player.
inline constexpr std::uint8_t kEveryPlayer = 255;
}  // namespace event

using Event = std::variant<event::WeaponFired, event::Hit, event::Destroyed,
                           event::ConstructionComplete, event::UnitProduced, event::WormholeJump,
                           event::AbilityEffect, event::PlayerMessage, event::MissionText,
                           event::ScriptedLine, event::SensorSweep, event::Removed,
                           event::PowerEffect>;

// The numbers must follow the order of the Event variant: Hit is its second alternative, so
// index() gives 1. A new event needs the same place in both lists, and inserting one in the middle
// renumbers those after it.
enum class EventKind : std::uint8_t {
  WeaponFired = 0,
  Hit = 1,
  Destroyed = 2,
  ConstructionComplete = 3,
  UnitProduced = 4,
  WormholeJump = 5,
  AbilityEffect = 6,
  PlayerMessage = 7,
  MissionText = 8,
  ScriptedLine = 9,
  SensorSweep = 10,
  Removed = 11,
  PowerEffect = 12,
};

// The cast is unchecked. A variant left valueless by an exception has index variant_npos, which
// becomes 255 here and matches no enumerator.
inline EventKind event_kind(const Event& e) { return static_cast<EventKind>(e.index()); }

}  // namespace qv

// Unit definitions: the read-only fixed-point catalogue of every unit, platform and faction.
//
// The simulation never sees floating-point content. `qv::data::build_defs` converts the content
// tables into one `Defs` at start-up; every World then shares it as std::shared_ptr<const Defs>
// and only reads it. A definition's id is its index in `Defs::units` (and also its mesh id), a
// faction's index its position in `Defs::factions`.
//
// The small numberings (category, armour class, ability, projectile) are stored in the records as
// plain u8, because they travel through commands, hashes and content as bytes. The enums below
// name the values; comparing a stored byte with an enum value works directly (`def.category ==
// UnitCategory::Hub`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_math/fixed.h"

namespace qv {

// The simulation's clock: 20 ticks per game second, 0.05 s a tick. Every per-tick rate of a
// definition, every schedule the rules give in seconds and every presentation timing derive
// from this one number.
inline constexpr std::uint32_t kTicksPerSecond = 20;

// The 23 unit categories. Hub to Shroud (10 to 21) are platforms.
enum class UnitCategory : std::uint8_t {
  Builder = 0,
  Harvester = 1,
  Supply = 2,
  Scout = 3,
  Light = 4,
  Line = 5,
  Capture = 6,
  Heavy = 7,
  Capital = 8,
  Unique = 9,
  Hub = 10,
  Refinery = 11,
  Habitat = 12,
  LightYard = 13,
  HeavyYard = 14,
  TechLab = 15,
  Sensor = 16,
  Depot = 17,
  Turret = 18,
  HeavyDefense = 19,
  Gate = 20,
  Shroud = 21,
  Drone = 22,
};
inline constexpr std::uint8_t kUnitCategoryCount = 23;

// Indexes a weapon's `class_modifiers`; the HUD shows `armour_class::name`.
enum class ArmourClass : std::uint8_t { Unarmoured = 0, Light = 1, Medium = 2, Heavy = 3 };
inline constexpr std::uint8_t kArmourClassCount = 4;

// A warship's special ability; the HUD shows `ability_kind::name`.
enum class AbilityKind : std::uint8_t {
  None = 0,
  NovaBurst = 1,
  FieldRepair = 2,
  Overcharge = 3,
  StasisField = 4,
  Cloak = 5,
};

// How long a shot flies: a beam arrives on the next tick, the others travel at their own speed.
enum class ProjectileKind : std::uint8_t { Beam = 0, Bolt = 1, Missile = 2, Spit = 3, Dart = 4 };
inline constexpr std::uint8_t kProjectileKindCount = 5;

constexpr bool operator==(std::uint8_t v, UnitCategory c) {
  return v == static_cast<std::uint8_t>(c);
}
constexpr bool operator==(std::uint8_t v, ArmourClass c) {
  return v == static_cast<std::uint8_t>(c);
}
constexpr bool operator==(std::uint8_t v, AbilityKind k) {
  return v == static_cast<std::uint8_t>(k);
}
constexpr bool operator==(std::uint8_t v, ProjectileKind k) {
  return v == static_cast<std::uint8_t>(k);
}

namespace unit_category {

// The category's key ("builder", "light_yard", "heavy_defense" ...); "" for a value beyond 22.
std::string_view key(UnitCategory c);
// The category whose key equals the text byte for byte. Every other text gives Unique (9), so
// "unique" itself cannot be told apart from a typo; that is the content format's rule.
UnitCategory from_key(std::string_view text);

// Categories 10 to 21.
constexpr bool is_platform(std::uint8_t c) { return c >= 10 && c <= 21; }
// The fighting ships: light, line, heavy, capital and unique (not capture ships or drones).
constexpr bool is_warship(std::uint8_t c) {
  return c == UnitCategory::Light || c == UnitCategory::Line || c == UnitCategory::Heavy ||
         c == UnitCategory::Capital || c == UnitCategory::Unique;
}
// Orbit slots a fixed (non-flying) platform of the category occupies: 1 to 4; 0 for ships, drones
// and the jump gate, which stands at a wormhole mouth rather than in orbit.
std::uint8_t orbit_width(std::uint8_t c);

}  // namespace unit_category

namespace armour_class {
// "unarmoured", "light armour", "medium armour", "heavy armour"; "" beyond 3.
std::string_view name(std::uint8_t c);
}  // namespace armour_class

namespace ability_kind {
// "Nova Burst" ... "Cloak"; "" for none and beyond 5.
std::string_view name(std::uint8_t k);
}  // namespace ability_kind

// One weapon of a definition, fixed point and per tick.
struct WeaponDef {
  std::array<Fixed, 4> class_modifiers{};  // vs armour class 0..3: damage x (1 + modifier)
  Fixed damage;                            // one shot, before modifiers
  Fixed range;                             // metres
  Fixed supply_per_shot;                   // spent per volley
  Fixed splash_radius;                     // metres; 0 = the target alone
  std::uint32_t cooldown_ticks = 1;        // >= 1
  std::uint8_t shots = 1;                  // projectiles per volley; 0 counts as 1
  std::uint8_t projectile = 0;             // ProjectileKind

  friend bool operator==(const WeaponDef&, const WeaponDef&) = default;
};

// One unit or platform of one faction.
struct UnitDef {
  std::uint16_t id = 0;  // its own index in Defs::units
  std::string key;       // "<faction>_<category>", e.g. "compact_builder"
  std::string name;
  std::string description;
  std::string style;  // the faction's mesh style key
  std::uint8_t faction = 0;
  std::uint8_t category = 0;             // UnitCategory
  std::vector<WeaponDef> weapons;        // firing order
  std::vector<std::uint16_t> buildable;  // ids it builds or produces, same faction
  std::uint64_t ore_cost = 0;            // whole resource units, not Fixed
  std::uint64_t gas_cost = 0;
  std::uint64_t crew_cost = 0;
  std::uint64_t command_cost = 0;
  std::int64_t command_provided = 0;  // plain integer added to the owner's cap
  Fixed hull;                         // whole number
  Fixed shield;                       // fraction absorbed, 0 to 0.6
  std::uint8_t armour_class = 0;      // ArmourClass
  Fixed speed;                        // metres per tick
  Fixed acceleration;                 // metres per tick per tick
  std::uint16_t turn_rate = 0;        // Angle16 units per tick, <= 16000
  Fixed radius;                       // metres
  Fixed sensor_range;                 // metres
  Fixed supply_store;                 // own supply capacity
  Fixed resupply_rate;                // supply per tick handed out; 0 = not a supplier
  Fixed resupply_radius;              // metres
  Fixed harvest_load;                 // carried back per trip
  std::uint32_t build_ticks = 0;
  std::uint32_t seed = 0;       // faction ^ (id * 0x9e3779b1), the mesh variation seed
  bool mobile = false;          // a platform that flies
  std::uint8_t slot_width = 0;  // orbit slots 1..4; 0 for ships, drones, gates, mobile platforms
  std::uint8_t ability = 0;     // AbilityKind
  std::uint8_t drone_count = 0;

  // The longest weapon range; 0 without weapons.
  Fixed max_weapon_range() const;
  // Category 10 to 21.
  bool is_platform() const { return unit_category::is_platform(category); }

  friend bool operator==(const UnitDef&, const UnitDef&) = default;
};

struct FactionDef {
  std::string key;  // "compact", "syndicate", ...
  std::string name;
  std::string style;
  std::string description;
  std::array<float, 3> colour{};  // red, green, blue in 0..1
  std::uint8_t index = 0;         // its own index in Defs::factions
  std::uint8_t max_research = 4;  // highest level of any research line

  friend bool operator==(const FactionDef&, const FactionDef&) = default;
};

// Every definition and faction; immutable once built.
struct Defs {
  std::vector<UnitDef> units;
  std::vector<FactionDef> factions;

  // The definition with that id. Ids come from Defs itself; a bad one is a programming error and
  // aborts with a message rather than reading past the list.
  const UnitDef& unit(std::uint16_t id) const {
    if (id >= units.size()) [[unlikely]] bad_unit(id);
    return units[id];
  }
  // The first definition, in id order, of that faction and category.
  std::optional<std::uint16_t> def_for(std::uint8_t faction, std::uint8_t category) const;
  std::optional<std::uint16_t> def_for(std::uint8_t faction, UnitCategory category) const {
    return def_for(faction, static_cast<std::uint8_t>(category));
  }
  // The first definition whose key equals the text byte for byte.
  std::optional<std::uint16_t> def_by_key(std::string_view key) const;
  // The index of the first faction whose key equals the text.
  std::optional<std::uint8_t> faction_by_key(std::string_view key) const;
  // Orbit slots the definition takes when placed: its slot_width, at least 1.
  std::uint8_t slot_width(std::uint16_t id) const;

  friend bool operator==(const Defs&, const Defs&) = default;

 private:
  [[noreturn]] void bad_unit(std::uint16_t id) const;
};

namespace defs {

// Offset of slot n in the circle layout that places groups around a point: slot 0 is the
// centre, circle c holds slots 6(c-1)+1 .. 6c at distance c x spacing, each circle turned by
// (c-1)/(6c) of a turn so that its slots fall between those of the circles inside it.
Vec2 ring_offset(std::uint32_t n, Fixed spacing);

}  // namespace defs
}  // namespace qv

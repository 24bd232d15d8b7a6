// Content tables: the floating-point unit classes and factions, and their conversion into Defs.
//
// Content is written in everyday units (seconds, metres per second, degrees per second) and in
// floating point, because that is how it is designed and balanced. It never reaches the
// simulation as such: `build_defs` converts it once, at 20 ticks per second, into the fixed-point
// `Defs`, and every float-to-integer step goes through qv_math/convert.h so that the result is
// the same on every machine and in every build.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qv_sim/defs.h"

namespace qv {

namespace data {
inline constexpr std::uint8_t kNoProjectileOverride = 255;
inline constexpr std::size_t kClassCount = 23;  // one per UnitCategory, class number = category
inline constexpr std::size_t kFactionCount = 7;
inline constexpr std::size_t kNamedCategories = 22;  // categories 0..21; the drone is named apart
}  // namespace data

// One weapon of a class.
struct WeaponStats {
  std::array<double, 4> class_modifiers{};  // vs armour class 0..3
  double damage = 0;                        // per shot
  double cooldown = 0;                      // seconds between volleys
  double range = 0;                         // metres
  double supply_per_shot = 0;               // per volley
  double splash_radius = 0;                 // metres; 0 = the target alone
  std::uint8_t shots = 1;                   // per volley; 0 counts as 1
  std::uint8_t projectile = 0;              // ProjectileKind
};

// One unit class, shared by every faction before its changes and multipliers.
struct UnitClass {
  std::vector<WeaponStats> weapons;      // firing order
  std::vector<std::uint8_t> buildable;  // categories it builds or produces, in this order
  std::string name;                     // class label; definitions take the faction's names
  std::string description;
  std::uint64_t ore = 0;
  std::uint64_t gas = 0;
  std::uint64_t crew = 0;
  std::uint64_t command = 0;
  double build_seconds = 0;
  double hull = 0;
  double shield = 0;                 // fraction absorbed
  double speed = 0;                  // metres per second
  double seconds_to_full_speed = 0;  // from rest
  double turn = 0;                   // degrees per second
  double radius = 0;                 // metres (fixed platforms take theirs from the slot width)
  double sensor = 0;                 // metres
  double supply_seconds = 0;         // seconds of continuous fire the store lasts
  double resupply_per_second = 0;
  double resupply_radius = 0;  // metres
  std::uint64_t command_provided = 0;
  double harvest_load = 0;
  bool mobile = false;
  std::uint8_t armour_class = 0;
  std::uint8_t category = 0;
  std::uint8_t drone_count = 0;
};

// One faction record.
struct Faction {
  std::string key;
  std::string name;
  std::string style;
  std::string description;
  std::array<std::string, data::kNamedCategories> unit_names;  // by category 0..21
  double ore_multiplier = 1;
  double gas_multiplier = 1;
  double crew_multiplier = 1;
  double hull_multiplier = 1;
  double speed_multiplier = 1;
  double shield_bonus = 0;  // added to every unit that is not a platform
  double damage_multiplier = 1;
  double range_multiplier = 1;
  double supply_multiplier = 1;
  double resupply_multiplier = 1;
  std::array<float, 3> colour{};
  std::uint8_t projectile_override = data::kNoProjectileOverride;  // for its warships' weapons
};

namespace data {

// The 23 classes in class order (unit_classes.cpp).
std::vector<UnitClass> unit_classes();

// The 7 factions in index order (factions.cpp).
std::vector<Faction> factions();
// The faction's changes to its copy of a class (looked up by the faction's key); every other pair
// of faction and class, and every faction of no table, leaves the class unchanged.
void apply_faction_changes(const Faction& f, UnitClass& c);
// The AbilityKind of the faction's unit of that category; 0 for most.
std::uint8_t ability_for(const Faction& f, std::uint8_t category);
// Categories a faction's unit produces in place of its class's list, or an empty span to keep
// the class's list (the Kesh hub and heavy yard, which produce the flying arks).
std::span<const std::uint8_t> production_override(const Faction& f, std::uint8_t category);

// One class of one faction (after the faction's changes) as a definition with an empty
// `buildable` list (convert.cpp).
UnitDef convert_class(const UnitClass& c, const Faction& f, std::uint8_t faction_index,
                      std::uint16_t id);
// The weapons of a class of that category, with the faction's multipliers and projectile.
std::vector<WeaponDef> convert_weapons(std::span<const WeaponStats> weapons, std::uint8_t category,
                                       const Faction& f);

// Every definition of every faction and the faction records (build_defs.cpp). Pure: two calls
// give equal results.
Defs build_defs();

}  // namespace data
}  // namespace qv

// Unit definitions: category keys, lookups over Defs and the circle layout of slots.
#include "qv_sim/defs.h"

#include <algorithm>

#include "qv_sim/programming_error.h"

namespace qv {

namespace {

// Turns the small bytes stored in definitions into keys, names and orbit widths through constant
// tables, and finds definitions and factions by scanning the Defs lists in order. Both category
// tables are indexed by enum value, so a new or moved category must change the enum, its count and
// both tables together; a missing last entry still compiles and reads as empty or 0. Byte lookups
// answer out-of-range input with an empty view or 0, and the optional searches with nullopt,
// whereas a bad definition id ends in bad_unit.
constexpr std::array<std::string_view, kUnitCategoryCount> kCategoryKeys = {
    "builder", "harvester",     "supply",     "scout",    "light",  "line",
    "capture", "heavy",         "capital",    "unique",   "hub",    "refinery",
    "habitat", "light_yard",    "heavy_yard", "tech_lab", "sensor", "depot",
    "turret",  "heavy_defense", "gate",       "shroud",   "drone",
};

// Orbit width of a fixed platform by category; the gate (20) sits at a wormhole mouth.
constexpr std::array<std::uint8_t, kUnitCategoryCount> kOrbitWidths = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // ships
    4, 2, 1, 2, 3, 2, 1, 2, 1, 2,  // hub .. heavy_defense
    0, 1,                          // gate, shroud
    0,                             // drone
};

}  // namespace

namespace unit_category {

std::string_view key(UnitCategory c) {
  // The enum can hold any byte, so a cast from stored data may lie past the table.
  const auto i = static_cast<std::size_t>(c);
  return i < kCategoryKeys.size() ? kCategoryKeys[i] : std::string_view{};
}

UnitCategory from_key(std::string_view text) {
  for (std::size_t i = 0; i < kCategoryKeys.size(); ++i) {
    if (kCategoryKeys[i] == text) return static_cast<UnitCategory>(i);
  }
  return UnitCategory::Unique;
}

// Byte 14, the heavy yard, reads the fifth entry of the hub row and gives 3.
std::uint8_t orbit_width(std::uint8_t c) { return c < kOrbitWidths.size() ? kOrbitWidths[c] : 0; }

}  // namespace unit_category

namespace armour_class {
std::string_view name(std::uint8_t c) {
  static constexpr std::array<std::string_view, kArmourClassCount> kNames = {
      "unarmoured", "light armour", "medium armour", "heavy armour"};
  return c < kNames.size() ? kNames[c] : std::string_view{};
}
}  // namespace armour_class

namespace ability_kind {
std::string_view name(std::uint8_t k) {
  // The size is a literal 6, so a new AbilityKind needs it raised along with a name; otherwise its
  // name comes back empty.
  static constexpr std::array<std::string_view, 6> kNames = {
      "", "Nova Burst", "Field Repair", "Overcharge", "Stasis Field", "Cloak"};
  return k < kNames.size() ? kNames[k] : std::string_view{};
}
}  // namespace ability_kind

Fixed UnitDef::max_weapon_range() const {
  Fixed best = Fixed::zero();
  for (const WeaponDef& w : weapons) best = std::max(best, w.range);
  return best;
}

void Defs::bad_unit(std::uint16_t id) const {
  programming_error("Defs::unit: definition id %u is beyond the %zu definitions",
                    static_cast<unsigned>(id), units.size());
}

std::optional<std::uint16_t> Defs::def_for(std::uint8_t faction, std::uint8_t category) const {
  for (const UnitDef& d : units) {
    // Gives the stored id, not the loop position; unit() finds the same record only while each id
    // equals its index.
    if (d.faction == faction && d.category == category) return d.id;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> Defs::def_by_key(std::string_view key) const {
  for (const UnitDef& d : units) {
    if (d.key == key) return d.id;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> Defs::faction_by_key(std::string_view key) const {
  for (const FactionDef& f : factions) {
    if (f.key == key) return f.index;
  }
  return std::nullopt;
}

std::uint8_t Defs::slot_width(std::uint16_t id) const {
  // The explicit type is needed because a u8 and the int 1 would not deduce one common type.
  return std::max<std::uint8_t>(unit(id).slot_width, 1);
}

namespace defs {

Vec2 ring_offset(std::uint32_t n, Fixed spacing) {
  // Must come first: n - 1 is unsigned and would wrap to the largest value for slot 0.
  if (n == 0) return Vec2::zero();
  // 64-bit throughout: for the largest n, 6c is about 2^32 and the angle's numerator times
  // 65536 stays below 2^49.
  const std::int64_t circle = static_cast<std::int64_t>((n - 1) / 6) + 1;
  const std::int64_t place = static_cast<std::int64_t>((n - 1) % 6);
  // Slots of one circle lie a sixth of a turn apart. Slot 8 has circle 2 and place 1, so its angle
  // is (1 * 2 + 1) / 12, a quarter turn, at twice the spacing.
  const Angle16 angle = fixed::angle_fraction(place * circle + (circle - 1), 6 * circle);
  return fixed::polar(angle, spacing * circle);
}

}  // namespace defs
}  // namespace qv

// Conversion of one class of one faction into a fixed-point definition at 20 ticks per second.
//
// Every step works in double and converts once, at the end, through qv_math/convert.h (nearest,
// halves away from zero, saturating, NaN to 0). Converting intermediate results to Fixed and
// continuing in Fixed would round twice and change the last bits of the definitions.
#include "qv_math/convert.h"

#include <algorithm>
#include <limits>

#include "qv_data/data.h"

namespace qv::data {

namespace {

// Shields above this would make units nearly immortal; 0.6 in Fixed, rounded.
constexpr double kMaxShield = 0.6;
constexpr std::int64_t kMaxShieldRaw = 39322;
constexpr std::int64_t kMaxTurnRate = 16000;
constexpr double kSupplyShipStore = 2000;
// Body radius of a fixed platform by its orbit width 1..4 (steps of 160, 160 and 180 metres).
constexpr std::array<std::int64_t, 5> kPlatformRadius = {0, 260, 420, 580, 760};

// A whole number (nearest, saturating at the whole range of Fixed) put into Fixed.
Fixed whole_fixed(double v) {
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max() >> Fixed::kFracBits;
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min() >> Fixed::kFracBits;
  return Fixed::from_int(std::clamp(nearest<std::int64_t>(v), lo, hi));
}

// A platform that sits in orbit slots: not a flying ark, not a gate at a wormhole mouth.
bool is_fixed_orbital(std::uint8_t category, bool mobile) {
  return unit_category::is_platform(category) && !mobile && category != UnitCategory::Gate;
}

// Supply a unit spends per second of continuous fire, from the class's own weapon values.
double supply_per_second(std::span<const WeaponStats> weapons) {
  double u = 0;
  for (const WeaponStats& w : weapons) {
    u += static_cast<double>(std::max<std::uint8_t>(w.shots, 1)) * w.supply_per_shot / w.cooldown;
  }
  return u;
}

Fixed supply_store(const UnitClass& c, const Faction& f) {
  if (c.category == UnitCategory::Supply) return fixed_from_float(kSupplyShipStore);
  if (unit_category::is_platform(c.category)) return Fixed::zero();
  const double u = supply_per_second(c.weapons);
  if (!(u > 0)) return Fixed::zero();
  return whole_fixed(u * (c.supply_seconds * f.supply_multiplier));
}

Fixed shield(const UnitClass& c, const Faction& f) {
  double s = c.shield;
  if (!unit_category::is_platform(c.category)) s += f.shield_bonus;
  if (s < 0) return Fixed::zero();
  if (s > kMaxShield) return Fixed::from_raw(kMaxShieldRaw);
  return fixed_from_float(s);
}

std::uint16_t turn_rate(double degrees_per_second) {
  const std::int64_t t =
      nearest<std::int64_t>(degrees_per_second / 360.0 * 65536.0 / kTicksPerSecond);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(t, 0, kMaxTurnRate));
}

std::string unit_name(const Faction& f, std::uint8_t category) {
  if (category < kNamedCategories) return f.unit_names[category];
  return f.key == "kesh" ? "Wasp Drone" : "Drone";
}

}  // namespace

std::vector<WeaponDef> convert_weapons(std::span<const WeaponStats> weapons, std::uint8_t category,
                                       const Faction& f) {
  const bool platform = unit_category::is_platform(category);
  const bool armed_platform = category == UnitCategory::Turret ||
                              category == UnitCategory::HeavyDefense ||
                              category == UnitCategory::Gate;
  const double damage_multiplier = (!platform || armed_platform) ? f.damage_multiplier : 1.0;
  // Platforms and the unique class keep the look of their own weapon.
  const bool keeps_projectile = platform || category == UnitCategory::Unique ||
                                f.projectile_override == kNoProjectileOverride;

  std::vector<WeaponDef> out;
  out.reserve(weapons.size());
  for (const WeaponStats& w : weapons) {
    WeaponDef d;
    for (std::size_t i = 0; i < d.class_modifiers.size(); ++i) {
      d.class_modifiers[i] = fixed_from_float(w.class_modifiers[i]);
    }
    d.damage = fixed_from_float(w.damage * damage_multiplier);
    d.range = fixed_from_float(w.range * f.range_multiplier);
    d.supply_per_shot = fixed_from_float(w.supply_per_shot);
    d.splash_radius = fixed_from_float(w.splash_radius);
    d.cooldown_ticks =
        std::max<std::uint32_t>(nearest<std::uint32_t>(w.cooldown * kTicksPerSecond), 1);
    d.shots = w.shots;
    d.projectile = keeps_projectile ? w.projectile : f.projectile_override;
    out.push_back(d);
  }
  return out;
}

UnitDef convert_class(const UnitClass& c, const Faction& f, std::uint8_t faction_index,
                      std::uint16_t id) {
  UnitDef d;
  d.id = id;
  d.key = f.key + "_" + std::string(unit_category::key(static_cast<UnitCategory>(c.category)));
  d.name = unit_name(f, c.category);
  d.description = c.description;
  d.style = f.style;
  d.faction = faction_index;
  d.category = c.category;
  d.weapons = convert_weapons(c.weapons, c.category, f);

  d.ore_cost = nearest<std::uint64_t>(static_cast<double>(c.ore) * f.ore_multiplier);
  d.gas_cost = nearest<std::uint64_t>(static_cast<double>(c.gas) * f.gas_multiplier);
  d.crew_cost = nearest<std::uint64_t>(static_cast<double>(c.crew) * f.crew_multiplier);
  d.command_cost = c.command;
  d.command_provided = static_cast<std::int64_t>(
      std::min<std::uint64_t>(c.command_provided, std::numeric_limits<std::int64_t>::max()));

  d.hull = whole_fixed(c.hull * f.hull_multiplier);
  d.shield = shield(c, f);
  d.armour_class = c.armour_class;

  // Metres per tick, converted once: acceleration divides the float speed, not the Fixed one.
  const double speed = c.speed * f.speed_multiplier / kTicksPerSecond;
  d.speed = fixed_from_float(speed);
  d.acceleration =
      fixed_from_float(speed / std::max(c.seconds_to_full_speed * kTicksPerSecond, 1.0));
  d.turn_rate = turn_rate(c.turn);

  const bool fixed_orbital = is_fixed_orbital(c.category, c.mobile);
  const std::uint8_t width = fixed_orbital ? unit_category::orbit_width(c.category) : 0;
  d.radius = fixed_orbital ? Fixed::from_int(kPlatformRadius[width]) : fixed_from_float(c.radius);
  d.sensor_range = fixed_from_float(c.sensor);
  d.supply_store = supply_store(c, f);
  d.resupply_rate =
      fixed_from_float(c.resupply_per_second * f.resupply_multiplier / kTicksPerSecond);
  d.resupply_radius = fixed_from_float(c.resupply_radius);
  d.harvest_load = fixed_from_float(c.harvest_load);
  d.build_ticks = nearest<std::uint32_t>(c.build_seconds * kTicksPerSecond);

  d.seed =
      static_cast<std::uint32_t>(faction_index) ^ (static_cast<std::uint32_t>(id) * 0x9e3779b1u);
  d.mobile = c.mobile;
  d.slot_width = width;
  d.ability = ability_for(f, c.category);
  d.drone_count = c.drone_count;
  return d;
}

}  // namespace qv::data

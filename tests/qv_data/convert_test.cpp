// Tests of the conversion of one floating-point class and its weapons into a fixed-point
// definition.
//
// Expected values are raw Fixed integers worked out by hand: value x 65536, rounded to the
// nearest whole number with halves away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "qv_data/data.h"

namespace qv::class_conversion_cases {
namespace {

// Converts small made-up classes and compares the results with integers worked out by hand. Most
// checks are table rows: setup alters a fresh warship and a neutral faction, convert_class turns
// them into a UnitDef, and a reader function picks the one field to compare, so each row shows the
// effect of its own change. Two further tests cover identity, names and seed, and a list of
// weapons passed straight to convert_weapons. This constant is the raw form of 1, so 263 * kOne
// stands for the Fixed value 263.
constexpr std::int64_t kOne = Fixed::kOne;

// A faction that changes nothing: every multiplier 1, no bonus, no projectile override. Its key
// belongs to no faction table, so no change or ability applies either.
Faction neutral_faction() {
  // Only the key, style and names are set. The multipliers of 1 and the override of 255 are
  // Faction's own defaults, so changing a default there moves many rows of the table at once.
  Faction f;
  f.key = "test";
  f.style = "naval";
  // Numbered names make it visible which slot a wrong name was read from.
  for (std::size_t i = 0; i < f.unit_names.size(); ++i)
    f.unit_names[i] = "name " + std::to_string(i);
  return f;
}

// A light warship with one gun: 1 supply per shot every second, 10 seconds of supply.
UnitClass warship() {
  UnitClass c;
  c.category = static_cast<std::uint8_t>(UnitCategory::Light);
  c.hull = 100;
  c.speed = 1000;
  c.seconds_to_full_speed = 1;
  c.turn = 90;
  c.radius = 70;
  c.supply_seconds = 10;
  // After the four class modifiers come damage 20, cooldown 1 s, range 3000, supply per shot 1,
  // splash radius 0, one shot and projectile kind 1. Rows that leave the weapon alone rely on
  // these numbers.
  c.weapons = {WeaponStats{{0, 0, 0, 0}, 20, 1, 3000, 1, 0, 1, 1}};
  return c;
}

// Changes the category and nothing else. A hub made this way still has the warship's radius of 70,
// so the 760 expected for it can only come from its orbit width.
void as_category(UnitClass& c, UnitCategory category) {
  c.category = static_cast<std::uint8_t>(category);
}

// setup edits the class and faction in place, and field reads a single value from the result.
// expected is 64 bits wide so that raw Fixed values, prices and unsigned 32-bit tick counts all
// fit without a sign change.
struct Case {
  const char* what;
  std::function<void(UnitClass&, Faction&)> setup;
  std::function<std::int64_t(const UnitDef&)> field;
  std::int64_t expected;
};

// The readers return raw integers, so a result that is off by 1/65536 fails instead of vanishing
// in a tolerance.
std::int64_t hull(const UnitDef& d) { return d.hull.raw; }
std::int64_t shield(const UnitDef& d) { return d.shield.raw; }
std::int64_t speed(const UnitDef& d) { return d.speed.raw; }
std::int64_t acceleration(const UnitDef& d) { return d.acceleration.raw; }
std::int64_t turn_rate(const UnitDef& d) { return d.turn_rate; }
std::int64_t radius(const UnitDef& d) { return d.radius.raw; }
std::int64_t slot_width(const UnitDef& d) { return d.slot_width; }
std::int64_t supply_store(const UnitDef& d) { return d.supply_store.raw; }
// Ticks run at 20 per second and are held in 32 bits. The row with 1e12 seconds would need 2e13
// ticks, far above the limit of about 4.29e9, and must stop at the maximum instead of wrapping.
std::int64_t build_ticks(const UnitDef& d) { return d.build_ticks; }
std::int64_t ore_cost(const UnitDef& d) { return static_cast<std::int64_t>(d.ore_cost); }
// at() throws if the conversion dropped the weapon, which fails the test instead of reading past
// the end of the vector.
std::int64_t damage(const UnitDef& d) { return d.weapons.at(0).damage.raw; }
std::int64_t range(const UnitDef& d) { return d.weapons.at(0).range.raw; }
std::int64_t cooldown(const UnitDef& d) { return d.weapons.at(0).cooldown_ticks; }
std::int64_t projectile(const UnitDef& d) { return d.weapons.at(0).projectile; }

const Case kCases[] = {
    // Hull: a whole number, rounded half away from zero before it becomes Fixed.
    {"hull 250 x 1.05 = 262.5 goes up to 263",
     [](UnitClass& c, Faction& f) {
       // Rounding to a whole number first matters: converting 262.5 directly would give raw
       // 17203200, while 263 gives 17235968.
       c.hull = 250;
       f.hull_multiplier = 1.05;
     },
     hull, 263 * kOne},
    {"hull NaN becomes 0", [](UnitClass& c, Faction&) { c.hull = std::nan(""); }, hull, 0},

    // Shield: bonus for ships only, clamped to 0..0.6.
    {"shield 0.25 + 0.08 = 0.33 -> 21626.88",
     [](UnitClass& c, Faction& f) {
       c.shield = 0.25;
       f.shield_bonus = 0.08;
     },
     shield, 21627},
    {"shield 0 - 0.05 clamps to 0",
     [](UnitClass& c, Faction& f) {
       // Unclamped, the sum would be a negative shield of -0.05.
       c.shield = 0;
       f.shield_bonus = -0.05;
     },
     shield, 0},
    {"shield 0.65 + 0.05 = 0.7 clamps to 0.6",
     [](UnitClass& c, Faction& f) {
       // The limit applies to the sum, not to the bonus: the class's own 0.65 is already over it
       // and is cut to 0.6, which is 39321.6 raw and rounds to 39322.
       c.shield = 0.65;
       f.shield_bonus = 0.05;
     },
     shield, 39322},
    {"shield exactly 0.6 -> 39321.6", [](UnitClass& c, Faction&) { c.shield = 0.6; }, shield,
     39322},
    {"a platform gets no shield bonus: 0.1 -> 6553.6",
     [](UnitClass& c, Faction& f) {
       // With the bonus the result would be 0.18, or 11796 raw, so 6554 proves that the platform
       // was left out.
       as_category(c, UnitCategory::Depot);
       c.shield = 0.1;
       f.shield_bonus = 0.08;
     },
     shield, 6554},

    // Speed and acceleration, per tick: 1000 m/s is 50 m/tick.
    {"speed 1000 m/s -> 50", [](UnitClass&, Faction&) {}, speed, 50 * kOne},
    {"speed x 1.25 -> 62.5", [](UnitClass&, Faction& f) { f.speed_multiplier = 1.25; }, speed,
     4096000},
    {"0.8 s to full speed: 50 / 16 = 3.125",
     [](UnitClass& c, Faction&) { c.seconds_to_full_speed = 0.8; }, acceleration, 204800},
    {"0.02 s to full speed: the divisor stays 1",
     [](UnitClass& c, Faction&) { c.seconds_to_full_speed = 0.02; }, acceleration, 50 * kOne},
    // 1 m/s is 0.05 m/tick; over 3 s = 60 ticks that is 54.61 raw, so 55. Dividing the already
    // rounded Fixed speed (3277) by 60 would truncate to 54: the division happens in float.
    {"acceleration divides the float speed",
     [](UnitClass& c, Faction&) {
       c.speed = 1;
       c.seconds_to_full_speed = 3;
     },
     acceleration, 55},
    {"no top speed, no acceleration",
     [](UnitClass& c, Faction&) {
       // Zero seconds would mean a division by zero. The divisor is at least 1, so this works out
       // as 0 / 1.
       c.speed = 0;
       c.seconds_to_full_speed = 0;
     },
     acceleration, 0},

    // Turn rate in Angle16 units per tick: deg / 360 x 65536 / 20.
    {"turn 60 deg/s -> 546.13", [](UnitClass& c, Faction&) { c.turn = 60; }, turn_rate, 546},
    {"turn 200 deg/s -> 1820.44", [](UnitClass& c, Faction&) { c.turn = 200; }, turn_rate, 1820},
    {"turn 360 deg/s -> 3276.8", [](UnitClass& c, Faction&) { c.turn = 360; }, turn_rate, 3277},
    {"turn 2000 deg/s clamps to 16000", [](UnitClass& c, Faction&) { c.turn = 2000; }, turn_rate,
     16000},
    {"negative turn clamps to 0", [](UnitClass& c, Faction&) { c.turn = -30; }, turn_rate, 0},

    // Radius: fixed platforms by orbit width, everything else its own.
    {"ship keeps its radius", [](UnitClass&, Faction&) {}, radius, 70 * kOne},
    {"hub (4 slots) -> 760 m", [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Hub); },
     radius, 760 * kOne},
    {"heavy yard (3 slots) -> 580 m",
     [](UnitClass& c, Faction&) { as_category(c, UnitCategory::HeavyYard); }, radius, 580 * kOne},
    {"refinery (2 slots) -> 420 m",
     [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Refinery); }, radius, 420 * kOne},
    {"shroud (1 slot) -> 260 m",
     [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Shroud); }, radius, 260 * kOne},
    {"gate keeps its radius",
     [](UnitClass& c, Faction&) {
       // A gate takes no orbit slots, as a row below shows, so there is no width to derive a
       // radius from and its own 380 stays.
       as_category(c, UnitCategory::Gate);
       c.radius = 380;
     },
     radius, 380 * kOne},
    {"mobile hub keeps its radius",
     [](UnitClass& c, Faction&) {
       as_category(c, UnitCategory::Hub);
       // The flag alone takes a hub out of the orbit rule; without it the radius would be 760
       // whatever the class says.
       c.mobile = true;
       c.radius = 520;
     },
     radius, 520 * kOne},
    {"mobile hub takes no orbit slots",
     [](UnitClass& c, Faction&) {
       as_category(c, UnitCategory::Hub);
       c.mobile = true;
     },
     slot_width, 0},
    {"fixed hub takes 4 orbit slots",
     [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Hub); }, slot_width, 4},
    {"gate takes no orbit slots",
     [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Gate); }, slot_width, 0},

    // Supply store: seconds of continuous fire, whole.
    {"1 supply/s x 10 s = 10", [](UnitClass&, Faction&) {}, supply_store, 10 * kOne},
    {"shots 0 counts as one shot", [](UnitClass& c, Faction&) { c.weapons[0].shots = 0; },
     supply_store, 10 * kOne},
    {"3 shots spend three times", [](UnitClass& c, Faction&) { c.weapons[0].shots = 3; },
     supply_store, 30 * kOne},
    {"store x supply multiplier 1.3", [](UnitClass&, Faction& f) { f.supply_multiplier = 1.3; },
     supply_store, 13 * kOne},
    // Corvette: 2 guns of 1 supply every 0.75 s = 2.667/s, x 45 s = 120.
    {"corvette store 120",
     [](UnitClass& c, Faction&) {
       // The two guns differ in damage, which plays no part in the store; only cooldown, shots and
       // supply per shot count.
       c.weapons = {WeaponStats{{}, 3, 0.75, 1750, 1, 0, 1, 1},
                    WeaponStats{{}, 2, 0.75, 1750, 1, 0, 1, 1}};
       c.supply_seconds = 45;
     },
     supply_store, 120 * kOne},
    {"weapons that spend no supply: 0",
     [](UnitClass& c, Faction&) { c.weapons[0].supply_per_shot = 0; }, supply_store, 0},
    {"unarmed ship: 0", [](UnitClass& c, Faction&) { c.weapons.clear(); }, supply_store, 0},
    {"supply ship: 2000 whatever its weapons",
     [](UnitClass& c, Faction& f) {
       // Neither input may matter: with no weapons the usual rule would give 0, and a multiplier
       // of 3 applied to the fixed store would give 6000.
       as_category(c, UnitCategory::Supply);
       c.weapons.clear();
       f.supply_multiplier = 3;
     },
     supply_store, 2000 * kOne},
    {"armed platform: 0", [](UnitClass& c, Faction&) { as_category(c, UnitCategory::Turret); },
     supply_store, 0},

    // Prices and times.
    {"ore 60 x 0.65 = 39",
     [](UnitClass& c, Faction& f) {
       c.ore = 60;
       f.ore_multiplier = 0.65;
     },
     ore_cost, 39},
    {"ore x NaN -> 0",
     [](UnitClass& c, Faction& f) {
       // Converting NaN to an integer is undefined in C++, so the price has to be caught before
       // the cast. The hull row with NaN checks the same for hull points.
       c.ore = 60;
       f.ore_multiplier = std::nan("");
     },
     ore_cost, 0},
    {"build 22.5 s -> 450 ticks", [](UnitClass& c, Faction&) { c.build_seconds = 22.5; },
     build_ticks, 450},
    {"build 0.025 s -> 0.5 tick goes up to 1",
     [](UnitClass& c, Faction&) { c.build_seconds = 0.025; }, build_ticks, 1},
    {"build time beyond u32 saturates", [](UnitClass& c, Faction&) { c.build_seconds = 1e12; },
     build_ticks, std::numeric_limits<std::uint32_t>::max()},

    // Weapons.
    {"cooldown 0.01 s -> 0.2 tick, never below 1",
     [](UnitClass& c, Faction&) { c.weapons[0].cooldown = 0.01; }, cooldown, 1},
    {"cooldown 0.75 s -> 15 ticks", [](UnitClass& c, Faction&) { c.weapons[0].cooldown = 0.75; },
     cooldown, 15},
    {"ship damage 3 x 1.05 = 3.15 -> 206438.4",
     [](UnitClass& c, Faction& f) {
       // Damage keeps its fraction, unlike hull: 3.15 stays 3.15 and is rounded only to the
       // nearest raw unit.
       c.weapons[0].damage = 3;
       f.damage_multiplier = 1.05;
     },
     damage, 206438},
    {"turret damage 20 x 1.05 = 21",
     [](UnitClass& c, Faction& f) {
       as_category(c, UnitCategory::Turret);
       f.damage_multiplier = 1.05;
     },
     damage, 21 * kOne},
    {"gate damage takes the multiplier",
     [](UnitClass& c, Faction& f) {
       as_category(c, UnitCategory::Gate);
       f.damage_multiplier = 1.5;
     },
     damage, 30 * kOne},
    {"unarmed-kind platform damage ignores the multiplier",
     [](UnitClass& c, Faction& f) {
       // A TechLab is not among the kinds whose damage is scaled. With the multiplier the result
       // would be 30, as it is for the gate above.
       as_category(c, UnitCategory::TechLab);
       f.damage_multiplier = 1.5;
     },
     damage, 20 * kOne},
    {"range 9000 x 1.3 (class) x 1.1 (faction) = 12870",
     [](UnitClass& c, Faction& f) {
       as_category(c, UnitCategory::HeavyDefense);
       // The class factor of 1.3 is worked into the input here, giving 11700. The conversion adds
       // only the faction's 1.1, so the factor must not be applied a second time.
       c.weapons[0].range = 9000 * 1.3;
       f.range_multiplier = 1.1;
     },
     range, 12870 * kOne},
    {"warship takes the projectile override",
     [](UnitClass&, Faction& f) { f.projectile_override = 2; }, projectile, 2},
    {"override 255 keeps the class's kind", [](UnitClass&, Faction&) {}, projectile, 1},
    {"drone takes the projectile override",
     [](UnitClass& c, Faction& f) {
       // The override reaches warships and drones, but not turrets or uniques; those keep kind 1
       // from warship() in the rows below.
       as_category(c, UnitCategory::Drone);
       f.projectile_override = 4;
     },
     projectile, 4},
    {"turret keeps its kind",
     [](UnitClass& c, Faction& f) {
       as_category(c, UnitCategory::Turret);
       f.projectile_override = 2;
     },
     projectile, 1},
    {"unique keeps its kind",
     [](UnitClass& c, Faction& f) {
       as_category(c, UnitCategory::Unique);
       f.projectile_override = 2;
     },
     projectile, 1},
};

TEST(ConvertClass, FieldByField) {
  for (const Case& k : kCases) {
    // Built anew for each row, so no change carries over and rows can be added or moved freely.
    UnitClass c = warship();
    Faction f = neutral_faction();
    k.setup(c, f);
    const UnitDef d = data::convert_class(c, f, 0, 0);
    EXPECT_EQ(k.field(d), k.expected) << k.what;
  }
}

TEST(ConvertClass, IdentityNamesAndSeed) {
  Faction f = neutral_faction();
  f.key = "kesh";
  // Names are picked by category, and slot 4 is the one for Light. The other slots keep their
  // "name N" text, so a wrong slot shows up at once.
  f.unit_names[4] = "Lance Skiff";
  UnitClass c = warship();
  // Faction number 3 and id 76 are passed in separately from the key, and both go into the seed.
  // The product worked out below ends in two zero bits, so the XOR with 3 simply adds 3.
  UnitDef d = data::convert_class(c, f, 3, 76);
  EXPECT_EQ(d.id, 76);
  EXPECT_EQ(d.faction, 3);
  EXPECT_EQ(d.key, "kesh_light");
  EXPECT_EQ(d.name, "Lance Skiff");
  EXPECT_EQ(d.style, "naval");
  // Converting a single class leaves its build list empty.
  EXPECT_TRUE(d.buildable.empty());
  // 76 x 0x9e3779b1 = 201737117836, modulo 2^32 = 4168622220; XOR faction 3.
  EXPECT_EQ(d.seed, 4168622223u);

  as_category(c, UnitCategory::Drone);
  // A drone's name depends on the faction's key and not on unit_names, whose slots still hold
  // "Lance Skiff" and the numbered names. With the key changed to "compact" below, it is plain
  // "Drone".
  EXPECT_EQ(data::convert_class(c, f, 3, 88).name, "Wasp Drone");
  EXPECT_EQ(data::convert_class(c, f, 3, 88).key, "kesh_drone");
  f.key = "compact";
  EXPECT_EQ(data::convert_class(c, f, 0, 22).name, "Drone");
  as_category(c, UnitCategory::Unique);
  EXPECT_EQ(data::convert_class(c, f, 0, 9).key, "compact_unique");
}

TEST(ConvertWeapons, KeepsOrderAndConvertsEveryField) {
  // The second weapon has a different number in nearly every field, so two fields swapped in the
  // conversion can't pass unnoticed.
  const WeaponStats stats[] = {
      WeaponStats{{0, -0.1, -0.4, -0.6}, 3, 0.75, 1750, 1, 0, 1, 1},
      WeaponStats{{0.5, 0.4, 0, -0.3}, 14, 3, 4500, 20, 900, 3, 2},
  };
  Faction f = neutral_faction();
  // Only range is scaled, so every other field must come through with nothing but its unit or
  // format changed.
  f.range_multiplier = 0.9;
  const std::vector<WeaponDef> w = data::convert_weapons(stats, 4, f);
  ASSERT_EQ(w.size(), 2u);
  // -0.1 -> -6553.6 and -0.6 -> -39321.6 round away from zero.
  EXPECT_EQ(w[0].class_modifiers,
            (std::array<Fixed, 4>{Fixed::from_raw(0), Fixed::from_raw(-6554),
                                  Fixed::from_raw(-26214), Fixed::from_raw(-39322)}));
  EXPECT_EQ(w[0].range, Fixed::from_int(1575));  // 1750 x 0.9
  EXPECT_EQ(w[1].class_modifiers[0], Fixed::from_raw(32768));
  EXPECT_EQ(w[1].class_modifiers[3], Fixed::from_raw(-19661));  // -0.3 -> -19660.8
  EXPECT_EQ(w[1].damage, Fixed::from_int(14));
  EXPECT_EQ(w[1].supply_per_shot, Fixed::from_int(20));
  // Splash radius is a distance too, but it stays at 900 and does not become 810: the range
  // multiplier doesn't touch it.
  EXPECT_EQ(w[1].splash_radius, Fixed::from_int(900));
  // 3 s at 20 ticks per second.
  EXPECT_EQ(w[1].cooldown_ticks, 60u);
  EXPECT_EQ(w[1].shots, 3);
  EXPECT_EQ(w[1].projectile, 2);
}

}  // namespace
}  // namespace qv::class_conversion_cases

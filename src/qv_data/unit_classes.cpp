// The 23 unit classes every faction starts from, in class order (class number = category).
#include <initializer_list>

#include "qv_data/data.h"

namespace qv::data {

namespace {

using Mods = std::array<double, 4>;
// The four entries go by armour class, lightest first and heavy last: kBattery's -0.1 in the last
// place is the heavy-armour penalty its comment speaks of. Zeros leave the damage alike against
// all four.
constexpr Mods kNoMods = {0, 0, 0, 0};
// Light guns: good against small hulls, poor against armour.
constexpr Mods kAntiSmall = {0.5, 0.4, 0, -0.3};
// Heavy batteries: a little better against everything but heavy armour.
constexpr Mods kBattery = {0.3, 0.2, 0.1, -0.1};

// Gives the positional weapon rows below one fixed argument order. The five numbers after the
// modifiers are all doubles, so two swapped values still compile and only show up as a wrong
// weapon.
WeaponStats weapon(Mods mods, double damage, double cooldown, double range, double supply,
                  double splash, std::uint8_t shots, std::uint8_t projectile) {
  // The braces fill WeaponStats by position, so this order has to follow the struct's own.
  // Reordering its double fields would shift values here without a compile error.
  return WeaponStats{mods, damage, cooldown, range, supply, splash, shots, projectile};
}

// One row of the class table, with its columns in the table's order. Platforms have no top speed
// and write 0 for time to full speed, radius (fixed platforms take theirs from the slot width)
// and seconds of supply, values that have no effect for them.
UnitClass row(UnitCategory category, const char* name, std::uint64_t ore, std::uint64_t gas,
              std::uint64_t crew, std::uint64_t command, double build_seconds, double hull,
              double shield, double speed, double to_full_speed, double turn, double radius,
              double sensor, double supply_seconds, ArmourClass armour) {
  // Fields without a column (weapons, buildable, harvest load, resupply, command provided,
  // description) keep their defaults here. unit_classes sets them afterwards, for the classes that
  // have them.
  UnitClass c;
  c.name = name;
  c.ore = ore;
  c.gas = gas;
  c.crew = crew;
  c.command = command;
  c.build_seconds = build_seconds;
  c.hull = hull;
  c.shield = shield;
  c.speed = speed;
  c.seconds_to_full_speed = to_full_speed;
  c.turn = turn;
  c.radius = radius;
  c.sensor = sensor;
  c.supply_seconds = supply_seconds;
  c.armour_class = static_cast<std::uint8_t>(armour);
  // The row also carries its class number, but lookups in unit_classes go by position in the
  // table. The two agree only while the rows stand in enum order.
  c.category = static_cast<std::uint8_t>(category);
  return c;
}

// Turns a readable list of enumerators into the byte form `buildable` holds. Order and repeats are
// kept as given, and an empty list gives an empty vector.
std::vector<std::uint8_t> categories(std::initializer_list<UnitCategory> list) {
  std::vector<std::uint8_t> out;
  for (UnitCategory c : list) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace

// Works in two passes: first a row per class with the numbers they all share, then the extras of
// single classes, reached through `at`. The second pass needs the finished table, because `at`
// indexes it without a bounds check. The table is built anew on each call and returned by value,
// so a caller may change its own.
std::vector<UnitClass> unit_classes() {
  using C = UnitCategory;
  using A = ArmourClass;
  std::vector<UnitClass> t;
  // Only sets memory aside; the size still comes from the rows pushed below. A class whose row is
  // left out is therefore not an empty entry: it moves every later class down by one.
  t.reserve(kClassCount);

  // clang-format off
  //             category         name                 ore   gas   crew  cmd build hull  shield speed full  turn rad  sensor supply armour
  t.push_back(row(C::Builder,     "Builder",           200,  0,    10,   1,  20,  400,  0,     700,  2,    60,  140, 4000,  0,     A::Medium));
  // Second row, so index 1: `at(C::Harvester)` finds it only while that enumerator is 1. A new
  // class goes in at its enum place, not wherever it reads best.
  t.push_back(row(C::Harvester,   "Harvester",         75,   0,    10,   1,  15,  250,  0,     900,  1.5,  90,  110, 3000,  0,     A::Light));
  t.push_back(row(C::Supply,      "Supply Tender",     80,   60,   20,   2,  25,  250,  0.05,  1000, 1.5,  90,  120, 4000,  0,     A::Light));
  t.push_back(row(C::Scout,       "Scout",             20,   60,   0,    2,  15,  75,   0,     1300, 0.8,  180, 70,  9000,  0,     A::Unarmoured));
  t.push_back(row(C::Light,       "Corvette",          60,   0,    10,   2,  25,  100,  0.15,  1000, 0.8,  200, 70,  4500,  45,    A::Light));
  t.push_back(row(C::Line,        "Missile Frigate",   80,   40,   20,   2,  30,  150,  0.05,  650,  1.2,  120, 90,  5000,  75,    A::Light));
  t.push_back(row(C::Capture,     "Boarding Ship",     200,  80,   200,  2,  35,  60,   0,     700,  1.2,  120, 90,  3000,  0,     A::Unarmoured));
  t.push_back(row(C::Heavy,       "Battleship",        200,  120,  100,  3,  60,  700,  0.2,   450,  3,    55,  180, 5000,  120,   A::Heavy));
  t.push_back(row(C::Capital,     "Dreadnought",       400,  280,  300,  5,  90,  1200, 0.25,  400,  4,    40,  260, 5500,  150,   A::Heavy));
  t.push_back(row(C::Unique,      "Arc Cruiser",       100,  200,  100,  3,  45,  200,  0,     700,  1.5,  100, 120, 5000,  75,    A::Unarmoured));
  // From here to the Shroud Generator the rows are platforms: speed is 0, and so is the command
  // cost.
  t.push_back(row(C::Hub,         "Command Hub",       1800, 1000, 1500, 0,  120, 3500, 0.1,   0,    0,    0,   0,   7000,  0,     A::Heavy));
  t.push_back(row(C::Refinery,    "Refinery",          160,  0,    0,    0,  30,  1200, 0.1,   0,    0,    0,   0,   3000,  0,     A::Medium));
  t.push_back(row(C::Habitat,     "Habitat",           100,  40,   0,    0,  30,  900,  0.1,   0,    0,    0,   0,   3000,  0,     A::Light));
  t.push_back(row(C::LightYard,   "Light Shipyard",    320,  0,    0,    0,  45,  1500, 0.1,   0,    0,    0,   0,   3000,  0,     A::Medium));
  t.push_back(row(C::HeavyYard,   "Heavy Shipyard",    600,  200,  0,    0,  75,  2200, 0.1,   0,    0,    0,   0,   3000,  0,     A::Heavy));
  t.push_back(row(C::TechLab,     "Research Lab",      300,  300,  0,    0,  60,  1200, 0.1,   0,    0,    0,   0,   3000,  0,     A::Medium));
  t.push_back(row(C::Sensor,      "Sensor Array",      80,   50,   0,    0,  20,  600,  0.1,   0,    0,    0,   0,   12000, 0,     A::Light));
  t.push_back(row(C::Depot,       "Supply Depot",      240,  40,   0,    0,  40,  1400, 0.1,   0,    0,    0,   0,   4000,  0,     A::Medium));
  t.push_back(row(C::Turret,      "Defense Turret",    120,  40,   0,    0,  25,  900,  0.1,   0,    0,    0,   0,   4500,  0,     A::Medium));
  t.push_back(row(C::HeavyDefense,"Siege Battery",     400,  300,  0,    0,  70,  2000, 0.1,   0,    0,    0,   0,   9000,  0,     A::Heavy));
  // The one platform row with a radius of its own, 380; the others write 0 in that column.
  t.push_back(row(C::Gate,        "Jump Gate",         200,  0,    0,    0,  45,  1600, 0.1,   0,    0,    0,   380, 3000,  0,     A::Heavy));
  t.push_back(row(C::Shroud,      "Shroud Generator",  250,  250,  0,    0,  45,  1000, 0.1,   0,    0,    0,   0,   2500,  0,     A::Medium));
  // Mobile again, so the movement columns count. It costs nothing and stands in none of the
  // buildable lists below.
  t.push_back(row(C::Drone,       "Drone",             0,    0,    0,    0,  1,   45,   0,     1500, 0.4,  360, 40,  2500,  0,     A::Light));
  // clang-format on

  auto at = [&t](C c) -> UnitClass& { return t[static_cast<std::size_t>(c)]; };

  // Production, resupply, command points and harvesting. The builder's platform list is not part
  // of its class: build_defs fills it per faction.
  at(C::Harvester).harvest_load = 100;
  at(C::Supply).resupply_per_second = 5;
  at(C::Supply).resupply_radius = 2500;
  at(C::Hub).buildable = categories({C::Builder, C::Harvester, C::Supply});
  at(C::Hub).resupply_per_second = 6;
  at(C::Hub).resupply_radius = 3000;
  // Set against the command column: 30 covers six Dreadnoughts at 5 each. A Sensor Array's 12 more
  // make 42, enough for eight with 2 left over.
  at(C::Hub).command_provided = 30;
  at(C::Refinery).buildable = categories({C::Harvester});
  // Supply Tenders are listed here as well as at the Command Hub, so a change to who builds them
  // touches both lists.
  at(C::LightYard).buildable = categories({C::Scout, C::Light, C::Line, C::Capture, C::Supply});
  at(C::HeavyYard).buildable = categories({C::Heavy, C::Capital, C::Unique});
  at(C::Sensor).command_provided = 12;
  at(C::Depot).resupply_per_second = 8;
  at(C::Depot).resupply_radius = 4000;

  // Weapons, in firing order.
  // clang-format off
  //                                   mods         dmg  cool  range supply splash shots proj
  at(C::Light).weapons = {weapon({0, -0.1, -0.4, -0.6}, 3, 0.75, 1750, 1, 0, 1, 1),
                          weapon(kAntiSmall,            2, 0.75, 1750, 1, 0, 1, 1)};
  // The modifiers climb with the armour, from 0 to 0.5, the reverse of kAntiSmall.
  at(C::Line).weapons = {weapon({0, 0.1, 0.3, 0.5},     14, 3,   4500, 20, 0, 3, 2)};
  // Named once and listed twice, so both guns stay identical when a number is tuned.
  const WeaponStats battleship_gun = weapon(kBattery,    20, 2,   3000, 4, 0, 1, 1);
  at(C::Heavy).weapons = {battleship_gun, battleship_gun};
  // Damage over cooldown is 40 / 3, about 13.3 a gun and 40 for the three. The Battleship's two
  // guns come to 20 / 2 = 10 each, 20 together.
  const WeaponStats dreadnought_gun = weapon(kBattery,   40, 3,   4500, 4, 0, 1, 1);
  at(C::Capital).weapons = {dreadnought_gun, dreadnought_gun, dreadnought_gun};
  // This and the Siege Battery are the two weapons with splash, and also the two with projectile
  // 0.
  at(C::Unique).weapons = {weapon(kNoMods,              35, 3.5, 3000, 25, 900, 1, 0)};
  // Weapons that use no supply belong to classes whose row has 0 seconds of supply; those that use
  // some have a nonzero figure there. Change the two together.
  at(C::Turret).weapons = {weapon(kNoMods,              20, 0.5, 3500, 0, 0, 1, 1)};
  // The range equals the row's sensor value, 9000. No weapon in this table reaches farther than
  // its own class's sensors.
  at(C::HeavyDefense).weapons = {weapon(kNoMods,        250, 6,  9000, 0, 600, 1, 0)};
  at(C::Drone).weapons = {weapon(kAntiSmall,            2.5, 0.5, 900, 0, 0, 1, 1)};
  // clang-format on

  // Display text, copied into every faction's definition unless the faction rewrites it.
  at(C::Builder).description = "Builds platforms. Stays on site until the work is done.";
  at(C::Harvester).description = "Mines asteroid fields, gas clouds and planets.";
  at(C::Supply).description =
      "Carries supply to the front. When idle it flies by itself to nearby ships that run low "
      "and heads home to refill when its own tank runs dry. Escorting a fleet keeps it near.";
  at(C::Scout).description = "Fast, unarmed, long sensors.";
  at(C::Light).description = "Cheap screening ship. Strong against swarms, weak against armour.";
  at(C::Line).description = "Long-range missiles that punish heavy hulls.";
  at(C::Capture).description = "Boards and captures enemy ships (from research level 1).";
  at(C::Heavy).description = "Line-of-battle ship. The backbone of a fleet.";
  at(C::Capital).description = "Flagship-class hull. Admirals prefer it.";
  at(C::Unique).description = "Chain arc that jumps between nearby targets.";
  at(C::Hub).description = "Heart of a base. Provides supply to the system and command points.";
  // The 20% and the 3 a second are only words here. No field set in this function holds them, so
  // the text has to be kept in step by hand.
  at(C::Refinery).description =
      "Harvesters unload here for 20% more yield. It also works its own planet at 3 ore and gas "
      "a second, half of it gas if it holds gas.";
  at(C::Habitat).description = "Recruits crew from its planet.";
  at(C::LightYard).description = "Builds light and line ships.";
  at(C::HeavyYard).description = "Builds heavy and capital ships.";
  at(C::TechLab).description = "Researches upgrades.";
  at(C::Sensor).description = "Wide sensors. Adds command points.";
  at(C::Depot).description = "Refills nearby ships and tenders.";
  at(C::Turret).description = "Point defense.";
  at(C::HeavyDefense).description = "Very long range, slow firing.";
  at(C::Gate).description =
      "Locks a wormhole, carrying your supply line and blocking hostile jumps. Once done, its twin "
      "opens on the far side by itself; destroying either one brings both down.";
  at(C::Shroud).description =
      "Hides all you own within its field from hostile sensors. Only a sensor sweep, or a ship "
      "right beside it, can see inside.";
  at(C::Drone).description =
      "A carrier's drone. It patrols about its carrier, attacking anything that comes near. The "
      "carrier builds a new one every few seconds.";
  // By now every row has a description, so a new class needs one as well as its row.
  return t;
}

}  // namespace qv::data

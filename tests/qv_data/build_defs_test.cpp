// Tests of the shipped definitions: their order, production lists, sample values and invariants.
//
// Expected Fixed values are raw integers worked out by hand (value x 65536, nearest, halves away
// from zero), with the sum written beside each.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qv_data/data.h"
#include "qv_sim/entity.h"

namespace qv {
namespace {

// Whole expectations are written as n * kOne, so a speed of 50 is raw 3276800; fractional ones are
// given as the rounded raw integer.
constexpr std::int64_t kOne = Fixed::kOne;

// Builds the definitions on the first call and hands every later caller the same const object, so
// no test can change what another one reads.
const Defs& shipped() {
  static const Defs defs = data::build_defs();
  return defs;
}

// Gives the braced lists in the production table an exact vector type inside the nested pair
// initialisers; ids({}) yields an empty vector.
std::vector<std::uint16_t> ids(std::initializer_list<std::uint16_t> list) { return list; }

TEST(BuildDefs, FactionsInIndexOrder) {
  const Defs& defs = shipped();
  // The position in this array is the faction index and the number is its max_research.
  const std::pair<const char*, int> expected[] = {
      {"compact", 4}, {"syndicate", 4}, {"directorate", 4}, {"kesh", 4},
      {"brood", 3},   {"lattice", 5},   {"synod", 4}};
  // Fatal on purpose: the loop indexes expected by the size of defs.factions, so a longer faction
  // list would read past the array.
  ASSERT_EQ(defs.factions.size(), std::size(expected));
  for (std::size_t i = 0; i < defs.factions.size(); ++i) {
    const FactionDef& f = defs.factions[i];
    EXPECT_EQ(f.key, expected[i].first);
    EXPECT_EQ(f.index, i);
    EXPECT_EQ(f.max_research, expected[i].second) << f.key;
    EXPECT_FALSE(f.description.empty()) << f.key;
    EXPECT_EQ(defs.faction_by_key(f.key), i);
  }
  EXPECT_EQ(defs.factions[3].name, "Kesh Drift");
  EXPECT_EQ(defs.factions[3].style, "ark");
  EXPECT_EQ(defs.factions[6].colour, (std::array<float, 3>{0.95f, 0.45f, 0.4f}));
}

// 22 definitions per faction in category order; the Kesh have the one drone, id 88.
TEST(BuildDefs, IdRangesFollowFactionAndCategoryOrder) {
  const Defs& defs = shipped();
  ASSERT_EQ(defs.units.size(), 155u);
  // Half-open ranges: faction f owns the ids from first[f] up to, but not including, first[f + 1],
  // and the closing 155 ends the last one. The step is 22 except from 66 to 89, which is 23 wide
  // because of the extra drone.
  const int first[] = {0, 22, 44, 66, 89, 111, 133, 155};
  for (std::uint8_t f = 0; f < 7; ++f) {
    for (int id = first[f]; id < first[f + 1]; ++id) {
      const UnitDef& d = defs.units[static_cast<std::size_t>(id)];
      EXPECT_EQ(d.faction, f) << id;
      // An id is its faction's first id plus its category, so 154 - 133 = 21 is the shroud and 88
      // - 66 = 22 the drone. The other tests pick their ids by this rule.
      EXPECT_EQ(d.category, id - first[f]) << id;
    }
    EXPECT_EQ(defs.def_for(f, UnitCategory::Drone),
              f == 3 ? std::optional<std::uint16_t>(88) : std::nullopt);
  }
  EXPECT_EQ(defs.unit(88).key, "kesh_drone");
  EXPECT_EQ(defs.unit(88).name, "Wasp Drone");
  EXPECT_EQ(defs.def_by_key("compact_builder"), 0);
  EXPECT_EQ(defs.def_by_key("synod_shroud"), 154);
  EXPECT_EQ(defs.def_by_key("brood_drone"), std::nullopt);
}

TEST(BuildDefs, ProductionLists) {
  const Defs& defs = shipped();
  // Each case is a builder's id and its exact list. Vectors compare element by element, so a
  // changed order fails as well as a changed set. Kesh ids are the compact ones plus 66: yard 79
  // is 13 + 66, and its list is 3, 4, 5, 6, 2 shifted by the same amount.
  const std::pair<std::uint16_t, std::vector<std::uint16_t>> cases[] = {
      // Compact: the light yard keeps its class's order (scout, light, line, capture, supply).
      {13, ids({3, 4, 5, 6, 2})},
      {10, ids({0, 1, 2})},
      {11, ids({1})},
      {14, ids({7, 8, 9})},
      // The compact builder builds all twelve platforms, hub to shroud.
      {0, ids({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})},
      // Kesh: the hub and heavy yard produce the flying arks; the builder only the fixed platforms.
      {76, ids({66, 67, 68, 77, 78, 79, 80, 81})},
      {80, ids({73, 74, 75, 76})},
      {66, ids({82, 83, 84, 85, 86, 87})},
      {79, ids({69, 70, 71, 72, 68})},
      {77, ids({67})},
      // A ship builds nothing.
      {4, ids({})},
  };
  for (const auto& [id, expected] : cases)
    EXPECT_EQ(defs.unit(id).buildable, expected) << "definition " << id;
}

TEST(BuildDefs, CompactLancetCorvette) {
  const UnitDef& d = shipped().unit(4);
  EXPECT_EQ(d.name, "Lancet Corvette");
  EXPECT_EQ(d.hull.raw, 105 * kOne);          // 100 x 1.05
  EXPECT_EQ(d.shield.raw, 9830);              // 0.15 -> 9830.4
  // Speeds are stored per tick, with 20 ticks to the second, hence the division by 20.
  EXPECT_EQ(d.speed.raw, 50 * kOne);          // 1000 / 20
  EXPECT_EQ(d.acceleration.raw, 204800);      // 50 / 16 = 3.125
  // A full turn is 65536 units and the rate is per tick: 200 / 360 x 65536 / 20 = 1820.4.
  EXPECT_EQ(d.turn_rate, 1820);               // 200 deg/s
  EXPECT_EQ(d.supply_store.raw, 120 * kOne);  // 2 x 1 / 0.75 x 45
  // Stops the test here if a weapon is gone, because the lines below index both entries directly.
  ASSERT_EQ(d.weapons.size(), 2u);
  EXPECT_EQ(d.weapons[0].damage.raw, 206438);  // 3 x 1.05 = 3.15 -> 206438.4
  EXPECT_EQ(d.weapons[1].damage.raw, 137626);  // 2 x 1.05 = 2.1 -> 137625.6
  for (const WeaponDef& w : d.weapons) {
    EXPECT_EQ(w.range.raw, 1750 * kOne);
    // 15 ticks at 20 a second are 0.75 s, the divisor in the supply sum above.
    EXPECT_EQ(w.cooldown_ticks, 15u);
    EXPECT_EQ(w.projectile, 1);
  }
}

TEST(BuildDefs, KeshHearthArk) {
  const UnitDef& d = shipped().unit(76);
  EXPECT_EQ(d.name, "Hearth Ark");
  EXPECT_EQ(d.ore_cost, 1800u);
  EXPECT_EQ(d.hull.raw, 3850 * kOne);    // 3500 x 1.1
  EXPECT_EQ(d.speed.raw, 809370);        // 260 x 0.95 / 20 = 12.35 -> 809369.6
  EXPECT_EQ(d.acceleration.raw, 10117);  // 12.35 / 80 = 0.154375 -> 10117.12
  EXPECT_EQ(d.turn_rate, 273);           // 30 deg/s -> 273.07
  EXPECT_EQ(d.radius.raw, 520 * kOne);
  // A flying ark takes no orbit slot, although it is a platform; the invariants test applies the
  // same rule to all definitions.
  EXPECT_EQ(d.slot_width, 0);
  // This flag is what allows a platform a non-zero speed, acceleration and turn rate.
  EXPECT_TRUE(d.mobile);
  EXPECT_EQ(d.resupply_rate.raw, 21627);  // 6 x 1.1 / 20 = 0.33 -> 21626.88
  EXPECT_EQ(d.resupply_radius.raw, 3000 * kOne);
  EXPECT_EQ(d.command_provided, 30);
}

TEST(BuildDefs, BroodStingerAndBuilder) {
  const Defs& defs = shipped();
  const UnitDef& stinger = defs.unit(93);
  EXPECT_EQ(stinger.name, "Stinger");
  EXPECT_EQ(stinger.ore_cost, 39u);  // 60 x 0.65
  EXPECT_EQ(stinger.command_cost, 1u);
  // 500 ticks are 25 s. The builder checked below does get the 0.75 factor, which turns its 20 s
  // into 15 s, or 300 ticks.
  EXPECT_EQ(stinger.build_ticks, 500u);                     // light ships keep their build time
  // The faction change to shields is a subtraction, not a factor, so it is applied to the 0.15
  // before the conversion to raw units.
  EXPECT_EQ(stinger.shield.raw, 3277);                      // 0.15 - 0.1 = 0.05 -> 3276.8
  // at() throws on an empty list, so a definition that lost its weapon fails the test instead of
  // reading out of bounds.
  EXPECT_EQ(stinger.weapons.at(0).range.raw, 1575 * kOne);  // 1750 x 0.9
  EXPECT_EQ(stinger.weapons.at(0).projectile, 3);
  const UnitDef& builder = defs.unit(89);
  EXPECT_EQ(builder.ore_cost, 130u);     // 200 x 0.65
  EXPECT_EQ(builder.build_ticks, 300u);  // 20 s x 0.75 x 20
}

TEST(BuildDefs, DirectorateQuarryCannon) {
  const UnitDef& d = shipped().unit(63);
  EXPECT_EQ(d.name, "Quarry Cannon");
  ASSERT_EQ(d.weapons.size(), 1u);
  // The two range factors multiply: 9000 x 1.3 = 11700, then x 1.1 = 12870. Adding them up to 1.4
  // would give 12600.
  EXPECT_EQ(d.weapons[0].range.raw, 12870 * kOne);  // 9000 x 1.3 x 1.1
  EXPECT_EQ(d.weapons[0].damage.raw, 250 * kOne);
  EXPECT_EQ(d.weapons[0].splash_radius.raw, 600 * kOne);
  EXPECT_EQ(d.weapons[0].projectile, 0);
}

TEST(BuildDefs, SynodEchoBlade) {
  // 142 is 133 + 9, the synod's unique ship.
  const UnitDef& d = shipped().unit(142);
  EXPECT_EQ(d.name, "Echo Blade");
  ASSERT_EQ(d.weapons.size(), 1u);
  EXPECT_EQ(d.weapons[0].damage.raw, 3185050);  // 45 x 1.08 = 48.6 -> 3185049.6
  EXPECT_EQ(d.weapons[0].range.raw, 3500 * kOne);
  EXPECT_EQ(d.weapons[0].splash_radius.raw, 1200 * kOne);
  EXPECT_EQ(d.weapons[0].cooldown_ticks, 80u);
}

TEST(BuildDefs, FactionChangesAndAbilities) {
  const Defs& defs = shipped();
  // Both gates start from the same 1600 hull and share the 1.05; only the faction's own factor
  // differs, 2 here and 2.5 for the directorate.
  EXPECT_EQ(defs.unit(20).hull.raw, 3360 * kOne);  // compact gate: 1600 x 2 x 1.05
  EXPECT_EQ(defs.unit(64).hull.raw, 4200 * kOne);  // directorate gate: 1600 x 2.5 x 1.05
  EXPECT_EQ(defs.unit(64).weapons.size(), 1u);
  // Three factors and the per-tick division are combined before rounding: 0.4875 x 65536 =
  // 31948.8, which rounds up to 31949.
  EXPECT_EQ(defs.unit(2).resupply_rate.raw, 31949);  // compact tender: 5 x 1.3 x 1.5 / 20 = 0.4875
  EXPECT_EQ(defs.unit(73).drone_count, 4);           // Kesh Hive Carrier, first weapon only
  EXPECT_EQ(defs.unit(73).weapons.size(), 1u);
  EXPECT_EQ(defs.unit(74).drone_count, 6);            // Storm Carrier
  EXPECT_EQ(defs.unit(74).resupply_rate.raw, 21627);  // 6 x 1.1 / 20
  EXPECT_EQ(defs.unit(31).description, "Fast raider tuned to kill harvesters and tenders.");
  EXPECT_EQ(defs.unit(31).weapons.at(0).projectile, 1);  // unique keeps its own kind
  EXPECT_EQ(defs.unit(27).weapons.at(0).projectile, 2);  // syndicate missile frigate: override 2
  // Abilities: compact scout cloaks, synod line repairs, brood heavy and capital hold.
  EXPECT_EQ(defs.unit(3).ability, AbilityKind::Cloak);
  EXPECT_EQ(defs.unit(138).ability, AbilityKind::FieldRepair);
  EXPECT_EQ(defs.unit(96).ability, AbilityKind::StasisField);
  EXPECT_EQ(defs.unit(97).ability, AbilityKind::StasisField);
  // The counter-case: the compact light ship sits next to the cloaking scout and has no ability,
  // so abilities go by category within a faction and not to the faction as a whole.
  EXPECT_EQ(defs.unit(4).ability, AbilityKind::None);
}

// Every definition, checked against the rules the simulation relies on.
TEST(BuildDefs, EveryDefinitionKeepsTheInvariants) {
  const Defs& defs = shipped();
  std::set<std::string> keys;
  for (std::size_t i = 0; i < defs.units.size(); ++i) {
    const UnitDef& d = defs.units[i];
    // Adds the definition's key to any failure in this pass of the loop, which would otherwise not
    // say which of the 155 broke the rule.
    SCOPED_TRACE(d.key);
    // Lookups such as defs.unit(b) go by id, so the id has to equal the position in the list.
    EXPECT_EQ(d.id, i);
    EXPECT_TRUE(keys.insert(d.key).second) << "duplicate key";
    // Keys are built from the faction key and the category key, as in "kesh" + "_" + "drone". at()
    // also rejects a faction index out of range before the next line uses it unchecked.
    EXPECT_EQ(d.key, defs.factions.at(d.faction).key + "_" +
                         std::string(unit_category::key(static_cast<UnitCategory>(d.category))));
    EXPECT_EQ(d.style, defs.factions[d.faction].style);
    EXPECT_FALSE(d.name.empty());
    EXPECT_FALSE(d.description.empty());
    EXPECT_EQ(d.hull.raw % kOne, 0) << "hull is whole";
    EXPECT_GT(d.hull.raw, 0);
    EXPECT_GE(d.shield.raw, 0);
    // 39322 is 0.6 in raw units, 39321.6 rounded.
    EXPECT_LE(d.shield.raw, 39322);
    // With 65536 units to the turn, this cap lies just under a quarter turn per tick, which would
    // be 16384.
    EXPECT_LE(d.turn_rate, 16000);
    EXPECT_LT(d.armour_class, kArmourClassCount);
    EXPECT_LE(d.weapons.size(), kMaxWeapons) << "every weapon needs a gun timer in the record";
    // The seed is worked out again from faction and id. The cast keeps the product in 32 bits,
    // where it wraps; definition 0 gets seed 0 and definition 1 the constant itself.
    EXPECT_EQ(d.seed, static_cast<std::uint32_t>(d.faction) ^
                          (static_cast<std::uint32_t>(i) * 0x9e3779b1u));
    for (const WeaponDef& w : d.weapons) {
      EXPECT_GE(w.cooldown_ticks, 1u);
      EXPECT_LT(w.projectile, kProjectileKindCount);
    }
    if (d.is_platform()) {
      EXPECT_EQ(d.supply_store, Fixed::zero());
      if (!d.mobile) {
        EXPECT_EQ(d.speed, Fixed::zero());
        EXPECT_EQ(d.acceleration, Fixed::zero());
        EXPECT_EQ(d.turn_rate, 0);
      }
    } else {
      // mobile marks platforms that can fly, not movement in general, so a ship has it false even
      // though its speed is above zero.
      EXPECT_FALSE(d.mobile);
      EXPECT_GT(d.speed, Fixed::zero());
      EXPECT_GT(d.acceleration, Fixed::zero());
    }
    // Orbit slots belong to fixed platforms other than gates; ships, flying arks and gates must
    // have width 0.
    const bool orbital = d.is_platform() && !d.mobile && d.category != UnitCategory::Gate;
    EXPECT_EQ(d.slot_width, orbital ? unit_category::orbit_width(d.category) : 0);
    // The store of a supply ship is a flat 2000 in every faction, while its resupply rate does
    // carry faction factors.
    if (d.category == UnitCategory::Supply) {
      EXPECT_EQ(d.supply_store, Fixed::from_int(2000));
    }
    // Every id in a production list has to belong to the builder's own faction.
    for (std::uint16_t b : d.buildable)
      EXPECT_EQ(defs.unit(b).faction, d.faction) << "builds " << b;
  }
}

// Compares a fresh build with the cached one, so a result that depended on state left by the first
// build would show up here.
TEST(BuildDefs, TwoBuildsAreEqual) { EXPECT_EQ(data::build_defs(), shipped()); }

}  // namespace
}  // namespace qv

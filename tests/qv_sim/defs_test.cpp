// Tests of the unit-definition lookups, the category keys and the circle layout of slots.
#include "qv_sim/defs.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

constexpr std::int64_t kOne = Fixed::kOne;

// --- ring_offset ---------------------------------------------------------------------------------

TEST(RingOffset, CentreIsZeroForAnySpacing) {
  for (std::int64_t s : {std::int64_t{0}, std::int64_t{1}, 500 * kOne, -300 * kOne}) {
    EXPECT_EQ(defs::ring_offset(0, Fixed::from_raw(s)), Vec2::zero()) << s;
  }
}

TEST(RingOffset, FirstCircleLiesOnTheAxesAtSixths) {
  const Fixed s = Fixed::from_int(500);
  // Angle 0: cos = 1.0 exactly, sin = 0.
  EXPECT_EQ(defs::ring_offset(1, s), Vec2::from_int(500, 0));
  // Slot 4 is three sixths of a turn, 32768: cos = -1.0 and sin = 0 exactly.
  EXPECT_EQ(defs::ring_offset(4, s), Vec2::from_int(-500, 0));
}

// Each slot against its circle and angle, computed by hand from angle = ((k c + c - 1) 65536) / 6c
// with c = (n - 1) / 6 + 1 and k = (n - 1) mod 6, and the point cos/sin x (c x spacing).
TEST(RingOffset, SlotsFallOnTheirCircleAndAngle) {
  struct Case {
    std::uint32_t n;
    std::int64_t circle;
    Angle16 angle;
  };
  const Case cases[] = {
      {2, 1, 10922},   // 65536 / 6
      {6, 1, 54613},   // 5 x 65536 / 6
      {7, 2, 5461},    // circle 2 starts a twelfth of a turn in: 65536 / 12
      {8, 2, 16384},   // 3 x 65536 / 12
      {12, 2, 60074},  // 11 x 65536 / 12
      {13, 3, 7281},   // 2 x 65536 / 18
      {19, 4, 8192},   // 3 x 65536 / 24
      // The largest slot: c = 715827883, k = 2, angle (3c - 1) 65536 / 6c just below a half turn.
      // The numerator times 65536 needs 64 bits.
      {4294967295u, 715827883, 32767},
  };
  const Fixed s = Fixed::from_int(500);
  for (const Case& c : cases) {
    const Fixed d = s * c.circle;
    EXPECT_EQ(defs::ring_offset(c.n, s), fixed::polar(c.angle, d)) << "slot " << c.n;
  }
  // With a spacing of one raw unit the largest slot still lands c raw units out.
  const Vec2 far = defs::ring_offset(4294967295u, Fixed::from_raw(1));
  EXPECT_EQ(far, fixed::polar(32767, Fixed::from_raw(715827883)));
}

TEST(RingOffset, DistanceIsCircleTimesSpacing) {
  // With a spacing of one metre the point is (cos, sin) x c straight from the sine table, whose
  // entries are within one unit of the true sine: the length may be off by a unit or two per
  // circle. (At 500 m the same error is 500 times larger in raw units.)
  const Fixed s = Fixed::one();
  for (std::uint32_t n = 1; n <= 13; ++n) {
    const std::int64_t circle = n <= 6 ? 1 : n <= 12 ? 2 : 3;
    const std::int64_t length = defs::ring_offset(n, s).length().raw;
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(kOne * circle), 2.0 * circle)
        << "slot " << n;
  }
}

// --- category keys and names
// ----------------------------------------------------------------------

TEST(UnitCategoryKeys, FromKeyIsExactAndFallsBackToUnique) {
  const std::pair<const char*, UnitCategory> cases[] = {
      {"builder", UnitCategory::Builder},      {"heavy_defense", UnitCategory::HeavyDefense},
      {"light_yard", UnitCategory::LightYard}, {"drone", UnitCategory::Drone},
      {"unique", UnitCategory::Unique},        {"Builder", UnitCategory::Unique},
      {"builder ", UnitCategory::Unique},      {"", UnitCategory::Unique},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(unit_category::from_key(text), expected) << text;
}

TEST(UnitCategoryKeys, EveryKeyRoundTrips) {
  for (std::uint8_t c = 0; c < kUnitCategoryCount; ++c) {
    const auto category = static_cast<UnitCategory>(c);
    EXPECT_EQ(unit_category::from_key(unit_category::key(category)), category);
  }
  EXPECT_EQ(unit_category::key(static_cast<UnitCategory>(23)), "");
}

TEST(UnitCategoryKeys, PlatformsAreHubToShroud) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(unit_category::is_platform(static_cast<std::uint8_t>(c)), c >= 10 && c <= 21) << c;
  }
}

TEST(SmallNumberings, HudNames) {
  EXPECT_EQ(armour_class::name(0), "unarmoured");
  EXPECT_EQ(armour_class::name(3), "heavy armour");
  EXPECT_EQ(armour_class::name(4), "");
  EXPECT_EQ(ability_kind::name(0), "");
  EXPECT_EQ(ability_kind::name(2), "Field Repair");
  EXPECT_EQ(ability_kind::name(5), "Cloak");
  EXPECT_EQ(ability_kind::name(6), "");
}

// --- Defs lookups
// ---------------------------------------------------------------------------------

WeaponDef gun(std::int64_t range_m) {
  WeaponDef w;
  w.range = Fixed::from_int(range_m);
  return w;
}

UnitDef def(std::uint16_t id, const char* key, std::uint8_t faction, UnitCategory category) {
  UnitDef d;
  d.id = id;
  d.key = key;
  d.faction = faction;
  d.category = static_cast<std::uint8_t>(category);
  d.slot_width = unit_category::orbit_width(d.category);
  return d;
}

// Two factions; faction 1 has two light ships, so the first-match rule shows.
Defs small_defs() {
  Defs defs;
  defs.units.push_back(def(0, "a_builder", 0, UnitCategory::Builder));
  defs.units.push_back(def(1, "a_light", 0, UnitCategory::Light));
  defs.units.back().weapons = {gun(1750), gun(1925), gun(1000)};
  defs.units.push_back(def(2, "a_gate", 0, UnitCategory::Gate));
  defs.units.push_back(def(3, "a_hub", 0, UnitCategory::Hub));
  defs.units.push_back(def(4, "b_light", 1, UnitCategory::Light));
  defs.units.push_back(def(5, "b_light", 1, UnitCategory::Light));
  defs.units.push_back(def(6, "b_drone", 1, UnitCategory::Drone));
  defs.factions.push_back(FactionDef{"a", "A", "naval", "", {}, 0, 4});
  defs.factions.push_back(FactionDef{"b", "B", "ark", "", {}, 1, 4});
  defs.factions.push_back(FactionDef{"b", "B again", "ark", "", {}, 2, 4});
  return defs;
}

TEST(DefsLookup, DefForTakesTheFirstMatchInIdOrder) {
  const Defs defs = small_defs();
  EXPECT_EQ(defs.def_for(0, UnitCategory::Light), 1);
  EXPECT_EQ(defs.def_for(1, UnitCategory::Light), 4);
  EXPECT_EQ(defs.def_for(1, 22), 6);
  EXPECT_EQ(defs.def_for(0, 22), std::nullopt);
  EXPECT_EQ(defs.def_for(2, 0), std::nullopt);
}

TEST(DefsLookup, KeysMatchByteForByte) {
  const Defs defs = small_defs();
  EXPECT_EQ(defs.def_by_key("b_light"), 4);
  EXPECT_EQ(defs.def_by_key("a_gate"), 2);
  EXPECT_EQ(defs.def_by_key("A_gate"), std::nullopt);
  EXPECT_EQ(defs.def_by_key(""), std::nullopt);
  EXPECT_EQ(defs.faction_by_key("b"), 1);
  EXPECT_EQ(defs.faction_by_key("c"), std::nullopt);
}

TEST(DefsLookup, SlotWidthCountsAGateAsOneSlot) {
  const Defs defs = small_defs();
  EXPECT_EQ(defs.unit(2).slot_width, 0);
  EXPECT_EQ(defs.slot_width(2), 1);
  EXPECT_EQ(defs.slot_width(3), 4);  // hub
  EXPECT_EQ(defs.slot_width(1), 1);  // a ship
}

TEST(DefsLookup, MaxWeaponRangeIsTheLongestWeapon) {
  const Defs defs = small_defs();
  EXPECT_EQ(defs.unit(0).max_weapon_range(), Fixed::zero());
  EXPECT_EQ(defs.unit(1).max_weapon_range(), Fixed::from_int(1925));
  EXPECT_FALSE(defs.unit(1).is_platform());
  EXPECT_TRUE(defs.unit(2).is_platform());
}

TEST(DefsLookupDeathTest, UnitBeyondTheListAborts) {
  const Defs defs = small_defs();
  EXPECT_DEATH((void)defs.unit(7), "definition id 7");
}

}  // namespace
}  // namespace qv

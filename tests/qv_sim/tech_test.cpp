// Research multipliers, damage mitigation, cloak detection, boarding and unit abilities.
#include "qv_sim/tech.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "fixtures.h"
#include "qv_sim/world.h"

namespace qv::research_and_ability_cases {
namespace {

// Two systems of radius 20 km. Players 0 and 2 are allies (team 0), player 1 the enemy (team 1).
// Abilities and faction rules are the shipped factions' own, so these worlds use the shipped
// definitions unless given others.
World small_world(std::shared_ptr<const Defs> defs = nullptr, std::uint8_t faction0 = 0) {
  // Only player 0's faction can be varied, which is what the Synod cases need. The ternary moves
  // from defs only when it holds something; a null pointer falls back to the shared definitions.
  test::Scene scene;
  scene.defs = defs ? std::move(defs) : test::shared_defs();
  scene.systems = test::empty_systems(2);
  scene.players = {{"Ada", false, faction0, 0}, {"Bo", false, 0, 1}, {"Cy", false, 0, 0}};
  return test::world_of(scene);
}

using test::metres;
// Raw units are 1/65536 of a whole, so raw(1) is the smallest step past a limit and raw(16384) is
// 0.25. Cases below use it both for exact boundaries and for fractions.
Fixed raw(std::int64_t r) { return Fixed::from_raw(r); }

// Compact definitions (faction 0).
constexpr std::uint16_t kBuilder = 0;    // medium armour
constexpr std::uint16_t kHarvester = 1;  // light armour
constexpr std::uint16_t kScout = 3;      // Cloak
constexpr std::uint16_t kLight = 4;
constexpr std::uint16_t kCapture = 6;
constexpr std::uint16_t kHeavy = 7;  // heavy armour, Nova Burst
constexpr std::uint16_t kCapital = 8;
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kSensor = 16;
// Other factions.
constexpr std::uint16_t kSyndicateHeavy = 29;  // Overcharge
constexpr std::uint16_t kBroodHeavy = 96;      // Stasis Field
constexpr std::uint16_t kSynodLine = 138;      // Field Repair
constexpr std::uint16_t kSynodCapital = 141;   // Nova Burst
// Passed to small_world as faction0, so that the caster's owner belongs to this faction and pays
// its halved ability cost.
constexpr std::uint8_t kSynod = 6;

// Hands back the bare slot and drops the generation. That is enough to index w.entities, but
// use_ability also wants the generation, so callers fetch the full id from w.entities[slot].id.
std::uint32_t spawn(World& w, std::uint16_t def, std::uint8_t owner, Fixed x, Fixed y = {},
                    std::uint16_t system = 0) {
  return w.spawn(def, owner, system, x, y).index;
}

// Writes the level straight into the player's array, with no research order, cost or range check.
// The enum value is the array index.
void set_level(World& w, std::uint8_t player, ResearchKind k, std::uint8_t level) {
  w.players[player].research[static_cast<std::size_t>(k)] = level;
}

// Bonuses are added to 1.0 (65536 raw), not multiplied together. Each is a truncated fraction: a
// Weapons level adds 7864 (0.12), and veterancy adds 3276 (0.05) from 3 kills, 6553 (0.10) from 8
// and 9830 (0.15) from 16. The kill counts 2, 3, 7, 8, 15 and 16 sit on both sides of each step,
// and 65535 shows that the highest step holds up to the largest count the field can store.
TEST(TechMultipliers, DamageFromWeaponsVeterancyAndAdmiral) {
  struct Case {
    std::uint8_t weapons;
    std::uint16_t kills;
    bool admiral_near;
    std::int64_t expected;
  };
  const std::array<Case, 8> cases = {{
      {0, 2, false, 65536},
      {0, 3, false, 68812},
      {0, 7, false, 68812},
      {0, 8, false, 72089},
      {0, 15, false, 72089},
      {1, 0, false, 65536 + 7864},
      {0, 65535, false, 75366},
      {2, 16, true, 65536 + 15728 + 9830 + 9830},
  }};
  for (const Case& c : cases) {
    World w = small_world();
    set_level(w, 0, ResearchKind::Weapons, c.weapons);
    const std::uint32_t ship = spawn(w, kLight, 0, metres(0));
    w.entities[ship].kills = c.kills;
    // 3500 m is the last distance at which the aura still counts, so this case also depends on the
    // inclusive edge. The last row sums to 65536 + 15728 + 9830 + 9830 = 100924 raw, about 1.54.
    if (c.admiral_near) w.appoint_admiral(spawn(w, kHeavy, 0, metres(3500)));
    EXPECT_EQ(tech::damage_multiplier(w, ship).raw, c.expected)
        << "weapons " << int{c.weapons} << ", kills " << c.kills;
  }
}

// The limit is inclusive: 3500 m counts and one raw unit more does not. Owner, system and the
// alive flag must each match as well, so each failing row breaks a single condition and keeps the
// others satisfied.
TEST(TechMultipliers, AdmiralAuraReachesExactly3500MetresOfTheSameOwnerAndSystem) {
  struct Case {
    std::uint8_t admiral_owner;
    std::uint16_t system;
    Fixed dx;
    bool alive;
    bool expected;
  };
  const std::array<Case, 6> cases = {{
      {0, 0, metres(3500), true, true},
      {0, 0, metres(3500) + raw(1), true, false},
      {2, 0, metres(100), true, false},  // an ally's admiral never counts
      {0, 1, metres(0), true, false},    // same spot, other system
      {0, 0, metres(100), false, false},
      {1, 0, metres(100), true, false},
  }};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    World w = small_world();
    const std::uint32_t ship = spawn(w, kLight, 0, metres(0));
    const std::uint32_t admiral = spawn(w, kHeavy, c.admiral_owner, c.dx, {}, c.system);
    w.appoint_admiral(admiral);
    // Set after the appointment, so the dead case still has an appointed admiral in place and the
    // aura has to look at the alive flag, not just at who was appointed.
    w.entities[admiral].alive = c.alive;
    EXPECT_EQ(tech::in_admiral_aura(w, ship), c.expected) << "case " << i;
  }
  // With no other ship in the world, the admiral stands at distance zero from itself and receives
  // its own aura.
  World w = small_world();
  const std::uint32_t lone = spawn(w, kHeavy, 0, metres(0));
  w.appoint_admiral(lone);
  EXPECT_TRUE(tech::in_admiral_aura(w, lone));
}

// Speed and supply use are read for one ship whose owner's levels are raised in place, so the
// later checks build on the levels set before them.
TEST(TechMultipliers, SpeedAndSupplyUse) {
  World w = small_world();
  const std::uint32_t ship = spawn(w, kLight, 0, metres(0));
  EXPECT_EQ(tech::speed_multiplier(w, ship).raw, 65536);
  // Each value is 1 / (1 + 0.15 x level) in truncated fixed point, so savings shrink with each
  // level and use never reaches zero. Level 2 divides by 65536 + 2 x 9830 = 85196, and 65536 x
  // 65536 / 85196 gives 50412.
  const std::array<std::int64_t, 6> supply = {65536, 56988, 50412, 45197, 40960, 37449};
  for (std::uint8_t s = 0; s < supply.size(); ++s) {
    set_level(w, 0, ResearchKind::SupplyEfficiency, s);
    EXPECT_EQ(tech::supply_use_multiplier(w, ship).raw, supply[s]) << "level " << int{s};
  }
  set_level(w, 0, ResearchKind::SupplyEfficiency, 4);
  set_level(w, 0, ResearchKind::Engines, 2);
  // The ship becomes its own admiral, which puts it in the aura. Its supply use falls by a further
  // fifth: 40960 x 52428 / 65536 is 32767.5, truncated to 32767. The speed comes to 10485 + 72089
  // = 82574 raw, about 1.26 times the base.
  w.appoint_admiral(ship);
  EXPECT_EQ(tech::supply_use_multiplier(w, ship).raw, 32767);
  EXPECT_EQ(tech::speed_multiplier(w, ship).raw, 10485 + 72089);
}

// The order of the steps matters for the exact raw results: the shield fraction comes off first,
// then the remainder is divided by the plating factor, truncating on the way.
TEST(TechMitigation, ShieldCapAndPlating) {
  World w = small_world();
  const std::uint32_t target = spawn(w, kLight, 1, metres(0));
  // No research: the shield's fraction is taken off, nothing else.
  EXPECT_EQ(tech::mitigated_damage(w, target, metres(100), raw(16384)), metres(75));
  set_level(w, 1, ResearchKind::HullPlating, 1);
  // The 75 m left by the shield is 4915200 raw. One plating level divides it by 1.1, held as 72089
  // raw: 4915200 x 65536 / 72089 = 4468400 after truncation.
  EXPECT_EQ(tech::mitigated_damage(w, target, metres(100), raw(16384)).raw, 4468400);
  // 0.6 shield and three Shields levels would absorb 0.72; the cap holds it at 0.7.
  set_level(w, 1, ResearchKind::Shields, 3);
  set_level(w, 1, ResearchKind::HullPlating, 2);
  // The cap leaves 0.3 of 120 m, or 19661 x 120 = 2359320 raw. Two plating levels divide by 1.2,
  // held as 78643 raw, which gives 1966105, a hair above 30 m.
  EXPECT_EQ(tech::mitigated_damage(w, target, metres(120), raw(39322)).raw, 1966105);
  // The attacker's research plays no part.
  set_level(w, 0, ResearchKind::Shields, 4);
  EXPECT_EQ(tech::mitigated_damage(w, target, metres(120), raw(39322)).raw, 1966105);
}

// Detection answers for a side: an observer of player 0 or its ally within 1500 m, edge included,
// reveals the ship to player 0. It must also be in the same system, as the fourth row shows with
// equal coordinates.
TEST(TechDetection, CloakedUnitsAreSeenWithin1500MetresOfTheViewerOrItsAllies) {
  struct Case {
    std::uint8_t observer_owner;
    std::uint16_t observer_system;
    Fixed distance;
    bool expected;
  };
  const std::array<Case, 5> cases = {{
      {0, 0, metres(1500), true},
      {0, 0, metres(1501), false},
      {2, 0, metres(1500), true},  // an ally's eyes count
      {0, 1, metres(0), false},
      {1, 0, metres(100), false},  // the enemy's own platform does not help player 0
  }};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    World w = small_world();
    const std::uint32_t ship = spawn(w, kScout, 1, metres(0));
    w.entities[ship].cloaked = true;
    // An unfinished platform sees as well as anything else.
    const std::uint32_t site =
        spawn(w, kSensor, c.observer_owner, c.distance, {}, c.observer_system);
    // 1311 raw is about 0.02 of a finished structure, so the rows that expect true would fail if
    // detection asked for completed platforms.
    w.entities[site].progress = raw(1311);
    EXPECT_EQ(tech::detects(w, 0, ship), c.expected) << "case " << i;
    EXPECT_TRUE(tech::detects(w, 1, ship)) << "its owner always sees it";
    // Without the cloak the ship counts as detected in all five cases, even with the observer too
    // far away or in another system. This call settles the cloak question alone; whether an eye
    // reaches the unit is left to the vision code.
    w.entities[ship].cloaked = false;
    EXPECT_TRUE(tech::detects(w, 0, ship));
  }
}

TEST(TechResearch, SensorRangeAndBoardingLevels) {
  World w = small_world();
  const std::uint32_t builder = spawn(w, kBuilder, 0, metres(0));
  // Pins the base value, so that a changed definition stops the test here and not as a puzzling
  // mismatch in the product below.
  ASSERT_EQ(w.defs->unit(kBuilder).sensor_range, metres(4000));
  set_level(w, 0, ResearchKind::Sensors, 2);
  // Two Sensors levels multiply the range by 1.2, held as 78643 raw. The truncated factor makes
  // the result 314572000 raw, which is 800 raw short of an exact 4800 m, so comparing with
  // metres(4800) would fail.
  EXPECT_EQ(tech::sensor_range(w, builder).raw, 4000 * 78643);

  // Player 0 boards and player 1 owns the target. The level needed rises with the hull: 0 for the
  // light harvester, 1 for the medium builder, 2 for the heavy ship and 3 for the capital. The hub
  // and the capture unit refuse at every level tried.
  struct Case {
    std::uint16_t target;
    std::uint8_t level_needed;  // 255: never
  };
  const std::array<Case, 6> cases = {
      {{kCapital, 3}, {kHeavy, 2}, {kBuilder, 1}, {kHarvester, 0}, {kHub, 255}, {kCapture, 255}}};
  for (const Case& c : cases) {
    World bw = small_world();
    const std::uint32_t target = spawn(bw, c.target, 1, metres(0));
    // Levels are raised in place from 0 to 5, so each target is checked below, at and above its
    // threshold. The explicit 255 test in the expectation keeps the sentinel from being read as a
    // reachable level.
    for (std::uint8_t b = 0; b <= 5; ++b) {
      set_level(bw, 0, ResearchKind::Boarding, b);
      EXPECT_EQ(tech::may_board(bw, 0, target), c.level_needed != 255 && b >= c.level_needed)
          << "target " << c.target << ", level " << int{b};
    }
  }
}

// Levels here are 2, 1, 1 and 3 in list order. Both HullPlating and SupplyEfficiency hold the
// minimum, so the answer depends on the tie rule: a later kind replaces the pick only when its
// level is strictly lower.
TEST(TechResearch, WeakestResearchKeepsTheFirstOfEqualLevels) {
  World w = small_world();
  set_level(w, 0, ResearchKind::Weapons, 2);
  set_level(w, 0, ResearchKind::HullPlating, 1);
  set_level(w, 0, ResearchKind::SupplyEfficiency, 1);
  set_level(w, 0, ResearchKind::Shields, 3);
  const std::array<ResearchKind, 4> kinds = {ResearchKind::Weapons, ResearchKind::HullPlating,
                                             ResearchKind::SupplyEfficiency, ResearchKind::Shields};
  // The last argument is the pick to beat. A start of 255 is above each level in the list, so the
  // first kind replaces it at once and HullPlating then wins with 1.
  EXPECT_EQ(tech::weakest_research(w, 0, kinds, {255, ResearchKind::Weapons}),
            (tech::ResearchPick{1, ResearchKind::HullPlating}));
  // Starting from {1, Engines}, the best listed level merely equals the start, so the start is
  // kept even though Engines is not in the list.
  EXPECT_EQ(tech::weakest_research(w, 0, kinds, {1, ResearchKind::Engines}),
            (tech::ResearchPick{1, ResearchKind::Engines}));
  // This world has players 0 to 2. An owner number outside that range reads as level 0 and must
  // not index past the player list.
  EXPECT_EQ(tech::level(w, 9, ResearchKind::Weapons), 0);
}

TEST(TechAbilities, StasisWithExactSupplyStunsEnemyShipsInReach) {
  World w = small_world();
  const std::uint32_t caster = spawn(w, kBroodHeavy, 0, metres(0));
  // The cost is 0.35 of the unit's store, 22937 raw being that fraction truncated. Working it out
  // with the same fixed-point product makes the supply match to the last raw unit, so the cast
  // succeeds with nothing to spare.
  const Fixed cost = w.defs->unit(kBroodHeavy).supply_store * raw(22937);
  w.entities[caster].supply = cost;
  // Each unit after this one misses the effect for one reason: a raw unit too far, a platform, an
  // ally, or another system. The distances of the last three are well within reach, so range
  // cannot be what spares them.
  const std::uint32_t near = spawn(w, kLight, 1, metres(1800));
  const std::uint32_t far = spawn(w, kLight, 1, metres(1800) + raw(1));
  const std::uint32_t platform = spawn(w, kHub, 1, metres(100));
  const std::uint32_t ally = spawn(w, kLight, 2, metres(100));
  const std::uint32_t elsewhere = spawn(w, kLight, 1, metres(0), {}, 1);
  // A velocity and a longer stun are planted so the cast has something to overwrite: the ship must
  // stop at once, and 500 must become 120 and not stay as the maximum of the two.
  w.entities[near].vel = {metres(3), metres(1)};
  w.entities[near].stun = 500;

  tech::use_ability(w, 0, w.entities[caster].id);
  EXPECT_EQ(w.entities[caster].supply, Fixed::zero());
  EXPECT_EQ(w.entities[caster].ability_cooldown, 800u);
  EXPECT_EQ(w.entities[near].stun, 120u);  // replaced, not kept as the longer one
  EXPECT_EQ(w.entities[near].vel, Vec2::zero());
  for (const std::uint32_t spared : {far, platform, ally, elsewhere}) {
    EXPECT_EQ(w.entities[spared].stun, 0u) << "slot " << spared;
  }
  // One cast yields one event, however many units it strikes; its last field carries the 1800 m
  // reach.
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0], Event(event::AbilityEffect{0, 4, 0, metres(0), metres(0), metres(1800)}));
}

// One raw unit short is enough to refuse. The supply, the cooldown and the enemy must all be
// untouched, so the price has to be checked before anything is changed; the caster's owner gets
// the only event.
TEST(TechAbilities, MissingSupplyIsRefusedWithAMessageAndNoCooldown) {
  World w = small_world();
  const std::uint32_t caster = spawn(w, kBroodHeavy, 0, metres(0));
  const Fixed short_of_cost = w.defs->unit(kBroodHeavy).supply_store * raw(22937) - raw(1);
  w.entities[caster].supply = short_of_cost;
  const std::uint32_t enemy = spawn(w, kLight, 1, metres(100));
  tech::use_ability(w, 0, w.entities[caster].id);
  EXPECT_EQ(w.entities[caster].supply, short_of_cost);
  EXPECT_EQ(w.entities[caster].ability_cooldown, 0u);
  EXPECT_EQ(w.entities[enemy].stun, 0u);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0], Event(event::PlayerMessage{0, "Not enough supply for that ability"}));
}

// The halving comes after the full cost is worked out, and both steps truncate. For the second row
// 65540 x 19660 / 65536 gives 19661, and half of that is 9830, not 9831.
TEST(TechAbilities, SynodPaysHalfTruncated) {
  struct Case {
    std::int64_t store_raw;
    std::int64_t cost_raw;
  };
  // 100.0 x 0.3 is 1966000 raw; a store whose full cost is odd (19661) pays 9830.
  const std::array<Case, 2> cases = {{{6553600, 983000}, {65540, 9830}}};
  for (const Case& c : cases) {
    // The shared definitions are copied before the store is altered, so worlds of other tests keep
    // the original numbers. The copy becomes const once it is handed to the world.
    Defs defs = *test::shared_defs();
    defs.units[kSynodCapital].supply_store = raw(c.store_raw);
    World w = small_world(std::make_shared<const Defs>(std::move(defs)), kSynod);
    const std::uint32_t caster = spawn(w, kSynodCapital, 0, metres(0));
    tech::use_ability(w, 0, w.entities[caster].id);
    // A new unit starts with its supply_store full, so the remainder is the store less the price:
    // 65540 - 9830 = 55710 in the second row.
    EXPECT_EQ(w.entities[caster].supply.raw, c.store_raw - c.cost_raw);
    EXPECT_EQ(w.entities[caster].ability_cooldown, 500u);
  }
}

// Enemy ships and platforms are both hit, unlike Stasis, which spares platforms. Allies and the
// caster itself are left alone. The enemy stands exactly on the 1500 m edge.
TEST(TechAbilities, NovaBurstHitsEnemiesThroughTheirDefencesWithTheCastersMultiplier) {
  World w = small_world();
  // A tick other than zero, so that last_hit reading 42 can only come from the burst stamping it.
  w.tick = 42;
  const std::uint32_t caster = spawn(w, kHeavy, 0, metres(0));
  w.entities[caster].kills = 3;
  const std::uint32_t enemy = spawn(w, kHeavy, 1, metres(1500));
  const std::uint32_t site = spawn(w, kHub, 1, metres(0), metres(-1000));
  const std::uint32_t ally = spawn(w, kLight, 2, metres(10));
  set_level(w, 1, ResearchKind::HullPlating, 2);
  // Three kills give the caster 1.05, or 68812 raw, so the burst carries 68812 x 120 = 8257440
  // raw, about 126, before defences. The expected loss then goes through the same mitigation as
  // other damage, with the target's shield and plating. The assertion below makes sure the
  // defences really took something off, since otherwise the test would prove little.
  const Fixed expected =
      tech::mitigated_damage(w, enemy, raw(68812) * 120, w.defs->unit(kHeavy).shield);
  ASSERT_LT(expected, metres(120));
  const Fixed enemy_hull = w.entities[enemy].hull;

  tech::use_ability(w, 0, w.entities[caster].id);
  EXPECT_EQ(w.entities[enemy].hull, enemy_hull - expected);
  EXPECT_EQ(w.entities[enemy].last_hit, 42u);
  EXPECT_LT(w.entities[site].hull, w.defs->unit(kHub).hull);
  EXPECT_EQ(w.entities[ally].hull, w.defs->unit(kLight).hull);
  EXPECT_EQ(w.entities[caster].hull, w.defs->unit(kHeavy).hull);
  // Hitting two enemies leaves the count at 3; hits alone are not credited as kills.
  EXPECT_EQ(w.entities[caster].kills, 3);
}

// The amount is a quarter of each patient's own full hull, not of the caster's or of what is
// missing. Allies and the caster are included, the enemy is not, and the 2000 m edge counts.
TEST(TechAbilities, FieldRepairAddsAQuarterUpToTheDefinitionsHull) {
  World w = small_world(nullptr, kSynod);
  const std::uint32_t caster = spawn(w, kSynodLine, 0, metres(0));
  const std::uint32_t nearly_full = spawn(w, kLight, 2, metres(2000));
  const std::uint32_t battered = spawn(w, kLight, 0, metres(-500));
  const std::uint32_t enemy = spawn(w, kLight, 1, metres(100));
  const std::uint32_t too_far = spawn(w, kLight, 0, metres(2000) + raw(1));
  const Fixed max = w.defs->unit(kLight).hull;
  for (const std::uint32_t s : {nearly_full, battered, enemy, too_far, caster}) {
    w.entities[s].hull = metres(10);
  }
  // Must follow the loop, which sets this ship to 10 as well. At one short of full, a quarter
  // would overshoot, so the result shows the cap.
  w.entities[nearly_full].hull = max - metres(1);
  tech::use_ability(w, 0, w.entities[caster].id);
  EXPECT_EQ(w.entities[nearly_full].hull, max);
  EXPECT_EQ(w.entities[battered].hull, metres(10) + raw(max.raw / 4));
  EXPECT_EQ(w.entities[caster].hull, metres(10) + raw(w.defs->unit(kSynodLine).hull.raw / 4));
  EXPECT_EQ(w.entities[enemy].hull, metres(10));
  EXPECT_EQ(w.entities[too_far].hull, metres(10));
}

// A second ship of the same type and owner stands 10 m away and must stay at zero. The 400 m
// carried by the event is therefore not an area in which others gain the effect.
TEST(TechAbilities, OverchargeRunsOnTheCasterOnly) {
  World w = small_world();
  const std::uint32_t caster = spawn(w, kSyndicateHeavy, 0, metres(0));
  const std::uint32_t other = spawn(w, kSyndicateHeavy, 0, metres(10));
  tech::use_ability(w, 0, w.entities[caster].id);
  EXPECT_EQ(w.entities[caster].overcharge, 160u);
  EXPECT_EQ(w.entities[other].overcharge, 0u);
  EXPECT_EQ(w.events.back(),
            Event(event::AbilityEffect{0, 3, 0, metres(0), metres(0), metres(400)}));
}

// Using the ability flips the cloak, so the same call also drops it again. Going into cloak clears
// the current target and, unlike the area abilities above, raises no event.
TEST(TechAbilities, CloakTogglesAfterItsCooldown) {
  World w = small_world();
  const std::uint32_t scout = spawn(w, kScout, 0, metres(0));
  const EntityId id = w.entities[scout].id;
  w.entities[scout].target = EntityId{5, 1};
  tech::use_ability(w, 0, id);
  EXPECT_TRUE(w.entities[scout].cloaked);
  EXPECT_EQ(w.entities[scout].ability_cooldown, 60u);
  EXPECT_FALSE(w.entities[scout].target.has_value());
  EXPECT_TRUE(w.events.empty());
  tech::use_ability(w, 0, id);  // still cooling down
  EXPECT_TRUE(w.entities[scout].cloaked);
  // Zeroed by hand in place of running 60 ticks, which keeps the toggle apart from what else a
  // tick would do.
  w.entities[scout].ability_cooldown = 0;
  tech::use_ability(w, 0, id);
  EXPECT_FALSE(w.entities[scout].cloaked);
}

// None of the refused calls may change the scout, start a cooldown or send a message. This silence
// differs from a lack of supply, which does tell the player.
TEST(TechAbilities, IgnoredForStunnedForeignStaleOrMissingCasters) {
  World w = small_world();
  const std::uint32_t scout = spawn(w, kScout, 0, metres(0));
  const EntityId id = w.entities[scout].id;
  w.entities[scout].stun = 1;
  tech::use_ability(w, 0, id);
  // Stunned and foreign at once; the call two lines on repeats it without the stun, so ownership
  // alone has to stop it.
  tech::use_ability(w, 1, id);
  w.entities[scout].stun = 0;
  tech::use_ability(w, 1, id);
  // The right slot with a generation one too high stands for an id of another occupant. The call
  // after it names a slot far past the end, which has to be caught before the entity list is
  // indexed.
  tech::use_ability(w, 0, scout, id.generation + 1);
  tech::use_ability(w, 0, 4000000000u, 1);
  EXPECT_FALSE(w.entities[scout].cloaked);
  EXPECT_EQ(w.entities[scout].ability_cooldown, 0u);
  // A unit without an ability spends nothing.
  const std::uint32_t light = spawn(w, kLight, 0, metres(0));
  const Fixed supply = w.entities[light].supply;
  tech::use_ability(w, 0, w.entities[light].id);
  EXPECT_EQ(w.entities[light].supply, supply);
  EXPECT_EQ(w.entities[light].ability_cooldown, 0u);
  EXPECT_TRUE(w.events.empty());
}

}  // namespace
}  // namespace qv::research_and_ability_cases

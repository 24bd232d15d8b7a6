// Combat: boarding, target choice, weapons fire, projectile flight, damage, splash and kills.
#include "qv_sim/combat.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_sim/fixtures.h"
#include "qv_sim/tech.h"
#include "qv_sim/world.h"

namespace qv::combat_cases {
namespace {

using test::metres;

// Compact definitions (faction 0) and one of the Syndicate's.
constexpr std::uint16_t kBuilder = 0;    // medium armour, unarmed
constexpr std::uint16_t kHarvester = 1;  // light armour, no shield, unarmed
constexpr std::uint16_t kLight = 4;      // two kind-1 guns, 1750 m; sensors 4500 m
constexpr std::uint16_t kLine = 5;       // one kind-2 launcher, 3 shots, 4500 m
constexpr std::uint16_t kCapture = 6;
constexpr std::uint16_t kTurret = 18;  // 3500 m gun, sensors 4500 m
constexpr std::uint16_t kGate = 20;
constexpr std::uint16_t kSyndicateLight = 26;

// Players: 0 Ada (compact, team 0), 1 Bo (compact, team 1), 2 Cy (syndicate, team 2),
// 3 Di (compact, team 1: Bo's ally).
constexpr std::uint8_t kAda = 0, kBo = 1, kCy = 2, kDi = 3;

// A Fixed has 16 bits below the point, so 65536 raw units make 1.0: raw(68812) is about 1.05 and
// raw(1) is the smallest step there is. The boundary cases use it to stand one step off a limit.
Fixed raw(std::int64_t r) { return Fixed::from_raw(r); }

// Two systems of radius 20 km joined by one lane from (10000, 0) in system 0 to (-10000, 0) in
// system 1; `nebula` is placed in system 0.
World make_world(std::shared_ptr<const Defs> defs = test::shared_defs(),
                 std::vector<Nebula> nebulae = {}) {
  test::Scene scene;
  scene.defs = std::move(defs);  // the shipped weapons, and the Syndicate's own rule
  scene.systems = test::empty_systems(2);
  scene.systems[0].name = "Near";
  scene.systems[1].name = "Far";
  scene.systems[0].nebulae = std::move(nebulae);
  scene.lanes = {test::lane(0, Vec2::from_int(10000, 0), 1, Vec2::from_int(-10000, 0))};
  // The last two numbers of a row are faction and team. Bo and Di share team 1 and so are allies,
  // while Cy sits alone on team 2 as a second enemy of Ada's.
  scene.players = {
      {"Ada", false, 0, 0}, {"Bo", false, 0, 1}, {"Cy", false, 1, 2}, {"Di", false, 0, 1}};
  return test::world_of(scene);
}

// Hands back the slot, not the full id. Tests index w.entities with it and read the id from the
// entity when a target, an order or a shot needs one. A slot that is reused later names whatever
// ship stands in it by then.
std::uint32_t spawn(World& w, std::uint16_t def, std::uint8_t owner, std::int64_t x,
                    std::int64_t y = 0, std::uint16_t system = 0) {
  return w.spawn(def, owner, system, metres(x), metres(y)).index;
}

template <typename T>
std::vector<T> events_of(const World& w) {
  // The events are copied in the order they were raised, so the result stays valid after w.events
  // is cleared. For the other event kinds get_if returns null and they are skipped.
  std::vector<T> out;
  for (const Event& e : w.events) {
    if (const T* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

// Keeps the text and drops the addressee, so a test that cares who was told must look at the event
// itself.
std::vector<std::string> messages(const World& w) {
  std::vector<std::string> out;
  for (const auto& m : events_of<event::PlayerMessage>(w)) out.push_back(m.text);
  return out;
}

// A projectile of `damage` at the target's position, owned by the shooter's owner.
Projectile shot_at(const World& w, std::uint32_t shooter, std::uint32_t target, Fixed damage,
                   Fixed splash = Fixed::zero()) {
  // The shot is due at the current tick, so the next call of combat::impacts lands it. Position
  // and system are read from the target now and do not follow it afterwards. The class modifiers
  // keep their defaults, and the exact damage figures below count on those adding nothing.
  Projectile p;
  const Entity& t = w.entities[target];
  p.x = t.pos.x;
  p.y = t.pos.y;
  p.impact_tick = w.tick;
  p.target = t.id;
  p.damage = damage;
  p.splash_radius = splash;
  p.shooter = w.entities[shooter].id;
  p.system = t.system;
  p.owner = w.entities[shooter].owner;
  return p;
}

// Measured against the definition's hull, so it fits units that spawned whole and were not given
// another hull by hand. The result is negative when a hit raises the hull above that value.
Fixed hull_lost(const World& w, std::uint32_t slot) {
  return w.def_of(w.entities[slot]).hull - w.entities[slot].hull;
}

TEST(CombatFlight, TicksByKindAndDistance) {
  struct Case {
    std::uint8_t kind;
    std::int64_t metres;
    std::uint32_t ticks;
  };
  // Kind 1 fits 600 m a tick with the fraction cut: 1199 m gives 1, 1200 m gives 2 and 6000 m
  // gives 10. Kind 2 fits 250 m a tick, so 1000 m takes 4. One tick is the floor, which also
  // covers zero and negative distances. Kind 0 and the unknown kind 9 land after one tick however
  // far the shot goes.
  const Case cases[] = {
      {0, 9000, 1},  {1, 0, 1},     {1, 1150, 1},  {1, 1199, 1}, {1, 1200, 2}, {1, 6000, 10},
      {2, 499, 1},   {2, 500, 2},   {2, 1000, 4},  {3, 700, 2},  {3, 1049, 2}, {4, 1200, 3},
      {9, 50000, 1}, {1, -5000, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combat::flight_ticks(c.kind, c.metres), c.ticks)
        << "kind " << int(c.kind) << " over " << c.metres << " m";
  }
}

// A compact corvette of Ada's with a single gun: cooldown, supply per volley as given.
std::shared_ptr<const Defs> one_gun_defs(std::uint32_t cooldown, Fixed cost) {
  // Works on a copy, because the shared definitions serve the other tests too.
  Defs d = *test::shared_defs();
  UnitDef& light = d.units[kLight];
  // With one gun left, a WeaponFired event on a tick stands for exactly one volley, and the supply
  // spent can be traced to that gun.
  light.weapons.resize(1);
  light.weapons[0].cooldown_ticks = cooldown;
  light.weapons[0].supply_per_shot = cost;
  return std::make_shared<const Defs>(std::move(d));
}

TEST(CombatFire, CooldownOverchargeAndSupplyStarvation) {
  struct Case {
    const char* what;
    std::uint32_t cooldown;
    bool overcharged;
    std::int64_t supply;
    std::int64_t cost;
    std::vector<std::uint64_t> volleys;  // ticks 1 to 13 on which it fires
    std::int64_t supply_after;
  };
  // Overcharge fits a halved cooldown, cut to whole ticks but at least 1: both 4 and 5 give a
  // volley every 2 ticks. A gun that cannot pay still fires, free of charge, but waits four times
  // as long: cooldown 3 gives volleys on ticks 1 and 13. In the last case 24 supply pays for ticks
  // 1 and 4, the volley on tick 7 is a starved one, and the next would come on tick 19.
  const std::vector<Case> cases = {
      {"cooldown 1, overcharged", 1, true, 100, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 87},
      {"cooldown 4, overcharged", 4, true, 100, 0, {1, 3, 5, 7, 9, 11, 13}, 100},
      {"cooldown 5, overcharged", 5, true, 100, 0, {1, 3, 5, 7, 9, 11, 13}, 100},
      {"cooldown 4", 4, false, 100, 0, {1, 5, 9, 13}, 100},
      {"starved: 10 supply, 12 a volley", 3, false, 10, 12, {1, 13}, 10},
      {"starved and overcharged at cooldown 1", 1, true, 10, 12, {1, 5, 9, 13}, 10},
      {"runs dry after two volleys", 3, false, 24, 12, {1, 4, 7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world(one_gun_defs(c.cooldown, metres(c.cost)));
    const std::uint32_t gun = spawn(w, kLight, kAda, 0);
    const std::uint32_t foe = spawn(w, kHarvester, kBo, 1000);
    // combat::fire does not look for targets; it shoots at what the entity already holds. The
    // target is therefore set by hand, and 1000 m is well inside the 1750 m range.
    w.entities[gun].target = w.entities[foe].id;
    w.entities[gun].supply = metres(c.supply);
    w.entities[gun].overcharge = c.overcharged ? 1000 : 0;
    std::vector<std::uint64_t> volleys;
    // Nothing but combat::fire runs here. The projectiles pile up without landing, so the foe
    // stays whole and the firing rhythm depends on cooldown and supply alone.
    for (w.tick = 1; w.tick <= 13; ++w.tick) {
      // Without this the first volley's event would still be there on later ticks and each of them
      // would count as a volley.
      w.events.clear();
      combat::fire(w);
      if (!events_of<event::WeaponFired>(w).empty()) volleys.push_back(w.tick);
    }
    EXPECT_EQ(volleys, c.volleys);
    EXPECT_EQ(w.entities[gun].supply, metres(c.supply_after));
  }
}

// A unit is out of supply when every weapon of it starves, by the cost the guns pay (their
// supply times the unit's factor); an unarmed unit never is.
TEST(CombatFire, OutOfSupplyWhenEveryWeaponStarves) {
  Defs d = *test::shared_defs();
  // Two guns with different prices show that the cheaper one decides: between 5 and 12 supply one
  // gun starves while the unit as a whole is not out of supply.
  d.units[kLight].weapons.resize(2);
  d.units[kLight].weapons[0].supply_per_shot = metres(12);
  d.units[kLight].weapons[1].supply_per_shot = metres(5);
  World w = make_world(std::make_shared<const Defs>(std::move(d)));
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  const std::uint32_t unarmed = spawn(w, kHarvester, kAda, 500);
  struct Case {
    Fixed supply;
    std::uint8_t efficiency;  // Supply Efficiency level
    bool out;
  };
  // The limit itself still pays: exactly 5 is enough and one raw unit less is not. At efficiency
  // level 1 the price of 5 falls to raw 284940, which is 4.3478 x 65536, and again one raw unit
  // less turns the answer.
  const Case cases[] = {
      {metres(10), 0, false},  // the cheaper gun still pays
      {metres(5), 0, false},
      {metres(5) - raw(1), 0, true},
      {raw(284940), 1, false},  // 5 / 1.15 = 4.3478, a whole volley at level 1
      {raw(284939), 1, true},
  };
  for (const Case& c : cases) {
    w.players[kAda].research[static_cast<std::size_t>(ResearchKind::SupplyEfficiency)] =
        c.efficiency;
    // One world serves the whole table, since supply and research level are the inputs that vary
    // and both are set afresh for each case.
    w.entities[gun].supply = c.supply;
    EXPECT_EQ(combat::out_of_supply(w, gun), c.out) << c.supply.raw;
  }
  // Supply is emptied on purpose: with no weapon to starve, even zero must not report the
  // harvester as out of supply.
  w.entities[unarmed].supply = Fixed::zero();
  EXPECT_FALSE(combat::out_of_supply(w, unarmed));
}

TEST(CombatFire, VolleyLandsOnConsecutiveTicksWithTheShootersDamageFactor) {
  World w = make_world();
  // A start tick other than zero shows that impact ticks are counted from the current tick: 50
  // plus a flight of 4 gives 54, 55 and 56.
  w.tick = 50;
  const std::uint32_t line = spawn(w, kLine, kAda, 0);
  // The sides 600 and 800 give a distance of exactly 1000 m, and kind 2 covers that in 4 ticks.
  const std::uint32_t foe = spawn(w, kHarvester, kBo, 600, 800);  // 1000 m
  w.entities[line].kills = 3;  // veterancy: 68812
  w.entities[line].target = w.entities[foe].id;
  combat::fire(w);

  const WeaponDef& launcher = w.def_of(w.entities[line]).weapons[0];
  ASSERT_EQ(w.projectiles.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Projectile& p = w.projectiles[k];
    EXPECT_EQ(p.impact_tick, 54 + k);
    // The veterancy factor is already in the projectile when it leaves the launcher, so what the
    // shooter gains or loses during the flight does not change this shot.
    EXPECT_EQ(p.damage, launcher.damage * raw(68812));
    EXPECT_EQ(p.target, w.entities[foe].id);
    EXPECT_EQ(p.shooter, w.entities[line].id);
    EXPECT_EQ(p.x, metres(600));
    EXPECT_EQ(p.y, metres(800));
  }
  // The volley raises one event for its three projectiles, with the flight time of the first. The
  // other two follow one tick apart.
  const auto fired = events_of<event::WeaponFired>(w);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].flight_ticks, 4u);
  EXPECT_EQ(fired[0].projectile, 2);
  EXPECT_EQ(fired[0].to_x, metres(600));
  EXPECT_EQ(w.entities[line].cooldowns[0], launcher.cooldown_ticks);
}

TEST(CombatFire, HoldsFireButCoolsDown) {
  struct Case {
    const char* what;
    std::uint32_t stun;
    bool cloaked;
    std::int64_t target_x;
    bool fires;
  };
  // The range limit is inclusive: 1750 m fires and 1751 m does not. Stun and cloak are tried at
  // 1000 m, so that distance cannot be what holds the fire.
  const Case cases[] = {
      {"ready", 0, false, 1750, true},        {"stunned", 5, false, 1000, false},
      {"cloaked", 0, true, 1000, false},      {"out of range", 0, false, 1751, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world();
    const std::uint32_t gun = spawn(w, kLight, kAda, 0);
    const std::uint32_t foe = spawn(w, kHarvester, kBo, c.target_x);
    Entity& e = w.entities[gun];
    e.target = w.entities[foe].id;
    e.stun = c.stun;
    e.cloaked = c.cloaked;
    // The first gun is ready, so it alone shows whether the unit may fire. The second is three
    // ticks away, so its drop from 3 to 2 shows that cooldowns run on even while fire is held.
    e.cooldowns = {0, 3};
    combat::fire(w);
    EXPECT_EQ(!w.projectiles.empty(), c.fires);
    EXPECT_EQ(w.entities[gun].cooldowns[1], 2u);
  }
}

TEST(CombatFire, StaleTargetIsDropped) {
  World w = make_world();
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  // The index lies far beyond the entity list, so the lookup has to check its bounds before it
  // reads. An id that does not resolve clears the target instead of staying for the next tick.
  w.entities[gun].target = EntityId{4000000000u, 7};
  combat::fire(w);
  EXPECT_FALSE(w.entities[gun].target.has_value());
  EXPECT_TRUE(w.projectiles.empty());
}

TEST(CombatImpacts, TargetIsHitWhereverItNowStandsInItsSystem) {
  struct Case {
    const char* what;
    std::int64_t moved_to_x;
    std::uint16_t system;
    std::uint16_t jump_timer;
    bool hit;
  };
  // A shot follows its target by id, so distance flown does not save the victim. Leaving the
  // system does, and so does a running jump timer, even though the entity's system is still the
  // old one in that case.
  const Case cases[] = {
      {"flew 8 km away", 9000, 0, 0, true},
      {"left the system", 1000, 1, 0, false},
      {"in transit", 1000, 0, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world();
    w.tick = 10;
    const std::uint32_t gun = spawn(w, kLine, kAda, 0);
    const std::uint32_t foe = spawn(w, kHarvester, kBo, 1000);
    w.entities[gun].target = w.entities[foe].id;
    combat::fire(w);
    // The victim is moved after the volley has left, so the projectiles still carry the old
    // position and system.
    Entity& f = w.entities[foe];
    f.pos.x = metres(c.moved_to_x);
    f.system = c.system;
    f.jump_timer = c.jump_timer;
    // Fired on tick 10 over 1000 m, the three shots are due on ticks 14, 15 and 16. Running to 20
    // leaves room to see that shots with no one to hit are removed as well.
    for (w.tick = 11; w.tick <= 20; ++w.tick) combat::impacts(w);
    EXPECT_TRUE(w.projectiles.empty());
    EXPECT_EQ(hull_lost(w, foe) > Fixed::zero(), c.hit);
    // Events are not cleared in the loop, so this counts the hits of the whole salvo, one for each
    // of the three shots.
    EXPECT_EQ(events_of<event::Hit>(w).size(), c.hit ? 3u : 0u);
  }
}

TEST(CombatImpacts, ShotsNotYetDueStayInFiringOrder) {
  World w = make_world();
  w.tick = 5;
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  const std::uint32_t foe = spawn(w, kHarvester, kBo, 100);
  // At tick 5 the shots due on 5 and 4 land, so an overdue shot is not lost. Those due on 7 and 9
  // stay in the order they were pushed; removal must not fill a gap with the last element.
  for (const std::uint64_t due : {7, 5, 9, 4}) {
    Projectile p = shot_at(w, gun, foe, metres(1));
    p.impact_tick = due;
    w.projectiles.push_back(p);
  }
  combat::impacts(w);
  ASSERT_EQ(w.projectiles.size(), 2u);
  EXPECT_EQ(w.projectiles[0].impact_tick, 7u);
  EXPECT_EQ(w.projectiles[1].impact_tick, 9u);
  EXPECT_EQ(hull_lost(w, foe), metres(2));
}

TEST(CombatImpacts, DamageThroughModifiersShieldsNebulaeAndPlating) {
  struct Case {
    const char* what;
    std::int64_t damage_raw;
    std::int64_t light_modifier_raw;  // against armour class 1
    std::int64_t def_shield_raw;
    std::uint8_t shields, plating;
    std::optional<NebulaKind> nebula;  // around the victim
    std::int64_t lost_raw;
    bool heavy;
  };
  // The shield of 39322 is 0.6 and a research level adds 0.04. Level 4 would give 0.76, is cut to
  // 0.7 and lets 30 of 100 through. In the ion nebula the ship's own 0.6 drops out and 96 get
  // through; in the ember nebula 0.64 holds and 36 do. Plating 1 fits a division by 1.1: 20 x 1.5
  // = 30 becomes 27.27.
  const std::vector<Case> cases = {
      {"exactly 30 is not heavy", 30 * 65536, 0, 0, 0, 0, {}, 30 * 65536, false},
      {"one raw unit more is", 30 * 65536 + 1, 0, 0, 0, 0, {}, 30 * 65536 + 1, true},
      {"shields capped at 0.7", 100 * 65536, 0, 39322, 4, 0, {}, 1966100, true},
      {"ion nebula: research only", 100 * 65536, 0, 39322, 1, 0, NebulaKind::Ion, 6291500, true},
      {"ember nebula: no effect", 100 * 65536, 0, 39322, 1, 0, NebulaKind::Ember, 2359300, true},
      {"class modifier 1.5", 20 * 65536, 32768, 0, 0, 0, {}, 30 * 65536, false},
      {"hull plating 1", 20 * 65536, 32768, 0, 0, 1, {}, 1787360, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Defs d = *test::shared_defs();
    // Shield strength comes from the definition, so it is changed in the copy before the world is
    // built from it.
    d.units[kHarvester].shield = raw(c.def_shield_raw);
    std::vector<Nebula> nebulae;
    if (c.nebula) nebulae.push_back(Nebula{{metres(5000), metres(0)}, metres(2000), 0, *c.nebula});
    World w = make_world(std::make_shared<const Defs>(std::move(d)), nebulae);
    const std::uint32_t gun = spawn(w, kLight, kAda, 0);
    const std::uint32_t victim = spawn(w, kHarvester, kBo, 6999);  // just inside the nebula
    w.players[kBo].research[static_cast<std::size_t>(ResearchKind::Shields)] = c.shields;
    w.players[kBo].research[static_cast<std::size_t>(ResearchKind::HullPlating)] = c.plating;
    // The shot is made before the clock moves, so its impact tick is older than 77. The check on
    // last_hit below therefore proves that the current tick is recorded, not the one stored in the
    // projectile.
    Projectile p = shot_at(w, gun, victim, raw(c.damage_raw));
    p.class_modifiers[1] = raw(c.light_modifier_raw);
    // A modifier of -1.0 would cancel the whole damage, so reading the wrong class shows up at
    // once as a loss of zero.
    p.class_modifiers[0] = raw(-65536);  // the other classes must not be read
    w.projectiles.push_back(p);
    w.tick = 77;
    combat::impacts(w);
    EXPECT_EQ(hull_lost(w, victim).raw, c.lost_raw);
    EXPECT_EQ(w.entities[victim].last_hit, 77u);
    const auto hits = events_of<event::Hit>(w);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].heavy, c.heavy);
    EXPECT_EQ(hits[0].x, metres(6999));
  }
}

TEST(CombatImpacts, SplashHitsHostileOthersForHalfEvenWhenTheTargetIsGone) {
  for (const bool target_alive : {true, false}) {
    SCOPED_TRACE(target_alive ? "target alive" : "target gone");
    World w = make_world();
    const std::uint32_t gun = spawn(w, kLight, kAda, -3000);
    const std::uint32_t target = spawn(w, kHarvester, kBo, 0);
    const std::uint32_t at_edge = spawn(w, kHarvester, kBo, 300, 400);  // 500 m
    const std::uint32_t beyond = spawn(w, kHarvester, kBo, 0, 501);
    const std::uint32_t other_foe = spawn(w, kHarvester, kCy, -100);
    const std::uint32_t own = spawn(w, kHarvester, kAda, 100);
    const std::uint32_t jumping = spawn(w, kHarvester, kDi, 0, -100);
    // The grid is built while the target and Di's ship are still ordinary hulls. The changes after
    // it leave stale entries, so the splash has to check each ship it finds there for itself.
    w.rebuild_grids();
    w.entities[jumping].jump_timer = 20;  // left for a lane after the grid was built
    // The projectile keeps the target's position, so the blast has a centre even when the target
    // no longer resolves.
    w.projectiles.push_back(shot_at(w, gun, target, metres(21), metres(500)));
    if (!target_alive) w.entities[target].alive = false;
    combat::impacts(w);

    // The target stands in its own blast but takes 21, not 31.5: the direct hit and the half share
    // are not added up. The dead one loses nothing.
    EXPECT_EQ(hull_lost(w, target), target_alive ? metres(21) : Fixed::zero());
    // Half of 21 is 10.5. The ship at (300, 400) is exactly 500 m away, so the edge of the radius
    // belongs to the blast, while 501 m does not.
    EXPECT_EQ(hull_lost(w, at_edge), raw(21 * 65536 / 2));
    EXPECT_EQ(hull_lost(w, other_foe), raw(21 * 65536 / 2));
    EXPECT_EQ(hull_lost(w, beyond), Fixed::zero());
    EXPECT_EQ(hull_lost(w, own), Fixed::zero());
    EXPECT_EQ(hull_lost(w, jumping), Fixed::zero());
    // A splash victim raises a Hit of its own: the target, the ship at the edge and Cy's, or just
    // the last two when the target is gone.
    EXPECT_EQ(events_of<event::Hit>(w).size(), target_alive ? 3u : 2u);
  }
}

TEST(CombatImpacts, HalfDamageTruncatesTowardZero) {
  // A negative hit (a class modifier below -1.0) must round the same way as a positive one.
  for (const std::int64_t damage : {3, -3}) {
    World w = make_world();
    const std::uint32_t gun = spawn(w, kLight, kAda, -3000);
    const std::uint32_t target = spawn(w, kHarvester, kBo, 0);
    const std::uint32_t near = spawn(w, kHarvester, kBo, 10);
    w.rebuild_grids();
    // Damage of three raw units has no exact half, so the rounding becomes visible.
    w.projectiles.push_back(shot_at(w, gun, target, raw(damage), metres(100)));
    combat::impacts(w);
    EXPECT_EQ(hull_lost(w, target).raw, damage);
    // Integer division in C++ cuts toward zero: 3 gives 1 and -3 gives -1. An arithmetic shift
    // would turn -3 into -2.
    EXPECT_EQ(hull_lost(w, near).raw, damage / 2);
  }
}

TEST(CombatImpacts, ShipInTheTargetsReusedSlotIsNotTheTarget) {
  World w = make_world();
  const std::uint32_t gun = spawn(w, kLight, kAda, -1000);
  const std::uint32_t target = spawn(w, kHarvester, kBo, 0);
  w.projectiles.push_back(shot_at(w, gun, target, metres(10)));
  w.entities[target].alive = false;
  // Frees the slot by hand in place of the death pass, so the next spawn takes it again. The new
  // ship has the same index but another generation, and that alone tells it from the target.
  w.free_slots.push_back(target);
  // If the spawn took another slot, the checks below would pass without testing anything.
  ASSERT_EQ(spawn(w, kHarvester, kBo, 0), target);
  combat::impacts(w);
  EXPECT_EQ(hull_lost(w, target), Fixed::zero());
  EXPECT_TRUE(events_of<event::Hit>(w).empty());
}

TEST(CombatImpacts, KillsCountAndSyndicateBountyOnCivilians) {
  struct Case {
    const char* what;
    std::uint16_t shooter_def;
    std::uint8_t shooter_owner;
    std::uint16_t victim_def;
    std::uint16_t kills_before;
    int shots;  // each one a kill once the hull is gone
    std::uint16_t kills_after;
    std::int64_t bounty;  // ore and gas each
  };
  // A kill is counted for each shot that leaves the hull at zero or below, so two shots on one
  // builder give two kills and twice the bounty of 40. The corvette brings none, as it is armed,
  // and a compact shooter gets none for a harvester. Starting from 65534, three kills stop at
  // 65535, the top of 16 bits, instead of wrapping to 1.
  const Case cases[] = {
      {"syndicate kills a harvester", kSyndicateLight, kCy, kHarvester, 0, 1, 1, 40},
      {"syndicate kills a builder twice over", kSyndicateLight, kCy, kBuilder, 0, 2, 2, 80},
      {"syndicate kills a corvette", kSyndicateLight, kCy, kLight, 0, 1, 1, 0},
      {"compact kills a harvester", kLight, kAda, kHarvester, 0, 1, 1, 0},
      {"kills saturate", kLight, kAda, kLight, 65534, 3, 65535, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world();
    const std::uint32_t gun = spawn(w, c.shooter_def, c.shooter_owner, 0);
    const std::uint32_t victim = spawn(w, c.victim_def, kBo, 500);
    w.entities[gun].kills = c.kills_before;
    const Fixed ore = w.players[c.shooter_owner].ore;
    const Fixed gas = w.players[c.shooter_owner].gas;
    // With a hull of 1, a hit of 5 kills through the strongest shield too: the cap of 0.7 still
    // lets 1.5 through.
    w.entities[victim].hull = metres(1);
    for (int i = 0; i < c.shots; ++i) w.projectiles.push_back(shot_at(w, gun, victim, metres(5)));
    w.projectiles.push_back(shot_at(w, gun, gun, Fixed::zero()));  // a miss on a living hull
    combat::impacts(w);
    EXPECT_EQ(w.entities[gun].kills, c.kills_after);
    EXPECT_EQ(w.players[c.shooter_owner].ore - ore, metres(c.bounty));
    EXPECT_EQ(w.players[c.shooter_owner].gas - gas, metres(c.bounty));
  }
}

TEST(CombatImpacts, DeadShooterGetsNoKill) {
  World w = make_world();
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  const std::uint32_t victim = spawn(w, kHarvester, kBo, 500);
  w.entities[victim].hull = metres(1);
  w.projectiles.push_back(shot_at(w, gun, victim, metres(5)));
  // The shot is already in flight when its shooter dies. It still lands with full effect, but
  // there is no living ship to credit, so the count in the old slot stays at 0.
  w.entities[gun].alive = false;
  combat::impacts(w);
  EXPECT_LE(w.entities[victim].hull, Fixed::zero());
  EXPECT_EQ(w.entities[gun].kills, 0);
}

// Ada's capture ship, ordered onto a ship of Bo's.
struct Boarding {
  World w = make_world();
  std::uint32_t ship = 0;
  std::uint32_t prize = 0;

  // The order is written straight into the entity, past World::apply. Boarding needs it: the count
  // runs only while the ship has an attack order on the prize.
  Boarding(std::uint16_t prize_def, std::int64_t distance) {
    ship = spawn(w, kCapture, kAda, 0);
    prize = spawn(w, prize_def, kBo, distance);
    w.entities[ship].order = order::Attack{w.entities[prize].id};
  }
  // Advances the clock before each call, so the first pass runs on tick 1. Events are cleared
  // every time, and what remains afterwards belongs to the last tick alone.
  void run(std::uint64_t ticks) {
    for (std::uint64_t i = 0; i < ticks; ++i) {
      ++w.tick;
      w.events.clear();
      combat::boarding(w);
    }
  }
};

TEST(CombatBoarding, LightHullIsCapturedOnTheHundredthTickInReach) {
  Boarding b(kLight, 450);
  Entity& p = b.w.entities[b.prize];
  // Everything a capture has to wipe is filled in first: admiral rank, target, current order and
  // queue. Otherwise the prize would go on with its former owner's plans.
  p.admiral = true;
  p.target = b.w.entities[b.ship].id;
  p.order = order::Hold{};
  p.order_queue.push_back(order::Idle{});
  b.run(99);
  EXPECT_EQ(b.w.entities[b.ship].boarding, 99u);
  EXPECT_EQ(b.w.entities[b.prize].owner, kBo);

  // The hundredth tick completes the count. The distance of 450 m is the farthest that still
  // counts as in reach; 451 m is refused in the next test.
  b.run(1);
  const Entity& won = b.w.entities[b.prize];
  EXPECT_EQ(won.owner, kAda);
  EXPECT_EQ(order_kind(won.order), OrderKind::Idle);
  EXPECT_TRUE(won.order_queue.empty());
  EXPECT_FALSE(won.target.has_value());
  EXPECT_FALSE(won.admiral);
  // The capture ship is used up by its success. Boarding only sets the hull to zero; taking the
  // ship out of the world is left to the death pass, which does not run here.
  EXPECT_EQ(b.w.entities[b.ship].hull, Fixed::zero());
  EXPECT_EQ(messages(b.w), std::vector<std::string>{"Enemy ship captured"});
  const auto effects = events_of<event::AbilityEffect>(b.w);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0], (event::AbilityEffect{kAda, 2, 0, metres(450), metres(0), metres(500)}));
}

TEST(CombatBoarding, CountRestartsOutOfReachOrWithoutAnOrder) {
  struct Case {
    const char* what;
    std::int64_t distance;
    std::uint16_t system;
    bool attack_order;
  };
  const Case cases[] = {
      {"451 m", 451, 0, true},
      {"another system", 100, 1, true},
      {"order given up", 100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boarding b(kHarvester, c.distance);
    b.w.entities[b.prize].system = c.system;
    // Starting from 60 separates a reset from a pause: a count that merely stopped would still
    // read 60 after the tick.
    b.w.entities[b.ship].boarding = 60;
    if (!c.attack_order) b.w.entities[b.ship].order = order::Hold{};
    b.run(1);
    EXPECT_EQ(b.w.entities[b.ship].boarding, 0u);
    EXPECT_EQ(b.w.entities[b.prize].owner, kBo);
  }
}

TEST(CombatBoarding, HullBeyondResearchGetsAHintEverySixtyTicks) {
  Boarding b(kBuilder, 100);  // medium armour: Boarding 1 needed
  int hints = 0;
  // Ticks 1 to 130 contain two multiples of 60, namely 60 and 120, hence two hints. Between them
  // the order stands and nothing is said.
  for (int i = 0; i < 130; ++i) {
    b.run(1);
    for (const std::string& m : messages(b.w)) {
      EXPECT_EQ(m, "Research Boarding to capture that hull");
      EXPECT_EQ(b.w.tick % 60, 0u);
      ++hints;
    }
  }
  EXPECT_EQ(hints, 2);
  EXPECT_EQ(b.w.entities[b.ship].boarding, 0u);
  EXPECT_EQ(b.w.entities[b.prize].owner, kBo);

  // One level is enough for medium armour. The refused ticks did not count, so the full hundred is
  // needed from here.
  b.w.players[kAda].research[static_cast<std::size_t>(ResearchKind::Boarding)] = 1;
  b.run(100);
  EXPECT_EQ(b.w.entities[b.prize].owner, kAda);
}

TEST(CombatTarget, AttackOrderSetsTheTargetOrEndsWhenItIsGone) {
  World w = make_world();
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  const std::uint32_t foe = spawn(w, kHarvester, kBo, 9000);
  Entity& e = w.entities[gun];
  e.order = order::Attack{w.entities[foe].id};
  // The queue holds an id that resolves to nothing and then a real order, to show that one call of
  // upkeep_target moves on by one order and does not skip ahead.
  e.order_queue = {order::Attack{EntityId{123456, 1}}, order::Hold{}};
  w.rebuild_grids();
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[foe].id);  // far out of reach, but ordered

  w.entities[foe].alive = false;
  // Set so that the end of the order can be seen to clear it: what follows from the queue was not
  // given automatically.
  w.entities[gun].auto_order = true;
  combat::upkeep_target(w, gun);
  EXPECT_EQ(order_kind(w.entities[gun].order), OrderKind::Attack);  // the garbage id, next
  EXPECT_FALSE(w.entities[gun].target.has_value());
  EXPECT_FALSE(w.entities[gun].auto_order);

  // The second call finds the dead id, gives that order up too and arrives at Hold, which empties
  // the queue.
  combat::upkeep_target(w, gun);
  EXPECT_EQ(order_kind(w.entities[gun].order), OrderKind::Hold);
  EXPECT_TRUE(w.entities[gun].order_queue.empty());
}

TEST(CombatTarget, SearchReachDependsOnOrder) {
  struct Case {
    const char* what;
    std::uint16_t def;
    Order order;
    std::int64_t foe_at;
    bool found;
  };
  // The corvette separates the two reaches, 1750 m for its guns and 4500 m for its sensors, so a
  // foe at 3000 m is found only by orders that search to sensor range. The turret is idle and sees
  // 4500 m as well, yet stops at its gun's 3500 m. Both limits are inclusive.
  const std::vector<Case> cases = {
      {"idle sees to sensor range", kLight, order::Idle{}, 4500, true},
      {"idle, beyond sensors", kLight, order::Idle{}, 4501, false},
      {"attack-move sees to sensor range", kLight, order::Move{true, 0, {}, {}}, 3000, true},
      {"plain move only to weapon range", kLight, order::Move{false, 0, {}, {}}, 3000, false},
      {"plain move within weapon range", kLight, order::Move{false, 0, {}, {}}, 1750, true},
      {"hold only to weapon range", kLight, order::Hold{}, 1751, false},
      {"harvest only to weapon range", kLight, order::Harvest{}, 1751, false},
      {"platform only to weapon range", kTurret, order::Idle{}, 3501, false},
      {"platform within weapon range", kTurret, order::Idle{}, 3500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world();
    w.tick = 4;  // slot 0 searches on ticks divisible by 4
    const std::uint32_t gun = spawn(w, c.def, kAda, 0);
    const std::uint32_t foe = spawn(w, kHarvester, kBo, 0, c.foe_at);
    w.entities[gun].order = c.order;
    w.rebuild_grids();
    combat::upkeep_target(w, gun);
    EXPECT_EQ(w.entities[gun].target == w.entities[foe].id, c.found);
  }
}

TEST(CombatTarget, SearchesAreSpreadOverFourTicksBySlot) {
  World w = make_world();
  spawn(w, kHarvester, kAda, -5000);  // slot 0
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);  // slot 1
  const std::uint32_t foe = spawn(w, kHarvester, kBo, 1000);
  w.rebuild_grids();
  // The pattern fits a search when tick plus slot is divisible by 4. Slot 1 gives 5, 6 and 7 on
  // these ticks and reaches 8 on tick 7. Slot 0 searches on 4 and 8, which is why other tests set
  // those ticks.
  for (std::uint64_t tick : {4u, 5u, 6u}) {
    w.tick = tick;
    combat::upkeep_target(w, gun);
    EXPECT_FALSE(w.entities[gun].target.has_value()) << tick;
  }
  w.tick = 7;
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[foe].id);
}

TEST(CombatTarget, PrefersArmedThenNearerThenLowestSlot) {
  World w = make_world();
  w.tick = 4;
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  // The nearest enemy is unarmed, so choosing by distance alone would pick it and fail the test.
  spawn(w, kHarvester, kBo, 500);
  spawn(w, kLight, kBo, 0, -3000);  // armed, farther
  const std::uint32_t armed_near_a = spawn(w, kLight, kCy, 0, 2000);
  spawn(w, kLight, kBo, 2000);  // as near as the one before, higher slot
  spawn(w, kLight, kAda, 100);  // own
  const std::uint32_t hidden = spawn(w, kLight, kBo, 0, 1600);
  w.entities[hidden].cloaked = true;  // 1600 m from anything of Ada's: not detected
  w.rebuild_grids();
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[armed_near_a].id);

  w.entities[armed_near_a].jump_timer = 5;  // in transit: the unit lets it go
  w.entities[hidden].cloaked = false;
  // Slot 0 searches again on tick 8. With the former target gone and the cloak off, the ship at
  // 1600 m beats the remaining one at 2000 m.
  w.tick = 8;
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[hidden].id);
}

TEST(CombatTarget, KeepsATargetWithinSightAndDropsOneBeyond) {
  World w = make_world();
  w.tick = 5;  // not a search tick for slot 0
  const std::uint32_t gun = spawn(w, kLight, kAda, 0);
  const std::uint32_t foe = spawn(w, kHarvester, kBo, 4500);
  const std::uint32_t other = spawn(w, kLight, kBo, 1000);
  w.entities[gun].target = w.entities[foe].id;
  w.rebuild_grids();
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[foe].id);  // the armed one nearer does not matter

  w.entities[foe].pos.x = metres(4501);
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[foe].id);  // dropped only on a search tick
  // On the search tick one call does both steps: it lets go of the foe at 4501 m and picks the
  // armed ship at 1000 m.
  w.tick = 8;
  combat::upkeep_target(w, gun);
  EXPECT_EQ(w.entities[gun].target, w.entities[other].id);
}

TEST(CombatTarget, EnemyGateAcrossTheLaneIsShotAtAsIfAThousandMetresAway) {
  struct Case {
    const char* what;
    std::int64_t gate_y;  // from the far mouth at (-10000, 0)
    std::uint8_t gate_owner;
    bool found;
  };
  const Case cases[] = {
      {"gate 1500 m from the mouth", 1500, kBo, true},
      {"gate 1501 m from the mouth", 1501, kBo, false},
      {"allied gate", 100, kAda, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = make_world();
    w.tick = 8;
    // The launcher reaches 4500 m. The ship and the gate stand in different systems, so the plain
    // distance between their coordinates means nothing, and the lane mouths are what links them.
    const std::uint32_t line = spawn(w, kLine, kAda, 7500);  // 2500 m from its mouth
    const std::uint32_t gate = spawn(w, kGate, c.gate_owner, -10000, c.gate_y, 1);
    w.rebuild_grids();
    combat::upkeep_target(w, line);
    ASSERT_EQ(w.entities[line].target == w.entities[gate].id, c.found);
    if (!c.found) continue;

    combat::fire(w);
    const auto fired = events_of<event::WeaponFired>(w);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].flight_ticks, 4u);  // kind 2 over 1000 m
    // Only the direction is taken from the two positions, although they belong to different
    // systems. The shot is drawn 1000 m along it, the same distance that gave the flight time.
    const Vec2 end = w.entities[line].pos +
                     (w.entities[gate].pos - w.entities[line].pos).normalized() * 1000;
    EXPECT_EQ(fired[0].to_x, end.x);
    EXPECT_EQ(fired[0].to_y, end.y);
    // Fired on tick 8 with a flight of 4, the shots land on 12, 13 and 14. They must reach the
    // gate in system 1 although they were fired from system 0.
    for (w.tick = 9; w.tick <= 14; ++w.tick) combat::impacts(w);
    EXPECT_GT(hull_lost(w, gate), Fixed::zero());

    // Kept across the lane on the next upkeep.
    w.tick = 15;
    // Tick 15 is not a search tick for slot 0, so this passes through the check that keeps a
    // target, not through a new search.
    combat::upkeep_target(w, line);
    EXPECT_EQ(w.entities[line].target, w.entities[gate].id);
  }
}

TEST(CombatTick, TwoShipsFightItOutThroughTheTick) {
  World w = make_world();
  const std::uint32_t heavy = spawn(w, 7, kAda, 0);
  const std::uint32_t light = spawn(w, kLight, kBo, 1500);
  // Hold keeps both ships where they are, 1500 m apart and so inside the corvette's 1750 m range.
  w.entities[heavy].order = order::Hold{};
  w.entities[light].order = order::Hold{};
  bool destroyed = false;
  // The limit of 2000 ticks ends the test with a failure if neither ship can destroy the other,
  // instead of looping forever.
  for (int i = 0; i < 2000 && !destroyed; ++i) {
    w.tick_once({});
    destroyed = !events_of<event::Destroyed>(w).empty();
  }
  ASSERT_TRUE(destroyed);
  EXPECT_FALSE(w.entities[light].alive);
  EXPECT_TRUE(w.entities[heavy].alive);
  // Both guns' shots land in the same tick; the one that lands on the wreck counts again.
  EXPECT_EQ(w.entities[heavy].kills, 2);
  // The winner must be damaged too, or the fight was one-sided and the corvette's fire was not
  // tested.
  EXPECT_LT(w.entities[heavy].hull, w.def_of(w.entities[heavy]).hull);
}

}  // namespace
}  // namespace qv::combat_cases

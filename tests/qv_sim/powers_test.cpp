// Commander powers: cooldowns and texts, the orbital strike's fall-off, the EMP, the emergency
// warp's charge and arrival, reinforcements, and who may call them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/entity_at.h"
#include "qv_sim/fixtures.h"
#include "qv_sim/powers.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

using test::at;
using test::metres;
using test::shared_defs;

constexpr std::uint16_t kHarvester = 1;
constexpr std::uint16_t kLight = 4;
constexpr std::uint16_t kLine = 5;
constexpr std::uint16_t kHub = 10;
constexpr std::uint16_t kRefinery = 11;  // unarmed, 2000 hull: takes a full strike and lives

// Two empty systems; player 0 (the caller) and 2 are allies, player 1 the enemy. Player 0 holds
// one power of the given kind and level.
World power_world(PowerKind kind, std::uint8_t level) {
  test::Scene scene;
  scene.systems = test::empty_systems(2);
  scene.players = test::allies_and_enemy();
  World w = test::world_of(scene);
  w.players[0].powers = {PowerSlot{0, level, static_cast<std::uint8_t>(kind)}};
  return w;
}

EntityId put(World& w, std::uint16_t def, std::uint8_t owner, Fixed x, Fixed y,
             std::uint16_t system = 0) {
  return w.spawn(def, owner, system, x, y);
}

// Player 0 calls the power in slot 0. This goes through apply instead of a whole tick, so the
// clock stays where the test set it and due strikes land only when the test runs them.
void call(World& w, std::uint16_t system, Fixed x, Fixed y, std::vector<EntityId> units = {}) {
  w.apply(Command{std::move(units), cmd::Power{0, system, x, y}, 0});
}

// Copies the power effects out of the event list in the order they were raised, so the result
// outlives a later events.clear().
std::vector<event::PowerEffect> power_effects(const World& w) {
  std::vector<event::PowerEffect> out;
  for (const Event& e : w.events) {
    if (const auto* p = std::get_if<event::PowerEffect>(&e)) out.push_back(*p);
  }
  return out;
}

TEST(Powers, CooldownLosesASixthPerLevelForTwoLevels) {
  struct Case {
    PowerKind kind;
    std::uint32_t secs[3];
  };
  // Each step down is a sixth of the level 0 time: 180 s loses 30 s per level, 240 s loses 40 s.
  const Case cases[] = {
      {PowerKind::OrbitalStrike, {180, 150, 120}},
      {PowerKind::EmpPulse, {150, 125, 100}},
      {PowerKind::EmergencyWarp, {120, 100, 80}},
      {PowerKind::Reinforcements, {240, 200, 160}},
  };
  for (const Case& c : cases) {
    const auto k = static_cast<std::uint8_t>(c.kind);
    for (std::uint8_t level = 0; level < 3; ++level) {
      EXPECT_EQ(powers::cooldown_secs(k, level), c.secs[level]) << int{k} << " " << int{level};
    }
    // Levels past 2 count as 2, so the cooldown stops shrinking instead of running towards zero.
    EXPECT_EQ(powers::cooldown_secs(k, 3), c.secs[2]);
    EXPECT_EQ(powers::cooldown_secs(k, 255), c.secs[2]);
  }
}

TEST(Powers, DescriptionsGrowWithTheLevel) {
  EXPECT_EQ(powers::describe(0, 1),
            "Marks a spot; 3 s later a lance from orbit hits everything there: 520 damage at the "
            "centre, falling off to the edge of a 1400 m circle.");
  EXPECT_EQ(powers::describe(1, 2),
            "Every enemy ship and turret within 2100 m is stunned for 10 s.");
  EXPECT_EQ(powers::describe(2, 0),
            "Your selected ships (up to 12) charge for 2 s, then jump home to your HQ.");
  EXPECT_EQ(powers::describe(3, 1), "3 line ships and 3 corvettes arrive at your HQ.");
  // An unknown kind falls back to the text of kind 0.
  EXPECT_EQ(powers::describe(9, 0), powers::describe(0, 0));
}

TEST(OrbitalStrike, LandsSixtyTicksLaterFullInTheInnerThirdAQuarterAtTheRim) {
  struct Target {
    Fixed distance;
    Fixed damage_at_level_0;
    Fixed damage_at_level_1;  // r 1400 m, r/3 466.67 m, 520 damage
  };
  // The smallest step a Fixed can take, used to show that the rim itself is still hit and the next
  // representable distance is not.
  const Fixed raw1 = Fixed::from_raw(1);
  // Damage is full up to a third of the radius, then falls in a straight line to a quarter at the
  // rim. At level 0 (1200 m, 400 damage) 800 m is halfway from 400 to 1200, so 400 - 300 / 2 =
  // 250. At level 1, 800 m gives 520 - 390 * 333.33 / 933.33, about 380.71; the raw values include
  // the small rounding of the fixed-point fall-off.
  const Target targets[] = {
      {metres(0), metres(400), metres(520)},
      {metres(400), metres(400), metres(520)},
      {metres(800), metres(250), Fixed::from_raw(24951160)},  // about 380.72
      {metres(1200), metres(100), Fixed::from_raw(13996840)},  // about 213.57
      {metres(1200) + raw1, Fixed::zero(), Fixed::from_raw(13996840)},
      {metres(1400), Fixed::zero(), metres(130)},
      {metres(1400) + raw1, Fixed::zero(), Fixed::zero()},
  };
  for (const std::uint8_t level : {0, 1}) {
    World w = power_world(PowerKind::OrbitalStrike, level);
    const Fixed px = metres(3000);
    const Fixed py = metres(-2000);
    std::vector<EntityId> enemies;
    // The targets lie along the x axis, so their distance from the centre is exactly the one in
    // the table.
    for (const Target& t : targets) enemies.push_back(put(w, kRefinery, 1, px + t.distance, py));
    // These three stand on the very centre, where a hit would do full damage, so only owner,
    // alliance or system can spare them.
    const EntityId own = put(w, kRefinery, 0, px, py);
    const EntityId ally = put(w, kRefinery, 2, px, py);
    const EntityId elsewhere = put(w, kRefinery, 1, px, py, 1);
    const Fixed full = w.defs->unit(kRefinery).hull;

    w.tick = 100;
    call(w, 0, px, py);
    const Fixed radius = metres(level == 0 ? 1200 : 1400);
    // The third value tells the two stages apart: 0 when the spot is marked, 1 when the strike
    // lands.
    EXPECT_EQ(power_effects(w), (std::vector<event::PowerEffect>{{0, 0, 0, 0, radius, px, py}}));
    ASSERT_EQ(w.strikes.size(), 1u);
    EXPECT_EQ(w.strikes[0].due, 160u);
    // Time runs at 20 ticks a second, so level 0 is ready again at 100 + 20 * 180 = 3700. The
    // cooldown starts at the call, not at the impact.
    EXPECT_EQ(w.players[0].powers[0].ready, 100u + 20u * powers::cooldown_secs(0, level));

    w.events.clear();
    w.tick = 159;
    powers::run_due_strikes(w);
    EXPECT_EQ(at(w, enemies[0]).hull, full) << "not yet";
    w.tick = 160;
    powers::run_due_strikes(w);
    EXPECT_TRUE(w.strikes.empty());
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      const Fixed dealt = level == 0 ? targets[i].damage_at_level_0 : targets[i].damage_at_level_1;
      // The refinery's hull exceeds the largest hit, so the loss equals the whole damage and is
      // never cut short by a hull reaching zero.
      EXPECT_EQ(full - at(w, enemies[i]).hull, dealt)
          << "level " << int{level} << " at " << targets[i].distance.to_string() << " m";
      // A target outside the circle must not even be marked as hit, so its last_hit keeps the
      // initial 0.
      EXPECT_EQ(at(w, enemies[i]).last_hit, dealt == Fixed::zero() ? 0u : 160u);
    }
    EXPECT_EQ(at(w, own).hull, full);
    EXPECT_EQ(at(w, ally).hull, full);
    EXPECT_EQ(at(w, elsewhere).hull, full);
    EXPECT_EQ(power_effects(w), (std::vector<event::PowerEffect>{{0, 0, 1, 0, radius, px, py}}));
  }
}

TEST(OrbitalStrike, NeedsASystemThatExistsAndAReadyPower) {
  World w = power_world(PowerKind::OrbitalStrike, 0);
  w.tick = 50;
  // The world has systems 0 and 1 only. A refused call must leave the power ready as well as store
  // no strike.
  call(w, 2, metres(0), metres(0));
  EXPECT_TRUE(w.strikes.empty());
  EXPECT_EQ(w.players[0].powers[0].ready, 0u);

  // Both ends of the raw number range are accepted as a target, so the distance arithmetic at
  // impact has to cope with them without wrapping round to a nearby point.
  call(w, 0, Fixed::from_raw(INT64_MIN), Fixed::from_raw(INT64_MAX));
  ASSERT_EQ(w.strikes.size(), 1u);
  call(w, 0, metres(0), metres(0));  // cooling down
  EXPECT_EQ(w.strikes.size(), 1u);
  // This refinery sits at the origin, where the refused second call aimed; damage here would mean
  // that call was stored or that the first strike's distance wrapped.
  put(w, kRefinery, 1, metres(0), metres(0));
  w.tick = 110;
  powers::run_due_strikes(w);  // lands far outside the system without harm
  EXPECT_EQ(w.entities.back().hull, w.defs->unit(kRefinery).hull);
}

TEST(EmpPulse, StunsArmedEnemiesAndWarshipsKeepingLongerStuns) {
  World w = power_world(PowerKind::EmpPulse, 1);  // 1800 m, 160 ticks
  const EntityId long_stun = put(w, kLight, 1, metres(100), metres(0));
  // A stun is raised to the pulse's length but never shortened: 200 stays 200, while the 50 below
  // becomes 160.
  at(w, long_stun).stun = 200;
  const EntityId short_stun = put(w, kLight, 1, metres(0), metres(100));
  at(w, short_stun).stun = 50;
  const EntityId edge = put(w, kLine, 1, metres(1800), metres(0));
  const EntityId beyond = put(w, kLine, 1, metres(1800) + Fixed::from_raw(1), metres(0));
  // Placed at the centre so that being unarmed, not distance, is what spares it.
  const EntityId unarmed = put(w, kHarvester, 1, metres(0), metres(0));
  const EntityId in_transit = put(w, kLight, 1, metres(-100), metres(0));
  // A running jump timer gives no shelter from the pulse.
  at(w, in_transit).jump_timer = 30;
  const EntityId ally = put(w, kLight, 2, metres(0), metres(0));
  w.tick = 7;
  call(w, 0, metres(0), metres(0));
  EXPECT_EQ(at(w, long_stun).stun, 200u);
  EXPECT_EQ(at(w, short_stun).stun, 160u);
  EXPECT_EQ(at(w, edge).stun, 160u);
  EXPECT_EQ(at(w, beyond).stun, 0u);
  EXPECT_EQ(at(w, unarmed).stun, 0u);
  EXPECT_EQ(at(w, in_transit).stun, 160u);
  EXPECT_EQ(at(w, ally).stun, 0u);
  // The pulse works within the call itself, so its only effect already carries stage 1 and no
  // strike has to be run.
  EXPECT_EQ(power_effects(w), (std::vector<event::PowerEffect>{
                                  {0, 1, 1, 0, metres(1800), metres(0), metres(0)}}));
  EXPECT_EQ(w.players[0].powers[0].ready, 7u + 20u * 125u);
}

// The warp's HQ stands in system 1; the ships wait in system 0.
struct WarpWorld {
  // Must be declared before hq, whose initialiser spawns into this world; members are initialised
  // in declaration order.
  World w = power_world(PowerKind::EmergencyWarp, 0);
  EntityId hq = put(w, kHub, 0, metres(5000), metres(-3000), 1);
};

TEST(EmergencyWarp, OnlyPlatformsAndDronesSelectedDoesNothingAndCostsNothing) {
  WarpWorld s;
  const EntityId refinery = put(s.w, kRefinery, 0, metres(0), metres(0));
  const EntityId drone = put(s.w, kLight, 0, metres(0), metres(0));
  at(s.w, drone).parent = s.hq;
  const EntityId enemy = put(s.w, kLight, 1, metres(0), metres(0));
  // Nothing in this selection can warp: two platforms, a drone (it has a parent) and another
  // player's ship. With no ship left the call ends before the cooldown starts.
  call(s.w, 0, metres(0), metres(0), {s.hq, refinery, drone, enemy});
  EXPECT_TRUE(s.w.strikes.empty());
  EXPECT_TRUE(s.w.events.empty());
  EXPECT_EQ(s.w.players[0].powers[0].ready, 0u);
}

TEST(EmergencyWarp, TakesTwelveShipsAtLevelZeroToRingSlotsAroundTheHq) {
  WarpWorld s;
  std::vector<EntityId> ships;
  for (int i = 0; i < 30; ++i) ships.push_back(put(s.w, kLight, 0, metres(100 * i), metres(0)));
  // Gives the first ship an order, a queue, a target and a velocity, so that the checks after the
  // jump can tell that each was cleared.
  Entity& first = at(s.w, ships[0]);
  first.order = order::Move{true, 0, metres(9000), metres(0)};
  first.order_queue.push_back(order::Hold{});
  first.target = ships[29];
  first.vel = Vec2::from_int(5, 5);
  s.w.tick = 300;
  call(s.w, 0, metres(0), metres(0), ships);
  ASSERT_EQ(s.w.strikes.size(), 1u);
  EXPECT_EQ(s.w.strikes[0].due, 340u);
  // The limit of 12 keeps the first ships in the order they were selected; the other 18 stay
  // behind.
  EXPECT_EQ(s.w.strikes[0].units, std::vector<EntityId>(ships.begin(), ships.begin() + 12));
  EXPECT_EQ(s.w.players[0].powers[0].ready, 300u + 20u * 120u);
  const auto charging = power_effects(s.w);
  ASSERT_EQ(charging.size(), 12u);
  // Each ship taken raises its own charging effect where it stands. For ship 3 the first 300 m is
  // the effect's radius and the second its x of 100 * 3.
  EXPECT_EQ(charging[3], (event::PowerEffect{0, 2, 0, 0, metres(300), metres(300), metres(0)}));

  s.w.events.clear();
  s.w.tick = 340;
  powers::run_due_strikes(s.w);
  const Vec2 hq{metres(5000), metres(-3000)};
  for (std::size_t i = 0; i < ships.size(); ++i) {
    const Entity& e = at(s.w, ships[i]);
    if (i < 12) {
      EXPECT_EQ(e.system, 1);
      // Ring slots start at 4 here, so ships 0 to 11 take slots 4 to 15.
      EXPECT_EQ(e.pos, hq + defs::ring_offset(static_cast<std::uint32_t>(i) + 4, metres(450)))
          << "ship " << i;
      EXPECT_EQ(e.jump_timer, 20);
    } else {
      EXPECT_EQ(e.system, 0);
      EXPECT_EQ(e.jump_timer, 0);
    }
  }
  // Orders and target refer to the system left behind, so they must not survive the jump.
  EXPECT_EQ(first.order, Order(order::Idle{}));
  EXPECT_TRUE(first.order_queue.empty());
  EXPECT_EQ(first.target, std::nullopt);
  EXPECT_EQ(first.vel, Vec2::zero());
  EXPECT_EQ(power_effects(s.w), (std::vector<event::PowerEffect>{
                                    {0, 2, 1, 1, metres(1200), hq.x, hq.y}}));
}

TEST(EmergencyWarp, ShipsLostDuringTheChargeKeepTheirSlotsAndAnHqLostStopsTheJump) {
  for (const bool hq_lost : {false, true}) {
    WarpWorld s;
    const EntityId a = put(s.w, kLight, 0, metres(0), metres(0));
    const EntityId b = put(s.w, kLight, 0, metres(100), metres(0));
    call(s.w, 0, metres(0), metres(0), {a, b});
    // The strike still holds this id when it falls due, so the landing has to skip units that died
    // meanwhile.
    at(s.w, a).alive = false;
    if (hq_lost) at(s.w, s.hq).alive = false;
    s.w.events.clear();
    s.w.tick = 40;
    powers::run_due_strikes(s.w);
    // The strike is used up even when the lost HQ leaves it nowhere to send the ships.
    EXPECT_TRUE(s.w.strikes.empty());
    if (hq_lost) {
      EXPECT_EQ(at(s.w, b).system, 0);
      EXPECT_EQ(at(s.w, b).pos, Vec2::from_int(100, 0));
      EXPECT_TRUE(s.w.events.empty());
    } else {
      EXPECT_EQ(at(s.w, b).system, 1);
      // Ship b was second in the selection and keeps slot 1 + 4 = 5; the loss of a does not move
      // it up to 4.
      EXPECT_EQ(at(s.w, b).pos, Vec2::from_int(5000, -3000) + defs::ring_offset(5, metres(450)));
      EXPECT_EQ(power_effects(s.w).size(), 1u);
    }
  }
}

TEST(Reinforcements, LineShipsThenCorvettesOnTheRingAroundTheHq) {
  World w = power_world(PowerKind::Reinforcements, 1);
  put(w, kHub, 0, metres(100), metres(100), 1);  // unfinished: not the HQ
  // The unfinished hub comes first in the entity list, so taking the first hub found would send
  // the ships to the wrong place.
  w.entities.back().progress = Fixed::from_raw(1000);
  const Vec2 hq{metres(-4000), metres(2500)};
  put(w, kHub, 0, hq.x, hq.y, 1);
  // Counted after both hubs are placed, so entity before + k is the k-th arrival.
  const std::size_t before = w.entities.size();
  w.tick = 12;
  // The point and system of the call play no part: the ships appear at the HQ in system 1.
  call(w, 0, metres(0), metres(0));
  ASSERT_EQ(w.entities.size(), before + 6);
  for (std::size_t k = 0; k < 6; ++k) {
    const Entity& e = w.entities[before + k];
    EXPECT_EQ(e.def, k < 3 ? kLine : kLight);
    EXPECT_EQ(e.owner, 0);
    EXPECT_EQ(e.system, 1);
    // Line ships take ring slots 3 to 5 and corvettes 6 to 8.
    EXPECT_EQ(e.pos, hq + defs::ring_offset(static_cast<std::uint32_t>(k) + 3, metres(500)));
    EXPECT_EQ(e.jump_timer, 20);
    EXPECT_EQ(e.order, Order(order::Idle{}));
  }
  EXPECT_EQ(power_effects(w), (std::vector<event::PowerEffect>{
                                  {0, 3, 1, 1, metres(1500), hq.x, hq.y}}));
  EXPECT_EQ(w.players[0].powers[0].ready, 12u + 20u * 200u);
}

TEST(Powers, NothingHappensWithoutAnHqForReinforcementsOrForADeadPlayer) {
  World w = power_world(PowerKind::Reinforcements, 0);
  const std::size_t before = w.entities.size();
  call(w, 0, metres(0), metres(0));
  EXPECT_EQ(w.entities.size(), before);
  EXPECT_EQ(w.players[0].powers[0].ready, 0u) << "stays ready without an HQ";

  World dead = power_world(PowerKind::EmpPulse, 0);
  // Stands at the centre of the pulse, so it would be stunned if a dead player's call still went
  // through.
  const EntityId enemy = put(dead, kLight, 1, metres(0), metres(0));
  dead.players[0].alive = false;
  call(dead, 0, metres(0), metres(0));
  EXPECT_EQ(at(dead, enemy).stun, 0u);
  EXPECT_EQ(dead.players[0].powers[0].ready, 0u);
}

}  // namespace
}  // namespace qv

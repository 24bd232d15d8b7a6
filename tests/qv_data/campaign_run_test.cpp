// Campaign missions played headless: every variant runs, scripted wins and losses, difficulty
// scaling of waves and the protected groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"
#include "qv_data/campaign/describe.h"
#include "qv_data/campaign/soak.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace qv::campaign {
namespace {

// One const set of definitions is shared by every world and soak run below, so it is built once
// and not per mission.
const std::shared_ptr<const Defs>& defs() {
  static const auto d = std::make_shared<const Defs>(data::build_defs());
  return d;
}

// The world stores its mission result as a byte, so the enum values are cast once here for the
// comparisons.
constexpr auto kRunning = static_cast<std::uint8_t>(MissionResult::Running);
constexpr auto kWon = static_cast<std::uint8_t>(MissionResult::Won);
constexpr auto kLost = static_cast<std::uint8_t>(MissionResult::Lost);

// The tick is an absolute target, not a duration, and the world gets no commands on the way. A
// target already reached does nothing.
void run_to(World& w, std::uint64_t tick) {
  while (w.tick < tick) w.tick_once({});
}

std::size_t count_of(const World& w, std::uint8_t owner, std::uint8_t category,
                     std::uint16_t system) {
  std::size_t n = 0;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == owner && e.system == system && w.def_of(e).category == category) ++n;
  }
  return n;
}

// Looks up the category for the player's own faction and sets the units in a row in system 0, 600
// apart: x is -9000, then -8400. A failed ASSERT here leaves only this helper, not the calling
// test.
void spawn_complete(World& w, std::uint8_t owner, std::uint8_t category, std::size_t n) {
  const auto def = w.defs->def_for(w.players[owner].faction, category);
  ASSERT_TRUE(def);
  for (std::size_t i = 0; i < n; ++i) {
    w.spawn(*def, owner, 0, Fixed::from_int(-9000 + 600 * static_cast<std::int64_t>(i)),
            Fixed::from_int(-9000));
  }
}

// Empties the hulls but leaves the alive flags to the simulation, so the world has to tick before
// the losses count.
void destroy_all_of(World& w, std::uint8_t owner) {
  for (Entity& e : w.entities) {
    if (e.alive && e.owner == owner) e.hull = Fixed::from_int(0);
  }
}

// Every distinct mission record of every branch, at one difficulty and a short stretch of play:
// the whole soak (three difficulties, 18,000 ticks) is the campaign_soak program's.
TEST(CampaignRun, EveryVariantRunsTheSameTwiceAndFiresItsTimedTriggers) {
  constexpr std::uint64_t kTicks = 800;
  std::set<std::string> seen;
  for (const Mission& m : all_mission_variants()) {
    // Variants repeat missions that a choice left unchanged; the described text is the identity
    // that lets each distinct record run once.
    if (!seen.insert(describe(m)).second) continue;
    const SoakReport a = soak_mission(defs(), m, 80, kTicks);
    const SoakReport b = soak_mission(defs(), m, 80, kTicks);
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(a.faults.empty()) << m.title << ": " << a.faults.front();
    EXPECT_EQ(a.hash, b.hash) << m.title;
  }
  // More distinct records than missions shows that the choices really do alter some of them.
  EXPECT_GT(seen.size(), kMissionCount);
}

TEST(CampaignRun, FirstLightIsWonOnlyOnceAllFiveObjectivesAreDone) {
  World w = World::from_mission(defs(), *mission_at({}, 0), 100);
  run_to(w, 40);
  // The den falls first and the building goals are met afterwards, so the running result in
  // between proves that no single objective decides the mission.
  destroy_all_of(w, 1);
  run_to(w, 80);
  ASSERT_EQ(w.mission->result, kRunning);
  EXPECT_TRUE(w.mission->objectives[4].done);  // the den alone does not win

  spawn_complete(w, 0, refinery, 1);
  spawn_complete(w, 0, light_yard, 1);
  spawn_complete(w, 0, light, 2);  // with the two it starts with
  run_to(w, 100);
  EXPECT_EQ(w.mission->result, kRunning);  // still no gate
  spawn_complete(w, 0, gate, 1);
  run_to(w, 120);
  EXPECT_EQ(w.mission->result, kWon);
  EXPECT_EQ(w.outcome, w.players[0].team);
}

TEST(CampaignRun, SmugglersRunIsLostWithTheConvoy) {
  World w = World::from_mission(defs(), *mission_at({}, 1), 100);
  run_to(w, 60);  // the convoy spawns at second 3
  // Tick 60 is second 3. Without this check a convoy that never spawned would leave the loop below
  // with nothing to destroy.
  ASSERT_EQ(mission::group_ids(*w.mission, 1).size(), 3u);
  for (EntityId id : mission::group_ids(*w.mission, 1)) w.entity_mut(id)->hull = Fixed::from_int(0);
  run_to(w, 80);
  EXPECT_TRUE(w.mission->objectives[0].failed);
  EXPECT_EQ(w.mission->result, kLost);
  EXPECT_EQ(w.outcome, kOutcomeMissionLost);
}

// The first raid of Smugglers' Run: four light ships at the lane mouth in system 0 at second 90.
TEST(CampaignRun, EnemyWavesThinWithDifficulty) {
  // Each pair is a percentage and the ships left of four: 55 gives 2.2 and so 2, 80 gives 3.2 and
  // so 3.
  for (const auto& [percent, expected] :
       std::vector<std::pair<std::uint32_t, std::size_t>>{{55, 2}, {80, 3}, {100, 4}}) {
    World w = World::from_mission(defs(), *mission_at({}, 1), percent);
    // Stops at tick 1799, one short of second 90, so the single tick below is the one that spawns
    // the raid.
    run_to(w, 90 * 20 - 1);
    // Enemy light ships already in the system are subtracted, so only the new arrivals are
    // compared.
    const std::size_t before = count_of(w, 1, light, 0);
    w.tick_once({});
    EXPECT_EQ(count_of(w, 1, light, 0) - before, expected) << percent;
  }
}

TEST(CampaignRun, ProtectedGroupsSurviveLethalDamage) {
  struct Case {
    std::uint32_t bits;
    std::uint64_t index;
    std::uint8_t group;
  };
  const Case cases[] = {{0, 9, 60}, {0, 19, 140}, {0, 34, 70}, {0x100, 37, 33}, {0, 51, 50}};
  for (const Case& c : cases) {
    // Only byte 1 of the bits is used, as the value for key 21: 0x100 becomes 1 and 0 becomes 0.
    std::vector<Choice> choices = {{21, static_cast<std::uint8_t>(c.bits >> 8)}};
    World w = World::from_mission(defs(), *mission_at(choices, c.index), 100);
    run_to(w, 40);
    const std::vector<EntityId> ids = mission::group_ids(*w.mission, c.group);
    // An empty group would pass the loop below without checking anything.
    ASSERT_FALSE(ids.empty()) << c.index;
    Command lethal;
    lethal.player = 0;
    lethal.kind = cmd::SetGroupHull{c.group, 0};
    // The command arrives in the first tick, and a second one follows so that a delayed death
    // would also be seen.
    w.tick_once({lethal});
    w.tick_once({});
    for (EntityId id : ids) {
      const Entity* e = w.entity(id);
      ASSERT_NE(e, nullptr) << c.index;
      EXPECT_EQ(e->hull, Fixed::one()) << c.index;
    }
    // A hull held at 1 keeps the group from counting as dead, so conditions built on its death
    // stay false.
    EXPECT_FALSE(mission::eval_condition(w, group_dead(c.group), *w.mission)) << c.index;
  }
}

}  // namespace
}  // namespace qv::campaign

// Mission conditions, mission groups and the places a mission names on the map.
#include <gtest/gtest.h>

#include <memory>

#include "qv_sim/world.h"
#include "qv_sim/fixtures.h"

namespace qv::mission_condition_cases {
namespace {

using test::metres;

Body body_at(std::int64_t x, std::int64_t y, std::int64_t radius) {
  Body b;
  b.pos = Vec2::from_int(x, y);
  b.radius = metres(radius);
  b.slots = 8;
  return b;
}

// System 0 has three bodies whose index order is not their distance order; system 1 has none;
// one lane joins systems 0 and 2 (none joins 0 and 1). Two players of faction 0, teams 0 and 1.
World placement_world() {
  test::Scene scene;
  scene.systems = test::empty_systems(3, 18000);
  // The distances from the centre are 12000, 5000 and 8000 m, so from nearest to farthest the
  // indices are 1, 2, 0. Rank and index therefore disagree for the body ranks tested below.
  scene.systems[0].bodies = {body_at(12000, 0, 1000), body_at(0, 5000, 800),
                             body_at(-8000, 0, 1200)};
  scene.lanes = {test::lane(0, Vec2::from_int(0, -10000), 2, Vec2::from_int(10000, 0))};
  scene.starts = {{0, Vec2::from_int(100, 200)}, {2, Vec2::from_int(-300, 0)}};
  scene.players = {{"Ana", false, 0, 0}, {"Bo", true, 0, 1}};
  return test::world_of(scene);
}

std::uint16_t def_of(UnitCategory c) { return test::fixture_def(c); }

EntityId spawn(World& w, UnitCategory c, std::uint8_t owner, std::uint16_t system = 0,
               std::int64_t x = 0, std::int64_t y = 0) {
  return w.spawn(def_of(c), owner, system, metres(x), metres(y));
}

// Clears the flag without a death pass. The id stays in the mission's groups, which is what the
// tests about dead members need.
void kill(World& w, EntityId id) { w.entity_mut(id)->alive = false; }

Condition not_(Condition c) { return {cond::Not{std::move(c)}}; }

// The default state has no groups and no choices; conditions that depend on either need a state
// passed in.
bool met(const World& w, const Condition& c, const MissionState& st = {}) {
  return mission::eval_condition(w, c, st);
}

TEST(Conditions, ElapsedCountsWholeSecondsAndEveryNotFlips) {
  World w = placement_world();
  const Condition ten{cond::Elapsed{10}};
  struct Case {
    Condition c;
    std::uint64_t tick;
    bool expected;
  };
  // A second is 20 ticks, so 30 seconds are reached at tick 600 and not at 599. The nested rows
  // check that each `Not` is applied: two of them give the plain answer back, three give the
  // opposite.
  const Case cases[] = {
      {{cond::Elapsed{30}}, 599, false},
      {{cond::Elapsed{30}}, 600, true},
      {{cond::Elapsed{0}}, 0, true},
      {not_(ten), 199, true},
      {not_(not_(ten)), 199, false},
      {not_(not_(ten)), 200, true},
      {not_(not_(not_(ten))), 200, false},
  };
  for (const Case& c : cases) {
    w.tick = c.tick;
    EXPECT_EQ(met(w, c.c), c.expected) << "tick " << c.tick;
  }
}

TEST(Conditions, ListsAndChoices) {
  const World w = placement_world();
  MissionState st;
  st.choices = {1, 3};
  const Condition yes{cond::ChoiceMade{3}};
  const Condition no{cond::ChoiceMade{2}};
  EXPECT_TRUE(met(w, yes, st));
  EXPECT_FALSE(met(w, no, st));
  // Empty lists follow the usual logic: nothing in `AllOf` is false, so it holds, and nothing in
  // `AnyOf` is true, so it does not. The fixtures of the mission tests build on both.
  EXPECT_TRUE(met(w, {cond::AllOf{}}, st));
  EXPECT_FALSE(met(w, {cond::AnyOf{}}, st));
  EXPECT_FALSE(met(w, {cond::AllOf{{yes, no}}}, st));
  EXPECT_TRUE(met(w, {cond::AllOf{{yes, yes}}}, st));
  EXPECT_TRUE(met(w, {cond::AnyOf{{no, yes}}}, st));
  EXPECT_FALSE(met(w, {cond::AnyOf{{no, no}}}, st));
  // A copied tree evaluates the same (the Not link is deep-copied, not shared).
  const Condition tree{cond::AllOf{{not_(no), {cond::AnyOf{{no, not_(not_(yes))}}}}}};
  // `not_(no)` holds, and the `AnyOf` holds through the double negation around `yes`, so the whole
  // tree is true for the copy as well.
  const Condition copy = tree;
  EXPECT_TRUE(met(w, copy, st));
}

TEST(Conditions, NoBaseCountsBuildersAndUnfinishedPlatforms) {
  World w = placement_world();
  const Condition no_base{cond::NoBase{0}};
  const EntityId site = spawn(w, UnitCategory::Refinery, 0);
  // 1311 of 65536 is about 2 percent progress. Even a platform that has barely been started still
  // counts as a base.
  w.entity_mut(site)->progress = Fixed::from_raw(1311);  // a fresh construction site
  spawn(w, UnitCategory::Builder, 1);                     // another player's builder
  spawn(w, UnitCategory::Light, 0);                       // warships are no base
  EXPECT_FALSE(met(w, no_base));
  kill(w, site);
  EXPECT_TRUE(met(w, no_base));
  const EntityId builder = spawn(w, UnitCategory::Builder, 0);
  EXPECT_FALSE(met(w, no_base));
  kill(w, builder);
  EXPECT_TRUE(met(w, no_base));
  // Player 1 still has the builder from above, so losing player 0's base must not affect the
  // answer for another player.
  EXPECT_FALSE(met(w, {cond::NoBase{1}}));
  // Content may name a player the world does not have: it owns nothing.
  spawn(w, UnitCategory::Builder, 9);
  EXPECT_TRUE(met(w, {cond::NoBase{9}}));
}

// The two conditions skip different things. `UnitCount` leaves out unfinished units but includes a
// jumping one; `UnitsInSystem` includes an unfinished ship but leaves out jumpers and platforms.
// Checking the expected number and one more pins the exact count, as both conditions mean "at
// least".
TEST(Conditions, UnitCountsSkipUnfinishedPlatformsJumpersAndOtherSystems) {
  World w = placement_world();
  spawn(w, UnitCategory::Light, 0, 0);
  spawn(w, UnitCategory::Light, 0, 0);
  spawn(w, UnitCategory::Light, 0, 2);
  w.entity_mut(spawn(w, UnitCategory::Light, 0, 0))->jump_timer = 5;
  w.entity_mut(spawn(w, UnitCategory::Light, 0, 0))->progress = Fixed::from_raw(1311);
  spawn(w, UnitCategory::Turret, 0, 0);
  spawn(w, UnitCategory::Light, 1, 0);
  kill(w, spawn(w, UnitCategory::Light, 0, 0));

  const auto light = static_cast<std::uint8_t>(UnitCategory::Light);
  // Complete lights of player 0: two in system 0, one in 2, one jumping.
  EXPECT_TRUE(met(w, {cond::UnitCount{0, light, 4}}));
  EXPECT_FALSE(met(w, {cond::UnitCount{0, light, 5}}));
  // Ships of player 0 in system 0, not jumping: two lights and the unfinished one; the turret
  // is a platform.
  EXPECT_TRUE(met(w, {cond::UnitsInSystem{0, 0, 3}}));
  EXPECT_FALSE(met(w, {cond::UnitsInSystem{0, 0, 4}}));
  EXPECT_TRUE(met(w, {cond::UnitsInSystem{0, 2, 1}}));
  EXPECT_FALSE(met(w, {cond::UnitsInSystem{0, 1, 1}}));

  // A player or system the world does not have counts 0.
  EXPECT_TRUE(met(w, {cond::UnitCount{200, light, 0}}));
  EXPECT_FALSE(met(w, {cond::UnitCount{200, light, 1}}));
  // A count of 0 is reached even in a system that does not exist, since "at least 0" asks for
  // nothing.
  EXPECT_TRUE(met(w, {cond::UnitsInSystem{0, 999, 0}}));
  EXPECT_FALSE(met(w, {cond::UnitsInSystem{0, 999, 1}}));
}

TEST(Conditions, GroupsWithoutMembersOrWithoutSurvivors) {
  World w = placement_world();
  const EntityId a = spawn(w, UnitCategory::Light, 1);
  const EntityId b = spawn(w, UnitCategory::Light, 1);
  MissionState st;
  st.groups = {{a, 4, 0}, {b, 4, 0}};

  struct Case {
    const char* name;
    Condition c;
    // The expected answers in three situations: a tag without members, both members alive, and
    // both dead.
    bool empty_tag, alive, all_dead;
  };
  // A tag that no member was ever given is not a dead group: `GroupDead` and `GroupBelow` are
  // false for it, although its living count of 0 is below 3. `GroupAlive` with 0 is true in the
  // three situations. Ownership and time alive need at least one living member.
  const Case cases[] = {
      {"dead", {cond::GroupDead{4}}, false, false, true},
      {"below 1", {cond::GroupBelow{4, 1}}, false, false, true},
      {"below 3", {cond::GroupBelow{4, 3}}, false, true, true},
      {"alive 0", {cond::GroupAlive{4, 0}}, true, true, true},
      {"alive 2", {cond::GroupAlive{4, 2}}, false, true, false},
      {"alive for 0", {cond::GroupAliveFor{4, 0}}, false, true, false},
      {"owned by 1", {cond::GroupOwnedBy{4, 1}}, false, true, false},
  };
  // Returns a copy with another tag. The `requires` check lets the visitor compile for kinds of
  // condition that have no `tag` field, which it leaves unchanged.
  auto with_tag = [](const Condition& c, std::uint8_t tag) {
    Condition out = c;
    std::visit([&](auto& k) {
      if constexpr (requires { k.tag; }) k.tag = tag;
    }, out.kind);
    return out;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(met(w, with_tag(c.c, 7), st), c.empty_tag) << c.name << " of an empty tag";
    EXPECT_EQ(met(w, c.c, st), c.alive) << c.name << " while alive";
  }
  kill(w, a);
  kill(w, b);
  for (const Case& c : cases) EXPECT_EQ(met(w, c.c, st), c.all_dead) << c.name << " all dead";
}

TEST(Conditions, GroupAliveForRunsFromTheEarliestSpawnEvenIfThatMemberDied) {
  World w = placement_world();
  const EntityId first = spawn(w, UnitCategory::Light, 1);
  const EntityId later = spawn(w, UnitCategory::Light, 1);
  MissionState st;
  // The later ship is listed first, so taking the first entry's spawn tick would give a wrong
  // start. The clock runs from 100, and 100 + 5 * 20 is 200. Counting from 400 it would not be met
  // before tick 500.
  st.groups = {{later, 2, 400}, {first, 2, 100}};
  kill(w, first);
  const Condition five{cond::GroupAliveFor{2, 5}};
  w.tick = 199;
  EXPECT_FALSE(met(w, five, st));
  w.tick = 200;
  EXPECT_TRUE(met(w, five, st));
  kill(w, later);
  // The time is long enough, but with the last member dead there is no group left that could be
  // alive.
  EXPECT_FALSE(met(w, five, st));

  // A member recorded in the future (a hostile state) never makes the clock wrap.
  const EntityId fresh = spawn(w, UnitCategory::Light, 1);
  st.groups = {{fresh, 3, 1000}};
  EXPECT_FALSE(met(w, {cond::GroupAliveFor{3, 0}}, st));
  st.groups = {{fresh, 3, 0}};
  // This asks for 85,899,345,900 ticks when 200 have passed, so the product of seconds and ticks
  // must not be cut to something small.
  EXPECT_FALSE(met(w, {cond::GroupAliveFor{3, UINT32_MAX}}, st));
}

TEST(Conditions, GroupPositionAndOwnership) {
  World w = placement_world();
  const EntityId a = spawn(w, UnitCategory::Light, 1, 0);
  const EntityId b = spawn(w, UnitCategory::Light, 1, 0);
  const EntityId c = spawn(w, UnitCategory::Light, 1, 2);
  MissionState st;
  st.groups = {{a, 1, 0}, {b, 1, 0}, {c, 1, 0}};
  EXPECT_TRUE(met(w, {cond::GroupInSystem{1, 0, 2}}, st));
  w.entity_mut(b)->jump_timer = 3;
  // A jumping ship is in no system for this condition. That leaves one ship in system 0 where two
  // are asked for.
  EXPECT_FALSE(met(w, {cond::GroupInSystem{1, 0, 2}}, st));
  EXPECT_TRUE(met(w, {cond::GroupInSystem{1, 2, 1}}, st));

  EXPECT_FALSE(met(w, {cond::GroupOwnedBy{1, 0}}, st));
  w.entity_mut(c)->owner = 0;  // boarded
  // One living member owned by player 0 is enough, although the other two still belong to player
  // 1. Once that ship dies, the ownership goes with it.
  EXPECT_TRUE(met(w, {cond::GroupOwnedBy{1, 0}}, st));
  kill(w, c);
  EXPECT_FALSE(met(w, {cond::GroupOwnedBy{1, 0}}, st));
}

TEST(Conditions, UnitsNearGroupIncludesTheBoundary) {
  World w = placement_world();
  const EntityId escortee = spawn(w, UnitCategory::Supply, 1, 0, 0, 0);
  MissionState st;
  st.groups = {{escortee, 6, 0}};
  spawn(w, UnitCategory::Light, 0, 0, 600, 800);   // exactly 1000 m
  spawn(w, UnitCategory::Light, 0, 0, 1001, 0);    // just outside
  spawn(w, UnitCategory::Light, 0, 2, 10, 0);      // close, but another system
  spawn(w, UnitCategory::Builder, 0, 0, 0, 500);   // another category
  w.entity_mut(spawn(w, UnitCategory::Light, 0, 0, 0, 10))->jump_timer = 1;
  spawn(w, UnitCategory::Light, 1, 0, 0, 10);      // another player

  const auto light = static_cast<std::uint8_t>(UnitCategory::Light);
  // The 600 and 800 m offsets give a distance of exactly 1000 m, which counts at a limit of 1000
  // and not at 999.
  EXPECT_TRUE(met(w, {cond::UnitsNearGroup{0, 6, light, 1000, 1}}, st));
  EXPECT_FALSE(met(w, {cond::UnitsNearGroup{0, 6, light, 1000, 2}}, st));
  EXPECT_FALSE(met(w, {cond::UnitsNearGroup{0, 6, light, 999, 1}}, st));
  // Any category adds the builder 500 m away to the light on the boundary, making two. The jumping
  // light stays out here as well.
  EXPECT_TRUE(met(w, {cond::UnitsNearGroup{0, 6, cond::kAnyCategory, 1000, 2}}, st));
  EXPECT_FALSE(met(w, {cond::UnitsNearGroup{0, 6, cond::kAnyCategory, 1000, 3}}, st));
  // A distance too large for a Fixed still covers everything rather than wrapping to nothing.
  EXPECT_TRUE(met(w, {cond::UnitsNearGroup{0, 6, light, UINT64_MAX, 2}}, st));
  kill(w, escortee);
  EXPECT_FALSE(met(w, {cond::UnitsNearGroup{0, 6, light, 1000, 1}}, st));
  // With the escorted ship dead there is nothing to be near, so the count is 0. That still
  // satisfies a demand for 0.
  EXPECT_TRUE(met(w, {cond::UnitsNearGroup{0, 6, light, 1000, 0}}, st));
}

TEST(Placements, ResolveAgainstTheMap) {
  const World w = placement_world();
  auto at = [](std::uint16_t s, std::int64_t x, std::int64_t y) {
    return StartPosition{s, Vec2::from_int(x, y)};
  };
  struct Case {
    const char* name;
    Placement p;
    StartPosition expected;
  };
  using K = PlacementKind;
  // A lane mouth lies 1500 m inside the lane's end, so 10000 becomes 8500; without a lane the
  // place is 6500 m up the y axis. A body's place lies beyond it as seen from the centre, by its
  // radius plus 1400 m: 5000 + 800 + 1400 is 7200. A rank past the end takes the farthest body.
  const Case cases[] = {
      {"start of 1", {K::StartOf, 1}, at(2, -300, 0)},
      {"start of a missing player", {K::StartOf, 5}, at(0, 0, 0)},
      {"lane mouth from a", {K::LaneMouth, 0, 0, 2}, at(0, 0, -8500)},
      {"lane mouth from b", {K::LaneMouth, 0, 2, 0}, at(2, 8500, 0)},
      {"no lane", {K::LaneMouth, 0, 0, 1}, at(0, 0, 6500)},
      {"point", {K::Point, 0, 2, 0, -300, 400}, at(2, -300, 400)},
      {"nearest body", {K::Body, 0, 0}, at(0, 0, 5000 + 800 + 1400)},
      {"second body", {K::Body, 1, 0}, at(0, -8000 - 1200 - 1400, 0)},
      {"rank past the last", {K::Body, 9, 0}, at(0, 12000 + 1000 + 1400, 0)},
      {"system without bodies", {K::Body, 0, 1}, at(1, 0, 0)},
      {"body in a missing system", {K::Body, 0, 3}, at(0, 0, 0)},
      // Authored places in systems the map lacks fall back to system 0's centre, so whatever
      // is spawned there still lands in a real system.
      {"point in a missing system", {K::Point, 0, 3, 0, 50, 50}, at(0, 0, 0)},
      {"lane from a missing system", {K::LaneMouth, 0, 40, 0}, at(0, 0, 0)},
      {"absent", {K::None}, at(0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mission::resolve_placement(w, c.p), c.expected) << c.name;
  }
}

TEST(Placements, BodyRanksKeepBodyOrderOnWholeMetreTies) {
  World w = placement_world();
  // Two bodies 5000.4 m and 5000 m from the star: the same whole metres, so index order holds.
  Body near = body_at(0, 0, 100);
  // 26214 of 65536 is about 0.4, which gives the 5000.4 m. Comparing exact distances would put the
  // other body first.
  near.pos = {Fixed::from_raw(5000 * 65536 + 26214), Fixed::zero()};
  w.map.systems[1].bodies = {near, body_at(0, -5000, 100)};
  const StartPosition first = mission::resolve_placement(w, {PlacementKind::Body, 0, 1});
  EXPECT_EQ(first.pos.y, Fixed::zero());
  // The first rank is the body on the x axis, with its place at about 5000.4 + 100 + 1400 = 6500.4
  // m. The other body would have given x = 0.
  EXPECT_GT(first.pos.x, metres(6000));
}

TEST(Groups, IdsOfOneTagInListOrderLivingOrNot) {
  World w = placement_world();
  const EntityId a = spawn(w, UnitCategory::Light, 1);
  const EntityId b = spawn(w, UnitCategory::Light, 1);
  const EntityId c = spawn(w, UnitCategory::Light, 1);
  kill(w, b);
  MissionState st;
  // The list order differs from the order of spawning, and b is dead. The result must keep c
  // before b and still include b, because callers that care about survivors check that themselves.
  st.groups = {{c, 1, 0}, {a, 2, 0}, {b, 1, 5}};
  EXPECT_EQ(mission::group_ids(st, 1), (std::vector<EntityId>{c, b}));
  EXPECT_EQ(mission::group_ids(st, 2), (std::vector<EntityId>{a}));
  EXPECT_TRUE(mission::group_ids(st, 3).empty());
}

}  // namespace
}  // namespace qv::mission_condition_cases

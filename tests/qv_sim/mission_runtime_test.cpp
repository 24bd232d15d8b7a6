// The running mission: when it is evaluated, what every trigger action does, and how a mission
// is won or lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <variant>

#include "qv_sim/fixtures.h"
#include "qv_sim/mission_actions.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

using test::metres;

constexpr std::uint8_t kAna = 0;  // the campaign player, team 4
constexpr std::uint8_t kBo = 1;   // an enemy, team 1
constexpr std::uint8_t kCy = 2;   // a friend of Ana, team 4
// A won mission stores this team number in `w.outcome`, not a player index. The value 4 differs
// from the three player indices, so a mix-up of team and player would show in the checks.
constexpr std::uint8_t kAnaTeam = 4;

std::uint16_t def_of(UnitCategory c, std::uint8_t faction = 0) {
  return test::fixture_def(c, faction);
}
std::uint8_t cat(UnitCategory c) { return static_cast<std::uint8_t>(c); }

// Two empty systems; Ana's builder stands far out in system 0 so her base is not lost, and a
// running mission at `difficulty` percent with nothing authored yet.
struct Fixture {
  World w;
  // Ana's one base unit. Tests that need her base lost clear its `alive` flag. As long as it
  // lives, the base-loss rule cannot end a mission that a test wants to keep running.
  EntityId builder;

  // `difficulty` is stored in the mission state, where a wave reads it as the strength percentage
  // for enemy warships; 100 leaves the authored counts as they are.
  explicit Fixture(std::uint32_t difficulty = 100) {
    test::Scene scene;
    scene.systems = test::empty_systems(2, 18000);
    scene.starts = {{0, Vec2::zero()}, {1, Vec2::zero()}, {0, Vec2::from_int(5000, 0)}};
    scene.players = {{"Ana", false, 0, kAnaTeam}, {"Bo", true, 0, 1}, {"Cy", false, 0, kAnaTeam}};
    w = test::world_of(scene);
    builder = spawn(UnitCategory::Builder, kAna, 0, -12000, -12000);
    MissionState st;
    st.difficulty = difficulty;
    w.mission = st;
  }

  EntityId spawn(UnitCategory c, std::uint8_t owner, std::uint16_t system = 0, std::int64_t x = 0,
                 std::int64_t y = 0, std::uint8_t faction = 0) {
    return w.spawn(def_of(c, faction), owner, system, metres(x), metres(y));
  }

  MissionState& st() { return *w.mission; }

  // One trigger that fires at the next evaluation.
  void now(std::vector<TriggerAction> actions) {
    // An empty `AllOf` has nothing that could be false, so it holds. Triggers are appended, and
    // the tests rely on that order: index 0 is the first one pushed, and a later trigger sees what
    // an earlier one did.
    st().triggers.push_back({std::move(actions), {cond::AllOf{}}});
  }

  // Calls the evaluation directly instead of going through `tick_once`, so no death pass or other
  // simulation step runs around it. Units whose hull an action empties are therefore still present
  // when a test looks at them. Callers pass multiples of 20, the ticks on which a running world
  // evaluates its mission.
  void evaluate_at(std::uint64_t tick) {
    w.tick = tick;
    mission::evaluate(w);
  }

  // Dead entities can still sit in `w.entities`, so the `alive` flag has to be checked before
  // owner and category.
  std::size_t alive_of(std::uint8_t owner, UnitCategory c) const {
    std::size_t n = 0;
    for (const Entity& e : w.entities) {
      if (e.alive && e.owner == owner && w.def_of(e).category == c) ++n;
    }
    return n;
  }

  // Keeps just the two kinds of event that the mission tests compare, in the order they were
  // raised, so that events from other parts of the world cannot upset an exact comparison. It
  // reads whatever `w.events` holds at the moment; a test with two evaluations has to clear that
  // list in between.
  std::vector<Event> mission_events() const {
    std::vector<Event> out;
    for (const Event& e : w.events) {
      const EventKind k = event_kind(e);
      if (k == EventKind::MissionText || k == EventKind::ScriptedLine) out.push_back(e);
    }
    return out;
  }
};

// The two zeros fill fields that a point does not use: the second field is a player or a body rank
// for other kinds of placement, and the fourth is the far system of a lane mouth.
Placement point(std::uint16_t system, std::int64_t x, std::int64_t y) {
  return {PlacementKind::Point, 0, system, 0, x, y};
}

Event text(std::string heading, std::string line) {
  return event::MissionText{std::move(heading), std::move(line)};
}

// --- when the mission is looked at -------------------------------------------------------------

TEST(MissionSchedule, ConditionsAreOnlyLookedAtOnTicksDivisibleBy20) {
  Fixture f;
  const EntityId raider = f.spawn(UnitCategory::Light, kBo, 1);
  // Holds for ticks 1 to 19, then the raider dies in tick 20's death pass, before evaluation.
  f.st().triggers.push_back({{{action::Say{"Bo", "raider seen"}}},
                             {cond::UnitCount{kBo, cat(UnitCategory::Light), 1}}});
  // The control for the first trigger. Its text proves that tick 20 did evaluate the mission, so
  // the silence of the first trigger must come from its condition.
  f.now({{action::Say{"Ana", "on time"}}});

  for (int t = 1; t < 20; ++t) {
    f.w.tick_once({});
    EXPECT_TRUE(f.mission_events().empty()) << "tick " << t;
  }
  // An empty hull marks the raider for the death pass inside the next `tick_once`. Setting it
  // after tick 19 means the condition was true on 19 ticks and false on the one that counts.
  f.w.entity_mut(raider)->hull = Fixed::zero();
  f.w.tick_once({});
  EXPECT_EQ(f.mission_events(), (std::vector<Event>{text("Ana", "on time")}));
  // Runs through a second evaluation at tick 40. A condition that held only between evaluations is
  // missed and not remembered, so trigger 0 is still unfired here.
  for (int t = 21; t <= 40; ++t) f.w.tick_once({});
  EXPECT_FALSE(f.st().triggers[0].fired);
  EXPECT_TRUE(f.st().triggers[1].fired);
}

// --- waves ---------------------------------------------------------------------------------------

TEST(MissionWaves, OnlyAnEnemysWarshipsScaleWithStrength) {
  // `strength` goes into the fixture as the difficulty percentage, `lines` is the authored count
  // of one entry, and `want_lines` is what must stand in the world afterwards.
  struct Case {
    const char* name;
    std::uint8_t player;
    std::uint32_t strength;
    std::uint64_t lines;
    std::size_t want_lines;
  };
  // Ten ships at 55 percent make 5.5 and give 6; at 5 percent 0.5 gives 1, and at 1 percent 0.1
  // still gives 1. An authored count of 0 stays 0, so the minimum of one applies to entries that
  // ask for something. A strength of 0 means no scaling, not an empty wave.
  const Case cases[] = {
      {"enemy at 55", kBo, 55, 10, 6},
      {"enemy at 5", kBo, 5, 10, 1},
      {"enemy at 1 keeps one", kBo, 1, 10, 1},
      {"enemy at 99", kBo, 99, 10, 10},
      {"enemy at 100", kBo, 100, 10, 10},
      {"enemy at 0 is not scaled", kBo, 0, 10, 10},
      {"enemy, none asked", kBo, 55, 0, 0},
      {"friend of player 0", kCy, 5, 10, 10},
      {"player 0 itself", kAna, 5, 10, 10},
      // An authored count this large must neither wrap in the scaling nor flood the world.
      {"huge entry", kBo, 55, std::numeric_limits<std::uint64_t>::max(),
       mission::kMaxWaveEntryUnits},
      {"huge entry at full strength", kBo, 100, 1'000'000, mission::kMaxWaveEntryUnits},
  };
  for (const Case& c : cases) {
    // A new world for each row, because the counts below would otherwise include the ships of
    // earlier rows.
    Fixture f(c.strength);
    f.now({{action::SpawnWave{
        {{cat(UnitCategory::Line), c.lines}, {cat(UnitCategory::Scout), 3}},
        point(1, 0, 0), {}, std::nullopt, c.player}}});
    f.evaluate_at(20);
    EXPECT_EQ(f.alive_of(c.player, UnitCategory::Line), c.want_lines) << c.name;
    // Scouts are not scaled as warships are, so 3 remain even at 1 percent. They also arrive after
    // a huge Line entry, which shows that the limit applies to one entry and does not use up room
    // for the next.
    EXPECT_EQ(f.alive_of(c.player, UnitCategory::Scout), 3u) << c.name;
  }
}

TEST(MissionWaves, UnitsStandOnCircles420MetresApartAndJoinTheGroup) {
  Fixture f;
  // The entry of a category the faction lacks spawns nothing and takes no place on the rings.
  f.now({{action::SpawnWave{{{200, 4}, {cat(UnitCategory::Line), 13}},
                            point(1, 1000, -2000), {}, std::uint8_t{5}, kAna}}});
  // Tick 40 rather than 20, so that the `spawn_tick` check below cannot pass on the first
  // evaluation tick or on a zero left in the field.
  f.evaluate_at(40);

  const auto& groups = f.st().groups;
  // Thirteen is one ship in the centre, a full first circle of six and six more on the second
  // circle. The four units of category 200 add no group members.
  ASSERT_EQ(groups.size(), 13u);
  const Vec2 centre = Vec2::from_int(1000, -2000);
  for (std::uint32_t n = 0; n < 13; ++n) {
    EXPECT_EQ(groups[n].tag, 5);
    EXPECT_EQ(groups[n].spawn_tick, 40u);
    const Entity* e = f.w.entity(groups[n].id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->system, 1);
    EXPECT_EQ(e->owner, kAna);
    EXPECT_EQ(e->pos, centre + defs::ring_offset(n, metres(420))) << n;
    // Works out the circle from the index, apart from `ring_offset`, so a fault in that helper
    // would not hide itself. Ship 0 is at the centre, ships 1 to 6 are 420 m out and ships 7 to 12
    // are 840 m out.
    const std::int64_t circle = n == 0 ? 0 : n <= 6 ? 1 : 2;
    // The sine table leaves the circles true to within a hundredth of a metre.
    EXPECT_NEAR((e->pos - centre).length().raw, metres(420 * circle).raw, Fixed::kOne / 100) << n;
  }
}

TEST(MissionWaves, AnAttackPlacementSendsShipsButNotPlatforms) {
  Fixture f;
  f.now({{action::SpawnWave{
      {{cat(UnitCategory::Line), 2}, {cat(UnitCategory::Turret), 1}}, point(0, 4000, 0),
      point(1, 3000, 0), std::nullopt, kBo}}});
  f.evaluate_at(20);

  std::size_t sent = 0;
  for (const Entity& e : f.w.entities) {
    // The fixture gives Bo no units of his own, so his living entities are exactly the wave.
    if (!e.alive || e.owner != kBo) continue;
    if (f.w.def_of(e).is_platform()) {
      EXPECT_EQ(order_kind(e.order), OrderKind::Idle);
      continue;
    }
    const auto* move = std::get_if<order::Move>(&e.order);
    ASSERT_NE(move, nullptr);
    // A wave's attack order is an attack move, unlike the plain move that `MoveGroup` gives.
    EXPECT_TRUE(move->attack_move);
    EXPECT_EQ(move->system, 1);
    ++sent;
  }
  // Without this count the loop would also pass if no ship had been spawned. The command sum that
  // follows contains two Line ships and nothing for the turret.
  EXPECT_EQ(sent, 2u);
  // The new ships count against the command points straight away.
  EXPECT_EQ(f.w.players[kBo].command_used,
            2 * static_cast<std::int64_t>(f.w.defs->unit(def_of(UnitCategory::Line)).command_cost));
}

// --- objectives ----------------------------------------------------------------------------------

TEST(MissionObjectives, FlagsTextsAndHiddenObjectives) {
  Fixture f;
  const Condition always{cond::AllOf{}};
  f.st().objectives = {
      {"Hold", always},
      {"Secret", always, false, /*hidden=*/true},
      {"Escort", {cond::AnyOf{}}, false, false, /*done=*/true},
      {"Scan", {cond::AnyOf{}}, false, false, false, /*failed=*/true},
  };
  // The largest 64-bit index. It would land on a real objective if it were cut to a narrower type
  // or had one added before the range check.
  const std::uint64_t nowhere = std::numeric_limits<std::uint64_t>::max();
  f.now({{action::FailObjective{2}}, {action::CompleteObjective{3}},
         {action::FailObjective{nowhere}}, {action::CompleteObjective{4}},
         {action::RevealObjective{nowhere}}});
  // Stays unmet until the test records choice 7, so the secret objective is still hidden at the
  // first evaluation and revealed at the second.
  f.st().triggers.push_back({{{action::RevealObjective{1}}}, {cond::ChoiceMade{7}}});

  f.evaluate_at(20);
  // One text only. Escort was done from the start and is not announced again, and completing the
  // already failed Scan sets its `done` flag without a text.
  EXPECT_EQ(f.mission_events(), (std::vector<Event>{text("Objective complete", "Hold")}));
  // A reference, not a copy, so the checks after the second evaluation read the new flags.
  const auto& o = f.st().objectives;
  EXPECT_TRUE(o[0].done);
  EXPECT_TRUE(o[1].hidden);  // met, but hidden objectives are not looked at
  EXPECT_FALSE(o[1].done);
  EXPECT_TRUE(o[2].done);
  // Failing an objective that is already done has no effect. The reverse differs: Scan ends up
  // both done and failed, since completing it does not clear the failure.
  EXPECT_FALSE(o[2].failed);
  EXPECT_TRUE(o[3].done);
  EXPECT_TRUE(o[3].failed);

  // Without this the Hold text from tick 20 would still be in the list compared below.
  f.w.events.clear();
  f.st().choices.push_back(7);
  f.evaluate_at(40);
  // Triggers run before objectives are looked at, so an objective revealed in this evaluation is
  // completed in the same one, with the two texts in that order.
  EXPECT_EQ(f.mission_events(), (std::vector<Event>{text("New objective", "Secret"),
                                                    text("Objective complete", "Secret")}));
  EXPECT_FALSE(o[1].hidden);
  EXPECT_TRUE(o[1].done);
}

// --- the outcome -------------------------------------------------------------------------------

TEST(MissionOutcome, RequiredObjectivesBaseLossVictoryAndDefeat) {
  // An empty `AllOf` is met at once and an empty `AnyOf` cannot be met, which gives objectives
  // with a fixed answer and no world setup.
  const Objective met{"met", {cond::AllOf{}}, /*required=*/true};
  const Objective open{"open", {cond::AnyOf{}}, /*required=*/true};
  const Objective optional_met{"optional", {cond::AllOf{}}, /*required=*/false};
  // The values `MissionState::result` takes. `kRunning` is 2, so a zero in that field means a lost
  // mission and not an undecided one.
  constexpr std::uint8_t kRunning = 2, kWon = 1, kLost = 0;
  struct Case {
    const char* name;
    std::vector<Objective> objectives;
    std::vector<TriggerAction> actions;
    bool base_lost;
    std::uint8_t result;
  };
  // The rows fix which rule wins when several apply. A failed required objective loses, even
  // against `Victory` or a later completion. Otherwise having the required objectives done wins,
  // even against `Defeat` or a lost base. With nothing required, a met optional objective decides
  // nothing.
  const Case cases[] = {
      {"nothing required", {optional_met}, {}, false, kRunning},
      {"nothing required, base lost", {}, {}, true, kLost},
      {"nothing required, Victory", {}, {{action::Victory{}}}, false, kWon},
      {"nothing required, Defeat", {}, {{action::Defeat{}}}, false, kLost},
      {"required met as the last base falls", {met}, {}, true, kWon},
      {"required met overturns Defeat", {met}, {{action::Defeat{}}}, false, kWon},
      {"one required still open", {met, open}, {}, false, kRunning},
      {"Victory with a required objective open", {open}, {{action::Victory{}}}, false, kWon},
      {"a failed required objective", {met, open}, {{action::FailObjective{1}}}, false, kLost},
      {"failed beats Victory", {open}, {{action::Victory{}}, {action::FailObjective{0}}}, false,
       kLost},
      {"failed, then completed", {open},
       {{action::FailObjective{0}}, {action::CompleteObjective{0}}}, false, kLost},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.st().objectives = c.objectives;
    f.now(c.actions);
    // The builder is Ana's whole base. Clearing the flag by hand is enough, because `evaluate_at`
    // runs no death pass that would do it.
    if (c.base_lost) f.w.entity_mut(f.builder)->alive = false;
    f.evaluate_at(20);
    EXPECT_EQ(f.st().result, c.result) << c.name;
    if (c.result == kRunning) {
      EXPECT_FALSE(f.w.outcome.has_value()) << c.name;
      EXPECT_TRUE(f.w.players[kAna].alive) << c.name;
    } else if (c.result == kWon) {
      EXPECT_EQ(f.w.outcome, kAnaTeam) << c.name;
      EXPECT_TRUE(f.w.players[kAna].alive) << c.name;
    } else {
      // A loss is recorded as a special outcome value instead of a winning team, and player 0 is
      // marked as no longer alive.
      EXPECT_EQ(f.w.outcome, kOutcomeMissionLost) << c.name;
      EXPECT_FALSE(f.w.players[kAna].alive) << c.name;
    }
  }
}

TEST(MissionOutcome, ADecidedMissionRunsNothingMoreButKeepsItsOutcome) {
  Fixture f;
  f.now({{action::Victory{}}});
  f.evaluate_at(20);
  ASSERT_EQ(f.w.outcome, kAnaTeam);

  f.now({{action::Say{"Bo", "too late"}}});
  f.w.entity_mut(f.builder)->alive = false;  // losing the base after winning changes nothing
  // Wipes the world's outcome but leaves `result` at 1. The next evaluation must write the outcome
  // again from that stored result, without running triggers or checking the base.
  f.w.outcome.reset();
  f.evaluate_at(40);
  EXPECT_FALSE(f.st().triggers[1].fired);
  EXPECT_TRUE(f.mission_events().empty());
  EXPECT_EQ(f.st().result, 1);
  EXPECT_EQ(f.w.outcome, kAnaTeam);
}

// --- the other actions ------------------------------------------------------------------------

TEST(MissionActions, SayCueChoicesAndGrants) {
  Fixture f;
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kHugeDebt = std::numeric_limits<std::int64_t>::min();
  // The first three fields of `Grant` are ore, gas and crew, followed by the player. Player 9 does
  // not exist, so the last grant must change nothing.
  f.now({{action::Say{"Vance", "Hold the line"}},
         {action::Cue{12}},
         {action::RecordChoice{3}},
         {action::Grant{100, -50, kHuge, kAna}},
         {action::Grant{kHugeDebt, 0, 0, kBo}},
         {action::Grant{1, 1, 1, 9}}});
  // A later trigger of the same evaluation already sees the recorded choice.
  f.st().triggers.push_back({{{action::Say{"Ilse", "Noted"}}}, {cond::ChoiceMade{3}}});
  f.evaluate_at(20);

  EXPECT_EQ(f.mission_events(),
            (std::vector<Event>{text("Vance", "Hold the line"), event::ScriptedLine{12},
                                text("Ilse", "Noted")}));
  EXPECT_EQ(f.st().choices, (std::vector<std::uint8_t>{3}));
  const Player& ana = f.w.players[kAna];
  // Players start with 600 ore and 400 gas: 600 + 100 is 700, and 400 - 50 is 350. A negative
  // grant takes away. Cy's untouched 600 ore, checked last, confirms the starting amount.
  EXPECT_EQ(ana.ore, metres(700));
  EXPECT_EQ(ana.gas, metres(350));
  // Grants too large for a resource saturate instead of wrapping.
  EXPECT_EQ(ana.crew.raw, kHuge);
  // A debt saturates at the negative end, so a resource may drop below zero and is not stopped
  // there.
  EXPECT_EQ(f.w.players[kBo].ore.raw, kHugeDebt);
  EXPECT_EQ(f.w.players[kCy].ore, metres(600));
}

TEST(MissionActions, SetAllianceWorksBothWaysAndRedrawsSupply) {
  Fixture f;
  // Bo's hub supplies system 1. Ana gains from it only through an alliance, which makes `supplied`
  // a visible sign that supply was worked out again.
  f.spawn(UnitCategory::Hub, kBo, 1);
  ASSERT_FALSE(f.w.players[kAna].supplied[1]);
  f.now({{action::SetAlliance{true, kAna, kBo}},
         {action::SetAlliance{false, kAna, kAna}},  // a player stays its own ally
         {action::SetAlliance{true, kAna, 9}}});
  f.evaluate_at(20);
  EXPECT_TRUE(f.w.alliances[kAna][kBo]);
  EXPECT_TRUE(f.w.alliances[kBo][kAna]);
  EXPECT_TRUE(f.w.alliances[kAna][kAna]);
  // No tick has run since the alliance changed, so supply must be redrawn within the evaluation
  // itself.
  EXPECT_TRUE(f.w.players[kAna].supplied[1]);
}

TEST(MissionActions, AiTakeoverAddsOneControllerPerPlayer) {
  Fixture f;
  AiController existing;
  existing.personality = 2;
  existing.player = kBo;
  // A value that a newly made controller would not have. It shows below that taking over Bo left
  // his controller alone and did not reset it.
  existing.waves = 5;
  f.w.ai.push_back(existing);
  // Cy is named twice and the first takeover counts, so personality 3 stays and 4 is ignored. Bo
  // already has a controller, and player 200 does not exist.
  f.now({{action::AiTakeover{3, kCy}},
         {action::AiTakeover{4, kCy}},
         {action::AiTakeover{0, kBo}},
         {action::AiTakeover{0, 200}}});
  f.evaluate_at(20);

  ASSERT_EQ(f.w.ai.size(), 2u);
  EXPECT_EQ(f.w.ai[0].personality, 2);
  EXPECT_EQ(f.w.ai[0].waves, 5u);
  const AiController& added = f.w.ai[1];
  EXPECT_EQ(added.player, kCy);
  EXPECT_EQ(added.personality, 3);
  EXPECT_TRUE(added.posts.empty());
  EXPECT_EQ(added.next_attack_tick, 0u);
  EXPECT_EQ(added.waves, 0u);
  EXPECT_FALSE(added.attacking);
  EXPECT_TRUE(f.w.players[kCy].computer);
  EXPECT_FALSE(f.w.players[kAna].computer);
}

TEST(MissionActions, ProtectedGroupsSurviveDestroyGroup) {
  Fixture f;
  // `ProtectGroup` comes before `DestroyGroup` for tag 4, so the protection is in place when the
  // hulls are emptied.
  f.now({{action::SpawnUnit{point(0, 0, 0), cat(UnitCategory::Line), kBo, 0, 4}},
         {action::SpawnUnit{point(1, 0, 0), cat(UnitCategory::Line), kBo, 0, 5}},
         {action::ProtectGroup{4}},
         {action::DestroyGroup{4}},
         {action::DestroyGroup{5}}});
  f.evaluate_at(20);

  const auto& groups = f.st().groups;
  ASSERT_EQ(groups.size(), 2u);
  const EntityId kept = groups[0].id;
  const EntityId doomed = groups[1].id;
  EXPECT_EQ(groups[0].spawn_tick, 20u);
  // `SpawnUnit` puts the unit 1800 m and 900 m off the placement point, not on it as a wave does
  // with its first ship.
  EXPECT_EQ(f.w.entity(kept)->pos, Vec2::from_int(1800, 900));
  // The protected ship's hull is emptied just like the other one. Protection takes effect in the
  // death pass, so up to then both ships look alike and both count against command.
  EXPECT_EQ(f.w.entity(kept)->hull, Fixed::zero());
  EXPECT_EQ(f.w.entity(doomed)->hull, Fixed::zero());
  EXPECT_EQ(f.w.players[kBo].command_used,
            2 * static_cast<std::int64_t>(f.w.defs->unit(def_of(UnitCategory::Line)).command_cost));

  f.w.tick_once({});  // their death pass comes with the next tick
  ASSERT_NE(f.w.entity(kept), nullptr);
  // The protected ship is kept with a hull of exactly 1, not repaired to full.
  EXPECT_EQ(f.w.entity(kept)->hull, Fixed::one());
  EXPECT_EQ(f.w.entity(doomed), nullptr);
}

TEST(MissionActions, MoveGroupOrdersEachOwnersMovableMembersTogether) {
  Fixture f;
  const std::uint16_t ark = def_of(UnitCategory::Hub, 1);  // the second faction's hub flies
  ASSERT_TRUE(f.w.defs->unit(ark).mobile);
  const EntityId a = f.spawn(UnitCategory::Line, kBo, 0, 1000, 0);
  const EntityId hub = f.w.spawn(ark, kAna, 0, metres(0), metres(5000));
  const EntityId b = f.spawn(UnitCategory::Line, kBo, 0, 3000, 0);
  const EntityId turret = f.spawn(UnitCategory::Turret, kBo, 0, 0, -3000);
  const EntityId dead = f.spawn(UnitCategory::Line, kBo, 0, 9000, 0);
  // Still listed in the group, but it must not count. With its position at 9000 the centre would
  // move from 2000 to about 4333 and spoil both targets.
  f.w.entity_mut(dead)->alive = false;
  const EntityId other = f.spawn(UnitCategory::Line, kCy, 0, 2000, 0);
  // Ana's hub stands between Bo's two ships, so grouping by owner has to work for members that are
  // not next to each other in the list.
  f.st().groups = {{a, 6, 0}, {hub, 6, 0}, {b, 6, 0}, {turret, 6, 0}, {dead, 6, 0}, {other, 7, 0}};
  f.now({{action::MoveGroup{point(0, 2000, 6000), 6}}});
  f.evaluate_at(20);

  // Bo's two ships go as one order, so they keep their formation about their own centre
  // (2000, 0), its spread set by the two of them alone; Ana's ark goes by itself to the point.
  auto expect_move = [&](EntityId id, std::int64_t x, std::int64_t y) {
    const auto* move = std::get_if<order::Move>(&f.w.entity(id)->order);
    ASSERT_NE(move, nullptr);
    EXPECT_FALSE(move->attack_move);
    EXPECT_EQ(move->system, 0);
    // Within a hundredth of a metre: the offset is cut to the spread through a unit vector.
    EXPECT_NEAR(move->x.raw, metres(x).raw, Fixed::kOne / 100);
    EXPECT_NEAR(move->y.raw, metres(y).raw, Fixed::kOne / 100);
  };
  // Ship a starts 1000 m left of the centre, but the spread for two ships is 420 m. Its offset is
  // shortened to that, giving 2000 - 420 = 1580, and ship b mirrors it at 2420.
  expect_move(a, 2000 - 420, 6000);
  expect_move(b, 2000 + 420, 6000);
  expect_move(hub, 2000, 6000);
  EXPECT_EQ(order_kind(f.w.entity(turret)->order), OrderKind::Idle);
  EXPECT_EQ(order_kind(f.w.entity(other)->order), OrderKind::Idle);
}

// --- content naming what the world does not have ---------------------------------------------------

TEST(MissionActions, IndicesTheWorldLacksDoNothing) {
  Fixture f;
  f.w.players[kCy].faction = 99;  // a faction without definitions
  const std::uint64_t nowhere = std::numeric_limits<std::uint64_t>::max();
  const auto line = cat(UnitCategory::Line);
  // With a single objective, index 1 is the first one past the end, the nearest miss a range check
  // can have.
  f.st().objectives = {{"Hold", {cond::AnyOf{}}}};
  f.now({{action::SpawnWave{{{line, 3}}, point(0, 0, 0), point(1, 0, 0), std::uint8_t{1}, 9}},
         {action::SpawnWave{{{line, 3}}, point(0, 0, 0), {}, std::uint8_t{1}, kCy}},
         {action::SpawnUnit{point(0, 0, 0), line, 9, 0, 1}},
         {action::SpawnUnit{point(0, 0, 0), line, kAna, 99, 1}},
         {action::SpawnUnit{point(0, 0, 0), 200, kAna, 0, 1}},
         {action::SetAlliance{true, 200, kAna}},
         {action::CompleteObjective{nowhere}},
         {action::FailObjective{1}},
         {action::RevealObjective{1}},
         {action::Grant{5, 5, 5, 200}},
         {action::AiTakeover{1, 8}},
         {action::DestroyGroup{99}},
         {action::MoveGroup{point(0, 0, 0), 99}}});
  const auto alliances = f.w.alliances;
  // Counts slots, living or dead, so even a unit that was spawned and removed again in a new slot
  // would be noticed.
  const std::size_t slots = f.w.entities.size();
  f.evaluate_at(20);

  EXPECT_EQ(f.w.entities.size(), slots);
  EXPECT_TRUE(f.st().groups.empty());
  EXPECT_TRUE(f.mission_events().empty());
  EXPECT_EQ(f.w.alliances, alliances);
  EXPECT_TRUE(f.w.ai.empty());
  const Objective& o = f.st().objectives[0];
  EXPECT_FALSE(o.done || o.failed || o.hidden);
  EXPECT_EQ(f.st().result, 2);

  // A map without systems gives a placement nowhere to stand.
  Fixture empty;
  // Removed after the world is built. A placement in a missing system normally falls back to
  // system 0, and here that is gone too, so neither action may spawn.
  empty.w.map.systems.clear();
  empty.now({{action::SpawnWave{{{line, 3}}, point(0, 0, 0), {}, std::nullopt, kAna}},
             {action::SpawnUnit{point(0, 0, 0), line, kAna, 0, 1}}});
  empty.evaluate_at(20);
  EXPECT_EQ(empty.w.entities.size(), 1u);  // Ana's builder only
}

}  // namespace
}  // namespace qv

// Actions into commands: training, research, extending, regrouping, scouting, raids, admirals,
// and the attack order with its staging point.
#include <gtest/gtest.h>

#include <variant>

#include "bot_fixtures.h"
#include "qv_sim/drift.h"

namespace qv {
namespace {

using namespace test;

// Carries out one action for player 0 and returns just the commands it gave. The world is const,
// so nothing ordered here takes effect in it: a test that needs a later state sets it by hand
// before the next call. The bot is passed by reference and keeps its class preferences, plan and
// staging point from one call to the next.
std::vector<Command> act(Bot& bot, const World& w, BotAction a) {
  std::vector<Command> out;
  bot::perform_action(bot, bot::make_view(w, 0), static_cast<std::uint64_t>(a), out);
  return out;
}

TEST(BotActions, TrainingQueuesAtAProducerAndKeepsThePreference) {
  World w = bot_world();
  set_resources(w, 0, 5000, 5000, 5000);
  Bot bot = fresh_bot();
  EXPECT_TRUE(act(bot, w, BotAction::TrainLight).empty());  // nothing makes warships yet
  // The preference is stored even though no command came out, so a producer built later can follow
  // it. Light and line set the small class (4, 5); capital and unique set the big one (8, 9).
  EXPECT_EQ(bot.small_class, 4);
  EXPECT_TRUE(act(bot, w, BotAction::TrainLine).empty());
  EXPECT_EQ(bot.small_class, 5);
  act(bot, w, BotAction::TrainCapital);
  EXPECT_EQ(bot.big_class, 8);
  act(bot, w, BotAction::TrainUnique);
  EXPECT_EQ(bot.big_class, 9);

  // The yard with something in production is put in first, so picking simply the first producer
  // would name the wrong one.
  const EntityId busy = put(w, UnitCategory::LightYard, 0, xy(0, 0));
  at(w, busy).production = {0};
  const EntityId free = put(w, UnitCategory::LightYard, 0, xy(0, 100));
  EXPECT_EQ(act(bot, w, BotAction::TrainScout),
            (std::vector<Command>{{{free}, cmd::Queue{def_id(kFixed, UnitCategory::Scout)}, 0}}));
  // The free yard and the resources are still there, since the queue order was not applied, so the
  // empty result comes from the action itself.
  EXPECT_TRUE(act(bot, w, BotAction::Nothing).empty());
}

TEST(BotActions, ResearchUsesAnIdleLabElseBuildsOne) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId builder = put(w, UnitCategory::Builder, 0, xy(3000, 500));
  set_resources(w, 0, 1000, 1000, 0);
  Bot bot = fresh_bot();
  std::vector<Command> out = act(bot, w, BotAction::Research);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].units, std::vector<EntityId>{builder});
  // Checked before the std::get below, which would throw if the command held another kind.
  ASSERT_NE(std::get_if<cmd::Build>(&out[0].kind), nullptr);
  EXPECT_EQ(std::get<cmd::Build>(out[0].kind).def, def_id(kFixed, UnitCategory::TechLab));

  const EntityId lab = put(w, UnitCategory::TechLab, 0, xy(-8000, 2000));
  // The first entry already stands at 1; the order expected carries 1, the index of the first
  // entry still at 0.
  w.players[0].research = {1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(act(bot, w, BotAction::Research), (std::vector<Command>{{{lab}, cmd::Research{1}, 0}}));
  // The lab is still idle and the builder still present, so an order to either would show up here.
  set_resources(w, 0, 90, 90, 0);  // nothing affordable: nothing at all
  EXPECT_TRUE(act(bot, w, BotAction::Research).empty());
}

TEST(BotActions, ExtendBuildsAGateOrMovesAFlyingRefinery) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId builder = put(w, UnitCategory::Builder, 0, xy(3000, 500));
  set_resources(w, 0, 1000, 1000, 1000);
  Bot bot = fresh_bot();
  std::vector<Command> out = act(bot, w, BotAction::Extend);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].units, std::vector<EntityId>{builder});
  EXPECT_EQ(std::get<cmd::Build>(out[0].kind).def, def_id(kFixed, UnitCategory::Gate));

  // Flying refineries with no gas for a gate: the refinery outpost becomes a move.
  World f = bot_world(kFlying);
  put(f, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId refinery = put(f, UnitCategory::Refinery, 0, xy(8000, 1700));
  set_resources(f, 0, 1000, 0, 1000);
  f.players[0].supplied = {true, true, false};
  // The expected spot comes from the same chooser, so this pins that Extend uses its answer for
  // system 1, not which body it picks.
  const auto spot = drift::choose_graze_body(f, 0, refinery.index, refinery.generation, 1);
  ASSERT_TRUE(spot.has_value());
  EXPECT_EQ(act(bot, f, BotAction::Extend),
            (std::vector<Command>{move_cmd({refinery}, 1, *spot, false)}));
}

TEST(BotActions, RegroupRalliesAtTheThreatOrNearHome) {
  World w = bot_world();
  Bot bot = fresh_bot();
  w.tick = 300;
  // No fleet, no home: an empty move to the centre of system 0, and the plan is Defend anyway.
  EXPECT_EQ(act(bot, w, BotAction::Regroup),
            (std::vector<Command>{move_cmd({}, 0, xy(0, 0), true)}));
  EXPECT_EQ(bot.plan, BotPlan::Defend);
  EXPECT_EQ(bot.plan_since, 300u);

  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  const EntityId ship = put(w, UnitCategory::Light, 0, xy(-5000, 0));
  // The hub lies at x = 3000, so the rally point is 3000 - 2500 = 500 on the same axis, wherever
  // the ship itself is.
  EXPECT_EQ(act(bot, w, BotAction::Regroup),
            (std::vector<Command>{move_cmd({ship}, 0, xy(500, 0), true)}));  // 2500 m inward
  // An enemy warship in the home system takes over from the rally point near the hub: the fleet
  // goes to its exact position, which also becomes the plan's target.
  const EntityId raider = put(w, UnitCategory::Line, 1, xy(6000, 0));
  EXPECT_EQ(act(bot, w, BotAction::Regroup),
            (std::vector<Command>{move_cmd({ship}, 0, at(w, raider).pos, true)}));
  EXPECT_EQ(bot.plan_target, at(w, raider).pos);
}

TEST(BotActions, GroupAttackStagesAtTheNextWormhole) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  std::vector<EntityId> ships;
  for (int i = 0; i < 3; ++i) ships.push_back(put(w, UnitCategory::Light, 0, xy(0, 1000 * i)));
  const EntityId supply = put(w, UnitCategory::Supply, 0, xy(0, -1000));
  Bot bot = fresh_bot();
  // The target is written straight into the bot's memory, with no such platform put into the
  // world; the last field, system 2, is what plan_system must become.
  bot.enemy_platforms[EntityId{99, 1}] =
      Sighting{xy(100, 200), 1, def_id(kFixed, UnitCategory::Refinery), 2};
  w.tick = 400;
  // Two hops away: gather 1800 m inside the mouth of the lane to system 1, then escort.
  EXPECT_EQ(act(bot, w, BotAction::GroupAttack),
            (std::vector<Command>{move_cmd(ships, 0, xy(0, 10200), true),
                                  {{supply}, cmd::Escort{ships[0]}, 0}}));
  EXPECT_EQ(bot.plan, BotPlan::Attack);
  EXPECT_EQ(bot.plan_system, 2);
  EXPECT_EQ(bot.plan_target, xy(100, 200));
  EXPECT_EQ(bot.plan_since, 400u);
  ASSERT_TRUE(bot.staging.has_value());
  // The lane's mouth is at y = 12000, and 12000 - 1800 = 10200.
  EXPECT_EQ(bot.staging->pos, xy(0, 10200));
  EXPECT_EQ(bot.staging->tick, 400u);

  // The same target later keeps the plan's start; in the target's system the fleet goes straight.
  for (const EntityId s : ships) at(w, s).system = 2;
  w.tick = 500;
  // Only the first command is compared, as the supply ship, still in system 0, may get one of its
  // own.
  EXPECT_EQ(act(bot, w, BotAction::GroupAttack).front(), move_cmd(ships, 2, xy(100, 200), true));
  EXPECT_EQ(bot.plan_since, 400u);
  EXPECT_FALSE(bot.staging.has_value());

  // Without ships nothing changes at all.
  for (const EntityId s : ships) at(w, s).alive = false;
  // Both values are set to something an attack order would change, so that leaving them alone can
  // be seen. The supply ship is still alive and does not count as a fleet.
  bot.plan = BotPlan::Gather;
  bot.staging = Staging{};
  EXPECT_TRUE(act(bot, w, BotAction::GroupAttack).empty());
  EXPECT_EQ(bot.plan, BotPlan::Gather);
  EXPECT_TRUE(bot.staging.has_value());
}

// Both ways to system 2 take two hops, so only the tie-break decides where the fleet gathers.
TEST(BotActions, EquallyNearNeighboursStageAtTheFirstListedLane) {
  for (const bool swap : {false, true}) {
    World w = bot_world();
    // A diamond: 0 joins 1 and 3, both of which join 2.
    w.map.systems.push_back(w.map.systems[1]);
    w.map.lanes = {
        Lane{xy(0, 12000), 0, xy(0, -12000), 1, 0}, Lane{xy(0, -12000), 0, xy(0, 12000), 3, 1},
        Lane{xy(12000, 0), 1, xy(-12000, 0), 2, 2}, Lane{xy(12000, 0), 3, xy(-12000, 0), 2, 3}};
    // The swapped lanes take their last field with them, so the second pass shows that the place
    // in the list decides, not that number nor the lower neighbour's index.
    if (swap) std::swap(w.map.lanes[0], w.map.lanes[1]);
    const EntityId ship = put(w, UnitCategory::Light, 0, xy(0, 0));
    Bot bot = fresh_bot();
    std::vector<Command> out;
    // Called directly with a fleet and a target, which leaves the choice of target out of this
    // test.
    bot::order_attack(bot, bot::make_view(w, 0), {&at(w, ship)}, BotSpot{2, xy(0, 0)}, out);
    const Vec2 staging = swap ? xy(0, -10200) : xy(0, 10200);
    EXPECT_EQ(out, (std::vector<Command>{move_cmd({ship}, 0, staging, true)})) << swap;
  }
}

TEST(BotActions, RaidScoutAndAdmiral) {
  World w = bot_world();
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  std::vector<EntityId> lights;
  for (int i = 0; i < 7; ++i) lights.push_back(put(w, UnitCategory::Light, 0, xy(0, 100 * i)));
  const EntityId heavy = put(w, UnitCategory::Heavy, 0, xy(0, -100));
  const EntityId capital = put(w, UnitCategory::Capital, 0, xy(0, -200));
  Bot bot = fresh_bot();
  bot::refresh_knowledge(bot, bot::make_view(w, 0), 0);

  EXPECT_TRUE(act(bot, w, BotAction::Raid).empty());  // nothing known to raid
  bot.enemy_economy[EntityId{80, 1}] = Sighting{xy(10, 20), 5, 0, 1};
  // Six of the seven light ships go, the first ones put in; the seventh, the heavy ship and the
  // capital stay behind.
  EXPECT_EQ(act(bot, w, BotAction::Raid),
            (std::vector<Command>{move_cmd(
                std::vector<EntityId>(lights.begin(), lights.begin() + 6), 1, xy(10, 20), true)}));

  // No scout: the fleet's first light ship looks at the stalest, nearest point outside home.
  EXPECT_EQ(act(bot, w, BotAction::Scout),
            (std::vector<Command>{move_cmd({lights[0]}, 1, xy(5000, 5000), false)}));
  // A scout that already has an order is still preferred to a light ship, and an idle one added
  // after it is preferred to both.
  const EntityId busy_scout = put(w, UnitCategory::Scout, 0, xy(0, 0));
  at(w, busy_scout).order = order::Hold{};
  EXPECT_EQ(act(bot, w, BotAction::Scout).front().units, std::vector<EntityId>{busy_scout});
  const EntityId idle_scout = put(w, UnitCategory::Scout, 0, xy(0, 0));
  EXPECT_EQ(act(bot, w, BotAction::Scout).front().units, std::vector<EntityId>{idle_scout});

  EXPECT_EQ(act(bot, w, BotAction::Admiral),
            (std::vector<Command>{{{capital}, cmd::Admiral{}, 0}}));
  // With the capital already an admiral, the next choice is the heavy ship, although the light
  // ships were put in before it.
  at(w, capital).admiral = true;
  EXPECT_EQ(act(bot, w, BotAction::Admiral).front().units, std::vector<EntityId>{heavy});
}

}  // namespace
}  // namespace qv

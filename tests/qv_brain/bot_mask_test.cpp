// The action mask: caps, command points, homes, labs, research levels, outposts, fleets and
// admirals.
#include <gtest/gtest.h>

#include "bot_fixtures.h"

namespace qv {
namespace {

using namespace test;

ActionMask mask_of(const World& w, std::size_t economy = 0) {
  return bot::action_mask(bot::make_view(w, 0), economy);
}

// A working base: a hub, a builder, both yards and plenty of everything.
World base_world(std::uint8_t faction = kFixed) {
  World w = bot_world(faction);
  put(w, UnitCategory::Hub, 0, xy(3000, 0));
  put(w, UnitCategory::Builder, 0, xy(3000, 500));
  put(w, UnitCategory::LightYard, 0, xy(8000, 1200));
  put(w, UnitCategory::HeavyYard, 0, xy(8000, -1200));
  set_resources(w, 0, 5000, 5000, 5000);
  w.players[0].command_cap = 100;
  return w;
}

TEST(BotMask, EmptyWorldAllowsOnlyNothing) {
  World w = bot_world();
  ActionMask expected{};
  expected[0] = 1;
  EXPECT_EQ(mask_of(w), expected);
}

TEST(BotMask, WorkingBaseAllowsTrainingAndBuilding) {
  World w = base_world();
  const ActionMask m = mask_of(w);
  for (int a = 0; a <= 17; ++a) EXPECT_EQ(m[a], 1) << a;  // every unit, platform, a lab
  EXPECT_EQ(m[18], 0);                                    // no refinery yet
  for (int a = 19; a <= 23; ++a) EXPECT_EQ(m[a], 0) << a;
}

TEST(BotMask, TrainingCapsAndCommandPoints) {
  World w = base_world();
  // Builders: 1 live + 2 queued at the hub + 1 ordered... the fourth blocks.
  const EntityId hub = EntityId{0, 1};
  at(w, hub).production = {def_id(kFixed, UnitCategory::Builder)};
  put(w, UnitCategory::Builder, 0, xy(0, 0));
  EXPECT_EQ(mask_of(w)[2], 1);
  at(w, hub).production.push_back(def_id(kFixed, UnitCategory::Builder));
  EXPECT_EQ(mask_of(w)[2], 0);  // also: the hub's queue is full (2) for harvesters
  EXPECT_EQ(mask_of(w)[1], 0);

  // A heavy costs 3 command points: equality is allowed, one more is not.
  w.players[0].command_used = 97;
  EXPECT_EQ(mask_of(w)[5], 1);
  w.players[0].command_used = 98;
  EXPECT_EQ(mask_of(w)[5], 0);
  EXPECT_EQ(mask_of(w)[4], 1);

  // Not allowed to build it, or cannot pay.
  w.players[0].allowed = std::vector<std::uint8_t>{4};
  EXPECT_EQ(mask_of(w)[3], 1);
  EXPECT_EQ(mask_of(w)[4], 0);
  w.players[0].allowed.reset();
  set_resources(w, 0, 5000, 5000, 19);  // a line ship needs 20 crew
  EXPECT_EQ(mask_of(w)[4], 0);
  EXPECT_EQ(mask_of(w)[3], 1);
}

TEST(BotMask, PlatformsNeedAHomeBuilderAndSite) {
  World w = base_world();
  at(w, EntityId{0, 1}).progress = Fixed::from_raw(30000);  // the hub is scaffolding again
  const ActionMask m = mask_of(w);
  for (int a = 10; a <= 16; ++a) EXPECT_EQ(m[a], 0) << a;

  World flying = base_world(kFlying);
  const ActionMask f = mask_of(flying);
  EXPECT_EQ(f[10], 1);  // produced by the hub, no builder or site needed
  EXPECT_EQ(f[11], 1);
  at(flying, EntityId{0, 1}).production = {0, 0};  // the hub's queue is full
  EXPECT_EQ(mask_of(flying)[10], 0);
  EXPECT_EQ(mask_of(flying)[12], 1);

  World capped = base_world();
  for (int i = 0; i < 8; ++i) put(capped, UnitCategory::Turret, 0, xy(2000, 1000 * i));
  EXPECT_EQ(mask_of(capped)[16], 0);
  EXPECT_EQ(mask_of(capped)[14], 1);
}

TEST(BotMask, Research) {
  World w = base_world();
  // No lab at all: building the first one is allowed, without a site.
  EXPECT_EQ(mask_of(w)[17], 1);
  const EntityId lab = put(w, UnitCategory::TechLab, 0, xy(-9000, 1800));
  at(w, lab).progress = Fixed::from_raw(1000);
  EXPECT_EQ(mask_of(w)[17], 0);  // one under construction, none finished
  at(w, lab).progress = Fixed::one();
  EXPECT_EQ(mask_of(w)[17], 1);
  w.players[0].research = {3, 3, 3, 3, 3, 3, 0};  // Boarding never counts
  EXPECT_EQ(mask_of(w)[17], 0);
  w.players[0].research = {3, 3, 3, 3, 3, 2, 0};
  EXPECT_EQ(mask_of(w)[17], 1);
  set_resources(w, 0, 359, 5000, 5000);  // Sensors level 3 costs 360 ore
  EXPECT_EQ(mask_of(w)[17], 0);
  at(w, lab).research = ResearchRun{0, 0};  // busy
  set_resources(w, 0, 5000, 5000, 5000);
  EXPECT_EQ(mask_of(w)[17], 0);

  // Without a home an idle lab still researches.
  World homeless = bot_world();
  set_resources(homeless, 0, 5000, 5000, 5000);
  put(homeless, UnitCategory::TechLab, 0, xy(0, 0));
  EXPECT_EQ(mask_of(homeless)[17], 1);
  EXPECT_EQ(mask_of(homeless)[10], 0);
}

TEST(BotMask, ExtendNeedsRefineriesAndRoomForGates) {
  World w = base_world();
  put(w, UnitCategory::Refinery, 0, xy(8000, 800));
  EXPECT_EQ(mask_of(w)[18], 1);  // a gate at home's mouth
  put(w, UnitCategory::Gate, 0, xy(-17000, 0));
  put(w, UnitCategory::Gate, 0, xy(-17000, 500));
  EXPECT_EQ(mask_of(w)[18], 0);  // 1 refinery, 2 gates
  put(w, UnitCategory::Refinery, 0, xy(8000, -800));
  put(w, UnitCategory::Gate, 0, xy(-17000, 1000));
  EXPECT_EQ(mask_of(w)[18], 1);  // 2 refineries, 3 gates: the cap is 4
}

TEST(BotMask, FleetActions) {
  World w = base_world();
  put(w, UnitCategory::Scout, 0, xy(0, 0));
  ActionMask m = mask_of(w, 3);
  EXPECT_EQ(m[22], 1);
  EXPECT_EQ(m[20], 0);
  EXPECT_EQ(m[21], 0);
  put(w, UnitCategory::Light, 0, xy(0, 0));
  put(w, UnitCategory::Light, 0, xy(0, 0));
  m = mask_of(w, 3);
  EXPECT_EQ(m[21], 1);  // two ships: regroup...
  EXPECT_EQ(m[19], 0);  // ...but no group attack
  EXPECT_EQ(m[20], 1);
  EXPECT_EQ(mask_of(w, 0)[20], 0);  // nothing known to raid
  put(w, UnitCategory::Line, 0, xy(0, 0));
  EXPECT_EQ(mask_of(w)[19], 1);
}

TEST(BotMask, AdmiralNeedsABigShipResourcesAndRoom) {
  World w = base_world();
  EXPECT_EQ(mask_of(w)[23], 0);
  std::vector<EntityId> heavies;
  for (int i = 0; i < 4; ++i) heavies.push_back(put(w, UnitCategory::Heavy, 0, xy(0, 0)));
  EXPECT_EQ(mask_of(w)[23], 1);
  set_resources(w, 0, 300, 300, 149);
  EXPECT_EQ(mask_of(w)[23], 0);
  set_resources(w, 0, 300, 300, 150);
  EXPECT_EQ(mask_of(w)[23], 1);
  for (int i = 0; i < 3; ++i) at(w, heavies[i]).admiral = true;
  EXPECT_EQ(mask_of(w)[23], 0);  // three admirals, whatever the resources
  at(w, heavies[0]).alive = false;
  EXPECT_EQ(mask_of(w)[23], 1);
}

}  // namespace
}  // namespace qv

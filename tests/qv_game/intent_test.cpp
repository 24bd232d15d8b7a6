// Right-click intents on a small world: what the cursor means for the selection, the hints and
// the orders that follow.
#include <gtest/gtest.h>

#include "play_fixtures.h"
#include "qv_game/control/intent.h"

namespace qv {
namespace {

using namespace qv::test;
namespace intent = control::intent;
namespace k = intent::kind;

using test::kBuilderCat, test::kHarvesterCat, test::kLightCat, test::kCaptureCat, test::kHeavyCat,
      test::kDepotCat, test::kHubCat;

// Stands for a plain right click: with no targeting mode armed, the selection and whatever lies
// under the cursor decide the intent between them.
constexpr control::Targeting kNoMode = control::Targeting::None;

// Reduces the classified intent to its numeric code so that tables can compare plain numbers. The
// payload (target, resource, whether a capture is allowed) is lost on the way, so tests that care
// about it call classify_target themselves. Hover and ground are separate optionals because a
// click can land on a unit, on the ground, or on neither.
std::uint8_t classify(const Session& s, std::optional<EntityId> hover,
                      std::optional<glm::vec2> g = std::nullopt,
                      control::Targeting mode = kNoMode) {
  return intent::code(intent::classify_target(s, mode, hover, g));
}

TEST(Intent, SelectionAndTargetCases) {
  Session s = play_session();
  // The third argument of put is the owner: 0 is the player whose clicks are classified, 2 an ally
  // and 1 an enemy.
  const EntityId ship = put(s, kLightCat, 0, 0, 2000);
  const EntityId builder = put(s, kBuilderCat, 0, 100, 2000);
  const EntityId hub = put(s, kHubCat, 0, 3000, 3000);
  const EntityId ally = put(s, kLightCat, 2, 500, 2000);
  const EntityId ally_depot = put(s, kDepotCat, 2, -3000, 3000);
  const EntityId enemy = put(s, kLightCat, 1, 4000, 4000);
  const EntityId enemy_hub = put(s, kHubCat, 1, 5000, 5000);
  const EntityId enemy_heavy = put(s, kHeavyCat, 1, 6000, 5000);
  const EntityId boarder = put(s, kCaptureCat, 0, 200, 2000);

  struct Case {
    const char* name;
    std::vector<EntityId> selection;
    std::optional<EntityId> hover;
    std::optional<glm::vec2> ground;
    std::uint8_t want;
  };
  // The codes follow the alternatives of the intent: 2 is a move to the ground, 4 an attack, 5 a
  // capture, 10 an escort. The enemy hub gives 4 even with a boarder selected, while an enemy ship
  // gives 5, so platforms are attacked rather than boarded. An enemy unit alone in the selection
  // counts as having nobody to order.
  const Case cases[] = {
      {"nothing selected, empty", {}, std::nullopt, ground(0, 0), 0},
      {"nothing selected, unit", {}, enemy, std::nullopt, 1},
      {"enemy selected only", {enemy}, std::nullopt, ground(0, 0), 0},
      {"platforms only, ground", {hub}, std::nullopt, ground(0, 0), 13},
      {"platforms only, unit", {hub}, enemy, std::nullopt, 1},
      {"ship on ground", {ship}, std::nullopt, ground(0, 0), 2},
      {"no ground", {ship}, std::nullopt, std::nullopt, 0},
      {"own unit in selection", {ship}, ship, std::nullopt, 1},
      {"allied ship", {ship}, ally, std::nullopt, 10},
      {"allied depot, fleet healthy", {ship}, ally_depot, std::nullopt, 1},
      {"enemy ship", {ship}, enemy, std::nullopt, 4},
      {"enemy hub with boarders", {ship, boarder}, enemy_hub, std::nullopt, 4},
      {"enemy ship with boarders", {boarder}, enemy, std::nullopt, 5},
      {"unarmed on enemy", {builder}, enemy, std::nullopt, 1},
  };
  // The cases share one world and differ in selection and cursor alone, so nothing in this loop
  // may change an entity; the changes to hull and supply come after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.selection = c.selection;
    EXPECT_EQ(classify(s, c.hover, c.ground), c.want);
  }

  // A builder with a damaged allied ship assists it rather than escorting.
  s.selection = {ship, builder};
  // One unit off the hull is enough to count as damaged. The selection now holds a builder too,
  // and that is what turns the escort (10) of the earlier case into an assist (8).
  s.world.entity_mut(ally)->hull = s.world.entity(ally)->hull - metres(1);
  EXPECT_EQ(classify(s, ally), 8);
  // A supply depot: a ship below 60 % supply wants resupply; at 60 % it does not.
  s.selection = {ship};
  const UnitDef& sd = s.world.def_of(*s.world.entity(ship));
  // With an empty store 60 % would be zero as well, and the two sides of the threshold below could
  // not be told apart.
  ASSERT_GT(sd.supply_store, Fixed::zero());
  Entity& se = *s.world.entity_mut(ship);
  // Multiplying before dividing keeps the fraction exact up to one rounding. For a store of 100
  // this gives 60, which still counts as enough.
  se.supply = sd.supply_store * 6 / 10;
  EXPECT_EQ(classify(s, ally_depot), 1);
  // The smallest step a Fixed can take, so the two checks pin the limit exactly: at 60 % the
  // answer is 1, one raw unit below it is 9.
  se.supply = se.supply - Fixed::from_raw(1);
  EXPECT_EQ(classify(s, ally_depot), 9);
  // Supply is filled up again so that the damaged hull is the sole reason left for a resupply.
  se.supply = sd.supply_store;
  se.hull = sd.hull * 9 / 10 - Fixed::from_raw(1);  // below 90 % hull
  EXPECT_EQ(classify(s, ally_depot), 9);

  // Heavy armour needs Boarding 2.
  s.selection = {boarder};
  // Called directly because the code is 5 whether or not the boarding is allowed; the difference
  // sits in the payload.
  auto cap = intent::classify_target(s, kNoMode, enemy_heavy, std::nullopt);
  ASSERT_EQ(intent::code(cap), 5);
  const std::uint8_t heavy_armour = s.world.def_of(*s.world.entity(enemy_heavy)).armour_class;
  // The expectation reads the armour class from the definitions instead of fixing an answer: class
  // 1 or lower may be boarded without research, while a higher class still yields a Capture, but a
  // refused one.
  EXPECT_EQ(std::get<k::Capture>(cap).allowed, heavy_armour <= 1);
}

TEST(Intent, BoardingRulesByArmourAndResearch) {
  Session s = play_session();
  s.selection = {put(s, kCaptureCat, 0, 0, 2000)};
  // (category, level) -> allowed, read from each definition's armour class.
  for (std::uint8_t level = 0; level <= 3; ++level) {
    // Slot 6 of the research levels is the one that the boarding rules read; the loop raises it in
    // place from 0 to 3 on the same session.
    s.world.players[0].research[6] = level;
    for (std::uint8_t cat : {3, 4, 5, 7, 8, 6, 10}) {
      const std::uint16_t d = def_of(cat);
      const UnitDef& u = s.defs->unit(d);
      // A new enemy is added on every pass, at the same spot as the earlier ones. That does no
      // harm, because the target is handed over by id and not looked up by position.
      const EntityId target = put(s, cat, 1, 3000, 2000);
      bool want = false;
      // Platforms and category 6 cannot be captured at any level, so this test has to come before
      // the armour rule, which would otherwise let them through at level 2.
      if (u.is_platform() || cat == 6) {
        want = false;
      } else if (cat == 8) {
        want = level >= 3;
      } else {
        // Armour class 2 is refused at level 0 and allowed from level 1; class 3 is still refused
        // at level 1 and allowed from level 2. Category 8 is handled above because it needs level
        // 3 whatever its armour.
        want = u.armour_class <= 1 || (u.armour_class == 2 && level >= 1) || level >= 2;
      }
      const intent::Intent i = intent::classify_target(s, kNoMode, target, std::nullopt);
      // A refusal can take two forms, an intent other than Capture or a Capture with allowed
      // unset. Both count as false here.
      const bool allowed = std::holds_alternative<k::Capture>(i) && std::get<k::Capture>(i).allowed;
      // The casts make the message print numbers; a std::uint8_t would be streamed as a character.
      EXPECT_EQ(allowed, want) << int(cat) << " at " << int(level);
    }
  }
}

TEST(Intent, BodiesFieldsAndWormholeDistances) {
  Session s = play_session();
  const EntityId harvester = put(s, kHarvesterCat, 0, 0, 2000);
  s.selection = {harvester};
  struct Case {
    std::int64_t x, y;
    std::uint8_t want;
  };
  // The body's centre is at x = 8000 and its radius is 1,000 m, so 1,400 m away is the last metre
  // that counts. The field around x = -8000 gets no such margin. The wormhole sits at y = 15000,
  // so y = 13900 still jumps and y = 13899 does not.
  const Case cases[] = {
      {8000 + 1400, 0, 6},   // body radius + 400 m counts
      {8000 + 1401, 0, 2},   // a metre beyond: ground
      {-8000 + 1500, 0, 6},  // the field's own radius
      {0, 15000 - 1100, 11}, // the wormhole at 1,100 m
      {0, 15000 - 1101, 2},  // 1,101 m: ground rules
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(classify(s, std::nullopt, ground(c.x, c.y)), c.want);
  }
  // The jump leads to Vela, 1600 m from its end towards its centre.
  const auto jump = intent::classify_target(s, kNoMode, std::nullopt, ground(0, 14000));
  const auto& j = std::get<k::JumpTo>(jump);
  EXPECT_EQ(j.system_name, "Vela");
  EXPECT_EQ(j.system, 1);
  EXPECT_EQ(j.x, Fixed::zero());
  // The far end lies at y = -15000 in the other system, so the arrival point is y = -13400, moved
  // towards the centre at y = 0.
  EXPECT_EQ(j.y, metres(-15000 + 1600));

  // Body resource: ore while both are plentiful and the player holds less ore than gas...
  s.world.players[0].ore = metres(100);
  s.world.players[0].gas = metres(200);
  EXPECT_EQ(intent::find_body_at(s, metres(8000), Fixed{}).resource, 0);
  // ...gas when gas is the scarcer stock, and gas whenever the ore is down to 20.
  s.world.players[0].gas = metres(50);
  EXPECT_EQ(intent::find_body_at(s, metres(8000), Fixed{}).resource, 1);
  // The player is short of ore again (100 against 500), so scarcity alone would pick ore. The 20
  // left in the body override that.
  s.world.players[0].gas = metres(500);
  s.world.map.systems[0].bodies[0].ore = metres(20);
  const intent::BodyPick pick = intent::find_body_at(s, metres(8000), Fixed{});
  EXPECT_EQ(pick.resource, 1);
  // The amount belongs to the resource that was picked, so it is the body's gas and not its
  // remaining 20 of ore.
  EXPECT_EQ(pick.amount, metres(300));
  const auto h = intent::classify_target(s, kNoMode, std::nullopt, ground(8000, 0));
  EXPECT_EQ(std::get<k::Harvest>(h).resource, 1);
  // A field with 5.0 left is used up.
  s.world.map.systems[0].fields[0].amount = metres(5);
  // The point is the centre of the field, so the distance cannot be the reason for the changed
  // answer; the remaining amount is.
  EXPECT_EQ(classify(s, std::nullopt, ground(-8000, 0)), 7);
  // Far outside any system the squares do not wrap.
  EXPECT_EQ(intent::find_body_at(s, Fixed::from_raw(INT64_MAX), Fixed::from_raw(INT64_MIN)).kind, 2);
}

TEST(Intent, TargetingModes) {
  Session s = play_session();
  const EntityId ship = put(s, kLightCat, 0, 0, 2000);
  const EntityId other = put(s, kLightCat, 0, 0, 3000);
  s.selection = {ship};
  using control::Targeting;
  // Each of these modes takes over a ground click that would otherwise be an ordinary move (2) for
  // the selected ship.
  const std::pair<Targeting, std::uint8_t> modes[] = {
      {Targeting::AttackMove, 3}, {Targeting::Place, 14}, {Targeting::Sweep, 15},
      {Targeting::Power, 16}};
  for (auto [mode, want] : modes) {
    EXPECT_EQ(classify(s, std::nullopt, ground(0, 0), mode), want);
  }
  // Salvage needs a unit under the cursor. One of the player's own ships qualifies as long as it
  // is not selected itself; bare ground gives 0.
  EXPECT_EQ(classify(s, other, std::nullopt, Targeting::Salvage), 12);
  EXPECT_EQ(classify(s, ship, std::nullopt, Targeting::Salvage), 0);  // in the selection
  EXPECT_EQ(classify(s, std::nullopt, ground(0, 0), Targeting::Salvage), 0);
}

TEST(Intent, CursorHintLabelsAndColours) {
  Session s = play_session();
  const EntityId ally = put(s, kLightCat, 2, 0, 0);
  const EntityId site = put(s, kHubCat, 2, 3000, 0);
  // Half-finished progress is what makes an assist on this hub read as finishing the building
  // instead of repairing it.
  s.world.entity_mut(site)->progress = Fixed::one() / 2;
  Entity& a = *s.world.entity_mut(ally);
  a.hull = s.world.def_of(a).hull * 996 / 1000;  // 99.6 %
  // A missing label means that no hint is shown at all, while an empty one means a hint with its
  // icon and colour but no words.
  struct Case {
    intent::Intent intent;
    std::optional<std::string> label;
    Rgba colour;
    Icon icon;
  };
  // The ally's 99.6 % hull must show as 100 %, so the figure is rounded and not cut off. A default
  // EntityId stands for a target that is not in the world: the label then loses its name or goes
  // empty, and the lookup must not fail.
  const Case cases[] = {
      {k::None{}, std::nullopt, {}, Icon::Select},
      {k::PlacePlatform{}, std::nullopt, {}, Icon::Select},
      {k::NoAction{}, "", {0.92f, 0.94f, 0.98f, 1}, Icon::Select},
      {k::MoveTo{}, "", {0.45f, 1.0f, 0.6f, 1}, Icon::Move},
      {k::Attack{ally}, "Attack", {1.0f, 0.36f, 0.3f, 1}, Icon::Attack},
      {k::Capture{ally, true}, "Board " + s.world.def_of(a).name, {1.0f, 0.5f, 0.9f, 1}, Icon::Board},
      {k::Capture{ally, false}, "Needs more Boarding research", {0.62f, 0.62f, 0.66f, 1}, Icon::Board},
      {k::Harvest{0, 0, 1}, "Harvest gas", {1.0f, 0.8f, 0.3f, 1}, Icon::Gas},
      {k::Harvest{0, 0, 0}, "Harvest ore", {1.0f, 0.8f, 0.3f, 1}, Icon::Harvest},
      {k::Depleted{}, "Depleted", {0.62f, 0.62f, 0.66f, 1}, Icon::Cancel},
      {k::Assist{ally}, "Repair  100%", {0.4f, 0.9f, 1.0f, 1}, Icon::Repair},
      {k::Assist{site}, "Finish building", {0.4f, 0.9f, 1.0f, 1}, Icon::Repair},
      {k::Assist{EntityId{}}, "", {0.4f, 0.9f, 1.0f, 1}, Icon::Repair},
      {k::Resupply{site}, "Resupply and repair", {0.55f, 0.75f, 1.0f, 1}, Icon::Supply},
      {k::Escort{ally}, "Escort", {0.45f, 1.0f, 0.6f, 1}, Icon::Escort},
      {k::JumpTo{"Vela", {}, {}, 1}, "Jump to Vela", {0.72f, 0.56f, 1.0f, 1}, Icon::Jump},
      {k::Salvage{EntityId{}}, "Salvage ", {1.0f, 0.8f, 0.3f, 1}, Icon::Salvage},
      {k::SetRally{}, "Set rally point", {1.0f, 0.8f, 0.3f, 1}, Icon::Rally},
      {k::SensorSweep{}, "Sensor sweep", {0.4f, 0.9f, 1.0f, 1}, Icon::Jump},
      {k::Power{}, "Fire power", {1.0f, 0.45f, 0.3f, 1}, Icon::Attack},
      {k::AttackMove{}, "Attack-move", {1.0f, 0.36f, 0.3f, 1}, Icon::AttackMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(intent::code(c.intent)));
    const auto hint = intent::order_availability(s, c.intent);
    // Has to be an ASSERT: the lines below read the label of the case, which exists only when both
    // sides agree that there is a hint.
    ASSERT_EQ(hint.has_value(), c.label.has_value());
    if (!hint) continue;
    EXPECT_EQ(hint->label, *c.label);
    EXPECT_EQ(hint->colour, c.colour);
    EXPECT_EQ(hint->icon, c.icon);
  }
}

TEST(IntentOrders, MixedHarvestAndDepletedField) {
  Session s = play_session();
  const EntityId harvester = put(s, kHarvesterCat, 0, 0, 2000);
  const EntityId ship = put(s, kLightCat, 0, 0, 2500);
  s.selection = {ship, harvester};
  const glm::vec2 g = ground(8000, 0);
  // One click on a body gives two commands for a mixed selection: the harvesters come first with
  // the harvest, then the remaining ships with a plain move to the same point. The order of the
  // selection (ship first) does not matter.
  intent::issue_context_orders(s, intent::classify_target(s, kNoMode, std::nullopt, g), g, false);
  ASSERT_EQ(s.pending.size(), 2u);
  EXPECT_EQ(s.pending[0].units, std::vector<EntityId>{harvester});
  EXPECT_TRUE(std::holds_alternative<cmd::Harvest>(s.pending[0].kind));
  EXPECT_EQ(s.pending[1].units, std::vector<EntityId>{ship});
  EXPECT_EQ(std::get<cmd::Move>(s.pending[1].kind).x, metres(8000));
  // Two commands, but a single marker on the ground, in the colour of the harvest hint.
  ASSERT_EQ(s.effects.size(), 1u);
  EXPECT_EQ(std::get<fx::Marker>(s.effects[0].kind).colour, glm::vec3(1.0f, 0.8f, 0.3f));

  // Only harvesters on a used-up field: the hint and no command.
  s.pending.clear();
  s.selection = {harvester};
  s.world.map.systems[0].fields[0].amount = metres(5);
  const glm::vec2 f = ground(-8000, 0);
  intent::issue_context_orders(s, intent::classify_target(s, kNoMode, std::nullopt, f), f, false);
  EXPECT_TRUE(s.pending.empty());
  ASSERT_FALSE(s.hints.empty());
  EXPECT_EQ(s.hints.back().text, "That resource is used up");
}

TEST(IntentOrders, ResupplyStandsOffTowardsTheFleet) {
  // The fleet's middle is at x = 6000, so the stopping point lies on the positive x axis. Half of
  // a 3,000 m radius is 1,500 m; half of 1,000 m would be 500 m, but 600 m is expected, so the
  // distance has a lower limit.
  for (auto [radius, want] : {std::pair{3000, 1500}, std::pair{1000, 600}}) {
    Session s = play_session();
    const EntityId depot = put(s, kDepotCat, 2, 0, 0);
    const EntityId a = put(s, kLightCat, 0, 5000, 0);
    const EntityId b = put(s, kLightCat, 0, 7000, 0);
    s.selection = {a, b};
    // The definitions are copied before the radius is changed, since the originals are shared.
    // Session and world each keep their own pointer, and both must be moved to the copy or they
    // would disagree about the radius.
    auto defs = std::make_shared<Defs>(*s.defs);
    defs->units[s.world.entity(depot)->def].resupply_radius = metres(radius);
    s.world.defs = defs;
    s.defs = defs;
    intent::issue_context_orders(s, k::Resupply{depot}, std::nullopt, false);
    ASSERT_EQ(s.pending.size(), 1u);
    const auto& m = std::get<cmd::Move>(s.pending[0].kind);
    EXPECT_EQ(m.x, metres(want));
    EXPECT_EQ(m.y, Fixed::zero());
    EXPECT_EQ(s.hints.back().text, "Moving into supply range");
  }
}

TEST(IntentOrders, CaptureWithoutResearchStillAttacksAndSalvageLeavesMode) {
  Session s = play_session();
  const EntityId boarder = put(s, kCaptureCat, 0, 0, 0);
  const EntityId enemy = put(s, kLightCat, 1, 1000, 0);
  s.selection = {boarder};
  // The refused capture is built by hand, which keeps this test independent of armour classes. The
  // boarder still gets an attack order on the same target, together with a hint that says why it
  // will not board.
  intent::issue_context_orders(s, k::Capture{enemy, false}, std::nullopt, true);
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(std::get<cmd::Attack>(s.pending[0].kind), (cmd::Attack{true, enemy}));
  EXPECT_EQ(s.hints.back().text, "Research Boarding to capture that hull");

  s.pending.clear();
  intent::issue_context_orders(s, k::Salvage{enemy}, std::nullopt, false);
  EXPECT_TRUE(s.pending.empty());  // no builder selected
}

TEST(IntentOrders, SplitKeepsOrderAndSendsTheGoneToOthers) {
  Session s = play_session();
  const EntityId b1 = put(s, kBuilderCat, 0, 0, 0);
  const EntityId ship = put(s, kLightCat, 0, 0, 0);
  const EntityId b2 = put(s, kBuilderCat, 0, 0, 0);
  const EntityId gone{999, 1};
  // Both lists keep the order of the input. The id 999 has no entity and therefore no category to
  // offer to the predicate, so it falls to the second list instead of being dropped.
  const auto [builders, others] = intent::split_by_category(
      s.world, {b1, ship, gone, b2}, [](std::uint8_t c) { return c == 0; });
  EXPECT_EQ(builders, (std::vector<EntityId>{b1, b2}));
  EXPECT_EQ(others, (std::vector<EntityId>{ship, gone}));
}

}  // namespace
}  // namespace qv

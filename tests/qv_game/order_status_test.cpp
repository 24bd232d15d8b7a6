// Order status lines and gun damage rates.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qv_game/hud/order_status.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using namespace qv::test;

TEST(OrderStatus, Lines) {
  World w = small_world();
  // The lookup result is dereferenced without a check, so every number passed in must have a
  // definition.
  auto def = [](std::uint8_t c) { return *game_defs()->def_for(0, c); };
  const EntityId refinery = w.spawn(def(11), 0, 0, metres(0), metres(0));
  const EntityId tender = w.spawn(def(2), 0, 0, metres(0), metres(0));
  const EntityId ship = w.spawn(def(4), 0, 0, metres(0), metres(0));
  // Expected texts take their names from the same definitions the status line reads, so renaming a
  // unit in the data does not break the cases.
  const std::string& ship_name = w.def_of(*w.entity(ship)).name;
  const std::string& refinery_name = w.def_of(*w.entity(refinery)).name;
  struct Case {
    EntityId who;
    Order order;
    bool automatic;
    bool rally;
    std::string want;
  };
  // An automatic order has its own wording, checked before the plain one: Move reads "Auto:
  // refilling at base" when automatic and "Moving" otherwise, and an automatic Attack is just
  // "Auto". The two automatic Escort rows swap the roles of tender and ship, which turns
  // resupplying into mending. The last row salvages an id that none of the spawns above produced,
  // so no name follows and the trailing space stays in the expected text.
  const Case cases[] = {
      {refinery, order::Idle{}, false, true, "Rally point in S0"},
      {refinery, order::Idle{}, false, false, "Idle"},
      {ship, order::Idle{}, false, true, "Idle"},  // ships never show the rally text
      {tender, order::Escort{ship}, true, false, "Auto: resupplying " + ship_name},
      {ship, order::Escort{tender}, true, false, "Auto: mending " + w.def_of(*w.entity(tender)).name},
      {ship, order::Repair{ship}, true, false, "Auto: repairing " + ship_name},
      {ship, order::Move{}, true, false, "Auto: refilling at base"},
      {ship, order::Attack{}, true, false, "Auto"},
      {ship, order::Move{true, 0, {}, {}}, false, false, "Attack-moving"},
      {ship, order::Move{}, false, false, "Moving"},
      {ship, order::Attack{}, false, false, "Attacking"},
      {ship, order::Hold{}, false, false, "Holding position"},
      {ship, order::Build{false, 0, 0, def(11), 0, {}, {}}, false, false, "Going to build " + refinery_name},
      {ship, order::Construct{}, false, false, "Constructing"},
      {ship, order::Harvest{false, true, 0, false, 0}, false, false, "Returning cargo"},
      {ship, order::Harvest{}, false, false, "Harvesting"},
      {ship, order::Escort{ship}, false, false, "Escorting"},
      {ship, order::Repair{ship}, false, false, "Repairing"},
      {ship, order::Salvage{EntityId{77, 3}}, false, false, "Salvaging "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Works on a copy, so the order, flag and rally point of one case never reach the next.
    Entity e = *w.entity(c.who);
    e.order = c.order;
    e.auto_order = c.automatic;
    if (c.rally) e.rally = RallyPoint{0, {}, {}};
    EXPECT_EQ(hud::draw_order_status(w, e), c.want);
  }
}

// A yard or lab says what it makes and, when it waits, which of supply or command points holds it.
TEST(OrderStatus, PlatformsTellTheirWorkAndWhatHoldsItUp) {
  World w = small_world();
  auto def = [](std::uint8_t c) { return *game_defs()->def_for(0, c); };
  const EntityId yard_id = w.spawn(def(13), 0, 0, metres(0), metres(0));
  const EntityId lab_id = w.spawn(def(15), 0, 0, metres(0), metres(0));
  const std::uint16_t frigate = w.def_of(*w.entity(yard_id)).buildable.front();
  const std::string name = w.defs->unit(frigate).name;
  Player& me = w.players[0];
  // One flag per star system; the list must be sized before the cases write to entry 0, where both
  // platforms stand.
  me.supplied.assign(w.map.systems.size(), true);
  me.command_cap = 10;
  struct Case {
    bool supplied;
    std::int64_t command_used;
    bool finished;  // the head ship's build time has run out
    bool rally;
    std::string want;
  };
  // Command points hold a ship back only once it is finished and use is above the cap: with a cap
  // of 10, 11 waits and 10 does not. Missing supply shows at once, even with the build barely
  // begun.
  const Case cases[] = {
      {true, 5, false, false, "Producing " + name},
      {true, 5, false, true, "Producing " + name},  // the work before the rally point
      {true, 11, false, false, "Producing " + name},  // still building: nothing to wait for yet
      {true, 11, true, false, name + " waits: command points full"},
      {true, 10, true, false, "Producing " + name},  // exactly at the cap it comes out
      {false, 5, false, false, name + " waits: no supply here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // These two live in the shared world rather than in the copied yard, so each case has to set
    // both.
    me.supplied[0] = c.supplied;
    me.command_used = c.command_used;
    Entity yard = *w.entity(yard_id);
    yard.production = {frigate};
    // The timer counts up: at build_ticks the ship is done, at 1 it has just started.
    yard.production_timer = c.finished ? w.defs->unit(frigate).build_ticks : 1;
    if (c.rally) yard.rally = RallyPoint{0, {}, {}};
    EXPECT_EQ(hud::draw_order_status(w, yard), c.want);
  }

  Entity lab = *w.entity(lab_id);
  lab.research = ResearchRun{0, 10};
  // The last yard case left system 0 without supply.
  me.supplied[0] = true;
  EXPECT_EQ(hud::draw_order_status(w, lab), fmt::format("Researching {}", research_kind::name(0)));
  me.supplied[0] = false;
  EXPECT_EQ(hud::draw_order_status(w, lab), "Research waits: no supply here");
  // Supply is still off here, yet a lab with nothing to research reads as idle, not waiting.
  lab.research.reset();
  EXPECT_EQ(hud::draw_order_status(w, lab), "Idle");
}

TEST(OrderStatus, DamageRateTreatsZeroCooldownAsOneTick) {
  UnitDef d;
  WeaponDef a;
  a.damage = metres(10);
  a.cooldown_ticks = 20;
  a.shots = 1;
  WeaponDef b;
  b.damage = metres(6);
  b.cooldown_ticks = 40;
  b.shots = 3;
  d.weapons = {a, b};
  // At 20 ticks a second, a gives 10 * 1 * 20 / 20 = 10 and b gives 6 * 3 * 20 / 40 = 9; the
  // weapons add up to 19.
  EXPECT_DOUBLE_EQ(hud::weapons_dps(d), 19.0);
  d.weapons = {a};
  d.weapons[0].cooldown_ticks = 0;
  // Zero shots count as one, just as a zero cooldown counts as one tick: 10 * 1 * 20 / 1 = 200.
  d.weapons[0].shots = 0;
  EXPECT_DOUBLE_EQ(hud::weapons_dps(d), 200.0);
}

}  // namespace
}  // namespace qv

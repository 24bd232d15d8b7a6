// Picking, selection clicks and boxes, placement and the builder choice, driven by scripted
// input frames on a small world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/control/picking.h"
#include "qv_game/control/placement.h"

namespace qv {
namespace {

using namespace qv::test;
using control::Targeting;

using test::kBuilderCat, test::kScoutCat, test::kLightCat, test::kHubCat, test::kRefineryCat,
      test::kSensorCat, test::kGateCat;

std::optional<EntityId> pick_at(const Session& s, glm::vec2 p) {
  return control::hover_pick(s, 1.0f, p.x, p.y, 1920, 1080);
}

TEST(Picking, NearestWinsTiesGoToLowerSlotAndSmallUnitsKeep13Pixels) {
  Session s = play_session();
  const EntityId a = put(s, kLightCat, 1, 0, 0);
  put(s, kLightCat, 0, 0, 0);  // same spot, higher slot
  const EntityId c = put(s, kLightCat, 0, 60, 0);
  settle(s);
  EXPECT_EQ(pick_at(s, screen_of(s, a)), a);  // enemies can be picked; the tie keeps slot a
  EXPECT_EQ(pick_at(s, screen_of(s, c)), c);

  // A small unit far away: the pick radius stays 13 px.
  Session far = play_session();
  far.cameras[0].distance = 650.0f;
  const EntityId scout = put(far, kScoutCat, 0, 0, 0);
  settle(far);
  const glm::vec2 p = screen_of(far, scout);
  EXPECT_EQ(pick_at(far, p + glm::vec2(12.9f, 0)), scout);
  EXPECT_EQ(pick_at(far, p + glm::vec2(0, 13.0f)), std::nullopt);
  // Invisible or in wormhole transit: never picked.
  far.visible[scout.index] = 0;
  EXPECT_EQ(pick_at(far, p), std::nullopt);
  far.visible[scout.index] = 1;
  far.world.entity_mut(scout)->jump_timer = 20;
  EXPECT_EQ(pick_at(far, p), std::nullopt);
}

TEST(Picking, JumpedUnitsAreNotInterpolated) {
  Session s = play_session();
  const EntityId u = put(s, kLightCat, 0, 0, 0);
  settle(s);
  s.world.entity_mut(u)->pos = Vec2::from_int(2000, 0);  // moved 2000 m in one tick
  const glm::vec2 now = screen_of(s, u);
  EXPECT_EQ(control::hover_pick(s, 0.0f, now.x, now.y, 1920, 1080), u);
}

TEST(Picking, BoxPrefersShipsAndIgnoresEnemies) {
  Session s = play_session();
  const EntityId s1 = put(s, kLightCat, 0, -500, 0);
  const EntityId s2 = put(s, kLightCat, 0, 500, 0);
  put(s, kLightCat, 1, 0, 500);
  std::vector<EntityId> platforms;
  for (int i = 0; i < 3; ++i) platforms.push_back(put(s, kHubCat, 0, -1000 + 1000 * i, -500));
  settle(s);
  const std::array<float, 2> a{0, 0}, b{1920, 1080};
  EXPECT_EQ(control::box_select(s, 1.0f, a, b, 1920, 1080), (std::vector<EntityId>{s1, s2}));
  s.world.entity_mut(s1)->alive = false;
  s.world.entity_mut(s2)->alive = false;
  EXPECT_EQ(control::box_select(s, 1.0f, b, a, 1920, 1080), platforms);
}

// One frame of the click step with the mouse at `at`.
struct Clicker {
  Session& s;
  control::PlayUi ui{};
  frame::InputState in{};
  control::MouseFrame f = mouse_frame();

  void run(glm::vec2 at) {
    in.mouse = {at.x, at.y};
    const auto g = control::hover_step(s, ui, in, f);
    control::click_step(s, ui, in, f, g);
    in.buttons_pressed = {};
    in.buttons_released = {};
  }
  void press(glm::vec2 at) {
    in.buttons_pressed[frame::kLeft] = true;
    in.buttons_down[frame::kLeft] = true;
    run(at);
  }
  void release(glm::vec2 at) {
    in.buttons_released[frame::kLeft] = true;
    in.buttons_down[frame::kLeft] = false;
    run(at);
  }
};

TEST(MouseSelection, SixPixelDragIsAClickMoreIsABox) {
  Session s = play_session();
  const EntityId enemy = put(s, kLightCat, 1, 0, 0);
  const EntityId v = put(s, kLightCat, 0, 3000, 0);
  settle(s);
  const glm::vec2 pe = screen_of(s, enemy);
  // A click selects the enemy under the cursor; a box never takes enemies.
  for (auto [drag, want] : {std::pair{6.0f, std::vector<EntityId>{enemy}},
                            std::pair{7.0f, std::vector<EntityId>{}}}) {
    SCOPED_TRACE(drag);
    s.selection.clear();
    Clicker c{s};
    c.press(pe);
    c.release(pe + glm::vec2(drag, 0));
    EXPECT_EQ(s.selection, want);
  }
  // A box over empty space clears; with Shift it keeps the selection.
  s.selection = {v};
  Clicker c{s};
  c.in.shift = true;
  c.press({5, 60});
  c.release({40, 100});
  EXPECT_EQ(s.selection, std::vector<EntityId>{v});
  c.in.shift = false;
  c.press({5, 60});
  c.release({40, 100});
  EXPECT_TRUE(s.selection.empty());
}

TEST(MouseSelection, LeftClickOrdersAndSelects) {
  Session s = play_session();
  const EntityId mine = put(s, kLightCat, 0, 0, 0);
  const EntityId mine2 = put(s, kLightCat, 0, 400, 0);
  const EntityId enemy = put(s, kLightCat, 1, 3000, 0);
  const EntityId ally = put(s, kLightCat, 2, -3000, 0);
  settle(s);

  // No own unit selected: a click on an enemy selects it, nothing is ordered.
  Clicker c{s};
  c.press(screen_of(s, enemy));
  c.release(screen_of(s, enemy));
  EXPECT_EQ(s.selection, std::vector<EntityId>{enemy});
  EXPECT_TRUE(s.pending.empty());

  // Own unit selected: clicking the enemy attacks and keeps the selection.
  s.selection = {mine};
  c.press(screen_of(s, enemy));
  c.release(screen_of(s, enemy));
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::Attack>(s.pending[0].kind));
  EXPECT_EQ(s.selection, std::vector<EntityId>{mine});

  // An allied ship: escort only with Ctrl... and a plain click selects it.
  s.pending.clear();
  c.press(screen_of(s, ally));
  c.release(screen_of(s, ally));
  EXPECT_TRUE(s.pending.empty());
  EXPECT_EQ(s.selection, std::vector<EntityId>{ally});
  s.selection = {mine};
  c.in.ctrl = true;
  c.press(screen_of(s, ally));
  c.release(screen_of(s, ally));
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::Escort>(s.pending[0].kind));

  // Ctrl on an own unit selects all of its type on screen, the clicked one first.
  s.pending.clear();
  s.selection = {mine};
  c.press(screen_of(s, mine2));
  c.release(screen_of(s, mine2));
  EXPECT_TRUE(s.pending.empty());
  EXPECT_EQ(s.selection, (std::vector<EntityId>{mine, mine2}));
  c.in.ctrl = false;

  // Shift toggles a unit in and out.
  c.in.shift = true;
  c.press(screen_of(s, mine2));
  c.release(screen_of(s, mine2));
  EXPECT_EQ(s.selection, std::vector<EntityId>{mine});

  // Right-click orders mode: the right button orders, the left only selects.
  c.in.shift = false;
  c.ui.left_click_orders = false;
  c.press(screen_of(s, enemy));
  c.release(screen_of(s, enemy));
  EXPECT_EQ(s.selection, std::vector<EntityId>{enemy});
  s.selection = {mine};
  c.in.buttons_released[frame::kRight] = true;
  c.run(screen_of(s, enemy));
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::Attack>(s.pending[0].kind));
  // A right release after a drag pan does nothing.
  s.pending.clear();
  c.ui.pan_state = control::kPanDragging;
  c.in.buttons_released[frame::kRight] = true;
  c.run(screen_of(s, enemy));
  EXPECT_TRUE(s.pending.empty());
}

TEST(MouseSelection, HudAndTargetingModes) {
  Session s = play_session();
  const EntityId ship = put(s, kLightCat, 0, 0, 0);
  settle(s);
  s.selection = {ship};
  Clicker c{s};
  // Over the bottom panel: no hint, no click.
  c.press({500, 1000});
  EXPECT_FALSE(c.ui.cursor_hint);
  EXPECT_FALSE(c.in.drag_start);
  // Attack-move: a marker and the order; Shift keeps the mode.
  c.ui.targeting = Targeting::AttackMove;
  c.in.shift = true;
  c.press({960, 500});
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_TRUE(std::get<cmd::Move>(s.pending[0].kind).attack_move);
  EXPECT_EQ(c.ui.targeting, Targeting::AttackMove);
  EXPECT_FALSE(c.in.drag_start);
  c.in.shift = false;
  // Above the horizon no order, but the mode is left.
  s.cameras[0].pitch = 0.1f;
  c.press({960, 1});
  EXPECT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(c.ui.targeting, Targeting::AttackMove);  // the click was on the top bar: over the HUD
  c.press({960, 45});
  EXPECT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(c.ui.targeting, Targeting::None);
  s.cameras[0].pitch = 0.95f;
  // A right click cancels a mode.
  c.ui.targeting = Targeting::Sweep;
  c.in.buttons_released[frame::kRight] = true;
  c.run({960, 500});
  EXPECT_EQ(c.ui.targeting, Targeting::None);
  // Power: the order without units and the sound.
  c.ui.targeting = Targeting::Power;
  c.ui.power_slot = 1;
  c.run({960, 500});
  EXPECT_TRUE(s.power_aim);
  c.press({960, 500});
  ASSERT_EQ(s.pending.size(), 2u);
  EXPECT_EQ(std::get<cmd::Power>(s.pending[1].kind).slot, 1);
  EXPECT_EQ(s.sounds.back(), (SoundRequest{7, 0.6f}));
  EXPECT_EQ(c.ui.targeting, Targeting::None);
}

// A mode that orders the selection ends with it: the frame after its last ship died shows "No
// selection" without the mode's banner beside it. A commander power needs no units and stays.
TEST(MouseSelection, AModeThatOrdersTheSelectionEndsWhenItsShipsDie) {
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);
  for (const Targeting mode : {Targeting::AttackMove, Targeting::Place, Targeting::Sweep,
                               Targeting::Salvage, Targeting::Power}) {
    for (const bool died : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode)
                                      << (died ? ", its ship died" : ""));
      Session s = play_session();
      const EntityId builder = put(s, kBuilderCat, 0, 0, 0);
      settle(s);
      s.selection = {builder};
      control::PlayUi ui;
      ui.targeting = mode;
      ui.pending_platform = def_of(kHubCat);
      if (died) s.world.entity_mut(builder)->alive = false;
      frame::InputState in = mouse_at(960, 400);
      UiBatch b;
      test::play_frame(s, ui, in, b, 1920, 1080);
      const bool ends = died && mode != Targeting::Power;
      EXPECT_EQ(ui.targeting, ends ? Targeting::None : mode);
      if (const std::optional<std::string> banner = hud::click_mode_banner(mode)) {
        EXPECT_EQ(centred_text_drawn(b, 960, layout.bottom_panel.y - 77, 15, palette::kAccent,
                                     *banner),
                  !ends);
      }
      UiBatch none;
      ui::draw_text_font(none, layout.info.x + 14, layout.info.y + 12, 17, palette::kDim,
                         "No selection", 1);
      EXPECT_EQ(holds_drawing(b, none), died);
      if (died && mode == Targeting::AttackMove) {
        save_picture(b, 1920, 1080, "fleet_died_attack_move");
      }
    }
  }
}

TEST(MouseSelection, SalvageTakesTheClickedOwnUnitAndShiftKeepsTheMode) {
  Session s = play_session();
  const EntityId builder = put(s, kBuilderCat, 0, 0, 0);
  const EntityId hub = put(s, kHubCat, 0, 2000, 0);
  settle(s);
  s.selection = {builder};
  Clicker c{s};
  c.ui.targeting = Targeting::Salvage;
  c.in.shift = true;
  c.run(screen_of(s, hub));
  c.press(screen_of(s, hub));
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(std::get<cmd::Salvage>(s.pending[0].kind).target, hub);
  EXPECT_EQ(c.ui.targeting, Targeting::Salvage);
  c.in.shift = false;
  c.press(screen_of(s, hub));
  EXPECT_EQ(s.pending.size(), 2u);
  EXPECT_EQ(c.ui.targeting, Targeting::None);
}

TEST(Placement, OpenSpaceGateAndOrbit) {
  Session s = play_session();
  const std::uint16_t sensor = def_of(kSensorCat);
  auto validity = [&](std::uint16_t def, std::int64_t x, std::int64_t y) {
    return control::place_ghost(s, def, Vec2::from_int(x, y)).validity;
  };
  EXPECT_EQ(validity(sensor, 2600, 0), control::kGhostBlocked);  // exactly 2600 m from the star
  EXPECT_EQ(validity(sensor, 0, 2601), control::kGhostPlaceable);
  EXPECT_EQ(validity(sensor, 0, 20000), control::kGhostPlaceable);  // on the edge
  EXPECT_EQ(validity(sensor, 0, 20001), control::kGhostBlocked);
  EXPECT_EQ(validity(sensor, 8000 - 1300, 0), control::kGhostBlocked);  // body radius + 300 blocks
  EXPECT_EQ(validity(sensor, 8000 - 1301, 0), control::kGhostPlaceable);

  // Gate: snaps 600 m inside the wormhole end; another gate 1500 m away blocks.
  const std::uint16_t gate = def_of(kGateCat);
  const control::PlacementGhost g = control::place_ghost(s, gate, Vec2::from_int(500, 13000));
  EXPECT_EQ(g.validity, control::kGhostPlaceable);
  EXPECT_EQ(g.x, Fixed::zero());
  EXPECT_EQ(g.y, metres(15000 - 600));
  // 40 render units: out of reach
  EXPECT_EQ(validity(gate, 0, 15000 - 4000), control::kGhostBlocked);
  put(s, kGateCat, 1, 0, 14400 - 1500);
  EXPECT_EQ(validity(gate, 0, 15000), control::kGhostBlocked);

  // Orbit: the nearest free run; a taken run moves the ghost to the next nearest.
  const std::uint16_t refinery = def_of(kRefineryCat);
  const std::uint8_t w = s.defs->slot_width(refinery);
  const control::PlacementGhost o =
      control::place_ghost(s, refinery, Vec2::from_int(8000 + 2250, 0));
  ASSERT_EQ(o.validity, control::kGhostPlaceable);
  ASSERT_EQ(o.orbit, 1);
  const Vec2 at = s.world.orbit_slot_position(0, 0, o.slot, w);
  EXPECT_EQ((Vec2{o.x, o.y}), at);
  const auto found = control::find_orbit_slot(s, o.x, o.y, w);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.slot, o.slot);
  const EntityId taken = put(s, kRefineryCat, 0, 0, 0);
  s.world.entity_mut(taken)->pos = at;
  s.world.entity_mut(taken)->orbit = OrbitPlace{0, o.slot};
  const control::PlacementGhost next =
      control::place_ghost(s, refinery, Vec2::from_int(8000 + 2250, 0));
  EXPECT_EQ(next.validity, control::kGhostPlaceable);
  EXPECT_NE(next.slot, o.slot);
  EXPECT_EQ(validity(refinery, 8000 + 4001, 0), control::kGhostBlocked);  // beyond radius + 3000
}

TEST(Placement, ShiftPlacingAlternatesIdleBuilders) {
  Session s = play_session();
  const EntityId b1 = put(s, kBuilderCat, 0, -4000, -4000);
  const EntityId b2 = put(s, kBuilderCat, 0, 4000, -4000);
  s.world.players[0].ore = s.world.players[0].gas = s.world.players[0].crew = metres(100000);
  settle(s);
  s.cameras[0].distance = 400.0f;
  s.selection = {b1, b2};
  Clicker c{s};
  c.ui.targeting = Targeting::Place;
  c.ui.pending_platform = def_of(kSensorCat);
  c.in.shift = true;
  std::vector<EntityId> builders;
  const glm::vec2 sites[] = {ground(-5000, 3000), ground(-6000, 3000), ground(-5000, 5000)};
  for (const glm::vec2 site : sites) {
    const auto p = session::project_to_screen(s.cameras[0], {site.x, 0.0f, site.y}, 1920, 1080);
    ASSERT_TRUE(p);
    ASSERT_TRUE(frame::hud_layout(1920, 1080).bottom_panel.y > p->y && p->y > 40 && p->x > 0 &&
                p->x < 1920);
    c.press(*p);
    ASSERT_FALSE(s.pending.empty());
    builders.push_back(s.pending.back().units.at(0));
    // The simulation takes each order before the next click.
    s.world.tick_once(s.pending);
    s.pending.clear();
  }
  // Nearer first; the other (less work) second; then the one whose last site is nearer.
  EXPECT_EQ(builders, (std::vector<EntityId>{b1, b2, b1}));
  EXPECT_EQ(c.ui.targeting, Targeting::Place);
}

// The hints of a placement click: a blocked ghost says "Can't build there", issues nothing and
// keeps the mode; a placeable one with a builder orders it, and says "Not enough resources" when
// any of ore, gas or crew is below the cost in whole units, leaving the decision to the simulation.
TEST(Placement, ClickHintsForBlockedSitesAndShortStocks) {
  Session s = play_session();
  const EntityId builder = put(s, kBuilderCat, 0, -4000, -4000);
  settle(s);
  s.cameras[0].distance = 400.0f;
  const std::uint16_t sensor = def_of(kSensorCat);
  const UnitDef& d = s.defs->unit(sensor);
  ASSERT_GT(d.ore_cost, 0u);
  ASSERT_GT(d.gas_cost, 0u);
  Player& me = s.world.players[0];
  auto screen = [&](std::int64_t x, std::int64_t y) {
    const glm::vec2 g = ground(x, y);
    const auto p = session::project_to_screen(s.cameras[0], {g.x, 0.0f, g.y}, 1920, 1080);
    EXPECT_TRUE(p);
    return p.value_or(glm::vec2{});
  };
  const glm::vec2 near_star = screen(-1500, 1000);  // inside the star's 2600 m
  const glm::vec2 open = screen(-5000, 3000);
  Targeting mode_after = Targeting::None;  // the targeting mode the last click left
  auto click = [&](glm::vec2 at, std::vector<EntityId> selection) {
    s.hints.clear();
    s.pending.clear();
    s.selection = std::move(selection);
    Clicker c{s};
    c.ui.targeting = Targeting::Place;
    c.ui.pending_platform = sensor;
    c.run(at);  // the ghost follows the mouse before the press
    c.press(at);
    mode_after = c.ui.targeting;
  };
  auto hinted = [&](std::string_view text) {
    return std::any_of(s.hints.begin(), s.hints.end(),
                       [&](const Hint& h) { return h.text == text; });
  };
  const Fixed plenty = metres(100000);
  me.ore = me.gas = me.crew = plenty;

  click(near_star, {builder});
  EXPECT_TRUE(hinted("Can't build there"));
  EXPECT_TRUE(s.pending.empty());
  EXPECT_EQ(mode_after, Targeting::Place);

  const struct {
    const char* name;
    Fixed ore, gas, crew;
    bool short_of;
  } stocks[] = {
      {"plenty", plenty, plenty, plenty, false},
      {"exactly the cost", metres(d.ore_cost), metres(d.gas_cost), metres(d.crew_cost), false},
      {"ore short by a fraction", metres(d.ore_cost) - Fixed::from_raw(1), plenty, plenty, true},
      {"gas short", plenty, metres(d.gas_cost) - Fixed::one(), plenty, true},
      {"no ore at all", Fixed{}, plenty, plenty, true},
  };
  for (const auto& c : stocks) {
    SCOPED_TRACE(c.name);
    me.ore = c.ore;
    me.gas = c.gas;
    me.crew = c.crew;
    click(open, {builder});
    EXPECT_FALSE(hinted("Can't build there"));
    EXPECT_EQ(hinted("Not enough resources"), c.short_of);
    ASSERT_EQ(s.pending.size(), 1u);  // issued either way: the simulation decides
    EXPECT_TRUE(std::holds_alternative<cmd::Build>(s.pending[0].kind));
    EXPECT_EQ(mode_after, Targeting::None);
  }

  // With no builder selected nothing is ordered, so nothing is said about the cost.
  me.ore = Fixed{};
  click(open, {});
  EXPECT_TRUE(s.pending.empty());
  EXPECT_FALSE(hinted("Not enough resources"));
}

TEST(Placement, ChooseBuilderWithQueuePrefersLessWork) {
  Session s = play_session();
  const EntityId near = put(s, kBuilderCat, 0, 100, 0);
  const EntityId far = put(s, kBuilderCat, 0, 9000, 0);
  s.world.entity_mut(near)->order_queue.push_back(order::Build{false, 0, 0, 0, 0, metres(100), Fixed{}});
  EXPECT_EQ(control::choose_builder(s, {near, far}, Vec2{}, false), near);
  EXPECT_EQ(control::choose_builder(s, {near, far}, Vec2{}, true), far);
  EXPECT_EQ(control::choose_builder(s, {EntityId{}}, Vec2{}, true), std::nullopt);
}

TEST(MouseOrders, OrderSelectionToSystem) {
  Session s = play_session();
  const EntityId ship = put(s, kLightCat, 0, 0, 0);
  const EntityId hub = put(s, kHubCat, 0, 0, 3000);
  s.selection = {ship};
  control::order_selection_to(s, 0, metres(10), metres(20), false, false);
  EXPECT_TRUE(s.hints.empty());
  control::order_selection_to(s, 1, metres(10), metres(20), true, false);
  EXPECT_EQ(s.hints.back().text, "Fleet ordered to Vela");
  s.selection = {hub};
  control::order_selection_to(s, 0, metres(10), metres(20), false, false);
  EXPECT_EQ(s.hints.back().text, "Rally point set in Home");
  EXPECT_TRUE(std::holds_alternative<cmd::SetRally>(s.pending.back().kind));
}

}  // namespace
}  // namespace qv

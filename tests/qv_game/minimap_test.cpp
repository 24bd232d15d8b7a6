// The minimap and the sector map: scale and colours of the plan, the camera outline, the drag that
// moves the camera, the sends to a point or another system, disc colours and tooltips.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/minimap.h"
#include "qv_game/hud/sector_map.h"

namespace qv {
namespace {

using test::kLightCat, test::kHubCat, test::vertices_of;

// Fixed keeps 16 fractional bits, so a raw value of 655360 reads as 10.0 m.
double metres_of(Fixed v) { return static_cast<double>(v.raw) / 65536.0; }

// The expectation records an empty queue but does not return, so a caller must have queued at
// least one order. The reference points into pending; read it before the next draw that may add an
// order.
const Command& last_order(const Session& s) {
  EXPECT_FALSE(s.pending.empty());
  return s.pending.back();
}

class MinimapTest : public testing::Test {
 protected:
  void SetUp() override { ctx.screen = {1920, 1080}; }
  // ctx refers to the member input, so assigning it is how a new frame reaches the widget, and
  // changes the widget makes to the input can be checked afterwards. Vertices are cleared so that
  // counts cover a single draw, while s and play_ui carry over from one draw to the next, as the
  // drag test needs.
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_minimap(s, play_ui, ctx, ui, layout);
  }
  // The pixel of a world point of Home (radius 20 km).
  std::array<float, 2> px(std::int64_t x, std::int64_t y) const {
    // minimap_point returns an optional that is empty for a zero radius. The fixed 20 km here
    // makes the dereference valid, even in a test that changes the session's own radius.
    return *hud::minimap_point(layout.minimap, test::metres(20000), test::metres(x),
                               test::metres(y));
  }
  // Down without pressed: a button that went down in an earlier frame.
  static frame::InputState held(float x, float y) {
    frame::InputState in = test::mouse_at(x, y);
    in.buttons_down[frame::kLeft] = true;
    return in;
  }
  // Sets pressed and down together, as in the first frame of a press.
  static frame::InputState right_click(float x, float y, bool shift = false) {
    frame::InputState in = test::mouse_at(x, y);
    in.buttons_pressed[frame::kRight] = in.buttons_down[frame::kRight] = true;
    in.shift = shift;
    return in;
  }
  Session s = test::play_session();
  control::PlayUi play_ui;
  UiBatch ui;
  // Must be declared before ctx, which is built from it.
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1; minimap (8, 867, 204)
  // The middle of the minimap square: 8 + 204 / 2 = 110 and 867 + 204 / 2 = 969.
  const float cx = 110, cy = 969;
};

TEST_F(MinimapTest, WorldPointsScaleWithTheSystemRadius) {
  // 10 km of a 20 km system on a 204 px square: 0.5 x 0.47 x 204 = 47.94 px.
  EXPECT_NEAR(px(10000, 0)[0] - cx, 47.94f, 1e-3f);
  // World y grows downwards on the plan, so a negative y lands above the centre. The system's edge
  // lies 95.88 px out, which leaves 6.12 px of margin inside the 102 px half side.
  EXPECT_NEAR(px(0, -20000)[1] - cy, -95.88f, 1e-3f);
  // A zero radius gives no scale to divide by, so the result is empty instead of a point.
  EXPECT_FALSE(hud::minimap_point(layout.minimap, Fixed{}, test::metres(1), Fixed{}));
  // The inverse mapping. One pixel covers about 209 m here, so the half metre allowed below is far
  // less than a pixel.
  const auto back = hud::minimap_world_point(layout.minimap, test::metres(20000), cx + 47.94f, cy);
  EXPECT_NEAR(metres_of(back[0]), 10000, 0.5);
  EXPECT_EQ(back[1], Fixed{});
}

TEST_F(MinimapTest, PlanColoursAndSizes) {
  System& home = s.world.map.systems[0];
  // 100 m would scale to 100 / 20000 x 0.47 x 204 = 0.48 px, so the expected 3 px shows the lower
  // limit at work.
  home.bodies[0].radius = test::metres(100);  // still a 3 px disc
  Body giant = home.bodies[0];
  giant.pos = Vec2::from_int(0, 10000);
  giant.kind = 3;
  giant.seed = 1600;  // 0.6: the warm gas giant
  home.bodies.push_back(giant);
  giant.pos = Vec2::from_int(0, -10000);
  giant.seed = 1500;  // 0.5 is not above 0.5: the cold one
  home.bodies.push_back(giant);
  home.nebulae.push_back(Nebula{Vec2::from_int(-4000, 8000), test::metres(2000), 0,
                                NebulaKind::Ember});
  // The four units stand 4 km off both axes, one in each quadrant, which is 19.18 px from the
  // centre each way. Their squares cannot overlap, so a colour found at one place cannot come from
  // another unit.
  const EntityId hub = test::put(s, kHubCat, 0, 4000, 4000);
  const EntityId seen = test::put(s, kLightCat, 1, -4000, -4000);
  const EntityId unseen = test::put(s, kLightCat, 1, 4000, -4000);
  const EntityId jumping = test::put(s, kLightCat, 0, -4000, 4000);
  test::put(s, kLightCat, 0, 0, 0, 1);  // another system
  test::settle(s);
  // Changed after settle, so the draw sees exactly this value. The flag is looked up by the
  // entity's index.
  s.visible[unseen.index] = 0;
  // A running jump timer takes even the player's own ship off the plan.
  s.world.entity_mut(jumping)->jump_timer = 20;
  draw(test::mouse_at(0, 0));

  // Looks for the colour in two boxes 0.02 px wide, at the centre and at the rim. The first fixes
  // the place and the second the radius, since a disc of another size has no vertex there.
  const auto disc_at = [&](std::array<float, 2> p, float r, const Rgba& c) {
    // The centre vertex and a rim vertex at angle 0.
    return test::colour_in(ui, c, p[0] - 0.01f, p[1] - 0.01f, p[0] + 0.01f, p[1] + 0.01f) &&
           test::colour_in(ui, c, p[0] + r - 0.01f, p[1] - 0.01f, p[0] + r + 0.01f, p[1] + 0.01f);
  };
  EXPECT_TRUE(disc_at(px(8000, 0), 3, {0.28f, 0.42f, 0.7f, 1}));
  EXPECT_TRUE(disc_at(px(0, 10000), 3, {1.05f, 0.85f, 0.6f, 1}));
  EXPECT_TRUE(disc_at(px(0, -10000), 3, {0.6f, 0.8f, 1.05f, 1}));
  // This body is part of the play session's map. Its 1500 m scale to 7.19 px, above the 3 px
  // limit, so here the size follows the radius.
  EXPECT_TRUE(disc_at(px(-8000, 0), 1500 / 20000.0f * 0.47f * 204, {0.6f, 0.5f, 0.4f, 0.35f}));
  EXPECT_TRUE(disc_at(px(-4000, 8000), 2000 / 20000.0f * 0.47f * 204, {1.0f, 0.45f, 0.2f, 0.15f}));
  EXPECT_TRUE(disc_at({cx, cy}, 5, {1.0f, 0.9f, 0.6f, 1}));

  // Looks for the owner's colour at the square's top left corner, which fixes place and half size
  // at once. The hub's centre is at (129.18, 988.18), so with a half size of 3 the corner is
  // expected at (126.18, 985.18).
  const auto square_at = [&](EntityId id, float half) {
    const Entity& e = *s.world.entity(id);
    const auto& rgb = s.world.players[e.owner].colour;
    const auto p = *hud::minimap_point(layout.minimap, test::metres(20000), e.pos.x, e.pos.y);
    return test::colour_in(ui, {rgb[0], rgb[1], rgb[2], 1}, p[0] - half - 0.01f,
                           p[1] - half - 0.01f, p[0] - half + 0.01f, p[1] - half + 0.01f);
  };
  EXPECT_TRUE(square_at(hub, 3.0f));
  EXPECT_TRUE(square_at(seen, 1.6f));
  // This ship has the same owner colour as the seen one, so the place checked is what tells them
  // apart.
  EXPECT_FALSE(square_at(unseen, 1.6f));
  EXPECT_FALSE(square_at(jumping, 1.6f));
  // The wormhole to Vela at (0, 15000).
  EXPECT_TRUE(test::colour_in(ui, {0.7f, 0.5f, 1.0f, 1}, px(0, 15000)[0] - 5,
                              px(0, 15000)[1] - 5, px(0, 15000)[0] + 5, px(0, 15000)[1] + 5));
}

TEST_F(MinimapTest, ZeroRadiusDrawsOnlyThePanel) {
  // The ship at the centre would be drawn if the scale were usable, so it gives the count below
  // something to catch.
  s.world.map.systems[0].radius = Fixed{};
  test::put(s, kLightCat, 0, 0, 0);
  test::settle(s);
  draw(test::mouse_at(cx, cy));
  // The panel is drawn alone into a second batch and the vertex counts are compared, so the test
  // does not depend on how many vertices a panel takes.
  UiBatch panel;
  ui::draw_panel(panel, layout.minimap.x, layout.minimap.y, layout.minimap.w, layout.minimap.h);
  EXPECT_EQ(ui.vertices.size(), panel.vertices.size());
  // It still explains itself.
  ASSERT_TRUE(ctx.take_tooltip());
}

TEST_F(MinimapTest, CameraOutlineLeavesOutEdgesAboveTheHorizon) {
  const Rgba outline{1, 1, 1, 0.6f};
  draw(test::mouse_at(0, 0));
  // Four edges, each a stroke of two triangles with six vertices.
  EXPECT_EQ(vertices_of(ui, outline), 4u * 6u);
  for (const UiVertex& v : ui.vertices) {
    if (!test::same_colour(v.color, outline)) continue;
    // Clamped into the square; the 1 px stroke reaches half a pixel beyond.
    const frame::Rect& m = layout.minimap;
    EXPECT_TRUE(v.pos[0] >= m.x - 0.5f && v.pos[0] <= m.right() + 0.5f && v.pos[1] >= m.y - 0.5f &&
                v.pos[1] <= m.bottom() + 0.5f);
  }
  // An edge needs both of its corners on the ground. Without the two top corners the top, left and
  // right edges go, and the bottom edge's six vertices remain.
  s.cameras[0].pitch = 0.15f;  // the top corners see the sky
  draw(test::mouse_at(0, 0));
  EXPECT_EQ(vertices_of(ui, outline), 6u);
}

TEST_F(MinimapTest, LeftDragMovesTheCameraUntilReleased) {
  input.drag_start = std::array<float, 2>{500, 500};
  const auto target = [&] {
    return std::array<float, 2>{s.cameras[0].target_x, s.cameras[0].target_z};
  };
  // Held without a press on the map: nothing.
  draw(held(cx + 47.94f, cy));
  EXPECT_EQ(target(), (std::array<float, 2>{0, 0}));

  struct Step {
    frame::InputState in;
    bool dragging;
    // One render unit is 100 m, so 10 km on the map moves the target by 100.
    std::array<float, 2> target;  // render units
  };
  // A drag begins with a press inside the square. This is the one step that has pressed set, and
  // it also carries a drag_start for the map to take.
  frame::InputState press = held(cx + 47.94f, cy);
  press.buttons_pressed[frame::kLeft] = true;
  press.drag_start = std::array<float, 2>{cx, cy};
  // The order matters, because minimap_drag and the camera carry over between steps. The third
  // step is 2 x 95.88 px above the centre, which is 40 km or -400 units. The last one holds the
  // button over the map again, but without a new press the drag does not resume.
  const Step steps[] = {
      {press, true, {100, 0}},                    // 10 km right of the star
      {held(cx, cy - 95.88f), true, {0, -200}},   // the system's top edge
      {held(cx, cy - 191.76f), true, {0, -400}},  // beyond the square: still follows
      {test::mouse_at(cx, cy), false, {0, -400}},  // released anywhere
      {held(cx, cy), false, {0, -400}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    draw(steps[i].in);
    EXPECT_EQ(play_ui.minimap_drag, steps[i].dragging);
    EXPECT_NEAR(target()[0], steps[i].target[0], 0.01f);
    EXPECT_NEAR(target()[1], steps[i].target[1], 0.01f);
    // While the map owns the drag it clears drag_start, so code that reads the same input later
    // finds no drag to act on.
    if (steps[i].dragging) {
      EXPECT_FALSE(input.drag_start);
    }
  }
  EXPECT_TRUE(s.pending.empty());
}

TEST_F(MinimapTest, RightClickSendsTheSelection) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  s.selection = {ship};
  // In a targeting mode no right press reaches the minimap: the click step takes it for the mode
  // (click_through_test).
  for (const bool shift : {false, true}) {
    // Equal offsets to the right and upwards give (10000, -10000) in metres.
    draw(right_click(cx + 47.94f, cy - 47.94f, shift));
    const auto* move = std::get_if<cmd::Move>(&last_order(s).kind);
    ASSERT_TRUE(move);
    // A send from the minimap is a plain move, unlike one from the sector map, which attack-moves.
    EXPECT_FALSE(move->attack_move);
    EXPECT_EQ(move->queue, shift);
    EXPECT_EQ(move->system, 0);
    EXPECT_NEAR(metres_of(move->x), 10000, 0.5);
    EXPECT_NEAR(metres_of(move->y), -10000, 0.5);
    EXPECT_EQ(last_order(s).units, std::vector<EntityId>{ship});
  }
  // Outside the square: no order.
  const std::size_t before = s.pending.size();
  // One pixel above the top edge, in the middle of the width.
  draw(right_click(cx, layout.minimap.y - 1));
  EXPECT_EQ(s.pending.size(), before);
}

// Home (-100, 0) -- Vela (0, 0) -- Lyra (100, 0), and Cut (0, 100) with no lanes.
class SectorMapTest : public testing::Test {
 protected:
  // Builds the whole session anew, so a test can call it again to drop units from an earlier case.
  // Players 0 and 2 are on the same side and player 1 is the enemy.
  void SetUp() override {
    test::WorldShape shape;
    shape.systems = 4;
    shape.players = {{0, 0}, {0, 1}, {0, 0}};
    World w = test::small_world(shape);
    const char* names[] = {"Home", "Vela", "Lyra", "Cut"};
    const std::array<std::int64_t, 2> pos[] = {{-100, 0}, {0, 0}, {100, 0}, {0, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
      w.map.systems[i].name = names[i];
      w.map.systems[i].pos = Vec2::from_int(pos[i][0], pos[i][1]);
    }
    // Gives Vela the three planets its tooltip counts.
    w.map.systems[1].bodies.resize(3);
    // A lane holds a wormhole position and a system index for each end: (15000, 0) in Home leads
    // to (-15000, 0) in Vela.
    w.map.lanes.push_back(Lane{Vec2::from_int(15000, 0), 0, Vec2::from_int(-15000, 0), 1, 0});
    // Lyra's end lies 1/65536 m below the axis: 0.8 of it rounds down, not toward zero.
    w.map.lanes.push_back(Lane{Vec2::from_int(14000, 0), 1, Vec2{Fixed::from_int(-14000), Fixed::from_raw(-1)}, 2, 1});
    s = test::session_on(std::move(w));
  }
  void draw(frame::InputState in) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_sector_map(s, ctx, ui, layout);
  }
  std::array<float, 2> at(std::size_t j) const {
    return hud::sector_point(layout.sector_map, s.world.map.systems[j].pos);
  }
  // Aims near the top right corner of the hover square, which reaches 14.4 px each way from the
  // disc. The top edge still belongs to the square, while on the right it stays 0.4 px inside.
  frame::InputState click_on(std::size_t j, bool right = false) const {
    frame::InputState in = test::mouse_at(at(j)[0] + 14, at(j)[1] - 14.4f, !right);
    in.buttons_pressed[frame::kRight] = in.buttons_down[frame::kRight] = right;
    return in;
  }
  Session s = test::play_session();
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // sector map (220, 867, 204)
};

TEST_F(SectorMapTest, SystemsStandByTheirSectorPosition) {
  // The middle sits 3 % below the square's centre; 125 units reach 0.42 of the side.
  EXPECT_EQ(at(1), (std::array<float, 2>{322, 867 + 0.53f * 204}));
  // 100 units become 68.54 px. The next check expects the same scale downwards for y.
  EXPECT_NEAR(at(2)[0] - 322, 100 / 125.0f * 0.42f * 204, 1e-3f);
  EXPECT_NEAR(at(3)[1] - at(1)[1], 100 / 125.0f * 0.42f * 204, 1e-3f);
}

TEST_F(SectorMapTest, SendPointIsJustInsideTheArrivalWormhole) {
  struct Case {
    std::uint16_t origin, target;
    std::int64_t x_raw, y_raw;
  };
  // The point lies at 0.8 of the arrival wormhole's position, and 0.8 in 16-bit fixed point is
  // 52429 / 65536. An end at -15000 m therefore gives about -12000 m. With no lane to arrive by,
  // the point falls back to (0, 6000).
  const Case cases[] = {
      {0, 1, -15000 * 52429, 0},                     // through Home-Vela, Vela's end
      {0, 2, -14000 * 52429, -1},                    // two lanes: Lyra's end
      {2, 0, 15000 * 52429, 0},
      {1, 1, 0, 6000 * 65536},                       // already there
      {0, 3, 0, 6000 * 65536},                       // no route
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin << " to " << c.target);
    const Vec2 p = hud::sector_send_point(s.world, c.origin, c.target);
    EXPECT_EQ(p.x.raw, c.x_raw);
    EXPECT_EQ(p.y.raw, c.y_raw);
  }
}

TEST_F(SectorMapTest, DiscColourAndContestedWarning) {
  struct Case {
    bool own, hostile, hostile_seen;
    Rgba disc;
    bool contested;
  };
  const Case cases[] = {
      {true, true, true, {1.0f, 0.8f, 0.2f, 1}, true},
      {true, true, false, {0.3f, 0.9f, 0.5f, 1}, false},
      {false, true, true, {1.0f, 0.35f, 0.3f, 1}, false},
      {false, false, false, {0.35f, 0.4f, 0.5f, 1}, false},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty map, or units of the case before would change the colour.
    SetUp();
    if (c.own) test::put(s, kLightCat, 0, 0, 0, 1);
    // Present in each case. In the last one it is alone in the system, and the disc keeps its
    // neutral colour.
    test::put(s, kLightCat, 2, 0, 0, 1);  // an ally is never hostile
    const EntityId enemy = c.hostile ? test::put(s, kLightCat, 1, 0, 0, 1) : EntityId{};
    test::settle(s);
    // Hidden after settle. An enemy out of sight must not show through the colour or the warning.
    if (c.hostile && !c.hostile_seen) s.visible[enemy.index] = 0;
    // The pointer is needed for the tooltip. Nothing is selected, so the right press has nothing
    // to send.
    draw(click_on(1, true));
    const auto p = at(1);
    EXPECT_TRUE(test::colour_in(ui, c.disc, p[0] - 0.01f, p[1] - 0.01f, p[0] + 0.01f, p[1] + 0.01f));
    const auto tip = ctx.take_tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->warning.has_value(), c.contested);
  }
}

TEST_F(SectorMapTest, TooltipsOfTheMapAndOfASystem) {
  draw(test::mouse_at(layout.sector_map.x + 2, layout.sector_map.y + 2));
  EXPECT_EQ(ctx.take_tooltip()->title, "Sector map");
  EXPECT_TRUE(input.over_ui);

  test::put(s, kLightCat, 0, 0, 0, 1);
  test::put(s, kLightCat, 0, 0, 0, 1);
  test::put(s, kLightCat, 1, 0, 0, 1);
  test::settle(s);
  // Indexed by system: Home and Vela are supplied, Lyra and Cut are not.
  s.world.players[0].supplied = {true, true, false, false};
  // The bottom left corner of the hover square: the left edge counts as inside, and the bottom is
  // missed by 0.01 px.
  draw(test::mouse_at(at(1)[0] - 14.4f, at(1)[1] + 14.39f));
  auto tip = ctx.take_tooltip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Vela");
  EXPECT_EQ(tip->note, "Supplied");
  EXPECT_EQ(tip->body,
            "3 planets. Wormholes to Home, Lyra.\nYour units: 2. Enemies in sight: 1.\nClick to "
            "look there. Right-click to send the selected ships (they attack-move along the way).");
  EXPECT_EQ(tip->warning, "Contested: your forces and the enemy's are both here.");
  // The supply ring and the viewed ring.
  EXPECT_EQ(vertices_of(ui, {0.4f, 0.8f, 1.0f, 0.8f}), 2u * 24u * 6u);
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, at(0)[0] - 14, at(0)[1] - 14, at(0)[0] + 14,
                              at(0)[1] + 14));

  // The hover square's far edges are outside.
  draw(test::mouse_at(at(3)[0] + 14.4f, at(3)[1]));
  EXPECT_EQ(ctx.take_tooltip()->title, "Sector map");
  draw(test::mouse_at(at(3)[0], at(3)[1] - 14.4f));
  tip = ctx.take_tooltip();
  EXPECT_EQ(tip->title, "Cut");
  EXPECT_EQ(tip->note, "No supply");
  // Cut has no lanes, so the list of names is empty. The 30 characters compared end just after the
  // line break and "Your".
  EXPECT_EQ(tip->body.substr(0, 30), "0 planets. Wormholes to .\nYour");
}

TEST_F(SectorMapTest, ClickViewsAndRightClickSendsAlongTheLanes) {
  // A left click changes the view and gives no order.
  draw(click_on(2));
  EXPECT_EQ(s.viewed_system, 2);
  EXPECT_TRUE(s.pending.empty());

  // Without a live selection the viewed system is the origin; nothing of ours to send.
  draw(click_on(1, true));
  EXPECT_TRUE(s.pending.empty());

  // The ship is in Home while Lyra is being viewed, so the cases below can tell which of the two
  // is taken as the origin.
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0, 0);
  s.selection = {ship};
  struct Case {
    std::size_t target;
    bool shift;
    Vec2 point;
  };
  // For Lyra the expected x is about 0.8 x -14000 = -11200 m. Home is the ship's own system, so
  // that order goes to the fallback point.
  const Case cases[] = {
      {2, false, hud::sector_send_point(s.world, 0, 2)},  // the ship's system, not the viewed one
      {0, true, {Fixed{}, Fixed::from_int(6000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    frame::InputState in = click_on(c.target, true);
    in.shift = c.shift;
    draw(in);
    // Compares the whole command: attack-move is set in both cases, and shift decides whether the
    // order is queued.
    EXPECT_EQ(last_order(s).kind,
              (CommandKind{cmd::Move{true, c.shift, static_cast<std::uint16_t>(c.target),
                                     c.point.x, c.point.y}}));
    EXPECT_EQ(last_order(s).units, std::vector<EntityId>{ship});
  }
  // The right clicks sent the ship but left the view on Lyra.
  EXPECT_EQ(s.viewed_system, 2);
}

TEST(MinimapPicture, BottomLeftSquares) {
  Session s = test::play_session();
  // The two systems differ on both axes, so the lane between them runs at a slant.
  s.world.map.systems[0].pos = Vec2::from_int(-60, 20);
  s.world.map.systems[1].pos = Vec2::from_int(60, -30);
  s.world.map.systems[0].nebulae.push_back(
      Nebula{Vec2::from_int(-6000, 9000), test::metres(3000), 0, NebulaKind::Ion});
  test::put(s, kHubCat, 0, 2000, 0);
  test::put(s, kLightCat, 0, 3000, 1500);
  test::put(s, kLightCat, 1, -3000, -6000);
  test::put(s, kLightCat, 1, 0, 0, 1);
  test::settle(s);
  s.world.players[0].supplied = {true, false};
  const frame::HudLayout layout = frame::hud_layout(1600, 900);
  control::PlayUi play_ui;
  frame::InputState in = test::mouse_at(0, 0);
  frame::Context ctx{in, {1600, 900}};
  UiBatch ui;
  // Drawn first, so that the black background lies beneath both maps, which go into the same
  // batch.
  ui::fill_rect(ui, 0, layout.bottom_panel.y, 440, layout.bottom_panel.h, {0, 0, 0, 1});
  hud::draw_minimap(s, play_ui, ctx, ui, layout);
  hud::draw_sector_map(s, ctx, ui, layout);
  test::save_picture(ui, 440, 900, "minimap");
  EXPECT_FALSE(ui.vertices.empty());
}

}  // namespace
}  // namespace qv

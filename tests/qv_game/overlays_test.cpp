// The world overlays: when markers and planet labels show, marker shapes, wormhole labels, which
// units carry which bars in which colour, and the selection rubber band.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/hud/body_kind.h"
#include "qv_game/hud/overlays.h"

namespace qv {
namespace {

using test::kBuilderCat, test::kLightCat, test::kCapitalCat, test::kHubCat, test::kDroneCat;
using test::vertices_of;
constexpr Rgba kGreen{0.3f, 1.0f, 0.4f, 0.95f}, kYellow{1.0f, 0.85f, 0.2f, 0.95f},
    kRed{1.0f, 0.3f, 0.25f, 0.95f}, kSupply{0.35f, 0.6f, 1.0f, 0.95f},
    kBuild{0.9f, 0.9f, 0.9f, 0.9f};

// The farthest vertex of that colour from p.
float reach_of(const UiBatch& ui, const Rgba& colour, glm::vec2 p) {
  float r = 0;
  for (const UiVertex& v : ui.vertices) {
    if (test::same_colour(v.color, colour)) r = std::max(r, std::hypot(v.pos[0] - p.x, v.pos[1] - p.y));
  }
  return r;
}

// Drones belong to one faction alone.
EntityId put_any(Session& s, std::uint8_t category, std::uint8_t owner, std::int64_t x,
                 std::int64_t y) {
  for (const UnitDef& d : test::game_defs()->units) {
    if (d.category == category) {
      return s.world.spawn(d.id, owner, 0, test::metres(x), test::metres(y));
    }
  }
  ADD_FAILURE() << "no definition of category " << int{category};
  return {};
}

// How far a chevron of size c reaches from its centre: its wings, 0.75 c along and across.
constexpr float kWing = 1.0606602f;

class OverlaysTest : public testing::Test {
 protected:
  void draw(float distance) {
    s.cameras[0].distance = distance;
    ui.vertices.clear();
    hud::draw_world_overlays(s, play_ui, ctx, ui, layout, 1920, 1080, 1.0f);
  }
  Rgba marker_fill(std::uint8_t owner, float t) const {
    const auto& c = s.world.players[owner].colour;
    return {c[0] * 0.8f + 0.2f, c[1] * 0.8f + 0.2f, c[2] * 0.8f + 0.2f, t};
  }
  Session s = test::play_session();
  control::PlayUi play_ui;
  frame::InputState input = test::mouse_at(0, 0);
  frame::Context ctx{input, {1920, 1080}};
  UiBatch ui;
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);  // s = 1
};

TEST_F(OverlaysTest, MarkersFadeInWithCameraDistance) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  test::settle(s);
  struct Case {
    float distance, alpha;
  };
  for (const Case c : {Case{100, 0}, Case{190, 0}, Case{235, 0.5f}, Case{280, 1}, Case{600, 1}}) {
    SCOPED_TRACE(c.distance);
    EXPECT_FLOAT_EQ(hud::marker_opacity(c.distance), c.alpha);
    draw(c.distance);
    if (c.alpha == 0) {
      EXPECT_EQ(vertices_of(ui, {0, 0, 0, 0.7f * 0.5f}), 0u);
      EXPECT_FALSE(test::colour_in(ui, marker_fill(0, 0.5f), 0, 0, 1920, 1080));
    } else {
      const glm::vec2 p = test::screen_of(s, ship);
      EXPECT_NEAR(reach_of(ui, marker_fill(0, c.alpha), p), 5.5f * kWing, 1e-3f);
    }
  }
}

// Builders are discs, warships chevrons pointing along their heading; drones are as large as
// capital ships, but only capital ships carry the dark inner chevron.
TEST_F(OverlaysTest, MarkerShapes) {
  struct Case {
    std::uint8_t category;
    float reach;        // of the owner-coloured shape from the centre
    std::size_t inner;  // vertices of the dark inner chevron
  };
  const Case cases[] = {
      {kBuilderCat, 0.8f * 5.5f, 0},
      {kLightCat, 5.5f * kWing, 0},
      {kCapitalCat, 10.0f * kWing, 6},
      {kDroneCat, 10.0f * kWing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.category));
    s = test::play_session();
    const EntityId id = put_any(s, c.category, 1, 0, 0);
    test::settle(s);
    draw(400);
    const glm::vec2 p = test::screen_of(s, id);
    EXPECT_NEAR(reach_of(ui, marker_fill(1, 1), p), c.reach, 1e-3f);
    EXPECT_EQ(vertices_of(ui, {0, 0, 0, 0.5f}), c.inner);
  }
  // A chevron's tip points along the heading: facing +x (render x) from a camera looking along
  // -x... the yaw of 90 degrees puts render +x to the screen's right.
  s = test::play_session();
  const EntityId id = test::put(s, kLightCat, 0, 0, 0);
  s.world.entity_mut(id)->facing = 0;
  test::settle(s);
  draw(400);
  const glm::vec2 p = test::screen_of(s, id);
  const glm::vec2 ahead = *session::project_to_screen(s.cameras[0], {1, 0.6f, 0}, 1920, 1080);
  EXPECT_TRUE(test::colour_in(ui, marker_fill(0, 1), p.x + 5.5f * (ahead.x - p.x) / glm::length(ahead - p) - 0.01f,
                              p.y + 5.5f * (ahead.y - p.y) / glm::length(ahead - p) - 0.01f,
                              p.x + 5.5f * (ahead.x - p.x) / glm::length(ahead - p) + 0.01f,
                              p.y + 5.5f * (ahead.y - p.y) / glm::length(ahead - p) + 0.01f));
}

TEST_F(OverlaysTest, PlatformMarkerAndSelectionRing) {
  const EntityId hub = test::put(s, kHubCat, 0, 0, 0);
  const EntityId hidden = test::put(s, kHubCat, 1, 3000, 0);
  test::settle(s);
  s.visible[hidden.index] = 0;
  s.selection = {hub};
  draw(235);
  const glm::vec2 p = test::screen_of(s, hub);
  EXPECT_TRUE(test::colour_in(ui, {0, 0, 0, 0.45f * 0.5f}, p.x - 2.93f, p.y - 2.93f, p.x - 2.92f,
                              p.y - 2.92f));
  EXPECT_NEAR(reach_of(ui, palette::faded(palette::kAccent, 0.5f), p), 12.75f, 0.01f);
  EXPECT_FALSE(test::colour_in(ui, marker_fill(1, 0.5f), 0, 0, 1920, 1080));
}

TEST_F(OverlaysTest, WormholeAndPlanetLabels) {
  s.fog_enabled = false;  // everything explored, so the planet's stock line shows too
  s.refresh_fog();
  struct Case {
    float distance;
    bool planets;
  };
  for (const Case c : {Case{120, true}, Case{259, true}, Case{260, false}}) {
    SCOPED_TRACE(c.distance);
    draw(c.distance);
    const auto lane = session::project_to_screen(s.cameras[0], {0, 12, 150}, 1920, 1080);
    ASSERT_TRUE(lane);
    EXPECT_TRUE(test::centred_text_drawn(ui, lane->x, lane->y - 10, 14, {0.75f, 0.65f, 1.0f, 0.9f},
                                         "to Vela"));
    // The planet of radius 1000 m at (8000, 0): one unit below its sphere's bottom.
    const auto planet = session::project_to_screen(s.cameras[0], {80, -11, 0}, 1920, 1080);
    ASSERT_TRUE(planet);
    EXPECT_EQ(test::centred_text_drawn(ui, planet->x, planet->y + 4, 12, {0.6f, 0.7f, 0.8f, 0.7f},
                                       "Terra-class"),
              c.planets);
    EXPECT_EQ(test::centred_text_drawn(ui, planet->x, planet->y + 18, 11,
                                       {0.5f, 0.6f, 0.7f, 0.6f}, "500o 300g 0c"),
              c.planets);
  }
}

// The label always carries the stock line, explored or not; only the hover tooltip waits for a
// survey, and seeing any part of the planet (the near rim, from a base beside a large planet)
// is enough for it.
TEST_F(OverlaysTest, PlanetStockShowsWhetherSurveyedOrNot) {
  Body& planet = s.world.map.systems[0].bodies[0];
  planet.radius = test::metres(3000);
  s.fog_enabled = true;
  s.refresh_fog();
  const auto p = session::project_to_screen(s.cameras[0], {80, -31, 0}, 1920, 1080);
  ASSERT_TRUE(p);
  const auto stock_shown = [&] {
    return test::centred_text_drawn(ui, p->x, p->y + 18, 11, {0.5f, 0.6f, 0.7f, 0.6f},
                                    "500o 300g 0c");
  };
  ASSERT_FALSE(hud::body_surveyed(s, planet));
  draw(120);
  EXPECT_TRUE(test::centred_text_drawn(ui, p->x, p->y + 4, 12, {0.6f, 0.7f, 0.8f, 0.7f},
                                       "Terra-class"));
  EXPECT_TRUE(stock_shown());

  // A ship whose sensors reach the near rim but not the centre.
  const std::int64_t range = s.world.defs->unit(test::def_of(kLightCat)).sensor_range.whole();
  test::put(s, kLightCat, 0, 5000 - (range - 1000), 0);
  s.refresh_fog();
  EXPECT_EQ(s.fog_cell(0, planet.pos.x, planet.pos.y), FogState::Unexplored);
  EXPECT_TRUE(hud::body_surveyed(s, planet));
  draw(120);
  EXPECT_TRUE(stock_shown());
}

TEST_F(OverlaysTest, WhichBarsShowAndTheirColours) {
  struct Case {
    const char* what;
    double hull;  // share of the maximum
    double progress;
    bool hovered, chosen;
    std::vector<Rgba> shown, hidden;
  };
  const Case cases[] = {
      {"idle", 1, 1, false, false, {}, {kGreen, kSupply, kBuild}},
      {"hovered", 1, 1, true, false, {kGreen, kSupply}, {kBuild}},
      {"selected", 1, 1, false, true, {kGreen, kSupply}, {kBuild}},
      {"damaged", 0.61, 1, false, false, {kGreen}, {kSupply, kBuild}},
      {"at 0.6", 0.6, 1, false, false, {kYellow}, {kGreen, kSupply}},
      {"at 0.3", 0.3, 1, false, false, {kRed}, {kYellow, kSupply}},
      {"building", 1, 0.5, false, false, {kGreen, kBuild}, {kSupply}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s = test::play_session();
    const EntityId id = test::put(s, kLightCat, 0, 0, 0);
    Entity& e = *s.world.entity_mut(id);
    const UnitDef& def = s.world.def_of(e);
    ASSERT_GT(def.supply_store.raw, 0);
    e.hull = Fixed::from_raw(static_cast<std::int64_t>(static_cast<double>(def.hull.raw) * c.hull));
    e.progress = Fixed::from_raw(static_cast<std::int64_t>(65536 * c.progress));
    test::settle(s);
    play_ui.hover = c.hovered ? std::optional{id} : std::nullopt;
    s.selection = c.chosen ? std::vector{id} : std::vector<EntityId>{};
    draw(120);
    for (const Rgba& colour : c.shown) EXPECT_GT(vertices_of(ui, colour), 0u);
    for (const Rgba& colour : c.hidden) EXPECT_EQ(vertices_of(ui, colour), 0u);
    const auto& rgb = s.world.players[0].colour;
    const Rgba name{rgb[0] * 0.6f + 0.4f, rgb[1] * 0.6f + 0.4f, rgb[2] * 0.6f + 0.4f, 1};
    EXPECT_EQ(vertices_of(ui, name) > 0, c.hovered);
  }
  EXPECT_TRUE(test::same_colour(hud::hull_bar_colour(0.6001f), kGreen));
}

TEST_F(OverlaysTest, BarsStayBetween18And70ScaledPixels) {
  struct Case {
    std::uint8_t category;
    float distance;
    float width;
  };
  // Far away everything is small; close by a platform is wide.
  for (const Case c : {Case{kLightCat, 1000, 18}, Case{kHubCat, 12, 70}}) {
    SCOPED_TRACE(c.distance);
    s = test::play_session();
    const EntityId id = test::put(s, c.category, 0, 0, 0);
    s.selection = {id};
    test::settle(s);
    draw(c.distance);
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : ui.vertices) {
      if (!test::same_colour(v.color, kGreen)) continue;
      lo = std::min(lo, v.pos[0]);
      hi = std::max(hi, v.pos[0]);
    }
    EXPECT_NEAR(hi - lo, c.width, 1e-3f);
  }
}

TEST_F(OverlaysTest, RubberBandBeyondSixPixels) {
  const Rgba fill{0.2f, 0.12f, 0.02f, 0.08f};
  struct Case {
    float dx, dy;
    bool band;
  };
  for (const Case c : {Case{5, 5, false}, Case{6, -6, false}, Case{7, 0, true}, Case{-20, 30, true}}) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    input = test::mouse_at(500 + c.dx, 400 + c.dy);
    input.drag_start = std::array<float, 2>{500, 400};
    draw(120);
    EXPECT_EQ(vertices_of(ui, fill) > 0, c.band);
    if (c.band) {
      EXPECT_TRUE(test::colour_in(ui, fill, std::min(500 + c.dx, 500.0f) - 0.01f,
                                  std::min(400 + c.dy, 400.0f) - 0.01f,
                                  std::min(500 + c.dx, 500.0f) + 0.01f,
                                  std::min(400 + c.dy, 400.0f) + 0.01f));
    }
  }
  input.drag_start.reset();
  draw(120);
  EXPECT_EQ(vertices_of(ui, fill), 0u);
}

TEST_F(OverlaysTest, PictureShowsMarkersFarAndBarsAndLabelsNear) {
  const EntityId hub = test::put(s, kHubCat, 0, 0, 0);
  test::put(s, kBuilderCat, 0, 2500, 1500);
  const EntityId cap = test::put(s, kCapitalCat, 1, -4000, 2000);
  for (int i = 0; i < 5; ++i) test::put(s, kLightCat, 1, -6000 + 600 * i, -3000);
  const EntityId drone = put_any(s, kDroneCat, 2, 5000, -3000);
  test::settle(s);
  s.selection = {hub};
  s.world.entity_mut(cap)->hull = Fixed::from_raw(s.world.def_of(*s.world.entity(cap)).hull.raw / 4);
  play_ui.hover = cap;
  // A small window keeps the rasterising quick; the overlays scale their sizes with it.
  constexpr float kW = 960, kH = 540;
  const frame::HudLayout small = frame::hud_layout(kW, kH);
  input = test::mouse_at(650, 400);
  input.drag_start = std::array<float, 2>{550, 325};

  // Where a unit's marker and its status bars stand on the screen.
  const auto screen_at = [&](EntityId id, float height) {
    const Entity& e = *s.world.entity(id);
    const auto p = session::project_to_screen(
        s.cameras[0], {session::to_render(e.pos.x), height, session::to_render(e.pos.y)}, kW, kH);
    EXPECT_TRUE(p) << "unit " << id.index << " is on the screen";
    return p.value_or(glm::vec2{-1000, -1000});
  };
  const auto around = [](glm::vec2 p, float half) {
    return frame::Rect{p.x - half, p.y - half, 2 * half, 2 * half};
  };
  // Status bars stand above the hull; a hovered unit's name above them.
  const auto above = [&](EntityId id) {
    return screen_at(id, session::to_render(s.world.def_of(*s.world.entity(id)).radius) + 1.5f);
  };
  const auto bars_of = [&](EntityId id) {
    const glm::vec2 p = above(id);
    return frame::Rect{p.x - 40, p.y - 14, 80, 14};
  };
  const Rgba kPlanetName{0.6f, 0.7f, 0.8f, 0.7f}, kBandEdge{0.8879f, 0.4621f, 0.0578f, 0.85f};
  const frame::Rect band_top{550, 325, 100, 1}, band_inside{555, 330, 90, 65};

  for (const float distance : {300.0f, 160.0f}) {
    SCOPED_TRACE(distance);
    s.cameras[0].distance = distance;
    ui.vertices.clear();
    hud::draw_world_overlays(s, play_ui, ctx, ui, small, kW, kH, 1.0f);
    test::save_picture(ui, kW, kH, distance > 200 ? "overlays_far" : "overlays_near");
    const test::Picture p(ui, kW, kH);
    const bool far = distance > 200;
    // Far out, every unit is a marker in its owner's tone, the selected one ringed.
    using Owned = std::pair<EntityId, std::uint8_t>;
    for (const auto& [id, owner] : {Owned{hub, 0}, Owned{cap, 1}, Owned{drone, 2}}) {
      EXPECT_EQ(p.shows(around(screen_at(id, 0.6f), 6), marker_fill(owner, 1)), far) << +owner;
    }
    EXPECT_EQ(p.shows(around(screen_at(hub, 0.6f), 14), palette::kAccent), far);
    // At any distance the selected hub shows its full hull bar and the hovered capital, at a
    // quarter hull, its red one and its name.
    // (The bars are slightly translucent over their dark track.)
    constexpr int kOverTrack = 6;
    EXPECT_TRUE(p.shows(bars_of(hub), kGreen, 0.3f, kOverTrack));
    EXPECT_TRUE(p.shows(bars_of(cap), kRed, 0.3f, kOverTrack));
    EXPECT_FALSE(p.shows(bars_of(cap), kGreen, 0.3f, kOverTrack));
    const auto& c = s.world.players[1].colour;
    const Rgba name{c[0] * 0.6f + 0.4f, c[1] * 0.6f + 0.4f, c[2] * 0.6f + 0.4f, 1};
    const glm::vec2 top = above(cap);
    EXPECT_TRUE(p.shows({top.x - 60, top.y - 32, 120, 18}, name));
    // The planet's labels only close in.
    EXPECT_EQ(p.shows({0, 0, kW, kH}, kPlanetName), !far);
    // The rubber band: its edge, and inside only its faint fill.
    EXPECT_TRUE(p.shows(band_top, kBandEdge));
    EXPECT_FALSE(p.shows(band_inside, kBandEdge, 0.0f));
  }
}

}  // namespace
}  // namespace qv

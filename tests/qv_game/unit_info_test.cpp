// The unit info panel: veterancy, role line, meters, stats and their columns, the production
// queue and its cancel, the talking portrait.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/campaign/commanders.h"
#include "qv_game/campaign/speaker.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/unit_info.h"

namespace qv {
namespace {

using test::kLightCat, test::kHubCat, test::kYardCat;

// Whether `ui` holds everything `draw` draws into an empty batch.
bool drawn_like(const UiBatch& ui, const std::function<void(UiBatch&)>& draw) {
  UiBatch ref;
  draw(ref);
  return test::holds_drawing(ui, ref);
}

class UnitInfoTest : public testing::Test {
 protected:
  void SetUp() override { ctx.portraits = &portraits; }
  void draw(EntityId id, frame::InputState in = test::mouse_at(5, 5)) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_unit_info(s, ctx, ui, layout, id);
  }
  // The tooltip posted with the mouse at (x, y), if any.
  std::optional<frame::Tooltip> tip_at(EntityId id, float x, float y) {
    ctx.tooltip.reset();
    draw(id, test::mouse_at(x, y));
    return ctx.take_tooltip();
  }
  // Panel geometry at the layout's scale.
  float sc() const { return layout.scale; }
  float px() const { return layout.info.x + 8 * sc(); }
  float py() const { return layout.info.y + 8 * sc(); }
  // The portrait fills the panel's height, up to 30 % of its width.
  float nx() const {
    return px() + std::min(layout.info.h - 16 * sc(), 0.3f * layout.info.w) + 14 * sc();
  }
  float meter_y(int i) const { return py() + 48 * sc() + 18 * sc() * static_cast<float>(i); }
  float stat_y(int meters, int row) const {
    return meter_y(meters) + 4 * sc() + 18 * sc() * static_cast<float>(row);
  }

  Session s = test::play_session();
  UiBatch ui;
  frame::InputState input;
  frame::Context ctx{input, {1920, 1080}};
  portrait_art::PortraitArtCache art;
  frame::Portraits portraits = portrait::commander_portraits(art);
  frame::HudLayout layout = frame::hud_layout(1920, 1080);  // info 1030 x 204 at s = 1
};

TEST_F(UnitInfoTest, VeterancyStarsAndRankLine) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  struct Case {
    std::uint16_t kills;
    int stars;
  };
  for (const Case c : {Case{2, 0}, Case{7, 1}, Case{8, 2}, Case{16, 3}}) {
    SCOPED_TRACE(c.kills);
    s.world.entity_mut(ship)->kills = c.kills;
    const auto tip = tip_at(ship, px() + 50, py() + 60);
    ASSERT_TRUE(tip);
    const std::string rank_line =
        fmt::format("\nRank {} from {} kills: veterans hit harder and take less damage.", c.stars,
                    c.kills);
    EXPECT_EQ(tip->body.find(rank_line) != std::string::npos, c.stars > 0) << tip->body;
    EXPECT_EQ(tip->body.find("Rank") != std::string::npos, c.stars > 0);
    EXPECT_TRUE(input.over_ui);
    for (int i = 0; i < 3; ++i) {
      const float cx = px() + 14 + 14 * static_cast<float>(i);
      EXPECT_EQ(drawn_like(ui, [&](UiBatch& b) {
                  ui::draw_vector_icon(b, Icon::Star, cx, py() + 14, 6, palette::kAccent);
                }),
                i < c.stars)
          << "star " << i;
    }
  }
  // An admiral gets its badge and the admiral line.
  s.world.entity_mut(ship)->admiral = true;
  const auto tip = tip_at(ship, px() + 50, py() + 60);
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->body.ends_with(
      "\nAdmiral: ships nearby deal more damage, move faster and use less supply."));
  const float pr = px() + layout.info.h - 16;
  EXPECT_TRUE(drawn_like(ui, [&](UiBatch& b) {
    ui::draw_text_centered(b, pr - 35, py() + 7, 12, palette::kAccent, "Admiral", 0);
  }));
}

TEST_F(UnitInfoTest, RoleLineNamesTheDefinitionsFactionAndTheOwner) {
  // Player 1 flies a ship of faction 1's catalogue.
  const std::uint16_t foreign = test::def_of(kLightCat, 1);
  const EntityId ship = s.world.spawn(foreign, 1, 0, test::metres(0), test::metres(0));
  const UnitDef& def = s.world.defs->unit(foreign);
  const std::string faction = s.world.defs->factions[1].name;
  ASSERT_NE(faction, s.world.defs->factions[s.world.players[1].faction].name);

  const auto name_tip = tip_at(ship, nx() + 5, py() + 5);
  ASSERT_TRUE(name_tip);
  EXPECT_EQ(name_tip->title, def.name);
  EXPECT_EQ(name_tip->note, fmt::format("Light warship · {}", faction));
  EXPECT_EQ(name_tip->body, def.description);
  EXPECT_TRUE(drawn_like(ui, [&](UiBatch& b) {
    ui::draw_text(b, nx(), py() + 26, 13, palette::kDim,
                  fmt::format("Light warship · {} · P1", faction));
  }));
  const auto portrait_tip = tip_at(ship, px() + 50, py() + 60);
  ASSERT_TRUE(portrait_tip);
  EXPECT_EQ(portrait_tip->note, "P1");
  // The commander is generated from the definition's faction and the owner's colour.
  const std::uint32_t seed = (ship.index * 0x9e3779b1u) ^ (1u * 0x1eefu);
  EXPECT_EQ(portrait_tip->title,
            portrait::speaker_portrait(s.world.defs->factions[1].key, seed, false, false,
                                       s.world.players[1].colour)
                .name);
  EXPECT_TRUE(portrait_tip->body.starts_with(
      fmt::format("Commands the ship of this {}. Speaks up when you give orders.", def.name)));
  // The commander's name also stands at the panel's right edge, in info blue.
  EXPECT_TRUE(drawn_like(ui, [&](UiBatch& b) {
    ui::draw_text_right(b, layout.info.right() - 12, py(), 13, palette::kInfo, portrait_tip->title);
  }));
}

TEST_F(UnitInfoTest, MetersAndTheirTooltips) {
  const EntityId hub = test::put(s, kHubCat, 0, 0, 0);
  Entity& e = *s.world.entity_mut(hub);
  e.progress = Fixed::from_raw(static_cast<std::int64_t>(0.374 * 65536));
  const UnitDef& def = s.world.def_of(e);
  e.hull = def.hull - Fixed::from_int(1) - Fixed::from_raw(1);  // whole part rounds down

  // Hull first, then Supply when the hub stores any, then Build.
  const auto hull = tip_at(hub, nx() + 5, meter_y(0) + 5);
  ASSERT_TRUE(hull);
  EXPECT_EQ(hull->title, "Hull");
  EXPECT_EQ(hull->note, fmt::format("{} / {}", def.hull.whole() - 2, def.hull.whole()));
  EXPECT_NE(hull->body.find("(left-click it with a builder selected)"), std::string::npos);
  const int build_row = def.supply_store.raw > 0 ? 2 : 1;
  const auto build = tip_at(hub, nx() + 5, meter_y(build_row) + 5);
  ASSERT_TRUE(build);
  EXPECT_EQ(build->title, "Construction");
  EXPECT_TRUE(drawn_like(ui, [&](UiBatch& b) {
    ui::draw_text_right(b, nx() + 420, meter_y(build_row) - 1, 13.5f, palette::kText, "37%");
  }));
  // A platform has no Speed stat.
  for (int i = 0; i < 8; ++i) {
    const auto stat = tip_at(hub, nx() + 130 * static_cast<float>(i % 4) + 5,
                             stat_y(build_row + 1, i / 4) + 5);
    if (stat) {
      EXPECT_NE(stat->title, "Speed");
    }
  }

  // Research: the owner's level stretches the run.
  e.progress = Fixed::one();
  e.research = ResearchRun{0, 450};
  s.world.players[0].research[0] = 1;  // 800 + 500 = 1300 ticks
  const int research_row = def.supply_store.raw > 0 ? 2 : 1;
  const auto research = tip_at(hub, nx() + 5, meter_y(research_row) + 5);
  ASSERT_TRUE(research);
  EXPECT_EQ(research->title, "Weapons");
  EXPECT_EQ(research->note, "35% done");
  EXPECT_EQ(research->body, "+12% weapon damage per level.");
}

TEST_F(UnitInfoTest, SupplyMeterTurnsWarningOrangeBelowAQuarter) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  const UnitDef& def = s.world.def_of(*s.world.entity(ship));
  ASSERT_GT(def.supply_store.raw, 0);
  const float track_x = nx() + 52, y = meter_y(1) + 4;
  struct Case {
    double fraction;
    Rgba colour;
  };
  for (const Case c : {Case{0.2, palette::kWarning}, Case{0.25, palette::kAccent}}) {
    s.world.entity_mut(ship)->supply =
        Fixed::from_raw(static_cast<std::int64_t>(def.supply_store.raw * c.fraction));
    draw(ship);
    EXPECT_TRUE(test::colour_in(ui, c.colour, track_x - 1, y - 1, track_x + 5, y + 9))
        << c.fraction;
  }
}

TEST_F(UnitInfoTest, FirepowerSumsEveryGun) {
  auto defs = std::make_shared<Defs>(*s.world.defs);
  UnitDef& def = defs->units[test::def_of(kLightCat)];
  WeaponDef a = def.weapons.front();
  a.damage = Fixed::from_int(10);
  a.shots = 1;
  a.cooldown_ticks = 20;
  WeaponDef b = a;
  b.damage = Fixed::from_int(6);
  b.shots = 3;
  b.cooldown_ticks = 40;
  def.weapons = {a, b};
  s.world.defs = defs;
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  const int meters = def.supply_store.raw > 0 ? 2 : 1;
  const auto tip = tip_at(ship, nx() + 5, stat_y(meters, 0) + 5);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Firepower");
  EXPECT_EQ(tip->note, "19/s");
}

TEST_F(UnitInfoTest, StatColumnsFollowTheSpaceLeft) {
  struct Case {
    float width, height;
    std::size_t columns;
  };
  // 800 x 648: s = 0.6, info 266 px wide, its portrait narrowed to 79.8 px, 165.8 px left: two
  // columns of 78 px. 1200 x 648: 532.8 px left: four. 1920 x 1080: 808 px left: six would fit,
  // four is the most.
  for (const Case c : {Case{800, 648, 2}, Case{1200, 648, 4}, Case{1920, 1080, 4}}) {
    SCOPED_TRACE(c.width);
    layout = frame::hud_layout(c.width, c.height);
    const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
    const int meters = s.world.def_of(*s.world.entity(ship)).supply_store.raw > 0 ? 2 : 1;
    // Stats: Firepower, Range, Armour, Shield?, Speed, Sensors. The second stat is Range,
    // beside the first or under it.
    const float cw = 130 * sc();
    const auto beside = tip_at(ship, nx() + cw + 2, stat_y(meters, 0) + 2);
    const auto under = tip_at(ship, nx() + 2, stat_y(meters, 1) + 2);
    if (c.columns == 1) {
      EXPECT_FALSE(beside && beside->title == "Range");
      ASSERT_TRUE(under);
      EXPECT_EQ(under->title, "Range");
    } else {
      ASSERT_TRUE(beside);
      EXPECT_EQ(beside->title, "Range");
      // The stat after the last column starts the second row.
      const auto next = tip_at(ship, nx() + 2, stat_y(meters, 1) + 2);
      ASSERT_TRUE(next);
      EXPECT_NE(next->title, "Range");
      EXPECT_FALSE(tip_at(ship, nx() + static_cast<float>(c.columns) * cw + 2,
                          stat_y(meters, 0) + 2));
    }
  }
}

TEST_F(UnitInfoTest, ProductionQueueCancelsOnlyFromTheEnd) {
  const EntityId yard = test::put(s, kYardCat, 0, 0, 0);
  const EntityId foreign = test::put(s, kYardCat, 1, 3000, 0);
  const std::uint16_t ship = test::def_of(kLightCat);
  for (const EntityId id : {yard, foreign}) s.world.entity_mut(id)->production = {ship, ship, ship};
  const int meters = s.world.def_of(*s.world.entity(yard)).supply_store.raw > 0 ? 2 : 1;
  // A yard shows Armour, Sensors: one row of stats at s = 1.
  const float qy = stat_y(meters, 1) + 4 + 20;
  const float t = std::clamp(layout.info.bottom() - qy - 8, 30.0f, 46.0f);
  const auto tile_x = [&](int i) { return nx() + (t + 4) * static_cast<float>(i) + t / 2; };

  struct Case {
    EntityId unit;
    int tile;
    bool cancels;
    const char* body;
  };
  const Case cases[] = {
      {yard, 0, false, "Queued. Cancel from the end of the queue."},
      {yard, 1, false, "Queued. Cancel from the end of the queue."},
      {yard, 2, true, "Click to cancel (refunds the cost)."},
      {foreign, 2, false, nullptr},  // another player's queue is not shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    s.pending.clear();
    ctx.tooltip.reset();
    draw(c.unit, test::mouse_at(tile_x(c.tile), qy + t / 2, true));
    const auto tip = ctx.take_tooltip();
    if (c.body) {
      ASSERT_TRUE(tip);
      EXPECT_EQ(tip->title, s.world.defs->unit(ship).name);
      EXPECT_EQ(tip->body, c.body);
    } else {
      EXPECT_FALSE(tip && tip->title == s.world.defs->unit(ship).name);
    }
    ASSERT_EQ(s.pending.size(), c.cancels ? 1u : 0u);
    if (c.cancels) {
      EXPECT_TRUE(std::holds_alternative<cmd::CancelQueue>(s.pending[0].kind));
      EXPECT_EQ(s.pending[0].units, std::vector<EntityId>{yard});
    }
  }
  // The head of the queue has the accent outline; the foreign yard shows its description.
  draw(yard);
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, nx(), qy, nx() + t, qy + t));
  draw(foreign);
  EXPECT_TRUE(drawn_like(ui, [&](UiBatch& b) {
    ui::draw_wrapped_text(b, nx(), qy, layout.info.right() - nx() - 12, 13, palette::kDim,
                          s.world.def_of(*s.world.entity(foreign)).description);
  }));
}

// A yard whose finished ship waits for command points says so on its order line.
TEST_F(UnitInfoTest, AWaitingYardNamesWhatHoldsItUp) {
  const EntityId yard = test::put(s, kYardCat, 0, 0, 0);
  const std::uint16_t ship = test::def_of(kLightCat);
  Entity& e = *s.world.entity_mut(yard);
  e.production = {ship, ship};
  e.production_timer = s.world.defs->unit(ship).build_ticks;
  s.world.players[0].supplied.assign(s.world.map.systems.size(), true);
  s.world.players[0].command_used = 12;
  s.world.players[0].command_cap = 10;
  const int meters = s.world.def_of(e).supply_store.raw > 0 ? 2 : 1;
  draw(yard);
  EXPECT_TRUE(test::text_drawn(ui, nx(), stat_y(meters, 1) + 4, 14, palette::kAccent,
                               s.world.defs->unit(ship).name + " waits: command points full"));
  test::save_picture(ui, 1040, 214, "unit_info_waiting_yard", layout.info.x - 5, layout.info.y - 5);
}

TEST_F(UnitInfoTest, PortraitTalksOnlyForOwnUnitsWhileABarkSpeaks) {
  const EntityId own = test::put(s, kLightCat, 0, 0, 0);
  const EntityId enemy = test::put(s, kLightCat, 1, 3000, 0);
  s.clock = 10.0f;
  // Whether the panel looks different while a bark is still speaking than after it ended.
  const auto talks = [&](EntityId id) {
    s.talk_until = 0.0f;
    draw(id);
    const std::vector<UiVertex> quiet = ui.vertices;
    s.talk_until = 20.0f;
    draw(id);
    return !std::equal(quiet.begin(), quiet.end(), ui.vertices.begin(), ui.vertices.end(),
                       [](const UiVertex& a, const UiVertex& b) {
                         return a.pos == b.pos && a.color == b.color;
                       });
  };
  EXPECT_TRUE(talks(own));
  EXPECT_FALSE(talks(enemy));
}

TEST_F(UnitInfoTest, MeterTrackNeverRunsBackwards) {
  const Rgba green = ui::ramp_color(1.0f);
  struct Case {
    float width;
    bool track;
  };
  // 52 px of label and 78 px of value: a meter 100 px wide has no room for a track.
  for (const Case c : {Case{420, true}, Case{100, false}}) {
    UiBatch b;
    hud::meter_bar(b, 0, 0, c.width, 1, "Hull", 1.0f, green, "1 / 1");
    EXPECT_EQ(test::colour_in(b, green, 53, 0, c.width, 20), c.track) << c.width;
    EXPECT_FALSE(test::colour_in(b, green, -1000, -1000, 52, 1000)) << c.width;
  }
}

TEST_F(UnitInfoTest, OrderLineAndPicture) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  Entity& e = *s.world.entity_mut(ship);
  e.cloaked = true;
  e.kills = 9;
  e.admiral = true;
  e.supply = Fixed::from_raw(e.supply.raw / 5);
  e.load = Fixed::from_int(40);
  ctx.left_click_orders = false;
  const int meters = s.world.def_of(e).supply_store.raw > 0 ? 2 : 1;
  // Firepower, Range, Armour, Shield (when it has one), Speed, Sensors, Kills, Cargo.
  const int stats = 7 + (s.world.def_of(e).shield.raw > 0 ? 1 : 0);
  const auto order = tip_at(ship, nx() + 5, stat_y(meters, (stats + 3) / 4) + 4 + 5);
  ASSERT_TRUE(order);
  EXPECT_EQ(order->title, "Current order");
  EXPECT_EQ(order->note, "Idle · cloaked");
  EXPECT_TRUE(order->body.starts_with("Right-click in space to give a new order;"));

  draw(ship, test::mouse_at(nx() + 5, meter_y(0) + 5));
  test::save_picture(ui, 1040, 214, "unit_info", layout.info.x - 5, layout.info.y - 5);
}

}  // namespace
}  // namespace qv

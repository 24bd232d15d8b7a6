// The command card's platform face: cancel for construction, queue and research; production with
// Shift and command points; research costs, times, pips, progress and completion; sensor sweep.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "card_fixtures.h"
#include "qv_game/view/research_emblem.h"
#include "qv_sim/tech.h"

namespace qv {
namespace {

using frame::Key;

constexpr std::uint8_t kLocal = 0;

// The expected command counts hold because a hover or key call starts from an empty pending list:
// five queued ships followed by one key press count as one.
class PlatformControlsTest : public test::CardTest {
 protected:
  // The new unit replaces the selection, so after two calls the card shows the second unit alone.
  EntityId add(UnitCategory category) {
    const EntityId id =
        s.world.spawn(test::def_of(static_cast<std::uint8_t>(category)), kLocal, 0, {}, {});
    s.selection = {id};
    return id;
  }
  // The lookup is dereferenced unchecked, so the id must belong to a living unit.
  Entity& at(EntityId id) { return *s.world.entity_mut(id); }

  // This reads what the last frame drew. After a change to the world, run hover or key again
  // before asking.
  bool in_slot(std::size_t i, const Rgba& colour) const {
    const frame::Rect r = slot(i);
    return test::colour_in(ui, colour, r.x, r.y, r.right(), r.bottom());
  }
  // Kinds compare with their payload, so Queue of another ship isn't counted. The units a command
  // addresses are not compared and need their own check.
  std::size_t count(const CommandKind& kind) const {
    return static_cast<std::size_t>(std::count_if(s.pending.begin(), s.pending.end(),
                                                  [&](const Command& c) { return c.kind == kind; }));
  }
};

TEST_F(PlatformControlsTest, UnderConstructionOnlyCancelsWithThreeQuartersBack) {
  // A refinery priced 150 ore, 0 gas, 1 crew.
  auto defs = std::make_shared<Defs>(*s.world.defs);
  // The prices are set on a copy of the definitions, which then replaces the world's pointer, so
  // the original definitions stay unchanged.
  UnitDef& refinery = defs->units[test::def_of(11)];
  refinery.ore_cost = 150;
  refinery.gas_cost = 0;
  refinery.crew_cost = 1;
  s.world.defs = defs;
  const EntityId id = add(UnitCategory::Refinery);
  // Progress below Fixed::one() counts as under construction; the same unit is set to exactly one
  // further down to finish it.
  at(id).progress = Fixed::from_raw(65535);

  const auto tip = hover(hud::kCornerSlot);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Cancel construction");
  // Three quarters of 150 is 112.5 and of 1 crew 0.75; both are rounded down, giving 112 and 0.
  EXPECT_EQ(tip->note, "Refund 112 ore, 0 gas, 0 crew");
  EXPECT_EQ(tip->body, "Stops building this platform and returns three quarters of its cost.");
  const frame::Rect& box = layout.command;
  EXPECT_TRUE(test::text_drawn(ui, box.x + 12, box.bottom() - 24, 14, palette::kDim,
                               "Under construction"));
  // The refinery's harvester is not offered yet.
  EXPECT_FALSE(in_slot(0, palette::kOre));
  // The corner button and the B key must send the same command, so both go through the same
  // checks.
  for (const bool by_key : {false, true}) {
    by_key ? key(Key::B) : hover(hud::kCornerSlot, true);
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::CancelBuild{id}));
    EXPECT_EQ(s.pending[0].units, std::vector{id});
  }
  // Complete: production instead, and no cancel with nothing to cancel.
  at(id).progress = Fixed::one();
  hover(0);
  EXPECT_TRUE(in_slot(0, palette::kOre));
  key(Key::B);
  EXPECT_TRUE(s.pending.empty());
}

TEST_F(PlatformControlsTest, CancelFollowsWhatThePlatformIsDoing) {
  const EntityId yard = add(UnitCategory::LightYard);
  const std::uint16_t scout = test::def_of(3), light = test::def_of(4);
  // With two ships queued, the tooltip tells which one the cancel is about: the light ship at the
  // back, not the scout being built.
  at(yard).production = {scout, light};
  auto tip = hover(hud::kCornerSlot, true);
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::CancelQueue{}));
  EXPECT_EQ(s.pending[0].units, std::vector{yard});
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Cancel production");
  EXPECT_EQ(tip->note, s.world.defs->unit(light).name);  // the last in the queue

  const EntityId lab = add(UnitCategory::TechLab);
  // Research that has already made progress is still refunded in full, unlike a construction site
  // with its three quarters.
  at(lab).research = ResearchRun{3, 100};
  tip = hover(hud::kCornerSlot, true);
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::CancelResearch{}));
  EXPECT_EQ(s.pending[0].units, std::vector{lab});
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Cancel research");
  EXPECT_EQ(tip->body, "Stops this lab's research and refunds its cost in full.");
}

TEST_F(PlatformControlsTest, ProductionQueuesOneOrFiveAndHonoursPurseAndCommandPoints) {
  const EntityId yard = add(UnitCategory::LightYard);
  const UnitDef& def = s.world.def_of(at(yard));
  // The first entry of buildable sits in slot 0 and answers to Q.
  const std::uint16_t first = def.buildable[0];
  const UnitDef& ship = s.world.defs->unit(first);

  hover(0, true);
  EXPECT_EQ(count(cmd::Queue{first}), 1u);
  hover(0, true, true);
  // Shift sends five separate Queue commands, not one command with a count.
  EXPECT_EQ(count(cmd::Queue{first}), 5u);
  key(Key::Q);
  EXPECT_EQ(count(cmd::Queue{first}), 1u);

  const auto tip = hover(0);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, ship.name);
  // The simulation runs 20 ticks to the second, and the division drops any fraction of a second.
  EXPECT_EQ(tip->note, fmt::format("{} CP \u00b7 {} s", ship.command_cost, ship.build_ticks / 20));
  EXPECT_EQ(tip->body, fmt::format("Scout\n{}\nShift+click queues five.", ship.description));
  EXPECT_FALSE(tip->warning);

  // Short of command points, then of ore as well: disabled, no click, no key.
  Player& me = s.world.players[kLocal];
  // This leaves one command point too few: a ship costing 2 under a cap of 200 finds 199 used and
  // 1 free.
  me.command_used = me.command_cap - static_cast<std::int64_t>(ship.command_cost) + 1;
  struct Case {
    Fixed ore;
    std::string warning;
  };
  // Command points are still short in the second case, so the expected text also fixes the order:
  // missing ore is reported before missing command points.
  const Case cases[] = {{Fixed::from_int(5000), "Not enough command points."},
                        {Fixed::from_int(5), fmt::format("Need {} ore more.", ship.ore_cost - 5)}};
  for (const Case& c : cases) {
    me.ore = c.ore;
    EXPECT_EQ(hover(0, true)->warning, c.warning);
    key(Key::Q);
    EXPECT_TRUE(s.pending.empty());
    // The slot letter is drawn dim on a disabled button and in the accent colour on a usable one.
    EXPECT_TRUE(test::centred_text_drawn(ui, slot(0).x + 9, slot(0).y + 2.5f, 11, palette::kDim,
                                         "Q"));
  }
  // Shift+click on an affordable ship queues five even if only one is affordable.
  rich();
  // The ore covers exactly one ship, yet five commands go out: the card checks the price of a
  // single ship, whatever the number queued.
  me.ore = Fixed::from_int(static_cast<std::int64_t>(ship.ore_cost));
  hover(0, true, true);
  EXPECT_EQ(count(cmd::Queue{first}), 5u);
}

TEST_F(PlatformControlsTest, ResearchCostsTimesAndWarnings) {
  const EntityId lab = add(UnitCategory::TechLab);
  Player& me = s.world.players[kLocal];
  const std::uint8_t max = s.world.defs->factions[me.faction].max_research;
  // The case for Engines expects level 4 to be on offer, so the table below makes sense only with
  // this maximum.
  ASSERT_EQ(max, 4);
  // These are the levels already reached, one per line in slot order. The card offers the next
  // one, so Shields at 2 shows "level 3".
  me.research = {0, 1, 2, 3, 0, 1, 2};
  struct Case {
    std::uint8_t kind;
    hud::Cost cost;
    const char* title;
    const char* note;
  };
  // Level 1 takes 40 s and each further level 25 s more, so level 3 takes 40 + 2 * 25 = 90 s.
  // Prices grow with the level too: Hull Plating at level 2 costs 300 ore and 300 gas.
  const Case cases[] = {
      {0, {150, 150, 0}, "Weapons level 1", "40 s"},
      {1, {300, 300, 0}, "Hull Plating level 2", "65 s"},
      {2, {300, 600, 0}, "Shields level 3", "90 s"},
      {3, {480, 400, 0}, "Engines level 4", "115 s"},
      {4, {100, 150, 0}, "Supply Efficiency level 1", "40 s"},
      {5, {240, 200, 0}, "Sensors level 2", "65 s"},
      {6, {300, 300, 300}, "Boarding level 3", "90 s"},
  };
  for (const Case& c : cases) {
    const auto tip = hover(c.kind);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, c.title);
    EXPECT_EQ(tip->note, c.note);
    EXPECT_EQ(tip->cost, c.cost);
    EXPECT_FALSE(tip->warning) << c.title;
    EXPECT_TRUE(test::centred_text_drawn(ui, slot(c.kind).x + 9, slot(c.kind).y + 2.5f, 11,
                                         palette::kAccent, hud::slot_letter(c.kind)));
  }
  EXPECT_EQ(hover(6)->body, "Capture ships can board heavier hulls: L1 medium, L2 heavy, L3 capital.");
  // Click and letter both start a line.
  hover(2, true);
  EXPECT_EQ(count(cmd::Research{2}), 1u);
  key(Key::R);
  EXPECT_EQ(count(cmd::Research{3}), 1u);

  // Short of gas: the shortfall text; a busy lab: everything else waits.
  me.gas = Fixed::from_int(100);
  // Weapons level 1 costs 150 gas and the player has 100, hence 50 more.
  EXPECT_EQ(hover(0, true)->warning, "Need 50 gas more.");
  EXPECT_TRUE(s.pending.empty());
  me.gas = Fixed::from_int(5000);
  at(lab).research = ResearchRun{5, 0};
  EXPECT_EQ(hover(0, true)->warning, "This lab is busy.");
  key(Key::Q);
  EXPECT_TRUE(s.pending.empty());
}

TEST_F(PlatformControlsTest, ALineRunningInAnotherLabShowsItsProgressEverywhere) {
  const EntityId first = add(UnitCategory::TechLab);
  // Adding the second lab selects it, so the card below belongs to an idle lab while the first one
  // does the research.
  const EntityId second = add(UnitCategory::TechLab);
  s.world.players[kLocal].research[0] = 1;
  at(first).research = ResearchRun{0, 650};  // half of 800 + 500

  const auto tip = hover(0, true);
  EXPECT_TRUE(s.pending.empty());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->warning, "Already being researched.");
  EXPECT_TRUE(in_slot(0, palette::kAccent));  // the active outline
  // The arc runs from the top halfway round, in the line's colour.
  const frame::Rect r = slot(0);
  const float m = 0.3f * std::min(r.w, r.h);
  const auto c = view::research_colour(0);
  // The expected arc is built with the same drawing call and then searched for in the frame, so
  // its radius, width and centre must change together with the card's. Screen y grows downwards,
  // which puts the top at minus half pi; 650 of 1300 ticks is half a turn, or pi.
  UiBatch arc;
  ui::draw_arc(arc, r.x + 0.5f * r.w, r.y + 0.4f * r.h, 1.12f * m, 2.5f, -1.5707963f,
               -1.5707963f + 3.14159265f, {c[0], c[1], c[2], 1});
  EXPECT_TRUE(test::holds_drawing(ui, arc));
  // The second lab is idle: its other lines work.
  hover(1, true);
  EXPECT_EQ(count(cmd::Research{1}), 1u);
  // The command must go to the selected lab alone, not to the busy one that shares the research
  // levels.
  EXPECT_EQ(s.pending[0].units, std::vector{second});
}

TEST_F(PlatformControlsTest, MaxedLineIsCompleteWithPipsLowAndACheckMark) {
  add(UnitCategory::TechLab);
  s.world.players[kLocal].research[4] = 4;
  s.world.players[kLocal].research[5] = 2;
  const auto tip = hover(4, true);
  EXPECT_TRUE(s.pending.empty());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Supply Efficiency level 4");
  EXPECT_EQ(tip->note, "Complete");
  EXPECT_FALSE(tip->cost);
  EXPECT_FALSE(tip->warning);

  // This draws the pips where they should be into a batch of its own and looks for the same
  // drawing in the frame. Pips sit 23 above the slot's bottom when a cost line is shown, and drop
  // to 9 when there is none.
  const auto pips_at = [&](std::size_t k, float from_bottom, std::uint8_t lit) {
    const frame::Rect r = slot(k);
    UiBatch pips;
    view::draw_pips(pips, r.x + 0.5f * r.w, r.bottom() - from_bottom, lit, 4, 1,
                    static_cast<std::uint8_t>(k));
    return test::holds_drawing(ui, pips);
  };
  EXPECT_TRUE(pips_at(4, 9, 4));
  EXPECT_TRUE(pips_at(5, 23, 2));
  EXPECT_TRUE(in_slot(4, palette::kSuccess));
  EXPECT_FALSE(in_slot(5, palette::kSuccess));
  // No cost line on the maxed button.
  EXPECT_FALSE(in_slot(4, palette::kOre));
  EXPECT_TRUE(in_slot(5, palette::kOre));
}

TEST_F(PlatformControlsTest, SensorSweepRechargeAndTargeting) {
  const EntityId sensor = add(UnitCategory::Sensor);
  // 410 ticks are 20.5 s, and the tooltip rounds up to 21 so that it doesn't promise the sweep too
  // early.
  at(sensor).ability_cooldown = 410;
  auto tip = hover(0, true);
  key(Key::V);
  // Both the click and the V key have been tried by now, and neither may enter targeting during
  // the recharge.
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Sensor sweep");
  EXPECT_EQ(tip->warning, "Recharging: 21 s");
  EXPECT_EQ(tip->body,
            "Click anywhere in the system you are viewing to see that area for 10 s, even inside "
            "an enemy Shroud Generator's field. Recharges in 60 s.");
  const frame::Rect r = slot(0);
  UiBatch bar;
  // The bar fills up as the recharge runs down: with 410 of 1200 ticks left it covers about 66% of
  // the width, inset by 4 on both sides.
  ui::fill_rect(bar, r.x + 4, r.bottom() - 6, (r.w - 8) * (1 - 410.0f / 1200), 3,
                palette::kAccent);
  EXPECT_TRUE(test::holds_drawing(ui, bar));

  at(sensor).ability_cooldown = 0;
  for (const bool by_key : {false, true}) {
    // Without this reset the key pass would succeed on the targeting mode left over from the
    // click.
    play_ui.targeting = control::Targeting::None;
    tip = by_key ? key(Key::V) : hover(0, true);
    EXPECT_EQ(play_ui.targeting, control::Targeting::Sweep);
  }
  hover(0);
  EXPECT_TRUE(in_slot(0, palette::kAccent));  // active while the sweep waits for its click
  // Choosing the sweep merely changes the targeting mode; no command is pending until a place is
  // clicked.
  EXPECT_TRUE(s.pending.empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Six faces side by side in one picture (written when QV_PICTURE_DIR is set); every face keeps
// its drawing inside the card's rectangle.
TEST(CommandCardPicture, EveryFaceStaysInsideTheCard) {
  Session s = test::play_session();
  Player& me = s.world.players[0];
  me.ore = Fixed::from_int(350);
  me.gas = me.crew = Fixed::from_int(2000);
  me.command_cap = 200;
  me.research = {1, 0, 4, 2, 0, 1, 0};
  std::vector<std::uint8_t> allowed;
  for (std::uint8_t c = 0; c < kUnitCategoryCount; ++c) {
    if (c != UnitCategory::Gate && c != UnitCategory::Shroud) allowed.push_back(c);
  }
  me.allowed = allowed;
  const auto add = [&](std::uint8_t category) {
    return s.world.spawn(test::def_of(category), 0, 0, {}, {});
  };
  const EntityId builder = add(0);
  const EntityId heavy = add(7), capital = add(8), tender = add(2);
  const EntityId yard = add(13), lab = add(15), other_lab = add(15), sensor = add(16);
  s.world.entity_mut(heavy)->ability_cooldown = 300;
  s.world.entity_mut(capital)->ability_cooldown = 120;
  s.world.entity_mut(yard)->production = {test::def_of(4)};
  // The selected lab stays idle while this one runs Weapons, so its card shows the line as taken.
  // From level 1 the run takes 1300 ticks, and 900 of them make the arc about 69% of a turn.
  s.world.entity_mut(other_lab)->research = ResearchRun{0, 900};
  s.world.entity_mut(sensor)->ability_cooldown = 500;
  const EntityId site = add(14);
  s.world.entity_mut(site)->progress = Fixed::from_raw(30000);

  struct Face {
    std::vector<EntityId> selection;
    control::Targeting targeting = control::Targeting::None;
  };
  const Face faces[] = {{{builder}, control::Targeting::Place},
                        {{heavy, capital, tender}, control::Targeting::AttackMove},
                        {{yard}},
                        {{lab}},
                        {{sensor}},
                        {{site}}};
  control::PlayUi play_ui;
  // The builder's face is drawn in placement mode, which needs to know the platform being placed.
  play_ui.pending_platform = test::def_of(11);
  UiBatch ui;
  for (std::size_t i = 0; i < std::size(faces); ++i) {
    frame::HudLayout l;
    // Two columns and three rows, with steps of 450 and 216 that leave 12 between cards. Face 3
    // starts at (460, 226), and the last row ends at 646, inside the 660 of the picture.
    l.command = {10 + 450.0f * static_cast<float>(i % 2), 10 + 216.0f * static_cast<float>(i / 2),
                 438, 204};
    s.selection = faces[i].selection;
    play_ui.targeting = faces[i].targeting;
    // The faces share one batch, so the check starts at the first vertex this face adds; earlier
    // ones belong to other rectangles.
    const std::size_t before = ui.vertices.size();
    // The cards begin at 10, so a mouse at the origin hovers none of them and no button is
    // highlighted.
    frame::InputState in = test::mouse_at(0, 0);
    frame::Context ctx{in, {910, 660}};
    hud::draw_command_card(s, play_ui, ctx, ui, l);
    for (std::size_t v = before; v < ui.vertices.size(); ++v) {
      const auto [x, y] = ui.vertices[v].pos;
      // Half a unit of overhang is tolerated at the edges. ASSERT leaves the test at the first
      // stray vertex, so no picture is saved in that case.
      ASSERT_TRUE(x >= l.command.x - 0.5f && x <= l.command.right() + 0.5f &&
                  y >= l.command.y - 0.5f && y <= l.command.bottom() + 0.5f)
          << "face " << i << " vertex at " << x << "," << y;
    }
  }
  test::save_picture(ui, 910, 660, "command_card_faces");
}

}  // namespace
}  // namespace qv

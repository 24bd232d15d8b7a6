// The command card's button: its half-open click box, cost line, research emblem and hotkey
// badge; the padlock overlay and the tooltip of a unit the mission does not allow yet.
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "qv_data/campaign/campaign.h"
#include "qv_game/hud/icon_button.h"
#include "qv_game/hud/mission_lock.h"
#include "qv_game/view/research_emblem.h"

namespace qv {
namespace {

// Draws one button or padlock into an empty UiBatch, then searches the resulting vertices for text
// and colours at computed positions. The button tests go through press(), which scripts a mouse,
// calls icon_button once and hands back the batch, the input and the click result together. The
// tooltip test draws nothing and compares strings instead. Expected positions derive from this
// box, which spans x 100 to 180 and y 200 to 260.
constexpr frame::Rect kBox{100, 200, 80, 60};

// The input is kept beside the result because icon_button marks over_ui on it when the button
// claims the mouse.
struct Press {
  UiBatch ui;
  frame::InputState input;
  bool clicked = false;
};

// The mouse must be set before the button is drawn, since hit testing happens during that call.
// Tests that care only about looks pass (0, 0), outside the box, so hovering plays no part.
Press press(float mx, float my, bool click, hud::ButtonIcon icon, bool enabled, bool active,
            std::optional<hud::Cost> cost = std::nullopt, hud::Stock stock = {}) {
  Press p;
  p.input = test::mouse_at(mx, my, click);
  p.clicked = hud::icon_button(p.ui, p.input, kBox, icon, "", "Q", enabled, active, cost, stock, 1);
  return p;
}

TEST(IconButton, ClicksInsideTheHalfOpenBoxOnly) {
  struct Case {
    float x, y;
    bool click, enabled, clicked, over_ui;
  };
  // Left and top edges are inside, right and bottom edges outside, so two buttons sharing an edge
  // never both take a click. A press outside also leaves over_ui unset.
  const Case cases[] = {
      {100, 200, true, true, true, true},        // top-left corner belongs to the button
      {179.9f, 259.9f, true, true, true, true},  // last pixel inside
      {180, 230, true, true, false, false},      // column x + w
      {140, 260, true, true, false, false},      // row y + h
      {140, 230, false, true, false, true},      // hover alone
      {140, 230, true, false, false, true},      // disabled: drawn, claims the mouse, no click
  };
  for (const Case& c : cases) {
    const Press p = press(c.x, c.y, c.click, Icon::Stop, c.enabled, false);
    EXPECT_EQ(p.clicked, c.clicked) << c.x << "," << c.y;
    EXPECT_EQ(p.input.over_ui, c.over_ui) << c.x << "," << c.y;
    // Drawing does not depend on the mouse or on being enabled: every case leaves vertices.
    EXPECT_FALSE(p.ui.vertices.empty());
  }
}

TEST(IconButton, CostLineShowsOreAndGasOrTheFirstPaidAmount) {
  // For this box the line starts at y 245, the first amount at x 116 and the gas column at x 151
  // (100 + 0.55 * 80 + 7).
  const float yb = kBox.y + kBox.h - 15;
  const float first_x = kBox.x + 16;
  const float gas_x = kBox.x + 0.55f * kBox.w + 7;
  const Fixed plenty = Fixed::from_int(1000);
  struct Case {
    hud::Cost cost;
    Fixed ore_stock;
    const char* first;
    bool first_red;
    const char* second;  // at the gas column, or null
    const char* absent;
  };
  // Costs and stocks are given as ore, gas, crew. With no ore, {0, 50, 20} moves gas into the
  // first place and leaves crew out. The third case holds one raw step less than 100 ore, so the
  // amount turns red although the shortfall is far below a whole unit.
  const Case cases[] = {
      {{0, 50, 20}, plenty, "50", false, nullptr, "20"},
      {{100, 100, 100}, plenty, "100", false, "100", nullptr},
      {{100, 0, 0}, Fixed::from_raw(Fixed::from_int(100).raw - 1), "100", true, nullptr, nullptr},
      {{0, 0, 0}, plenty, "0", false, nullptr, nullptr},  // all zero: crew "0"
  };
  for (const Case& c : cases) {
    const Press p = press(0, 0, false, hud::AtlasCell{3}, true, false, c.cost,
                          {c.ore_stock, plenty, plenty});
    EXPECT_TRUE(test::text_drawn(p.ui, first_x, yb - 1, 12, c.first_red ? palette::kAlarm : palette::kText,
                                 c.first))
        << c.first;
    if (c.second) {
      EXPECT_TRUE(test::text_drawn(p.ui, gas_x, yb - 1, 12, palette::kText, c.second));
    } else {
      // The gas symbol would sit in the ten pixels left of its column. Looking for its colour
      // there proves the column empty even when gas is shown in the first place, as in the first
      // case.
      EXPECT_FALSE(test::colour_in(p.ui, palette::kGas, gas_x - 10, yb, gas_x, yb + 12));
    }
    // The dropped amount must be missing from both places it could have taken.
    if (c.absent) {
      EXPECT_FALSE(test::text_drawn(p.ui, first_x, yb - 1, 12, palette::kText, c.absent));
      EXPECT_FALSE(test::text_drawn(p.ui, gas_x, yb - 1, 12, palette::kText, c.absent));
    }
  }
}

TEST(IconButton, ResearchEmblemDimsOnlyWhenNeitherEnabledNorActive) {
  // The colour comes from the same index, 0, as the ResearchIcon drawn below, so the test follows
  // the palette if it changes.
  const auto weapons = view::research_colour(0);
  const Rgba bright{weapons[0], weapons[1], weapons[2], 1};
  // Dimming scales red, green and blue by 0.45 and leaves alpha at 1, so the emblem darkens
  // without turning transparent.
  const Rgba dimmed{0.45f * weapons[0], 0.45f * weapons[1], 0.45f * weapons[2], 1};
  struct Case {
    bool enabled, active, dim_emblem;
    Rgba badge;
  };
  // Emblem and badge follow different rules: a tile being researched keeps its bright emblem, yet
  // its badge is dim because the key does nothing while disabled.
  const Case cases[] = {{true, false, false, palette::kAccent},
                        {false, true, false, palette::kDim},  // being researched
                        {false, false, true, palette::kDim}};
  for (const Case& c : cases) {
    const Press p = press(0, 0, false, hud::ResearchIcon{0}, c.enabled, c.active);
    // Both colours are searched for over an area larger than the button, and exactly one of them
    // may appear.
    EXPECT_EQ(test::colour_in(p.ui, dimmed, 0, 0, 1000, 1000), c.dim_emblem);
    EXPECT_EQ(test::colour_in(p.ui, bright, 0, 0, 1000, 1000), !c.dim_emblem);
    EXPECT_TRUE(test::centred_text_drawn(p.ui, kBox.x + 9, kBox.y + 2.5f, 11, c.badge, "Q"));
  }
  // The active tile keeps its amber outline even while disabled.
  EXPECT_TRUE(test::colour_in(press(0, 0, false, hud::ResearchIcon{0}, false, true).ui,
                              palette::kAccent, kBox.x, kBox.y, kBox.right(), kBox.bottom()));
}

TEST(MissionLock, TooltipNamesTheFirstMissionThatAllowsTheCategory) {
  // Titles are read from the campaign itself, so renaming a mission does not break the test;
  // moving a category to another mission does.
  const std::vector<Mission> campaign = campaign::default_campaign();
  struct Case {
    std::uint8_t category;
    std::string warning;
  };
  // Mission numbers count from 1 while the list counts from 0, so category 9 in mission 5 takes
  // its title from campaign[4]. A category that no mission allows gets the general sentence.
  const Case cases[] = {
      {10, "Arrives in mission 1: " + campaign[0].title + "."},  // hub, first group
      {5, "Arrives in mission 2: " + campaign[1].title + "."},   // line warship, second group
      {15, "Arrives in mission 3: " + campaign[2].title + "."},  // tech lab
      {9, "Arrives in mission 5: " + campaign[4].title + "."},   // unique
      {22, "Not available in this mission."},                    // drones are never built
  };
  for (const Case& c : cases) {
    UnitDef def;
    def.name = "Thing";
    def.description = "Does things.";
    def.category = c.category;
    const frame::Tooltip t = hud::mission_lock_tooltip(def);
    EXPECT_EQ(t.title, "Thing");
    EXPECT_EQ(t.note, "Locked");
    EXPECT_EQ(t.body, "Does things.");
    EXPECT_EQ(t.warning, c.warning) << int(c.category);
    // A locked unit's tooltip carries no price, and it is not flagged as belonging to the world
    // view.
    EXPECT_FALSE(t.cost);
    EXPECT_FALSE(t.in_world);
  }
}

TEST(MissionLock, PadlockVeilsTheButton) {
  UiBatch ui;
  hud::draw_small_icon(ui, kBox, 1);
  // One pixel near the corner, well away from the lock, is enough to show that the dark veil
  // reaches beyond the padlock.
  EXPECT_TRUE(test::colour_in(ui, {0, 0, 0, 0.45f}, kBox.x + 2, kBox.y + 2, kBox.x + 3, kBox.y + 3));
  // Metal body around (cx, 0.45 h), keyhole dark in its middle.
  const float cx = kBox.x + 40, cy = kBox.y + 27;
  // With the centre at (140, 227), the body is sought in x 131 to 149 and y 223 to 237, and the
  // keyhole in a narrower patch inside it.
  EXPECT_TRUE(test::colour_in(ui, {0.75f, 0.78f, 0.82f, 0.95f}, cx - 9, cy - 4, cx + 9, cy + 10));
  EXPECT_TRUE(test::colour_in(ui, {0.05f, 0.06f, 0.08f, 1}, cx - 2, cy, cx + 2, cy + 5));
}

}  // namespace
}  // namespace qv

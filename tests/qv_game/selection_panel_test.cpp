// The selection panel: the help sheet, the hand-over to the unit info panel, type tiles and their
// order, the unit grid with its overflow, hull and supply bars, and narrowing by clicks.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/selection_panel.h"

namespace qv {
namespace {

using test::kScoutCat, test::kLightCat;

// Draws the selection panel into a vertex batch for a chosen mouse state, then checks the
// vertices, the tooltip and the selection left behind. Every test shares one session, batch,
// input, context and layout. draw() assigns into the same input object that ctx was built from, so
// the panel sees the new mouse, and a click in it changes s.selection during that call. Ships come
// from add(), which fixes their place in the selection, and the tile and cell helpers turn an
// index into the pixel to point at.
class SelectionPanelTest : public testing::Test {
 protected:
  // The batch is emptied first, because vertices kept from an earlier case would satisfy a later
  // search for the same drawing.
  void draw(frame::InputState in = test::mouse_at(5, 5)) {
    input = std::move(in);
    ui.vertices.clear();
    hud::draw_selection_panel(s, ctx, ui, layout);
  }
  // A tooltip left from an earlier frame is dropped before drawing, so an empty result means that
  // nothing under this point offered one. The vertices of the frame stay in ui, where the overflow
  // check reads them afterwards.
  std::optional<frame::Tooltip> tip_at(float x, float y) {
    ctx.tooltip.reset();
    draw(test::mouse_at(x, y));
    return ctx.take_tooltip();
  }
  // n ships of a category, side by side, all selected after what is selected already.
  std::vector<EntityId> add(std::uint8_t category, int n, std::uint8_t owner = 0) {
    std::vector<EntityId> ids;
    for (int i = 0; i < n; ++i) {
      // The x position follows the current selection size, so successive calls continue the row:
      // three lights stand at 0, 100 and 200, and two scouts added next at 300 and 400. Clearing
      // the selection restarts the row at 0.
      ids.push_back(test::put(s, category, owner, 100 * static_cast<std::int64_t>(s.selection.size()), 0));
      s.selection.push_back(ids.back());
    }
    return ids;
  }
  float tile_x(int i) const { return layout.info.x + 10 * sc() + 68 * sc() * static_cast<float>(i); }
  float tile_y() const { return layout.info.y + 8 * sc(); }
  // Cells fill row by row at a 50 px pitch. With 20 columns at scale 1, cell 19 ends the first row
  // and cell 20 opens the second, at 10 px right and 96 px down from the panel's corner.
  std::array<float, 2> cell(std::size_t k, std::size_t cols) const {
    return {layout.info.x + 10 * sc() + 50 * sc() * static_cast<float>(k % cols),
            layout.info.y + 46 * sc() + 50 * sc() * static_cast<float>(k / cols)};
  }
  float sc() const { return layout.scale; }

  Session s = test::play_session();
  UiBatch ui;
  frame::InputState input;
  // Must stay below input, since members are built in declaration order and ctx takes input.
  frame::Context ctx{input, {1920, 1080}};
  frame::HudLayout layout = frame::hud_layout(1920, 1080);  // info 1030 x 204 at s = 1
};

TEST_F(SelectionPanelTest, HelpSheetNamesTheOrderButton) {
  struct Case {
    bool left_click_orders;
    const char* first;
  };
  const Case cases[] = {
      {true, "Click or drag to select, then left-click to give orders. Right-drag pans, "
             "right-click deselects."},
      {false, "Click or drag to select, then right-click to give orders. Right-drag pans the view."},
  };
  // A selection of destroyed units only counts as none.
  const EntityId dead = test::put(s, kLightCat, 0, 0, 0);
  s.world.entity_mut(dead)->alive = false;
  s.selection = {dead};
  for (const Case& c : cases) {
    ctx.left_click_orders = c.left_click_orders;
    draw();
    // The expected sheet is drawn with the same wrapping call into a separate batch, so the place,
    // wrap width, size and colour are given as well as the words. At scale 1 the lines wrap at
    // 1030 - 28 = 1002 px.
    UiBatch ref;
    ui::draw_wrapped_text(
        ref, layout.info.x + 14, layout.info.y + 40, layout.info.w - 28, 14, palette::kDim,
        fmt::format("{}\nA attack-move · S stop · H hold · F ability\nCtrl+1–9 make groups · . "
                    "idle builder · F2 army\nTab next system · Backspace last alert · F1 "
                    "help\nRest the mouse on anything to learn what it is.",
                    c.first));
    EXPECT_TRUE(test::holds_drawing(ui, ref)) << c.first;
  }
  EXPECT_EQ(s.selection, std::vector<EntityId>{dead});  // skipped, not removed
}

TEST_F(SelectionPanelTest, OneLiveUnitAmongDeadOnesGetsTheUnitInfo) {
  // The survivor is the middle one of three, so a panel that simply took the first or last entry
  // would show the wrong unit.
  const auto ids = add(kLightCat, 3);
  s.world.entity_mut(ids[0])->alive = false;
  s.world.entity_mut(ids[2])->alive = false;
  // The unit info panel puts the definition's name beside the portrait.
  const float nx = layout.info.x + 8 + (layout.info.h - 16) + 14;
  const auto tip = tip_at(nx + 5, layout.info.y + 8 + 5);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, s.world.def_of(*s.world.entity(ids[1])).name);
  EXPECT_EQ(tip->body, s.world.def_of(*s.world.entity(ids[1])).description);
}

TEST_F(SelectionPanelTest, TypesByCountThenDefinition) {
  const std::uint16_t scout = test::def_of(kScoutCat), light = test::def_of(kLightCat);
  // The 5 to 5 case depends on this: with equal counts the lower definition id goes first, and
  // that has to be the scout.
  ASSERT_LT(scout, light);
  struct Case {
    int scouts, lights;
    std::uint16_t first;
  };
  for (const Case c : {Case{5, 5, scout}, Case{2, 7, light}, Case{7, 2, scout}}) {
    SCOPED_TRACE(fmt::format("{} scouts, {} lights", c.scouts, c.lights));
    s.selection.clear();
    // Lights are selected before scouts in every case, so the scout can lead the 5 to 5 and 7 to 2
    // cases only through sorting, not through selection order.
    add(kLightCat, c.lights);
    add(kScoutCat, c.scouts);
    const auto groups = hud::selection_groups(s.selection, s.world);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].def, c.first);
    const auto tip = tip_at(tile_x(0) + 30, tile_y() + 15);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, s.world.defs->unit(c.first).name);
    EXPECT_EQ(tip->body, "Click to select only this type.");
    // Drawing writes back into the input: a pointer over a tile is marked as being on the
    // interface.
    EXPECT_TRUE(input.over_ui);
    // The grid starts with the first type's ships, in selection order.
    EXPECT_EQ(tip_at(cell(0, 20)[0] + 20, cell(0, 20)[1] + 20)->title,
              s.world.defs->unit(c.first).name);
  }
}

TEST_F(SelectionPanelTest, ClicksNarrowOrTrimTheSelection) {
  const auto lights = add(kLightCat, 3);
  const auto scouts = add(kScoutCat, 2);
  const std::vector<EntityId> all = s.selection;
  // Grid order: the three lights, then the two scouts.
  struct Case {
    const char* what;
    std::array<float, 2> at;
    bool shift;
    std::vector<EntityId> after;
  };
  const auto centre = [&](std::size_t k) {
    return std::array<float, 2>{cell(k, 20)[0] + 23, cell(k, 20)[1] + 23};
  };
  // Three lights outnumber two scouts, so tile 0 is the lights, tile 1 the scouts, and cell 3 is
  // scouts[0]. Shift turns a cell click into a removal but makes no difference on a type tile,
  // which still narrows to its type. Two types fill two tiles, so the spot of tile 3 is empty and
  // a click there changes nothing.
  const Case cases[] = {
      {"type tile", {tile_x(1) + 30, tile_y() + 15}, false, scouts},
      {"cell", centre(1), false, {lights[1]}},
      {"shift+cell", centre(3), true, {lights[0], lights[1], lights[2], scouts[1]}},
      {"shift+type tile", {tile_x(0) + 30, tile_y() + 15}, true, lights},
      {"empty space", {tile_x(3) + 30, tile_y() + 15}, false, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The click of the previous case has rewritten the selection, so each case starts again from
    // all five.
    s.selection = all;
    frame::InputState in = test::mouse_at(c.at[0], c.at[1], true);
    in.shift = c.shift;
    draw(in);
    EXPECT_EQ(s.selection, c.after);
  }
  // A destroyed unit stays in the selection but is left out of a shift+click's result.
  s.selection = all;
  s.world.entity_mut(scouts[0])->alive = false;
  frame::InputState in = test::mouse_at(centre(0)[0], centre(0)[1], true);
  in.shift = true;
  draw(in);
  // Of five entries, lights[0] goes because it was clicked and scouts[0] because it is destroyed.
  EXPECT_EQ(s.selection, (std::vector<EntityId>{lights[1], lights[2], scouts[1]}));
}

TEST_F(SelectionPanelTest, GridCapacityAndOverflow) {
  struct Case {
    float width;
    int ships;
    std::size_t cols, capacity;
  };
  // 1030 x 204: 20 columns, 3 rows. The narrowest panel (100 px) still has one column.
  for (const Case c : {Case{1920, 75, 20, 60}, Case{1920, 60, 20, 60}, Case{900, 4, 1, 3}}) {
    SCOPED_TRACE(c.width);
    // The cell helper reads this layout's corner and scale, so the points below move with the new
    // window width.
    layout = frame::hud_layout(c.width, 1080);
    s.selection.clear();
    add(kLightCat, c.ships);
    // With 20 columns the last cell is 59, column 19 of the third row; with one column it is cell
    // 2, also in the third row. The next index falls in a fourth row, which does not exist.
    const auto last = cell(c.capacity - 1, c.cols);
    ASSERT_TRUE(tip_at(last[0] + 20, last[1] + 20));
    const auto next = cell(c.capacity, c.cols);  // no cell there
    EXPECT_FALSE(tip_at(next[0] + 20, next[1] + 20));
    const bool overflow = static_cast<std::size_t>(c.ships) > c.capacity;
    // 75 ships in 60 cells give "+15 more" and 4 in 3 give "+1 more". Exactly 60 ships fill the
    // grid, and then "+0 more" must be absent.
    EXPECT_EQ(test::right_text_drawn(ui, layout.info.right() - 12, layout.info.bottom() - 20, 13,
                                     palette::kDim,
                                     fmt::format("+{} more", c.ships - static_cast<int>(c.capacity))),
              overflow);
  }
}

TEST_F(SelectionPanelTest, HullAndSupplyBars) {
  // A ship whose definition stores no supply, if faction 0 has one, and one that does.
  std::optional<std::uint8_t> dry;
  for (std::uint8_t c = 0; c < 10 && !dry; ++c) {
    if (s.world.defs->unit(test::def_of(c)).supply_store.raw == 0) dry = c;
  }
  // Stops the test here when no category qualifies, since dry is dereferenced below.
  ASSERT_TRUE(dry);
  const auto ids = add(kLightCat, 2);
  const auto dry_ids = add(*dry, 1);
  // Only the hull is zeroed. The ship still counts as alive, so it keeps its cell and its tooltip.
  s.world.entity_mut(ids[1])->hull = Fixed::zero();
  draw();
  const auto bar_at = [&](std::size_t k, float dy) {
    const auto [cx, cy] = cell(k, 20);
    return std::array<float, 2>{cx + 3, cy + dy};
  };
  // Full hull: a green bar 40 px long; no hull: no bar at all.
  const auto full = bar_at(0, 38);
  // The searched strip spans 39 to 41 px from the bar's left end, so it catches only a bar that
  // reaches its full 40 px.
  EXPECT_TRUE(test::colour_in(ui, ui::ramp_color(1.0f), full[0] + 39, full[1], full[0] + 41,
                              full[1] + 3.5f));
  const auto empty = bar_at(1, 38);
  EXPECT_FALSE(test::colour_in(ui, ui::ramp_color(0.0f), empty[0] + 1, empty[1], empty[0] + 41,
                               empty[1] + 3.5f));
  const auto supply = bar_at(0, 42);
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, supply[0], supply[1], supply[0] + 41,
                              supply[1] + 2.5f));
  // Two lights sort ahead of the single dry ship, which puts it in cell 2.
  const auto none = bar_at(2, 42);
  EXPECT_FALSE(test::colour_in(ui, palette::kAccent, none[0], none[1], none[0] + 41, none[1] + 2.5f));
  EXPECT_EQ(s.world.entity(dry_ids[0])->def, test::def_of(*dry));

  const auto tip = tip_at(cell(1, 20)[0] + 20, cell(1, 20)[1] + 20);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->note, fmt::format("Hull 0/{}", s.world.def_of(*s.world.entity(ids[1])).hull.whole()));
  EXPECT_EQ(tip->body, "Click to select. Shift+click to remove from the selection.");

  // Fourteen scouts become the largest group and take the first cells, so the pointer rests on a
  // scout in the picture.
  add(kScoutCat, 14);
  draw(test::mouse_at(cell(4, 20)[0] + 20, cell(4, 20)[1] + 20));
  // The picture is the 1030 x 204 panel with a 5 px margin on each side.
  test::save_picture(ui, 1040, 214, "selection_panel", layout.info.x - 5, layout.info.y - 5);
}

}  // namespace
}  // namespace qv

// The whole HUD over a match in progress, rasterised on the processor at 1600 x 900: every panel
// shows its own colours inside the rectangle the layout gives it, and the layers stack in the
// compositor's order. Set QV_PICTURE_DIR to keep the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "hud_fixtures.h"
#include "match_sample.h"
#include "qv_game/play/play_frame.h"

namespace qv {
namespace {

using frame::Rect;

constexpr std::uint32_t kW = 1600, kH = 900;

// One picture, checked layer by layer: rasterising 1600 x 900 is the slow part, so it is done
// once for all the checks.
TEST(HudPicture, EveryPanelShowsWhereTheLayoutPutsIt) {
  Session session = tools::sample_match(2, 2, 1200);
  control::PlayUi play_ui;
  frame::InputState input;
  tools::dress_for_picture(session, play_ui, input, kW, kH);
  UiBatch batch;
  frame::Context ctx{input, {kW, kH}};
  play::play_frame(session, play_ui, ctx, batch, 1.0f, 0.016f);
  test::save_picture(batch, kW, kH, "hud");
  const test::Picture p(batch, kW, kH);
  const frame::HudLayout layout = frame::hud_layout(kW, kH);
  const float s = layout.scale;

  // --- top of the screen
  const float top = layout.top_bar.bottom();
  // The resource bar's stocks.
  for (const Rgba& c : {palette::kOre, palette::kGas, palette::kCrew}) {
    EXPECT_TRUE(p.shows(layout.top_bar, c));
  }
  // The systems list under the bar's left end, the viewed system's name in the accent colour.
  EXPECT_TRUE(p.shows({0, top, 200 * s, 120 * s}, palette::kAccent));
  // Hint toasts across the middle.
  EXPECT_TRUE(p.shows({kW / 2 - 120 * s, top + 8 * s, 240 * s, 40 * s}, palette::kAccent));
  // Objectives at the right: one done, one failed; the hidden one takes no row.
  const Rect objectives{kW - 348 * s, top + 8 * s, 340 * s, 34 * s + 24 * s * 3};
  EXPECT_TRUE(p.shows(objectives, palette::kSuccess));
  EXPECT_TRUE(p.shows(objectives, palette::kAlarm));
  // The alert cards start 8 s below the objectives: the information card's blue.
  EXPECT_TRUE(p.shows({kW - 400 * s, objectives.bottom() + 8 * s, 400 * s, 120 * s},
                      palette::kInfo));
  EXPECT_FALSE(p.shows({kW - 400 * s, objectives.bottom(), 400 * s, 8 * s - 1}, palette::kInfo));

  // --- above the bottom panel
  const float b = layout.bottom_panel.y;
  // The transmission's speaker stripe, 126 s above the panel for one line.
  const float fw = std::min(0.42f * kW, 760 * s);
  const float fx = kW / 2 - fw / 2;
  EXPECT_TRUE(p.shows({fx, b - 126 * s + 8 * s, 4 * s, 44 * s}, palette::kInfo));
  // The attack-move banner.
  EXPECT_TRUE(p.shows({kW / 2 - 200 * s, b - 82 * s, 400 * s, 26 * s}, palette::kAccent));
  // The two control groups above the minimap, and the powers above the command card.
  EXPECT_TRUE(p.shows({0, b - 50 * s, layout.sector_map.right(), 50 * s}, palette::kAccent));
  EXPECT_TRUE(p.shows({layout.command.x, b - 100 * s, layout.command.w, 100 * s},
                      palette::kAccent));

  // --- bottom panel
  // The minimap's star at the system's centre, and the sector map's ring round the viewed system.
  EXPECT_TRUE(p.shows(layout.minimap, {1.0f, 0.9f, 0.6f, 1.0f}));
  EXPECT_TRUE(p.shows(layout.sector_map, palette::kAccent));
  // The selection panel in the info strip: its accent bar and the type tiles' hull bars.
  EXPECT_TRUE(p.shows(layout.info, palette::kAccent));
  // The command card of the selected warships: its order buttons' plain glyphs.
  EXPECT_TRUE(p.shows(layout.command, palette::kText));
  // The panel's top edge line.
  EXPECT_TRUE(p.shows({0, layout.bottom_panel.y, kW, 1}, palette::kOutline, 0.9f));

  // --- the tooltip, drawn last beside the cursor
  // The mouse rests on the resource bar: the tooltip box stands below it, over the systems list,
  // in the tooltip's own fill.
  const Rect below{0, layout.top_bar.bottom(), 500 * s, 100 * s};
  EXPECT_TRUE(p.shows(below, {0.0033f, 0.0052f, 0.008f, 0.95f}, 0.9f));
}

}  // namespace
}  // namespace qv

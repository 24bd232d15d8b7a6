// The whole HUD over a match in progress, rasterised on the processor at 1600 x 900: every panel
// shows its own colours inside the rectangle the layout gives it, and the layers stack in the
// compositor's order. Set QV_PICTURE_DIR to keep the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "hud_fixtures.h"
#include "match_sample.h"
#include "qv_game/hud/compositor.h"
#include "qv_game/play/play_frame.h"
#include "qv_gfx/ui/raster.h"

namespace qv {
namespace {

using play::Rect;

constexpr std::uint32_t kW = 1600, kH = 900;

struct Picture {
  std::vector<std::uint8_t> rgba;

  // Whether some pixel in the rectangle shows the colour: its sRGB bytes within 2 of the
  // colour's, at an opacity of at least `min_alpha`. The background is transparent, so a pixel
  // touched by that colour alone keeps it exactly, whatever its coverage.
  bool shows(const Rect& r, const Rgba& c, float min_alpha = 0.3f) const {
    std::array<int, 3> want{};
    for (int i = 0; i < 3; ++i) {
      const double v = c[i] <= 0.0031308 ? 12.92 * c[i] : 1.055 * std::pow(c[i], 1 / 2.4) - 0.055;
      want[i] = static_cast<int>(v * 255 + 0.5);
    }
    const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    const int x1 = std::min<int>(kW, static_cast<int>(r.right())),
              y1 = std::min<int>(kH, static_cast<int>(r.bottom()));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kW + x) * 4];
        if (p[3] < min_alpha * 255) continue;
        if (std::abs(p[0] - want[0]) <= 2 && std::abs(p[1] - want[1]) <= 2 &&
            std::abs(p[2] - want[2]) <= 2) {
          return true;
        }
      }
    }
    return false;
  }
};

class HudPicture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = new Session(tools::sample_match(2, 2, 1200));
    play::PlayUi ui;
    play::InputState input;
    tools::dress_for_picture(*session_, ui, input, kW, kH);
    UiBatch batch;
    play::play_frame(*session_, ui, input, batch, kW, kH, 1.0f, 0.016f);
    test::save_picture(batch, kW, kH, "hud");
    picture_ = new Picture{ui::rasterize_batch(batch.vertices, batch.text.atlas, kW, kH)};
  }
  static void TearDownTestSuite() {
    delete picture_;
    delete session_;
  }
  static Session* session_;
  static Picture* picture_;
  const play::HudLayout layout_ = play::hud_layout(kW, kH);
  const float s_ = layout_.scale;
};

Session* HudPicture::session_ = nullptr;
Picture* HudPicture::picture_ = nullptr;

TEST_F(HudPicture, TopOfTheScreen) {
  const Picture& p = *picture_;
  const float top = layout_.top_bar.bottom();
  // The resource bar's stocks.
  for (const Rgba& c : {palette::kOre, palette::kGas, palette::kCrew}) {
    EXPECT_TRUE(p.shows(layout_.top_bar, c));
  }
  // The systems list under the bar's left end, the viewed system's name in the accent colour.
  EXPECT_TRUE(p.shows({0, top, 200 * s_, 120 * s_}, palette::kAccent));
  // Hint toasts across the middle.
  EXPECT_TRUE(p.shows({kW / 2 - 120 * s_, top + 8 * s_, 240 * s_, 40 * s_}, palette::kAccent));
  // Objectives at the right: one done, one failed; the hidden one takes no row.
  const Rect objectives{kW - 348 * s_, top + 8 * s_, 340 * s_, 34 * s_ + 24 * s_ * 3};
  EXPECT_TRUE(p.shows(objectives, palette::kSuccess));
  EXPECT_TRUE(p.shows(objectives, palette::kAlarm));
  // The alert cards start 8 s below the objectives: the information card's blue.
  EXPECT_TRUE(p.shows({kW - 400 * s_, objectives.bottom() + 8 * s_, 400 * s_, 120 * s_},
                      palette::kInfo));
  EXPECT_FALSE(p.shows({kW - 400 * s_, objectives.bottom(), 400 * s_, 8 * s_ - 1}, palette::kInfo));
}

TEST_F(HudPicture, AboveTheBottomPanel) {
  const Picture& p = *picture_;
  const float b = layout_.bottom_panel.y;
  // The transmission's speaker stripe, 126 s above the panel for one line.
  const float fw = std::min(0.42f * kW, 760 * s_);
  const float fx = kW / 2 - fw / 2;
  EXPECT_TRUE(p.shows({fx, b - 126 * s_ + 8 * s_, 4 * s_, 44 * s_}, palette::kInfo));
  // The attack-move banner.
  EXPECT_TRUE(p.shows({kW / 2 - 200 * s_, b - 82 * s_, 400 * s_, 26 * s_}, palette::kAccent));
  // The two control groups above the minimap, and the powers above the command card.
  EXPECT_TRUE(p.shows({0, b - 50 * s_, layout_.sector_map.right(), 50 * s_}, palette::kAccent));
  EXPECT_TRUE(p.shows({layout_.command.x, b - 100 * s_, layout_.command.w, 100 * s_},
                      palette::kAccent));
}

TEST_F(HudPicture, BottomPanel) {
  const Picture& p = *picture_;
  // The minimap's star at the system's centre, and the sector map's ring round the viewed system.
  EXPECT_TRUE(p.shows(layout_.minimap, {1.0f, 0.9f, 0.6f, 1.0f}));
  EXPECT_TRUE(p.shows(layout_.sector_map, palette::kAccent));
  // The selection panel in the info strip: its accent bar and the type tiles' hull bars.
  EXPECT_TRUE(p.shows(layout_.info, palette::kAccent));
  // The panel's top edge line.
  EXPECT_TRUE(p.shows({0, layout_.bottom_panel.y, kW, 1}, palette::kOutline, 0.9f));
}

TEST_F(HudPicture, TheTooltipIsDrawnLastBesideTheCursor) {
  // The mouse rests on the resource bar: the tooltip box stands below it, over the systems list,
  // in the tooltip's own fill.
  const Rect below{0, layout_.top_bar.bottom(), 500 * s_, 100 * s_};
  EXPECT_TRUE(picture_->shows(below, {0.0033f, 0.0052f, 0.008f, 0.95f}, 0.9f));
}

}  // namespace
}  // namespace qv

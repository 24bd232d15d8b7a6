// The notice box.
#include "qv_game/frame/notice_box.h"

namespace qv::frame {
namespace {

// Measures and draws a titled panel of wrapped lines. Drawing asks the height function for the
// panel's size first, then walks down the same paddings, gaps and wrapped heights, so a spacing
// changed in one function must change in the other. The constants are in units of the scale s.
constexpr float kPad = 12.0f;
constexpr float kHeading = 17.0f;
constexpr float kBody = 15.0f;
constexpr float kGap = 6.0f;

}  // namespace

float notice_box_height(UiBatch& ui, float w, float s, std::span<const std::string> lines) {
  if (lines.empty()) return 0.0f;
  const float text_w = w - 2.0f * kPad * s;
  float h = (2.0f * kPad + kHeading * 1.2f) * s;
  for (const std::string& n : lines) {
    h += kGap * s + ui::wrapped_text_height(ui, text_w, kBody * s, n);
  }
  return h;
}

float draw_notice_box(UiBatch& ui, float x, float y, float w, float s,
                      std::span<const std::string> lines, std::string_view title, Rgba colour) {
  if (lines.empty()) return 0.0f;
  const float text_w = w - 2.0f * kPad * s;
  const float h = notice_box_height(ui, w, s, lines);
  ui::draw_chamfered_panel(ui, x, y, w, h, 6.0f * s, palette::kPanelFill, colour);
  ui::draw_text(ui, x + kPad * s, y + kPad * s, kHeading * s, colour, title);
  // The gap comes before each line, the first included, so after the last one exactly the bottom
  // padding remains. At scale 1 the first line starts 12 + 20.4 + 6 = 38.4 below y.
  float ty = y + (kPad + kHeading * 1.2f) * s;
  for (const std::string& n : lines) {
    ty += kGap * s;
    ty += ui::draw_wrapped_text(ui, x + kPad * s, ty, text_w, kBody * s, palette::kText, n);
  }
  return h + kNoticeBoxGap * s;
}

}  // namespace qv::frame

// Lines over the battle on plates of their own.
#include "qv_game/frame/backed_text.h"

#include <algorithm>

namespace qv::frame {
namespace {

// The plate under lines of `size` whose box has its top-left corner at (x, y), w x h (h a whole
// number of line heights): a little wider than the glyphs, from just above the capitals to a
// little under the descenders, so that plates of lines one under the other hardly touch. The
// pixel more on every side takes in the glyphs' own edge, which counts at small sizes.
void plate(UiBatch& ui, float x, float y, float w, float h, float size) {
  const float pad = 0.35f * size + 1.0f;
  ui::draw_chamfered_panel(ui, x - pad, y - 0.05f * size - 1.0f, w + 2.0f * pad,
                           h + 0.15f * size + 2.0f, std::min(0.2f * size, 6.0f),
                           palette::kPanelFill, palette::kNone);
}

}  // namespace

float draw_backed_text(UiBatch& ui, float x, float y, float size, const Rgba& colour,
                       std::string_view text, std::uint8_t font) {
  if (text.empty()) return 0.0f;
  plate(ui, x, y, ui::measure_text(ui, text, size, font), 1.2f * size, size);
  return ui::draw_text_font(ui, x, y, size, colour, text, font);
}

float draw_backed_text_centered(UiBatch& ui, float centre_x, float y, float size,
                                const Rgba& colour, std::string_view text, std::uint8_t font) {
  if (text.empty()) return 0.0f;
  const float w = ui::measure_text(ui, text, size, font);
  plate(ui, centre_x - w / 2.0f, y, w, 1.2f * size, size);
  return ui::draw_text_centered(ui, centre_x, y, size, colour, text, font);
}

float draw_backed_wrapped_text(UiBatch& ui, float x, float y, float max_width, float size,
                               const Rgba& colour, std::string_view text) {
  if (text.empty()) return 0.0f;
  // A text that needs one line gets a plate of its own length, a longer one the whole width.
  const float h = ui::wrapped_text_height(ui, max_width, size, text);
  const float w = h <= 1.2f * size + 0.01f ? ui::measure_text(ui, text, size, 0) : max_width;
  plate(ui, x, y, std::min(w, max_width), h, size);
  return ui::draw_wrapped_text(ui, x, y, max_width, size, colour, text);
}

}  // namespace qv::frame

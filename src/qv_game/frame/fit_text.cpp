// Shrinking and cutting text to a width.
#include "qv_game/frame/fit_text.h"

#include <vector>

#include "qv_base/utf8.h"

namespace qv::frame {
namespace {

constexpr float kSmallestSize = 6.0f;  // text is never rasterised smaller
constexpr std::string_view kDots = "...";

}  // namespace

float fitted_size(UiBatch& ui, std::string_view text, float size, float max_width,
                  std::uint8_t font) {
  const float full = ui::measure_text(ui, text, size, font);
  if (full <= max_width || full <= 0.0f) return size;
  // Glyphs are drawn at whole pixel sizes, so the width is not quite proportional: start from
  // the proportional size and step down until it fits.
  float fit = size * max_width / full;
  while (fit > kSmallestSize && ui::measure_text(ui, text, fit, font) > max_width) fit -= 0.25f;
  return std::max(fit, kSmallestSize);
}

std::string fitted_text(UiBatch& ui, std::string_view text, float size, float max_width,
                        std::uint8_t font) {
  if (ui::measure_text(ui, text, size, font) <= max_width) return std::string(text);
  const float room = max_width - ui::measure_text(ui, kDots, size, font);
  if (room < 0.0f) return {};
  // The longest prefix, whole characters, that leaves room for the dots. Width grows with the
  // prefix, so halving the range keeps a long outside text (a replay label) to a few measures.
  std::vector<std::size_t> ends;  // where each character ends
  for (std::size_t at = 0; at < text.size();) {
    next_code_point(text, at);
    ends.push_back(at);
  }
  std::size_t fits = 0, fails = ends.size();  // prefixes of `fits` characters fit, of `fails` not
  while (fails - fits > 1) {
    const std::size_t mid = (fits + fails) / 2;
    if (ui::measure_text(ui, text.substr(0, ends[mid - 1]), size, font) <= room) {
      fits = mid;
    } else {
      fails = mid;
    }
  }
  const std::size_t keep = fits == 0 ? 0 : ends[fits - 1];
  std::string_view head = text.substr(0, keep);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return std::string(head) + std::string(kDots);
}

}  // namespace qv::frame

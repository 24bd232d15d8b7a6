// The text calls: drawing, measuring and word-wrapping UTF-8 strings through the text system.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "qv_gfx/ui/ui.h"
#include "qv_gfx/ui/ui_append.h"
#include "qv_base/utf8.h"

namespace qv::ui {
namespace {

using detail::Rgba;

// Text is stepped through by qv_base's decoding, so a malformed piece draws as the one U+FFFD
// that repairing it would keep, and any byte string is drawable.
float advance_sum(TextSystem& text, std::string_view s, std::uint32_t px, std::uint8_t font,
                  float sum = 0.0f) {
  for (std::size_t i = 0; i < s.size();) sum += text.glyph(next_code_point(s, i), px, font).advance;
  return sum;
}

// Lays out text the way draw_wrapped_text shows it: breaks at line feeds, and at single spaces
// when the line would grow wider than max_width. Calls on_line(line) for every line, including
// the empty ones that only take up height, and returns how many there were. Every line is a
// contiguous piece of the text, so nothing is copied.
template <typename OnLine>
std::uint32_t wrap(TextSystem& ts, float max_width, std::uint32_t px, std::string_view text,
                   OnLine&& on_line) {
  std::uint32_t lines = 0;
  std::size_t para_start = 0;
  while (true) {
    const std::size_t para_end = std::min(text.find('\n', para_start), text.size());
    const std::string_view para = text.substr(para_start, para_end - para_start);
    // The line is para[line_start, line_end); empty words at its start are dropped.
    std::size_t line_start = 0;
    std::size_t line_end = 0;
    float line_width = 0.0f;
    std::size_t word_start = 0;
    while (true) {
      const std::size_t word_end = std::min(para.find(' ', word_start), para.size());
      const std::string_view word = para.substr(word_start, word_end - word_start);
      if (line_end == line_start) {
        line_start = word_start;
        line_width = advance_sum(ts, word, px, kFontBody);
      } else {
        // Summed left to right from the line's start, exactly as measuring the joined text.
        const float candidate =
            advance_sum(ts, word, px, kFontBody, line_width + ts.glyph(' ', px, kFontBody).advance);
        if (candidate > max_width) {
          on_line(para.substr(line_start, line_end - line_start));
          ++lines;
          line_start = word_start;
          line_width = advance_sum(ts, word, px, kFontBody);
        } else {
          line_width = candidate;
        }
      }
      line_end = word_end;
      if (word_end >= para.size()) break;
      word_start = word_end + 1;
    }
    on_line(para.substr(line_start, line_end - line_start));
    ++lines;
    if (para_end >= text.size()) break;
    para_start = para_end + 1;
  }
  return lines;
}

}  // namespace

float draw_text_font(UiBatch& batch, float x, float y, float size, const Rgba& color,
                     std::string_view text, std::uint8_t font) {
  const std::uint32_t px = text_px(size);
  const float baseline = y + 0.82f * size;
  float pen = std::round(x);
  for (std::size_t i = 0; i < text.size();) {
    const Glyph g = batch.text.glyph(next_code_point(text, i), px, font);
    if (g.width > 0.0f) {
      const float top = std::round(baseline - g.height - g.ymin);
      detail::push_rect(batch, pen + g.xmin, top, g.width, g.height,
                        {g.uv_left, g.uv_top, g.uv_right, g.uv_bottom}, color);
    }
    pen += g.advance;
  }
  return pen - x;
}

float draw_text(UiBatch& batch, float x, float y, float size, const Rgba& color,
                std::string_view text) {
  return draw_text_font(batch, x, y, size, color, text, kFontBody);
}

float draw_text_right(UiBatch& batch, float right_x, float y, float size, const Rgba& color,
                      std::string_view text) {
  const float w = measure_text(batch, text, size, kFontBody);
  return draw_text_font(batch, right_x - w, y, size, color, text, kFontBody);
}

float draw_text_centered(UiBatch& batch, float centre_x, float y, float size, const Rgba& color,
                         std::string_view text, std::uint8_t font) {
  const float w = measure_text(batch, text, size, font);
  return draw_text_font(batch, centre_x - w / 2.0f, y, size, color, text, font);
}

float measure_text(UiBatch& batch, std::string_view text, float size, std::uint8_t font) {
  return advance_sum(batch.text, text, text_px(size), font);
}

float draw_wrapped_text(UiBatch& batch, float x, float y, float max_width, float size,
                        const Rgba& color, std::string_view text) {
  const float line_height = 1.2f * size;
  float line_y = y;
  wrap(batch.text, max_width, text_px(size), text, [&](std::string_view line) {
    if (!line.empty()) draw_text_font(batch, x, line_y, size, color, line, kFontBody);
    line_y += line_height;
  });
  return line_y - y;
}

float wrapped_text_height(UiBatch& batch, float max_width, float size, std::string_view text) {
  const std::uint32_t lines =
      wrap(batch.text, max_width, text_px(size), text, [](std::string_view) {});
  return size * static_cast<float>(lines) * 1.2f;
}

}  // namespace qv::ui

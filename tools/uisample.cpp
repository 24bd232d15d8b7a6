// uisample [path]: draws a sample of the interface (a styled panel, text in both fonts at several
// sizes, every vector icon, the colour ramp) into a UI batch, rasterises it on the processor and
// writes it as a PNG (default uisample.png), printing how long the rasterisation took.
//
// The picture is the quickest way to look at the 2D drawing calls without a GPU or a window.
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli.h"
#include "png_file.h"
#include "qv_gfx/ui/icons.h"
#include "qv_gfx/ui/raster.h"
#include "qv_gfx/ui/ui.h"

namespace {

using Rgba = std::array<float, 4>;

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 680;

constexpr Rgba kText = {0.86f, 0.9f, 0.96f, 1.0f};
constexpr Rgba kDim = {0.55f, 0.62f, 0.72f, 1.0f};
constexpr Rgba kAccent = {0.8879f, 0.4621f, 0.0578f, 1.0f};
constexpr Rgba kIcon = {0.7f, 0.88f, 1.0f, 1.0f};

// Left: the standard panel with a title and text samples in both fonts.
void draw_text_panel(qv::UiBatch& b) {
  qv::ui::draw_panel(b, 16, 16, 456, 420);
  qv::ui::draw_text_font(b, 32, 28, 32, kAccent, "QUORVANE", qv::kFontTitle);
  qv::ui::draw_text(b, 34, 64, 16, kDim, "Interface sample, rasterised on the processor");

  float y = 92;
  const std::array<float, 5> sizes = {11, 14, 18, 24, 30};
  for (std::uint8_t font : {qv::kFontBody, qv::kFontTitle}) {
    const char* name = font == qv::kFontBody ? "Rajdhani" : "Chakra Petch";
    for (float size : sizes) {
      qv::ui::draw_text_font(b, 32, y, size, kText,
                             fmt::format("{} {} - Fleet ready", name, size), font);
      y += size * 1.2f;
    }
    y += 6;
  }
  qv::ui::draw_wrapped_text(b, 32, y, 420, 13, kDim,
                            "Wrapped text: orders queue behind one another, and the wormhole lane "
                            "to the next system opens once the gate is built.");
}

// Right: all 32 symbols on a grid, each with its name.
void draw_icon_panel(qv::UiBatch& b) {
  qv::ui::draw_styled_panel(b, 488, 16, 496, 420, 12, false);
  qv::ui::draw_text_font(b, 504, 26, 18, kText, "VECTOR ICONS", qv::kFontTitle);
  for (std::size_t i = 0; i < qv::kIconCount; ++i) {
    const qv::Icon icon = static_cast<qv::Icon>(i);
    const float cx = 530 + static_cast<float>(i % 8) * 59;
    const float cy = 90 + static_cast<float>(i / 8) * 88;
    const float size = 17;
    const Rgba colour = i % 8 == 7 ? kAccent : kIcon;
    // The pointer hangs from its tip; move it so its body sits in the cell.
    if (icon == qv::Icon::Pointer) {
      qv::ui::draw_vector_icon(b, icon, cx - 0.5f * size, cy - 0.7f * size, size, colour);
    } else {
      qv::ui::draw_vector_icon(b, icon, cx, cy, size, colour);
    }
    qv::ui::draw_text_centered(b, cx, cy + 26, 12, kDim, qv::ui::icon_name(icon), qv::kFontBody);
  }
}

// Bottom: the readout ramp, bars, gradients and icons shrinking past the stroke-width floor.
void draw_ramp_panel(qv::UiBatch& b) {
  qv::ui::draw_chamfered_panel(b, 16, 452, 968, 212, 10, {0.01f, 0.015f, 0.025f, 0.92f},
                               {0.0423f, 0.063f, 0.0931f, 1});
  qv::ui::draw_text_font(b, 32, 462, 18, kText, "COLOUR RAMP", qv::kFontTitle);
  const int steps = 96;
  const float left = 32, width = 936;
  for (int k = 0; k < steps; ++k) {
    const float t = static_cast<float>(k) / (steps - 1);
    qv::ui::fill_rect(b, left + width * k / steps, 490, width / steps + 0.5f, 26,
                      qv::ui::ramp_color(t));
  }
  const std::array<float, 4> fractions = {0.1f, 0.35f, 0.65f, 0.95f};
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const float x = left + static_cast<float>(i) * 236;
    qv::ui::draw_bar(b, x, 528, 220, 12, fractions[i], qv::ui::ramp_color(fractions[i]));
    qv::ui::draw_text(b, x, 542, 13, kDim, fmt::format("hull {:.0f} %", fractions[i] * 100));
  }
  qv::ui::draw_gradient_h(b, left, 566, 456, 20, {0, 0, 0, 1}, {1, 1, 1, 1});
  qv::ui::draw_gradient_h(b, left + 480, 566, 456, 20, {0.2f, 0.6f, 1, 0}, {0.2f, 0.6f, 1, 1});
  float x = left + 10;
  for (float size : {3.0f, 4.5f, 6.0f, 8.0f, 11.0f, 15.0f, 20.0f, 26.0f}) {
    qv::ui::draw_vector_icon(b, qv::Icon::Select, x + size, 626, size, kIcon);
    qv::ui::draw_vector_icon(b, qv::Icon::Salvage, x + 3 * size + 8, 626, size, kAccent);
    x += 4 * size + 26;
  }
  qv::ui::draw_circle(b, 900, 626, 24, 2, kAccent);
  qv::ui::fill_circle(b, 900, 626, 12, kIcon);
  qv::ui::draw_arc(b, 900, 626, 32, 3, -2.5f, 0.8f, kText);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && qv::cli::looks_like_flag(argv[1]))) {
    std::fprintf(stderr, "usage: uisample [output.png]\n");
    return 2;
  }
  const std::string path = argc == 2 ? argv[1] : "uisample.png";

  qv::UiBatch batch;
  qv::ui::draw_gradient_v(batch, 0, 0, kWidth, kHeight, {0.03f, 0.04f, 0.08f, 1},
                          {0.07f, 0.09f, 0.15f, 1});
  draw_text_panel(batch);
  draw_icon_panel(batch);
  draw_ramp_panel(batch);

  const auto start = std::chrono::steady_clock::now();
  const auto pixels = qv::ui::rasterize_batch(batch.vertices, batch.text.atlas, kWidth, kHeight);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double ms = std::chrono::duration<double, std::milli>(elapsed).count();

  const auto bytes = qv::tools::write_png_file(path, pixels, kWidth, kHeight, "uisample");
  if (!bytes) return 1;
  fmt::print("rasterised {} triangles into {} x {} pixels in {:.1f} ms\n",
             batch.vertices.size() / 3, kWidth, kHeight, ms);
  fmt::print("wrote {} ({} bytes)\n", path, *bytes);
  return 0;
}

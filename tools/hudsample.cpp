// hudsample [path]: draws one frame of the match screen's HUD over a match in progress (four
// computer players, three systems, three minutes in, with every HUD layer given something to
// show) at 1600 x 900, rasterises it on the processor and writes it as a PNG (default
// hudsample.png). A dark gradient stands in for the 3D scene.
//
// The quickest way to look at the whole HUD without a GPU or a window.
#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "cli.h"
#include "match_sample.h"
#include "png_file.h"
#include "qv_game/play/play_frame.h"
#include "qv_gfx/ui/raster.h"

namespace {

constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 900;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && qv::cli::looks_like_flag(argv[1]))) {
    std::fprintf(stderr, "usage: hudsample [output.png]\n");
    return 2;
  }
  const std::string path = argc == 2 ? argv[1] : "hudsample.png";

  qv::Session session = qv::tools::sample_match(4, 3, 3600);
  qv::control::PlayUi play_ui;
  qv::frame::InputState input;
  qv::tools::dress_for_picture(session, play_ui, input, kWidth, kHeight);

  qv::UiBatch batch;
  qv::ui::draw_gradient_v(batch, 0, 0, kWidth, kHeight, {0.02f, 0.03f, 0.06f, 1},
                          {0.05f, 0.06f, 0.1f, 1});
  qv::frame::Context ctx{input, {kWidth, kHeight}};
  qv::play::play_frame(session, play_ui, ctx, batch, 1.0f, 0.016f);

  const auto pixels = qv::ui::rasterize_batch(batch.vertices, batch.text.atlas, kWidth, kHeight);
  const auto bytes = qv::tools::write_png_file(path, pixels, kWidth, kHeight, "hudsample");
  if (!bytes) return 1;
  fmt::print("{} triangles at tick {}, {} units selected\n", batch.vertices.size() / 3,
             session.world.tick, session.selection.size());
  fmt::print("wrote {} ({} bytes)\n", path, *bytes);
  return 0;
}

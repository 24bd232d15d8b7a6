// replay_page: what one frame of the Replays page costs when the six stored replays carry labels
// from outside the game, against the 16 ms of a 60 Hz frame.
//
// Usage: replay_page [--frames N]
// Each replay's label is 65,535 bytes: 21,845 distinct CJK characters, which neither interface
// font has (our own writer cuts labels to 1,000 bytes; a copied-in file need not). Each frame is
// menu::menu_frame of the Replays page at 1600 x 900 with the mouse still, followed by what the
// renderer does to the text system after drawing (the atlas uploaded). Printed: mean, median and
// 95th percentile in milliseconds, the glyphs cached and the vertices drawn a frame.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "common/cjk_text.h"
#include "common/scratch_dir.h"
#include "qv_data/data.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/session/record.h"
#include "timings.h"

namespace {

using Clock = std::chrono::steady_clock;

// A stored skirmish replay whose label field holds `label` as it is, past the writer's cut.
std::vector<std::uint8_t> replay_with_label(const std::string& label) {
  qv::GameRecord r;
  r.setup = qv::SkirmishSetup{{{2, 0}}, {}, 7, 4, 3};
  r.ticks = 36000;
  std::vector<std::uint8_t> bytes = qv::record::encode(r);
  bytes[4] = static_cast<std::uint8_t>(label.size());
  bytes[5] = static_cast<std::uint8_t>(label.size() >> 8);
  bytes.insert(bytes.begin() + 6, label.begin(), label.end());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const auto run = qv::bench::parse_frame_run(argc, argv, "replay_page");
  if (!run) return 2;

  qv::test::ScratchDir dir;
  for (std::size_t i = 0; i < 6; ++i) {
    // CJK Unified Ideographs and Extension A, a different stretch for each label.
    if (!qv::record::write_file(fmt::format("replay{}", i),
                                replay_with_label(qv::test::three_byte_characters(
                                    0x3400 + 512 * static_cast<std::uint32_t>(i), 21845)),
                                dir.path())) {
      fmt::print(stderr, "cannot write the replays under {}\n", dir.path().string());
      return 1;
    }
  }
  const qv::Defs defs = qv::data::build_defs();
  qv::menu::MenuState menu = qv::menu::MenuState::create();
  menu.root = dir.path();
  menu.screen = qv::menu::MenuScreen::Replays;
  qv::UiBatch ui;
  qv::frame::InputState input;
  input.mouse = {qv::bench::kW - 40, qv::bench::kH - 40};
  input.prev_mouse = input.mouse;
  input.mouse_inside = input.focused = true;

  std::vector<double> ms;
  std::size_t vertices = 0;
  for (std::uint64_t i = 0; i < run->frames; ++i) {
    const auto start = Clock::now();
    ui.vertices.clear();
    qv::menu::menu_frame(menu, defs, input, ui, qv::bench::kW, qv::bench::kH,
                         static_cast<float>(i) * qv::bench::kDt);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    vertices += ui.vertices.size();
    ui.text.dirty = false;  // the renderer uploads the atlas after drawing the frame
  }
  const auto [mean, median, p95] = qv::bench::summarise(std::move(ms));
  fmt::print("Replays page with six 65,535-byte CJK labels at {} x {}: {} frames, {} glyphs cached, "
             "{} vertices a frame\n",
             qv::bench::kW, qv::bench::kH, run->frames, ui.text.glyphs.size(),
             vertices / run->frames);
  fmt::print("menu_frame: mean {:.3f} ms   median {:.3f} ms   p95 {:.3f} ms\n", mean, median, p95);
  return 0;
}

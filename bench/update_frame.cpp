// update_frame: what one whole application frame costs on the processor while a late 8-player
// match is shown at 1600 x 900, against the 16 ms of a 60 Hz frame.
//
// Usage: update_frame [--frames N] [--ticks T]
//
// Eight rule-based players on eight systems are run on for T ticks (default 24,000: twenty
// minutes) and shown on the match screen of the application state, seen by player 0 with its
// warships selected and the mouse sweeping across the view. Each frame is app::update_frame for
// 1/60 s: the session's ticks, the sound queues, the match screen's frame with the whole HUD,
// the world scene build, the transitions, the cursor hint and the input epilogue. Printed: the
// mean, median and 95th percentile in milliseconds and the share of 16 ms. No GPU, no sound.
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "match_sample.h"
#include "timings.h"
#include "qv_game/app/app_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::kBudgetMs;
using qv::bench::kDt;
using qv::bench::kH;
using qv::bench::kW;

}  // namespace

int main(int argc, char** argv) {
  const auto run = qv::bench::parse_frame_run(argc, argv, "update_frame");
  if (!run) return 2;
  const std::uint64_t frame_count = run->frames, ticks = run->ticks;

  qv::app::AppState app = qv::app::initial_state();
  app.screen = qv::app::PlayScreen{qv::menu::default_skirmish_setup(), qv::control::PlayUi{},
                                   std::make_unique<qv::Session>(qv::tools::sample_match(8, 8, ticks)),
                                   true};
  app.input.mouse_inside = true;
  app.input.focused = true;

  std::vector<double> ms;
  std::size_t scene_draws = 0, vertices = 0;
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    // The mouse sweeps across the middle of the view, clear of the bars.
    const float t = static_cast<float>(i % 240) / 240.0f;
    app.input.mouse = {40.0f + t * (kW - 80.0f), kH * 0.35f + 120.0f * t};
    const auto start = Clock::now();
    const qv::SceneFrame scene = qv::app::update_frame(app, kDt, kW, kH);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    scene_draws += scene.units.size() + scene.sprites.size() + scene.lines.size();
    vertices += app.ui.vertices.size();
  }
  const auto* play = std::get_if<qv::app::PlayScreen>(&app.screen);
  if (play == nullptr || play->session->outcome != qv::kOutcomeRunning) {
    fmt::print(stderr, "the match ended or left its screen during the run\n");
    return 1;
  }
  // The background battle's computer player keeps no weights from a measurement.
  app.backdrop->neural.release();

  const auto [mean, median, p95] = qv::bench::summarise(std::move(ms));
  fmt::print("{} frames of a late 8-player match at {} x {}; {} UI vertices and {} units, sprites "
             "and lines a frame\n",
             frame_count, kW, kH, vertices / frame_count, scene_draws / frame_count);
  fmt::print("update_frame + scene build: mean {:.3f} ms   median {:.3f} ms   p95 {:.3f} ms\n", mean,
             median, p95);
  fmt::print("{:.1f} % of the {:.0f} ms budget at the 95th percentile\n", p95 / kBudgetMs * 100.0,
             kBudgetMs);
  return 0;
}

// play_frame: what one frame of the match screen costs on the processor, in a late 8-player game
// at 1600 x 900, against the 16 ms of a 60 Hz frame.
//
// Usage: play_frame [--frames N] [--ticks T]
//
// Eight rule-based players on eight systems are run on for T ticks (default 24,000: twenty
// minutes), seen by player 0 with its warships selected and the mouse sweeping across the view.
// The parts of a frame are timed one by one: Session::update for 1/60 s, play::play_frame (input,
// camera, picking, orders, the whole HUD into a UI batch) and the world scene build. Printed: the
// mean, median and 95th percentile of each in milliseconds, and their sum's share of 16 ms. No
// GPU is involved. bench/update_frame.cpp times the same match through the application's frame.
#include <chrono>
#include <cstdint>
#include <vector>

#include <fmt/core.h>

#include "match_sample.h"
#include "timings.h"
#include "qv_game/play/play_frame.h"
#include "qv_game/view/view.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::kBudgetMs;
using qv::bench::kDt;
using qv::bench::kH;
using qv::bench::kW;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const auto run = qv::bench::parse_frame_run(argc, argv, "play_frame");
  if (!run) return 2;
  const std::uint64_t frame_count = run->frames, ticks = run->ticks;

  qv::Session session = qv::tools::sample_match(8, 8, ticks);
  qv::control::PlayUi play_ui;
  qv::frame::InputState input;
  input.mouse_inside = true;
  input.focused = true;
  qv::UiBatch ui;
  std::size_t live = 0;
  for (const qv::Entity& e : session.world.entities) live += e.alive ? 1 : 0;
  fmt::print("8 players, 8 systems, tick {}, {} live entities, {} selected, {} x {}\n",
             session.world.tick, live, session.selection.size(), kW, kH);

  std::vector<double> update_ms, frame_ms, scene_ms, whole_ms;
  std::size_t vertices = 0, draws = 0;
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    // The mouse sweeps across the middle of the view, clear of the bars.
    const float t = static_cast<float>(i % 240) / 240.0f;
    input.prev_mouse = input.mouse;
    input.mouse = {40.0f + t * (kW - 80.0f), kH * 0.35f + 120.0f * t};
    ui.vertices.clear();

    const auto start = Clock::now();
    const float alpha = session.update(kDt);
    const double updated = ms_since(start);
    const auto framed_at = Clock::now();
    qv::frame::Context ctx{input, {kW, kH}};
    qv::play::play_frame(session, play_ui, ctx, ui, alpha, kDt);
    const double framed = ms_since(framed_at);
    const auto scene_at = Clock::now();
    const qv::SceneFrame scene = qv::view::build_world_scene(session, alpha, kW / kH);
    const double built = ms_since(scene_at);
    whole_ms.push_back(ms_since(start));
    update_ms.push_back(updated);
    frame_ms.push_back(framed);
    scene_ms.push_back(built);
    vertices += ui.vertices.size();
    draws += scene.units.size() + scene.sprites.size() + scene.lines.size();

    // What the application does after the frame: sound requests go, the input's frame fields clear.
    session.sounds.clear();
    session.voice_queue.clear();
    session.barks.clear();
    session.announcements.clear();
    input.over_ui_prev = input.over_ui;
    input.over_ui = false;
  }

  const auto row = [](const char* name, const qv::bench::Timings& f) {
    fmt::print("{:<28} mean {:6.3f} ms   median {:6.3f} ms   p95 {:6.3f} ms\n", name, f.mean,
               f.median, f.p95);
  };
  fmt::print("{} frames, ended at tick {}; {} UI vertices and {} units, sprites and lines a frame\n",
             frame_count, session.world.tick, vertices / frame_count, draws / frame_count);
  row("Session::update (1/60 s)", qv::bench::summarise(update_ms));
  row("play_frame (input + HUD)", qv::bench::summarise(frame_ms));
  row("world scene build", qv::bench::summarise(scene_ms));
  const qv::bench::Timings whole = qv::bench::summarise(whole_ms);
  row("the three together", whole);
  fmt::print("the three together: {:.1f} % of the {:.0f} ms budget at the 95th percentile\n",
             whole.p95 / kBudgetMs * 100.0, kBudgetMs);
  return 0;
}

// render_frame: what drawing one frame of a late 8-player battle costs on the GPU device the game
// finds headless (on a machine without a GPU, the software rasteriser), at 1600 x 900.
//
// Usage: render_frame [--frames N] [--ticks T] [--distance D] [--strip LETTERS] [--out FILE.png]
//
// Eight rule-based players on eight systems are run on for T ticks (default 24,000: twenty
// minutes) and shown on the match screen, seen by player 0 with its warships selected and the
// camera on the middle of the biggest fight, D render units away (default 120, a new camera's
// distance). Each frame is the application's update (1/60 s: the match, the whole HUD and the
// world scene), then the renderer's frame (scene, bloom, composite, interface), waited for until
// the device is idle. Printed: the device line, what the scene holds, and the minimum and median
// of the drawing alone (also in processor time of all threads) and of the whole frame in
// milliseconds. --strip empties lists of the scene by the letters of the screenshot tool's
// QV_STRIP (u r p c s l), to time the rest alone; --out writes the last frame.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "match_sample.h"
#include "timings.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/gpu_setup.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/render/display.h"
#include "qv_gfx/ui/png.h"
#include "qv_math/safe_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::kDt;
using qv::bench::kH;
using qv::bench::kW;

struct Run {
  std::uint64_t frames = 30;
  std::uint64_t ticks = 24000;
  std::uint64_t distance = 120;
  std::string strip;
  std::string out;
};

std::optional<Run> parse(int argc, char** argv) {
  const auto fail = [] {
    fmt::print(stderr,
               "usage: render_frame [--frames N] [--ticks T] [--distance D] [--strip LETTERS] "
               "[--out FILE.png]\n");
    return std::optional<Run>();
  };
  Run run;
  std::vector<char*> numbers = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--out" || flag == "--strip") {
      // A flag must never become the picture's file name.
      if (i + 1 >= argc || qv::cli::looks_like_flag(argv[i + 1])) return fail();
      (flag == "--out" ? run.out : run.strip) = argv[++i];
    } else {
      numbers.push_back(argv[i]);
    }
  }
  const qv::cli::NumberFlag flags[] = {{"--frames", 100'000, &run.frames},
                                       {"--ticks", 1'000'000, &run.ticks},
                                       {"--distance", 2'000, &run.distance}};
  if (!qv::cli::parse_flags(static_cast<int>(numbers.size()), numbers.data(), flags) ||
      run.frames == 0 || run.distance == 0) {
    return fail();
  }
  return run;
}

// The camera on the middle of the biggest fight: the system with the most warships that have a
// target, at the mean position of those warships. The home system when nobody fights.
void look_at_biggest_fight(qv::Session& s, float distance) {
  const qv::World& w = s.world;
  struct Fight {
    std::size_t warships = 0;
    double x = 0, z = 0;
  };
  std::vector<Fight> fights(w.map.systems.size());
  for (const qv::Entity& e : w.entities) {
    if (!e.alive || !e.target || e.system >= fights.size()) continue;
    if (!qv::unit_category::is_warship(w.def_of(e).category)) continue;
    Fight& f = fights[e.system];
    ++f.warships;
    f.x += qv::session::to_render(e.pos.x);
    f.z += qv::session::to_render(e.pos.y);
  }
  const auto biggest = std::max_element(fights.begin(), fights.end(), [](const Fight& a, const Fight& b) {
    return a.warships < b.warships;
  });
  if (biggest != fights.end() && biggest->warships > 0) {
    const auto system = static_cast<std::uint16_t>(biggest - fights.begin());
    s.viewed_system = system;
    s.cameras[system].target_x = static_cast<float>(biggest->x / static_cast<double>(biggest->warships));
    s.cameras[system].target_z = static_cast<float>(biggest->z / static_cast<double>(biggest->warships));
  }
  if (s.viewed_system < s.cameras.size()) s.cameras[s.viewed_system].distance = distance;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Run> run = parse(argc, argv);
  if (!run) return 2;

  qv::app::AppState app = qv::app::initial_state();
  auto session = std::make_unique<qv::Session>(qv::tools::sample_match(8, 8, run->ticks));
  look_at_biggest_fight(*session, static_cast<float>(run->distance));
  app.screen = qv::app::PlayScreen{qv::menu::default_skirmish_setup(), qv::control::PlayUi{},
                                   std::move(session), true};
  app.input.mouse_inside = true;
  app.input.focused = true;
  app.ui.scale = kH / 1080.0f;

  std::unique_ptr<qv::gfx::Display> display;
  {
    auto meshes = std::async(std::launch::async, [&app] { return qv::meshgen::mesh_list(*app.defs); });
    const auto tints = qv::app::bust_icon_tints(app.defs->units.size());
    auto started = qv::gfx::Display::offscreen(static_cast<std::uint32_t>(kW),
                                               static_cast<std::uint32_t>(kH),
                                               [&meshes] { return meshes.get(); }, tints);
    if (auto* failure = std::get_if<qv::gfx::DisplayFailure>(&started)) {
      fmt::print(stderr, "{}: {}\n", failure->step, failure->detail);
      return 1;
    }
    display = std::move(std::get<std::unique_ptr<qv::gfx::Display>>(started));
  }
  fmt::print("{}\n", display->report().line());

  // The first frames also compile the driver's shader variants.
  constexpr std::uint64_t kWarmUp = 3;
  std::vector<double> draw_ms, cpu_ms, whole_ms;
  std::size_t units = 0, asteroids = 0, sprites = 0, lines = 0, vertices = 0;
  for (std::uint64_t i = 0; i < kWarmUp + run->frames; ++i) {
    // The mouse sweeps across the middle of the view, clear of the bars.
    const float t = static_cast<float>(i % 240) / 240.0f;
    app.input.mouse = {40.0f + t * (kW - 80.0f), kH * 0.35f + 120.0f * t};
    const auto start = Clock::now();
    qv::SceneFrame scene = qv::app::update_frame(app, kDt, kW, kH);
    qv::scene::strip(scene, run->strip);
    const auto drawn_from = Clock::now();
    const std::clock_t cpu_from = std::clock();
    display->render(scene, app.ui);
    display->finish();
    const auto end = Clock::now();
    const std::clock_t cpu_end = std::clock();
    if (i < kWarmUp) continue;
    draw_ms.push_back(ms_between(drawn_from, end));
    cpu_ms.push_back(1000.0 * static_cast<double>(cpu_end - cpu_from) / CLOCKS_PER_SEC);
    whole_ms.push_back(ms_between(start, end));
    units += scene.units.size();
    asteroids += scene.asteroids.size();
    sprites += scene.sprites.size() + scene.clouds.size();
    lines += scene.lines.size();
    vertices += app.ui.vertices.size();
  }
  const auto* play = std::get_if<qv::app::PlayScreen>(&app.screen);
  if (play == nullptr) {
    fmt::print(stderr, "the match left its screen during the run\n");
    return 1;
  }

  const std::uint64_t n = run->frames;
  fmt::print("system {} at distance {}, tick {}: {} units, {} asteroids, {} sprites, {} lines, "
             "{} UI vertices a frame\n",
             play->session->viewed_system, run->distance, play->session->world.tick, units / n,
             asteroids / n, sprites / n, lines / n, vertices / n);
  const auto row = [](const char* name, std::vector<double> ms) {
    const qv::bench::Timings t = qv::bench::summarise(ms);
    std::sort(ms.begin(), ms.end());
    fmt::print("{:<26} min {:7.1f} ms   median {:7.1f} ms   p95 {:7.1f} ms\n", name, ms.front(),
               t.median, t.p95);
  };
  row("draw (GPU, waited for)", draw_ms);
  // The processor time of every thread of the process while drawing: the work itself, which a
  // busy machine does not stretch the way it stretches the time waited.
  row("draw, processor time", cpu_ms);
  row("whole frame", whole_ms);

  if (!run->out.empty()) {
    const auto pixels = display->read();
    if (!pixels) {
      fmt::print(stderr, "read-back: {}\n", display->last_error());
      return 1;
    }
    const auto png = qv::png::encode_png(*pixels, static_cast<std::uint32_t>(kW),
                                         static_cast<std::uint32_t>(kH));
    if (const auto written = qv::files::write_atomic(run->out, png); !written) {
      fmt::print(stderr, "{}: {}\n", run->out, written.error);
      return 1;
    }
  }
  // The background battle's computer player keeps no weights from a measurement.
  app.backdrop->neural.release();
  return 0;
}

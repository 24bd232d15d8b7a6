// render_frame: what drawing one frame of a late 8-player battle costs on the GPU device the game
// finds headless (on a machine without a GPU, the software rasteriser), at 1600 x 900.
//
// Usage: render_frame [--frames N] [--strip LETTERS] [--out FILE.png]
//        render_frame --at TICK [--seed S] [--distance D] [--frames N] [--strip LETTERS]
//                     [--out FILE.png]
//        render_frame --survey [--seed S] [--until TICK]
//
// Eight rule-based players on eight systems (the sample match of the pinned seed) are run on to
// the pinned tick and shown on the match screen, seen by player 0 with its warships selected,
// the whole map shown (no fog) and the camera where the pin puts it: over the biggest battle of
// the match, with more than a hundred unit items in view. Each frame is the application's update
// (1/60 s: the match, the whole HUD and the world scene), then the renderer's frame (scene,
// bloom, composite, interface), waited for until the device is idle. Printed: the device line,
// the fingerprint of what the first frame drew, what the scene holds, and the minimum and median
// of the drawing alone (also in processor time of all threads) and of the whole frame in
// milliseconds, with the machine's load average.
//
// The fingerprint (units, asteroids, planets, sprites, lines and mesh triangles drawn) must be the
// pinned one: when a change to the game plays the match differently, the bench says so and exits
// with status 3 instead of timing another scene. To pin a new battle, --survey lists the biggest
// fight every 500 ticks of a seed's match (default 7) with the ships and platforms near it;
// --at TICK draws the biggest fight at that tick, D render units away (default 120), and prints
// the pin to copy into kPin below.
//
// --strip empties lists of the scene by the letters of the screenshot tool's QV_STRIP
// (u r p c s l) after the first frame, to time the rest alone; --out writes the last frame.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "match_sample.h"
#include "skirmish_world.h"
#include "timings.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/gpu_setup.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/render/display.h"
#include "qv_gfx/ui/png.h"
#include "qv_base/process_start.h"
#include "qv_base/safe_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::kDt;
using qv::bench::kH;
using qv::bench::kW;

constexpr std::uint32_t kPlayers = 8, kSystems = 8;

// The sample match of one seed at one tick, and where the camera looks: a system, a point on its
// plane (render units) and a distance; the yaw, pitch and field of view are a new camera's.
struct View {
  std::uint64_t seed = 7;
  std::uint64_t tick = 0;
  std::uint16_t system = 0;
  float target_x = 0.0f;
  float target_z = 0.0f;
  float distance = 120.0f;
};

struct Pin {
  View view;
  qv::FrameTally drawn;  // by the first frame
};

// Seed 16 at 20:50: some 33 warships fight in system 3 between a wormhole and a terran world with
// its orbital ring, and player 0 (whose HUD shows) still plays. No battle of this match has more
// ships; the unit items drawn include platforms and ring pieces. The triangles are those the
// software rasteriser draws, with the coarse copies it takes for units that show small.
constexpr Pin kPin = {{16, 25000, 3, 41.2272339f, -105.691238f, 150.0f},
                      {119, 0, 1, 88, 0, 92300}};

struct Run {
  std::uint64_t frames = 30;
  std::optional<std::uint64_t> at;  // unpinned: the biggest fight at this tick
  std::uint64_t distance = 120;     // with --at
  std::uint64_t seed = 7;           // with --at or --survey
  bool survey = false;
  std::uint64_t until = 30000;  // with --survey
  std::string strip;
  std::string out;
};

std::optional<Run> parse(int argc, char** argv) {
  const auto fail = [] {
    fmt::print(stderr,
               "usage: render_frame [--frames N] [--strip LETTERS] [--out FILE.png]\n"
               "       render_frame --at TICK [--seed S] [--distance D] [--frames N] "
               "[--strip LETTERS] [--out FILE.png]\n"
               "       render_frame --survey [--seed S] [--until TICK]\n");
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
    } else if (flag == "--survey") {
      run.survey = true;
    } else {
      numbers.push_back(argv[i]);
    }
  }
  std::uint64_t at = 0;
  const qv::cli::NumberFlag flags[] = {{"--frames", 100'000, &run.frames},
                                       {"--at", 1'000'000, &at},
                                       {"--distance", 2'000, &run.distance},
                                       {"--seed", 1'000'000'000, &run.seed},
                                       {"--until", 1'000'000, &run.until}};
  if (!qv::cli::parse_flags(static_cast<int>(numbers.size()), numbers.data(), flags) ||
      run.frames == 0 || run.distance == 0) {
    return fail();
  }
  const auto given = [&](std::string_view name) {
    return std::any_of(numbers.begin(), numbers.end(), [name](char* w) { return w == name; });
  };
  if (given("--at")) run.at = at;
  if (run.survey && (run.at || given("--frames") || given("--distance") || !run.strip.empty() ||
                     !run.out.empty())) {
    return fail();
  }
  if (!run.at && !run.survey && (given("--distance") || given("--seed"))) return fail();
  return run;
}

// The biggest fight: the system with the most warships that have a target, and the mean position
// of those warships. Nothing when nobody fights.
struct Fight {
  std::uint16_t system = 0;
  std::size_t warships = 0;
  float x = 0.0f, z = 0.0f;  // render units
};

std::optional<Fight> biggest_fight(const qv::World& w) {
  struct Sum {
    std::size_t warships = 0;
    double x = 0, z = 0;
  };
  std::vector<Sum> sums(w.map.systems.size());
  for (const qv::Entity& e : w.entities) {
    if (!e.alive || !e.target || e.system >= sums.size()) continue;
    if (!qv::unit_category::is_warship(w.def_of(e).category)) continue;
    Sum& s = sums[e.system];
    ++s.warships;
    s.x += qv::session::to_render(e.pos.x);
    s.z += qv::session::to_render(e.pos.y);
  }
  const auto biggest = std::max_element(sums.begin(), sums.end(), [](const Sum& a, const Sum& b) {
    return a.warships < b.warships;
  });
  if (biggest == sums.end() || biggest->warships == 0) return std::nullopt;
  const auto n = static_cast<double>(biggest->warships);
  return Fight{static_cast<std::uint16_t>(biggest - sums.begin()), biggest->warships,
               static_cast<float>(biggest->x / n), static_cast<float>(biggest->z / n)};
}

// What lies within `reach` render units of (x, z) in `system`: roughly what a camera there shows.
struct Near {
  std::size_t ships = 0;      // units that are not platforms
  std::size_t platforms = 0;
  std::size_t yours = 0;      // player 0's ships
};

Near near(const qv::World& w, std::uint16_t system, float x, float z, float reach) {
  Near n;
  for (const qv::Entity& e : w.entities) {
    if (!e.alive || e.system != system) continue;
    const float dx = qv::session::to_render(e.pos.x) - x;
    const float dz = qv::session::to_render(e.pos.y) - z;
    if (dx * dx + dz * dz > reach * reach) continue;
    const bool platform = qv::unit_category::is_platform(w.def_of(e).category);
    ++(platform ? n.platforms : n.ships);
    if (!platform && e.owner == 0) ++n.yours;
  }
  return n;
}

// The match as the sample match plays it, with the biggest fight every 500 ticks and the ships
// and platforms near it.
int survey(std::uint64_t seed, std::uint64_t until) {
  qv::World w = qv::tools::skirmish_world(seed, kPlayers, kSystems);
  qv::tools::seat_rule_based_players(w, 3);
  const std::vector<qv::Command> none;
  fmt::print("{:>7} {:>7} {:>9} {:>10} {:>10} {:>6} {:>10} {:>6} {:>9}\n", "tick", "system",
             "fighting", "x", "z", "ships", "platforms", "yours", "player 0");
  for (std::uint64_t tick = 0; tick < until;) {
    w.tick_once(none);
    if (++tick % 500 != 0) continue;
    if (const std::optional<Fight> f = biggest_fight(w)) {
      const Near n = near(w, f->system, f->x, f->z, 80.0f);
      fmt::print("{:>7} {:>7} {:>9} {:>10.2f} {:>10.2f} {:>6} {:>10} {:>6} {:>9}\n", tick,
                 f->system, f->warships, f->x, f->z, n.ships, n.platforms, n.yours,
                 w.players[0].alive ? "plays" : "is out");
    } else {
      fmt::print("{:>7} {:>7}\n", tick, "-");
    }
  }
  return 0;
}

void aim(qv::Session& s, const View& v) {
  s.viewed_system = v.system;
  if (v.system >= s.cameras.size()) return;
  qv::Camera& camera = s.cameras[v.system];
  camera.target_x = v.target_x;
  camera.target_z = v.target_z;
  camera.distance = v.distance;
}

std::string tally_text(const qv::FrameTally& t) {
  return fmt::format("{} units, {} asteroids, {} planets, {} sprites, {} lines, {} triangles",
                     t.units, t.asteroids, t.planets, t.sprites, t.lines, t.triangles);
}

std::string load_text() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 1) return "load average unknown";
  return fmt::format("load average {:.2f} (1 min) on {} processors", load[0],
                     std::max(1u, static_cast<unsigned>(std::thread::hardware_concurrency())));
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  qv::process::prepare(qv::process::Screen::None);
  const std::optional<Run> run = parse(argc, argv);
  if (!run) return 2;
  if (run->survey) return survey(run->seed, run->until);

  View view = kPin.view;
  if (run->at) {
    view.seed = run->seed;
    view.tick = *run->at;
    view.distance = static_cast<float>(run->distance);
  }
  qv::app::AppState app = qv::app::initial_state();
  // The background battle's computer player keeps no weights from a measurement: on every way
  // out it is let go without being dropped, which would save them.
  struct KeepNoWeights {
    qv::app::AppState& app;
    ~KeepNoWeights() {
      if (app.backdrop) app.backdrop->neural.release();
    }
  } keep_no_weights{app};
  auto session = std::make_unique<qv::Session>(
      qv::tools::sample_match(kPlayers, kSystems, view.tick, view.seed));
  if (run->at) {
    const std::optional<Fight> fight = biggest_fight(session->world);
    if (!fight) {
      fmt::print(stderr, "nobody fights at tick {}\n", view.tick);
      return 1;
    }
    view.system = fight->system;
    view.target_x = fight->x;
    view.target_z = fight->z;
  }
  aim(*session, view);
  // Without fog, as in the screenshot tool's battle pictures: player 0 takes no part in the
  // battle, and its fog would hide it from the first fog refresh on.
  session->show_fog(false);
  session->refresh_fog();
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
    // The first frame, which the fingerprint is taken of, draws the whole scene.
    if (i > 0) qv::scene::strip(scene, run->strip);
    const auto drawn_from = Clock::now();
    const std::clock_t cpu_from = std::clock();
    display->render(scene, app.ui);
    display->finish();
    const auto end = Clock::now();
    const std::clock_t cpu_end = std::clock();
    if (i == 0) {
      const qv::FrameTally& drawn = display->drawn();
      fmt::print("fingerprint: {}\n", tally_text(drawn));
      if (run->at) {
        fmt::print("pin: {{{{{}, {}, {}, {:.9g}f, {:.9g}f, {:.9g}f}}, "
                   "{{{}, {}, {}, {}, {}, {}}}}}\n",
                   view.seed, view.tick, view.system, view.target_x, view.target_z, view.distance,
                   drawn.units, drawn.asteroids, drawn.planets, drawn.sprites, drawn.lines,
                   drawn.triangles);
      } else if (!(drawn == kPin.drawn)) {
        fmt::print(stderr,
                   "the pinned battle changed: tick {} now draws {}, pinned {}.\n"
                   "The game plays the sample match differently now. Find a late battle with "
                   "`render_frame --survey --seed S`, draw it with `render_frame --at TICK "
                   "--seed S` and copy the pin it prints into kPin in bench/render_frame.cpp.\n",
                   view.tick, tally_text(drawn), tally_text(kPin.drawn));
        return 3;
      }
    }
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
  fmt::print("seed {}, system {} at ({:.1f}, {:.1f}), distance {}, tick {}: {} units, "
             "{} asteroids, {} sprites, {} lines, {} UI vertices a frame in the scene\n",
             view.seed, view.system, view.target_x, view.target_z, view.distance,
             play->session->world.tick, units / n, asteroids / n, sprites / n, lines / n,
             vertices / n);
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
  fmt::print("{}\n", load_text());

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
  return 0;
}

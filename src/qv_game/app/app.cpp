// The application object: window, sound and GPU start-up on the first resume, input events,
// and the frame with its cursor, drawing and presentation.
#include "qv_game/app/app.h"

#include <fmt/format.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "qv_data/cast.h"
#include "qv_game/app/clock_report.h"
#include "qv_game/app/fatal.h"
#include "qv_game/app/gpu_setup.h"
#include "qv_game/app/input_events.h"
#include "qv_game/app/scripted_clicks.h"
#include "qv_game/app/waiting.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_math/convert.h"
#include "qv_math/parse_number.h"

namespace qv::app {
namespace {

// How long the last words of a lost display wait for the frame to let go of the state.
constexpr std::chrono::seconds kLastWordsWait{1};

// Icons pre-rendered per frame until the atlas is complete: the first picture does not wait for
// all of them, and a frame stays short on a software device.
constexpr std::size_t kIconsPerFrame = 12;

// The GPU on the window's surface with the renderer and every mesh; the device chosen is printed.
std::unique_ptr<gfx::Display> start_display(const Window& window, const Defs& defs) {
  const auto handle = window.x11();
  if (!handle) fatal("surface", "the window has no X11 handle");
  const auto size = window.client_size();
  // The mesh list is built on other threads while the device starts and compiles its shaders.
  auto meshes = std::async(std::launch::async, [&defs] { return meshgen::mesh_list(defs); });
  const auto tints = bust_icon_tints(defs.units.size());
  auto started =
      gfx::Display::for_window(*handle, size[0], size[1], [&meshes] { return meshes.get(); }, tints);
  if (auto* failure = std::get_if<gfx::DisplayFailure>(&started)) {
    fatal(failure->step, failure->detail);
  }
  auto display = std::move(std::get<std::unique_ptr<gfx::Display>>(started));
  fmt::print(stderr, "{}\n", display->report().line());
  return display;
}

// The stop signal's note: written by the handler, on whichever of the process's threads the
// system runs it, and read by the frame loop. A volatile sig_atomic_t is only good within one
// thread; a lock-free atomic is good across them, and safe to touch in a handler.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_stop_signal(int signal) { g_stop_signal.store(signal); }

constexpr int kStopSignals[] = {SIGTERM, SIGINT};
struct sigaction g_earlier[std::size(kStopSignals)];

}  // namespace

StopSignals::StopSignals() {
  g_stop_signal.store(0);
  struct sigaction noted {};
  noted.sa_handler = note_stop_signal;
  sigemptyset(&noted.sa_mask);
  noted.sa_flags = SA_RESETHAND;  // a second signal is the system's again
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &noted, &g_earlier[i]);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &g_earlier[i], nullptr);
  }
  // What it noted goes with it: a frame loop run after it (a test's next game) was not asked to
  // stop.
  g_stop_signal.store(0);
}

int StopSignals::received() { return g_stop_signal.load(); }

float ui_scale_for(float height) { return std::min(2.0f, std::max(0.6f, height / 1080.0f)); }

App::App() : App(initial_state()) {}

App::App(AppState state)
    : state_(std::make_unique<AppState>(std::move(state))),
      last_frame_(std::chrono::steady_clock::now()) {}

App::~App() {
  {
    const std::lock_guard hold(state_lock_);
    state_.reset();
  }
  display_.reset();
  window_.reset();
  cursors_.clear();
}

void App::last_words() {
  // A frame still busy with the state gets a moment to finish; a loop that never lets go of it
  // (it should not) is not waited for.
  std::unique_lock hold(state_lock_, kLastWordsWait);
  if (hold.owns_lock() && state_) state_->leave_match();
}

bool App::open_window(std::string* error) {
  window_ = Window::open(kWindowTitle, kWindowWidth, kWindowHeight, error,
                         [this] { last_words(); });
  return window_ != nullptr;
}

void App::resume() {
  if (window_) return;
  std::string error;
  if (!open_window(&error)) fatal("window", error);
  SoundSetup sound;
  sound.voiced_lines = cast::all_voiced_lines();  // their recorded clips, when shipped, load first
  state_->sound = SoundSystem::start(std::move(sound));
  display_ = start_display(*window_, *state_->defs);
  last_frame_ = std::chrono::steady_clock::now();
}

void App::handle(const WindowEvent& e) {
  using K = WindowEvent::Kind;
  switch (e.kind) {
    case K::Resized:
      if (display_) {
        display_->resize(e.width, e.height);
      }
      break;
    case K::Close:
      if ((window_ && window_->display_lost()) || may_quit(*state_)) exiting_ = true;
      break;
    default:
      record_input(state_->input, state_->input_queue, e, state_->clock);
      // Every press of F11 toggles, its auto-repeats included.
      if (e.kind == K::Key && e.flag && e.code == key::kF11 && window_) {
        window_->set_fullscreen(!window_->fullscreen());
      }
      break;
  }
}

void App::frame() {
  const auto now = std::chrono::steady_clock::now();
  const float dt = std::min(std::chrono::duration<float>(now - last_frame_).count(), kMaxFrameTime);
  last_frame_ = now;
  if (!display_) return;

  // The size is compared every frame: not every window system reports every resize.
  const auto size = window_->client_size();
  const std::uint32_t width = std::max(size[0], 1u);
  const std::uint32_t height = std::max(size[1], 1u);
  display_->resize(width, height);
  const float w = static_cast<float>(display_->width());
  const float h = static_cast<float>(display_->height());
  state_->ui.scale = ui_scale_for(h);
  SceneFrame scene;
  {
    const std::lock_guard hold(state_lock_);
    scene = update_frame(*state_, dt, w, h);
  }
  if (state_->quit) {
    exiting_ = true;
    return;
  }
  cursors_.apply(state_->cursor, state_->cursor_scale, state_->ui, *window_);

  if (!display_->present(scene, state_->ui)) return;
  display_->draw_icons(kIconsPerFrame);
  ++frames_;
}

bool frame_turn(App& app, FrameLoop& loop) {
  for (const WindowEvent& e : app.window()->poll()) app.handle(e);
  if (app.exiting() || StopSignals::received() != 0) return false;
  AppState& state = app.state();
  apply_scripted_clicks(loop.clicks, loop.turns++, state.input, state.input_queue, state.clock);
  app.frame();
  if (loop.clocks) {
    if (const auto line = loop.clocks->frame(app.state(), ClockReport::Clock::now())) {
      fmt::print(stderr, "{}\n", *line);
    }
  }
  return !app.exiting() && (loop.frame_limit == 0 || app.frames() < loop.frame_limit);
}

void run_game() {
  // Found before the window library starts and before the background battle is built: without a
  // display there is nothing to show, and the game's line is the only one said.
  if (const std::optional<std::string> problem = Window::display_problem()) {
    fatal("window", fmt::format("{}. The game's window needs an X display; without one, run it "
                                "on a virtual display (xvfb-run scripts/run, or xvfb-run build/qv "
                                "once it is built) or render a picture off-screen (scripts/run "
                                "--shot shot.png, or build/qv --shot shot.png).",
                                *problem));
  }
  std::string error;
  if (!Window::start_library(&error)) fatal("event loop", error);
  FrameLoop loop;
  if (const char* limit = std::getenv("QV_EXIT_AFTER_FRAMES")) {
    loop.frame_limit = parse_uint(limit).value_or(0);  // not a number: no limit
  }
  if (const char* script = std::getenv("QV_TEST_CLICKS")) loop.clicks = parse_scripted_clicks(script);
  if (std::getenv("QV_CLOCKS") != nullptr) loop.clocks.emplace();
  {
    const StopSignals stop;
    App app;
    app.resume();
    while (frame_turn(app, loop)) {
    }
  }
  Window::stop_library();
}

}  // namespace qv::app

// The windowed game: the application object that owns the window, the GPU and the state, and
// the event loop that runs one frame per redraw.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qv_game/app/app_state.h"
#include "qv_game/app/clock_report.h"
#include "qv_game/app/cursor.h"
#include "qv_game/app/scripted_clicks.h"
#include "qv_game/app/window.h"
#include "qv_gfx/render/display.h"

namespace qv::app {

inline constexpr const char* kWindowTitle = "Quorvane: Tessaline";
inline constexpr int kWindowWidth = 1600;
inline constexpr int kWindowHeight = 900;
inline constexpr float kMaxFrameTime = 0.1f;

// Interface scale of a window of that height.
float ui_scale_for(float height);

class App {
 public:
  App();
  // Around a state built already (tests); the window, sound and GPU still come with resume().
  explicit App(AppState state);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // Opens the window, starts the sound system and the GPU.
  void resume();
  // The window alone, as resume opens it; false, with the library's complaint, when it cannot.
  // Without the GPU a frame draws nothing and leaves the state as it is.
  bool open_window(std::string* error);
  // A close asked for by the window system is granted only as the menu's Quit is (may_quit), but
  // at once when the display went away, since then nothing more can be shown.
  void handle(const WindowEvent& event);
  // One frame: update, cursor, draw and present.
  void frame();
  bool exiting() const { return exiting_; }
  std::uint64_t frames() const { return frames_; }
  Window* window() const { return window_.get(); }
  AppState& state() { return *state_; }

 private:
  // The display went away and the frame loop is stuck in the driver: keep what a closed window
  // keeps, from the display watch's thread.
  void last_words();

  // Held while the frame works on the state, and while the destructor releases it, so that the
  // last words never meet a frame half-way. Presenting runs outside it: that is where a lost
  // display leaves the loop stuck.
  std::timed_mutex state_lock_;
  // Released in this order by the destructor: the state (its running match first), the GPU,
  // the window, then the cursor images.
  std::unique_ptr<AppState> state_;
  std::unique_ptr<gfx::Display> display_;
  std::unique_ptr<Window> window_;
  CursorCache cursors_;
  std::chrono::steady_clock::time_point last_frame_;
  std::uint64_t frames_ = 0;
  bool exiting_ = false;
};

// While alive, SIGTERM and SIGINT (a desktop ending its session, Ctrl+C in a terminal) no longer
// end the process on the spot: the handler only notes the first one, and the frame loop then
// ends the run as a quit would, without asking: the state's end makes its last try to store what
// waits and says on standard error what is lost. A second signal ends the process as the system
// would. The earlier handlers come back when it goes.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // The signal that asked while one is alive, or 0.
  static int received();
};

// What the frame loop is given besides the game: the hidden hooks of smoke tests and timing runs.
struct FrameLoop {
  std::uint64_t frame_limit = 0;  // drawn frames after which the game ends itself; 0: none
  std::vector<ScriptedClick> clicks;
  std::optional<ClockReport> clocks;  // prints the wall clock beside the game's
  std::uint64_t turns = 0;            // taken so far: the frame number the clicks are given by
};

// One turn of the frame loop: the window's events go to the game, and then, unless they ended
// the run or a stop signal asked to, one frame. False once the run is over: a close was granted,
// the game quit, a stop signal came (noted at any moment, it ends the run at the next turn,
// before any more of it is drawn), or the frame limit was reached.
bool frame_turn(App& app, FrameLoop& loop);

// The game with its window; returns when the window closes or the game quits. For smoke tests,
// the hidden QV_EXIT_AFTER_FRAMES=N ends it after N drawn frames and QV_TEST_CLICKS scripts left
// clicks (scripted_clicks.h).
void run_game();

}  // namespace qv::app

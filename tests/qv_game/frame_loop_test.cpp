// The frame loop's ends: a window close, asked once per click and refused once while something
// waits to be saved, and the stop signals, noted by their handler and looked at every turn, of
// which a second ends the process as the system would. The window is the library's stand-in
// display, where events are queued by hand; without a GPU a frame draws nothing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../common/scratch_dir.h"
#include "qv_data/data.h"
#include "qv_game/app/app.h"

namespace qv {
namespace {

// A game on the stand-in display, in a folder of its own: what waits at its end is stored there.
class FrameLoop : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::string error;
    ASSERT_TRUE(app::Window::start_library(&error)) << error;
  }
  void TearDown() override {
    app::Window::stop_library();
    std::filesystem::current_path(previous_);
    ::unsetenv("SDL_VIDEODRIVER");
  }

  static std::shared_ptr<const Defs> defs() {
    static const auto d = std::make_shared<const Defs>(data::build_defs());
    return d;
  }
  // A game with its window open; with a won mission waiting to be saved, when `waiting`.
  static std::unique_ptr<app::App> game(bool waiting) {
    auto g = std::make_unique<app::App>(app::initial_state(defs()));
    std::string error;
    EXPECT_TRUE(g->open_window(&error)) << error;
    if (waiting) g->state().unstored.wins.push_back({rpg::MissionWin{}, 1});
    return g;
  }

  // What one click on the window's close button queues: the window's close and the library's
  // quit.
  static void click_close() {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
  }

  app::FrameLoop loop;

 private:
  test::ScratchDir dir_;
  std::filesystem::path previous_;
};

// One click is one ask: while a win waits, the first click is refused and the run goes on, the
// second ends it; while nothing waits, the first ends it.
TEST_F(FrameLoop, OneCloseClickIsOneAskOfTheCloseGuard) {
  {
    auto g = game(false);
    click_close();
    EXPECT_FALSE(app::frame_turn(*g, loop)) << "nothing waits";
  }
  auto g = game(true);
  EXPECT_TRUE(app::frame_turn(*g, loop));
  click_close();
  EXPECT_TRUE(app::frame_turn(*g, loop)) << "the first click is refused";
  EXPECT_FALSE(g->exiting());
  EXPECT_TRUE(g->state().quit_warned);
  click_close();
  EXPECT_FALSE(app::frame_turn(*g, loop)) << "the second goes";
  EXPECT_TRUE(g->exiting());
}

// A stop signal does not ask: the loop ends at its next turn, a win waiting or not (the end of
// the run makes its last try to store it).
TEST_F(FrameLoop, AStopSignalEndsTheRunAtTheNextTurn) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const app::StopSignals stop;
    auto g = game(true);
    EXPECT_TRUE(app::frame_turn(*g, loop));
    std::raise(signal);
    EXPECT_EQ(app::StopSignals::received(), signal);
    EXPECT_FALSE(app::frame_turn(*g, loop));
    EXPECT_FALSE(g->state().quit_warned) << "nothing was asked";
  }
}

// SIGTERM and SIGINT are noted for the frame loop instead of ending the process; a second one
// would end it as the system does. What was noted goes with the handlers: a game run after them
// was not asked to stop.
TEST(StopSignals, AreNotedForTheFrameLoop) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const app::StopSignals stop;
    EXPECT_EQ(app::StopSignals::received(), 0);
    std::raise(signal);
    EXPECT_EQ(app::StopSignals::received(), signal);
  }
  EXPECT_EQ(app::StopSignals::received(), 0);
}

// The status of a child process that ran `body` and then ended with status 0, if it did not end
// otherwise first.
template <class Body>
int in_child(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// The first SIGTERM or SIGINT is only noted; a second one ends the process as the system does,
// for a player whose game no longer answers. Once the handlers go, the earlier ones are back.
TEST(StopSignals, TheFirstIsNotedAndTheSecondEndsTheProcess) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const int once = in_child([signal] {
      const app::StopSignals stop;
      std::raise(signal);
      if (app::StopSignals::received() != signal) ::_exit(3);
    });
    EXPECT_TRUE(WIFEXITED(once) && WEXITSTATUS(once) == 0) << "noted, not ended: " << once;
    const int twice = in_child([signal] {
      const app::StopSignals stop;
      std::raise(signal);
      std::raise(signal);
    });
    EXPECT_TRUE(WIFSIGNALED(twice) && WTERMSIG(twice) == signal) << "ended by it: " << twice;
  }
  const int after = in_child([] {
    { const app::StopSignals stop; }
    std::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(after) && WTERMSIG(after) == SIGTERM) << after;
}

}  // namespace
}  // namespace qv

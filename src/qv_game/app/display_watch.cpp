// The display-loss watch: Xlib's I/O error handlers and a thread that looks at the socket.
#include "qv_game/app/display_watch.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace qv::app {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_lost{false};

// Notes the loss once, with one line on standard error.
void mark_lost() {
  if (g_lost.exchange(true)) return;
  fmt::print(stderr, "window: the display server went away; the game ends\n");
  std::fflush(stderr);
}

int note_io_error(Display*) {
  mark_lost();
  return 0;
}

void note_io_exit(Display*, void*) { mark_lost(); }

// The server hung up on the connection (or it broke), seen on its socket before any Xlib call
// trips over it.
bool hung_up(Display* display) {
  pollfd p{ConnectionNumber(display), POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void watch(std::stop_token stop, Display* display, const LastWords& last_words) {
  while (!g_lost.load()) {
    if (stop.stop_requested()) return;
    if (hung_up(display)) mark_lost();
    std::this_thread::sleep_for(100ms);
  }
  end_after_grace(stop, kDisplayLossGrace, last_words);
}

}  // namespace

void end_after_grace(std::stop_token stop, std::chrono::milliseconds grace,
                     const LastWords& last_words) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (stop.stop_requested()) return;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(50ms, grace));
  }
  if (stop.stop_requested()) return;
  // The frame loop is stuck in the driver: end here, keeping what a closed window keeps.
  if (last_words) last_words();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

DisplayWatch::DisplayWatch(_XDisplay* display, LastWords last_words) : display_(display) {
  XSetIOErrorHandler(note_io_error);
  XSetIOErrorExitHandler(display_, note_io_exit, nullptr);
  thread_ = std::jthread(watch, display_, std::move(last_words));
}

DisplayWatch::~DisplayWatch() {
  thread_.request_stop();
  thread_.join();
}

bool DisplayWatch::lost() const {
  if (!g_lost.load() && hung_up(display_)) mark_lost();
  return g_lost.load();
}

bool display_lost_anywhere() { return g_lost.load(); }

}  // namespace qv::app

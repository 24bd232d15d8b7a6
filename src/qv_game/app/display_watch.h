// Noticing that the X server under the window went away: the server ended, or the connection to
// it broke. Xlib's defaults would end the process at the first call that meets the broken
// connection; while a watch runs they only note the loss, every later Xlib call on the display
// returns at once, and the window reports a close, so the game ends as if its window had been
// closed.
//
// The renderer presents through the same connection and, on the software device, can spin for
// ever inside the driver once the server is gone, so the frame loop may never look again. The
// watch therefore also looks at the connection's socket from a thread of its own, and when the
// game has not ended within kDisplayLossGrace of the loss, it ends the process there, as a closed
// window would: it first runs the game's last words (what a closed window keeps, the running
// match's learning), and the status is 0.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

struct _XDisplay;  // Xlib's Display

namespace qv::app {

inline constexpr std::chrono::milliseconds kDisplayLossGrace{3000};

// What the game keeps when it is ended from outside its frame loop; runs on the watch's thread.
using LastWords = std::function<void()>;

// The end of a game whose display went away: waits out `grace` for the game to end by itself
// (the stop request of a game that got there), else runs the last words and ends the process
// with status 0.
void end_after_grace(std::stop_token stop, std::chrono::milliseconds grace,
                     const LastWords& last_words);

class DisplayWatch {
 public:
  DisplayWatch(_XDisplay* display, LastWords last_words);
  // Stops the watching thread; a game that got this far ends by itself.
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  // Whether the display is gone; looks at the socket once more when nothing noticed it yet.
  bool lost() const;

 private:
  _XDisplay* display_;
  std::jthread thread_;
};

// Whether any display the game watched went away: the window library's own shutdown waits for
// answers from the server and is skipped then.
bool display_lost_anywhere();

}  // namespace qv::app

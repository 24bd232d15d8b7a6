// A sink for the relay's log that stalls, as standard error does when nobody reads its pipe: it
// keeps the lines it is given and holds the log's writer in the first until it is let go, or
// lets a few through at a time, as a slow reader does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qv_relay/notices.h"

namespace qv::test {

class StallingSink {
 public:
  // The log's sink; it may outlive this handle.
  relay::NoticeLog::Sink sink() const {
    return [state = state_](const std::string& line) {
      std::unique_lock lock(state->mutex);
      // Stalled half a minute at the most, so that a test failing while it is stalled still ends.
      if (state->lines.empty()) state->until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      state->lines.push_back(line);
      state->changed.notify_all();
      state->changed.wait_until(lock, state->until,
                                [&] { return !state->stalled || state->through > 0; });
      if (state->through > 0) --state->through;
    };
  }
  // Waits until the writer is held in the sink with `lines` given, ten seconds at the most; false
  // if it is not.
  bool holding(std::size_t lines = 1) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return state_->lines.size() >= lines; });
  }
  // Lets the line held and the `lines - 1` after it return, and holds the writer in the next.
  void let_through(std::size_t lines) {
    std::lock_guard lock(state_->mutex);
    state_->through += lines;
    state_->changed.notify_all();
  }
  void let_go() {
    std::lock_guard lock(state_->mutex);
    state_->stalled = false;
    state_->changed.notify_all();
  }
  // The lines given so far, the one held included.
  std::vector<std::string> lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
  }
  // Whether every sink this gave is gone: the log that had it, and its writer, have ended.
  bool released() const { return state_.use_count() == 1; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = true;
    std::size_t through = 0;  // lines that may still return while stalled
    std::chrono::steady_clock::time_point until;
    std::vector<std::string> lines;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qv::test

// A background thread of the sound system: asked to stop and joined when dropped, so that
// shutting the sound system down never leaves a thread touching freed state.
#pragma once

#include <atomic>
#include <memory>
#include <stop_token>
#include <system_error>
#include <thread>

namespace qv::audio {

class Worker {
 public:
  // Starts `body` on a new thread with the worker's stop token. A thread that cannot be started
  // ends the program with "failed to spawn thread": the sound system cannot work without it.
  template <typename Body>
  static Worker spawn(Body body) {
    Worker worker;
    worker.done_ = std::make_shared<std::atomic<bool>>(false);
    try {
      worker.thread_ =
          std::jthread([done = worker.done_, body = std::move(body)](std::stop_token stop) mutable {
            body(stop);
            done->store(true, std::memory_order_release);
          });
    } catch (const std::system_error&) {
      spawn_failed();
    }
    return worker;
  }

  Worker(Worker&&) noexcept = default;
  Worker& operator=(Worker&&) noexcept = default;
  ~Worker() = default;  // the thread member requests stop and joins

  // The body has returned, so dropping the worker will not wait.
  bool finished() const { return done_->load(std::memory_order_acquire); }

 private:
  Worker() = default;
  [[noreturn]] static void spawn_failed();
  std::shared_ptr<std::atomic<bool>> done_;
  std::jthread thread_;  // last: joined before the other members go
};

}  // namespace qv::audio

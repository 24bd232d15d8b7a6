// An unbounded channel between two threads: sends never block, the receiver may wait, and
// either side learns when the other has gone.
//
// The voice engine and its thread share nothing else, so ending is told through the channel:
// the thread stops when the last sender is dropped and the queue is empty, and answers sent
// after the engine is gone are dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qv::voice_engine {

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<T> queue;
  int senders = 1;
  bool receiving = true;
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { drop(); }

  // False, with the value dropped, when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    {
      std::lock_guard guard(state_->lock);
      if (!state_->receiving) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

 private:
  void drop() {
    if (!state_) return;
    {
      std::lock_guard guard(state_->lock);
      --state_->senders;
    }
    state_->ready.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    state_->receiving = false;
    state_->queue.clear();
  }

  // The next value, waiting for one; nothing once every sender is gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock guard(state_->lock);
    state_->ready.wait(guard, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop();
  }

  // The next value if one is there; never waits.
  std::optional<T> try_receive() {
    std::lock_guard guard(state_->lock);
    return pop();
  }

 private:
  std::optional<T> pop() {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace qv::voice_engine

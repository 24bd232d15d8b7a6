// Where a connection is served, for those that must reach it from elsewhere: its place, when a
// newcomer needs it to give way (places.h).
//
// A connection is accepted and greeted on the relay's door, and served from a strand of the
// connection threads once it is known what it asks for (server.cpp). A function posted to its home
// runs on the strand the connection is on when the function runs: one that reaches the door after
// the connection has left it is passed on to where it went.
#pragma once

#include <utility>  // before Boost: GCC 12 needs std::exchange declared first

#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace qv::relay {

class Home : public std::enable_shared_from_this<Home> {
 public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  explicit Home(Strand strand) : strand_(std::move(strand)) {}

  // Runs `f` on the connection's strand, wherever it is by then. Any thread.
  void post(std::function<void()> f) {
    boost::asio::post(strand(), [self = shared_from_this(), f = std::move(f)]() mutable {
      if (self->strand().running_in_this_thread()) {
        f();
      } else {
        self->post(std::move(f));
      }
    });
  }
  // The connection is served from `strand` from now on. On the strand it leaves.
  void move_to(Strand strand) {
    std::lock_guard lock(mutex_);
    strand_ = std::move(strand);
  }

 private:
  Strand strand() const {
    std::lock_guard lock(mutex_);
    return strand_;
  }

  mutable std::mutex mutex_;
  Strand strand_;
};

}  // namespace qv::relay

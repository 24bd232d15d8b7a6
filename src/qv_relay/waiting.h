// Frames waiting for clients that read slowly or not at all, against one budget for the whole
// relay and a share of it for each address.
//
// A client whose own queue grows too long is closed by its connection (server.cpp), but thousands
// of clients each staying just below that would still take the host's memory. So every queue's
// bytes are counted here too, and when the relay's budget or an address's share is reached, the
// queue furthest behind (within that address, for its share) is shed: its frames dropped and its
// client closed. A client that keeps up holds a few frames at most and never comes near either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_relay/limits.h"

namespace qv::relay {

class WaitingFrames {
 public:
  using Id = std::uint64_t;
  // Drops a queue's frames and closes its client. Called outside this class's lock.
  using Shed = std::function<void()>;

  explicit WaitingFrames(WaitingLimits limits) : limits_(limits) {}

  // A queue of a client from `address`.
  Id join(std::string address, Shed shed);
  // The queue is gone (or has dropped everything it held): its bytes no longer count.
  void leave(Id id);
  // `bytes` more wait in the queue. Returns the queues to shed to get back within the limits,
  // furthest behind first; their bytes already count no more, and later calls for them are
  // ignored. The caller runs them once it holds no lock a queue takes.
  std::vector<Shed> add(Id id, std::size_t bytes);
  // `bytes` of the queue have been sent.
  void remove(Id id, std::size_t bytes);
  std::size_t total() const;

 private:
  struct Queue {
    std::string address;
    std::size_t bytes = 0;
    Shed shed;
    bool shed_already = false;
  };
  // The queue holding the most bytes, from `address` unless that is null; null when none holds
  // any.
  Queue* furthest_behind(const std::string* address);
  void forget_bytes(Queue& queue);

  const WaitingLimits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<Id, Queue> queues_;
  std::unordered_map<std::string, std::size_t> per_address_;
  std::size_t total_ = 0;
  Id next_id_ = 1;
};

}  // namespace qv::relay

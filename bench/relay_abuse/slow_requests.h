// A crowd of connections that each send their HTTP request one byte at a time, every one from an
// address of its own and opened again at once whatever the relay does with it: the newcomers a
// full relay would have to wait on for a head before it could tell them why it refuses them. Held
// by a process of its own, as relay_crowd.h's crowds are.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "relay_crowd.h"

namespace qv::bench {

class SlowRequesters {
 public:
  struct Counts {
    std::uint64_t opened = 0;    // connections the relay accepted
    std::uint64_t unopened = 0;  // that could not be bound or connected
    std::uint64_t ended = 0;     // that the relay closed in order
    std::uint64_t reset = 0;     // that the relay reset
    std::uint64_t answered = 0;  // that the relay sent something to
    std::uint64_t bytes = 0;     // of requests sent
    std::uint64_t open = 0;      // now

    Counts& operator+=(const Counts& other);
  };

  // Opens a connection to loopback's `port` from each of `from` and keeps sending each one byte of
  // a WebSocket request every `byte_every`, the first as soon as it is open.
  SlowRequesters(std::uint16_t port, const std::vector<std::string>& from,
                 std::chrono::milliseconds byte_every);

  // What the crowd has done so far, as it reported last (once a second).
  Counts latest() const { return child_.latest(); }

 private:
  ReportingChild<Counts> child_;
};

}  // namespace qv::bench

// Newcomers to a relay a crowd holds: how each fared (served, refused with its reason, or lost),
// one after another from fresh addresses, and the lines that say so.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "basics.h"

namespace qv::bench {

// How a newcomer fared: served (its Welcome and, having created a room, its RoomState in time),
// refused as a full relay or a full network refuses (1013 and its reason, before any Welcome), or
// lost some other way. Told the relay is full after its Welcome, it was let in and then lost its
// place.
struct Arrival {
  enum class Kind : std::uint8_t {
    Served,
    RefusedFull,
    RefusedNetwork,
    ClosedAfterWelcome,
    ToldOther,
    ClosedUntold,
    Reset,
    NoAnswer,
  };
  Kind kind = Kind::NoAnswer;
  double seconds = 0;  // until it was served or turned away
  std::string told;    // its close frame's code and reason, when not served
};

// How a newcomer from `from`, wanting its Welcome and its room within `limit`, fared.
Arrival newcomer_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit);

// The address of the `i`-th newcomer: by default each of a /24 of its own (nth_address(3, i)).
using NewcomerFrom = std::function<std::string(std::size_t)>;

// How each of `count` newcomers from fresh addresses fared, one every `gap` from now, each given
// 5 s; while they come, `meanwhile` runs every 250 ms.
template <typename F>
std::vector<Arrival> newcomers_every(std::uint16_t port, std::size_t count,
                                     std::chrono::milliseconds gap, F meanwhile,
                                     const NewcomerFrom& address = {}) {
  std::vector<Arrival> arrivals(count);
  std::vector<std::thread> waiting;
  const auto from = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    while (Clock::now() < from + i * gap) {
      meanwhile();
      std::this_thread::sleep_for(250ms);
    }
    const std::string newcomer = address ? address(i) : nth_address(3, i);
    waiting.emplace_back(
        [&, i, newcomer] { arrivals[i] = newcomer_arrival(port, newcomer.c_str(), 5s); });
  }
  for (auto& t : waiting) t.join();
  return arrivals;
}

template <typename F>
std::vector<Arrival> newcomers_every_3s(std::uint16_t port, std::size_t count, F meanwhile,
                                        const NewcomerFrom& address = {}) {
  return newcomers_every(port, count, 3s, meanwhile, address);
}

std::size_t count_of(const std::vector<Arrival>& arrivals, Arrival::Kind kind);

// How many newcomers were served in time, and the slowest of them, as a line of figures; and how
// the others were turned away, the slowest of those refused with their reason. `pace` says how
// often they came.
std::string newcomers_line(const std::vector<Arrival>& arrivals,
                           std::string_view pace = "one every 3 s");

// How one newcomer fared, in words.
std::string arrival_text(const Arrival& a);

// The seats of one address that never give way to a newcomer (places.h). A relay built before
// that share had none; it is measured against the same expectation.
template <typename Limits>
std::size_t household_share(const Limits& limits) {
  if constexpr (requires { limits.household; }) {
    return limits.household;
  } else {
    return 32;
  }
}

// A refused newcomer must be told within this.
constexpr auto kToldWithin = 2s;

// Of `arrivals`, those of `kind` that were turned away within kToldWithin.
std::size_t refused_in_time(const std::vector<Arrival>& arrivals, Arrival::Kind kind);

// Of `arrivals`, those served, or refused with a full relay's or a full network's reason, within
// `limit`.
std::size_t answered_within(const std::vector<Arrival>& arrivals, std::chrono::milliseconds limit);

// The slowest of `arrivals`, however it fared, in seconds.
double slowest_of(const std::vector<Arrival>& arrivals);

}  // namespace qv::bench

// Newcomers to a relay a crowd holds: how each fared (served, refused with its reason, or lost),
// one after another from fresh addresses, and the lines that say so.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  double seconds = 0;     // until it was served or turned away
  double upgraded = -1;   // until its handshake's answer, "101 Switching Protocols"; -1: none
  std::string told;       // its close frame's code and reason, when not served
};

// How a newcomer from `from`, wanting its Welcome and its room within `limit`, fared.
Arrival newcomer_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit);

// How a probe from `from` fared: it connects, sends its handshake and waits, `limit` in all, for
// the 101 and the relay's first word after it, as a browser opening the game does. Served is its
// Welcome; refused, the close that tells it why.
Arrival probe_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit);

// The handshake a newcomer sends, whole.
inline constexpr std::string_view kUpgradeRequest =
    "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// Whether `got`, what a newcomer has read, holds the handshake's answer and then a Welcome.
bool welcomed(std::string_view got);

// The address of the `i`-th newcomer: by default each of a /24 of its own (nth_address(3, i)).
using NewcomerFrom = std::function<std::string(std::size_t)>;

// Newcomers from fresh addresses in the background, one every `gap` from its start, each as
// `arrive` says, until `count` have come or `finish` is called.
class NewcomerStream {
 public:
  using Arrive = std::function<Arrival(std::uint16_t port, const char* from)>;
  NewcomerStream(std::uint16_t port, std::chrono::milliseconds gap, Arrive arrive,
                 const NewcomerFrom& address = {}, std::size_t count = SIZE_MAX);
  ~NewcomerStream() { finish(); }
  NewcomerStream(const NewcomerStream&) = delete;
  NewcomerStream& operator=(const NewcomerStream&) = delete;

  // Whether the last of `count` is on its way.
  bool all_sent() const { return sent_ == count_; }
  // Sends no more; how each fared, once the last of them is done.
  std::vector<Arrival> finish();

 private:
  const std::size_t count_;
  const Arrive arrive_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::deque<Arrival> arrivals_;      // each written by its newcomer's thread alone
  std::vector<std::thread> waiting_;  // the sender's until it is joined
  std::thread sender_;
};

// How each of `count` newcomers from fresh addresses fared, one every `gap` from now, each given
// 5 s; while they come, `meanwhile` runs every 250 ms.
template <typename F>
std::vector<Arrival> newcomers_every(std::uint16_t port, std::size_t count,
                                     std::chrono::milliseconds gap, F meanwhile,
                                     const NewcomerFrom& address = {}) {
  NewcomerStream newcomers(
      port, gap, [](std::uint16_t p, const char* from) { return newcomer_arrival(p, from, 5s); },
      address, count);
  while (!newcomers.all_sent()) {
    meanwhile();
    std::this_thread::sleep_for(250ms);
  }
  return newcomers.finish();
}

template <typename F>
std::vector<Arrival> newcomers_every_3s(std::uint16_t port, std::size_t count, F meanwhile,
                                        const NewcomerFrom& address = {}) {
  return newcomers_every(port, count, 3s, meanwhile, address);
}

std::size_t count_of(const std::vector<Arrival>& arrivals, Arrival::Kind kind);

// What a newcomer had when it was served, and how long it was given, in a line's words.
struct ServedAs {
  std::string_view what = "Welcome and their room's RoomState";
  int within_s = 5;
};

// How many newcomers were served in time, and the slowest of them, as a line of figures; and how
// the others were turned away, the slowest of those refused with their reason. `pace` says how
// often they came.
std::string newcomers_line(const std::vector<Arrival>& arrivals,
                           std::string_view pace = "one every 3 s", const ServedAs& served = {});

// How soon the newcomers had their 101, and how many within kToldWithin, as a line of figures;
// `who` names them.
std::string upgrades_line(const std::vector<Arrival>& arrivals, std::string_view who);

// Of `arrivals`, those that had their 101 within `limit`.
std::size_t upgraded_within(const std::vector<Arrival>& arrivals, std::chrono::milliseconds limit);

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

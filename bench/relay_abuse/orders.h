// A player's large orders, as the game's client sends them when a frame's pending commands go as
// one message, and the fresh hosts that send them from a new connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basics.h"
#include "cases.h"
#include "relay_child.h"

namespace qv::bench {

// The largest message the game's client sends in a frame: two selections of as many units as an
// order may name, ordered to move (64,051 bytes on the wire).
std::string largest_orders();
inline constexpr std::size_t kMovesInLargestOrders = 2;

// When a fresh host sends its message, counted from its connecting, and how: in `writes` writes
// spread evenly over `over` (back to back when it is zero), reading its turns meanwhile. A send
// begins at its age, or as soon as the one before it has gone when that is later.
struct HostSends {
  std::vector<std::chrono::milliseconds> ages{500ms};
  std::size_t writes = 1;
  std::chrono::milliseconds over{1000};
};

// What became of one fresh host: what the incoming budget counted just before it first sent,
// whether its match started, when each send began, the Moves its turns carried, and whether the
// relay closed it, when and why.
struct HostFate {
  std::string from;
  std::uint64_t counted = 0;
  bool started = false;
  std::vector<double> sent_at;  // seconds from its connecting, of the sends made while open
  std::size_t moves = 0;
  bool closed = false;
  double closed_after = 0;  // seconds from its connecting
  std::string told;
};

// A fresh host from `from`: connects, creates a room with a computer seat, starts at once and
// sends `message` (carrying `moves` Moves) as `sends` says; then reads its turns until they have
// carried every Move sent (3 s at most) and 1 s more.
HostFate fresh_host(const RelayChild& relay, const std::string& from, const std::string& message,
                    std::size_t moves, const HostSends& sends);

// A fresh host's fate in words, after "; " when it lost anything: its address, what the budget
// counted, when it was closed (at which send) and what it was told, the Moves that came.
std::string host_fate_text(const HostFate& fate, std::size_t moves_sent);

// The relays the rows on a player's large orders run beside: at the default limits and under a
// 1,024 limit on open files (or the one `flags.files` chooses), on the last two processors.
std::vector<RelaySetting> pinned_settings(const Flags& flags);

}  // namespace qv::bench

// How fast one client may send: token buckets for its traffic, its chat, its lobby changes and its
// pings, at the rates of SenderLimits (limits.h).
//
// Every message a client sends fans out to its whole room (a chat line, a seat change's RoomState,
// commands in the next Turn), so one fast sender fills every other member's queue; and every ping
// costs the relay an answer. The relay closes the sender when it overdraws, not the members who
// read what it caused.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "qv_net/link.h"
#include "qv_relay/limits.h"

namespace qv::relay {

using SteadyTime = std::chrono::steady_clock::time_point;

// A bucket of `capacity` tokens refilled at `per_second`, full at first.
class Budget {
 public:
  Budget(double capacity, double per_second)
      : capacity_(capacity), per_second_(per_second), tokens_(capacity) {}
  // Takes `cost` tokens at `now`; false, and nothing taken, when there are not that many.
  bool spend(double cost, SteadyTime now);
  // The sender was held back for `held` up to `now`, and what it sent meanwhile is read now, all
  // at once: what the bucket would have refilled meanwhile is kept even past its capacity, up to
  // twice that, so that messages that would have come a while apart are not charged as a burst.
  // What it gains is only what the wait took from it: the tokens over any time still come to the
  // capacity and the rate's worth of that time.
  void held_back(std::chrono::steady_clock::duration held, SteadyTime now);

 private:
  // Refills up to `now`, within the capacity; tokens kept past it from a wait are only spent.
  void refill(SteadyTime now);

  double capacity_;
  double per_second_;
  double tokens_;
  SteadyTime last_{};
};

// One client's buckets.
struct Allowance {
  explicit Allowance(const SenderLimits& limits)
      : traffic{limits.traffic_bytes, limits.traffic_per_second},
        chat{limits.chat_lines, limits.chat_per_second},
        lobby{limits.lobby_changes, limits.lobby_per_second},
        control{limits.control_frames, limits.control_per_second},
        enabled(limits.enabled) {}
  Budget traffic, chat, lobby, control;
  bool enabled;
};

// The relay held the sender back for `held` up to `now`, reading none of what it sent (server.cpp):
// its traffic is not charged for the relay's wait (Budget::held_back).
void held_back(Allowance& allowance, std::chrono::steady_clock::duration held, SteadyTime now);
// Spends what a message of `bytes` bytes costs in traffic, before it is decoded. Whether the
// sender stays within its allowance; if not, it is to be closed.
bool charge_traffic(Allowance& allowance, std::size_t bytes, SteadyTime now);
// Spends what a decoded message costs beyond its bytes. Nothing while the sender stays within its
// allowance; else the name of the budget it overdrew, and the sender is to be closed.
std::optional<std::string_view> charge_message(Allowance& allowance, const ClientMsg& msg,
                                               SteadyTime now);
// Spends what a ping or a pong the client sent costs: its bytes in traffic, like a message's, and
// one of its control frames. Nothing while the sender stays within its allowance; else the name of
// the budget it overdrew, and the sender is to be closed.
std::optional<std::string_view> charge_control(Allowance& allowance, std::size_t bytes,
                                               SteadyTime now);

}  // namespace qv::relay

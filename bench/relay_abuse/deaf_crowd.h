// Crowds that stop reading what the relay sends them while they keep sending: lobby members
// pinging, and members alone in their matches sending orders. Each crowd is a process of its own
// (relay_crowd.h's ReportingChild), so that its sockets count against no limit of ours.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "relay_crowd.h"

namespace qv::bench {

struct DeafPlan {
  enum class Kind : std::uint8_t {
    // Lobby members (Hello and a room of their own) that send `pings` pings of 125 bytes as fast
    // as their sockets take them, reading what comes for a second after their first
    // `read_pings`, and nothing after (with none, nothing once in their room).
    Pinging,
    // Members alone in a match against a computer seat that send `orders` every `every` once it
    // has started, and never read after its GameStart.
    Ordering,
  };
  Kind kind = Kind::Pinging;
  // Set before connecting, so that the relay's frames back up after a few KiB.
  int receive_buffer = 4096;
  // Set once connected (0: the system's, which grow to megabytes a socket): what the crowd's own
  // sockets hold of what they send, where a row measures only what the relay's hold.
  int send_buffer = 0;
  std::size_t pings = 4080, read_pings = 101;
  std::string orders{};
  std::chrono::milliseconds every{100};
  // A pinging connection sends its handshake, its Hello and its CreateRoom with its pings, all at
  // once, and reads nothing at all, not even the relay's answers: a crowd arrives as fast as it
  // can connect. It counts as opened once connected.
  bool without_waiting = false;
  // Opens again, each second, what the relay closed: up to 16 of each process's connections
  // (all of them, without waiting).
  bool reopen = false;
  // Closes and opens again, as `reopen` does, a pinging connection this long after its pings
  // ended, all taken by its socket or cut short by the relay's close, to send them all again.
  std::optional<std::chrono::milliseconds> again_after{};
};

// A ping carrying 125 bytes, masked as a client sends it: 131 bytes on the wire.
inline constexpr std::size_t kPingPayload = 125;

class DeafCrowd {
 public:
  struct Counts {
    std::size_t opened = 0;    // in their room, or with their match started; reopened ones too
    std::size_t unopened = 0;  // not upgraded, or no answer to their opening
    std::size_t closed = 0;    // seen closed by the relay since
    std::size_t open = 0;      // opened and not seen closed
    std::uint64_t pings = 0, orders = 0;  // sent whole

    Counts& operator+=(const Counts& other);
  };

  // `count` connections to `port`, dealt out among the addresses of `from` in turn.
  DeafCrowd(std::uint16_t port, const std::vector<std::string>& from, std::size_t count,
            const DeafPlan& plan);

  // Blocks until every connection has been tried once.
  Counts counts() const;
  // As it stands (reported once a second), after `counts`.
  Counts latest() const { return child_.latest(); }

 private:
  ReportingChild<Counts> child_;
};

// `addresses` addresses x `per_address` connections, as `plan` says, dealt out among `processes`
// processes (what they report together: crowds.h).
std::vector<std::unique_ptr<DeafCrowd>> spread_deaf(std::uint16_t port,
                                                    const std::vector<std::string>& addresses,
                                                    std::size_t per_address, const DeafPlan& plan,
                                                    std::size_t processes);

}  // namespace qv::bench

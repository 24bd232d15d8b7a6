// The match's handle on a relay connection: the messages it exchanges and the three operations.
//
// A running match talks to the network through `Link` alone, so the session can be driven by a
// test double and the real client (its own thread, WebSocket, codec) stays behind this seam.
// Only the messages a running match sends and reads are here; the lobby adds its own.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "qv_sim/command.h"

namespace qv {

// What a client sends to the relay. Alternatives are added as the lobby needs them.
namespace client_msg {
// The local player's orders of one frame, for the room's next turn.
struct Commands {
  std::vector<Command> commands;
  friend bool operator==(const Commands&, const Commands&) = default;
};
// The state hash after tick 20 x `check`, so the relay can compare peers.
struct Checksum {
  std::uint32_t check = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const Checksum&, const Checksum&) = default;
};
struct Chat {
  std::string text;
  friend bool operator==(const Chat&, const Chat&) = default;
};
}  // namespace client_msg

using ClientMsg = std::variant<client_msg::Commands, client_msg::Checksum, client_msg::Chat>;

// What the relay sends to a client.
namespace relay_msg {
struct Welcome {
  std::int32_t client_id = 0;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct Error {
  std::string text;
  friend bool operator==(const Error&, const Error&) = default;
};
// One numbered turn: every member applies the same commands at the same tick.
struct Turn {
  std::uint32_t turn = 0;
  std::vector<Command> commands;
  friend bool operator==(const Turn&, const Turn&) = default;
};
struct Desync {
  std::uint32_t turn = 0;
  friend bool operator==(const Desync&, const Desync&) = default;
};
struct Chat {
  std::string name;
  std::string text;
  friend bool operator==(const Chat&, const Chat&) = default;
};
}  // namespace relay_msg

using RelayMsg = std::variant<relay_msg::Welcome, relay_msg::Error, relay_msg::Turn,
                              relay_msg::Desync, relay_msg::Chat>;

struct LinkStatus {
  enum class State : std::uint8_t { Connecting, Connected, Failed };
  State state = State::Connecting;
  std::string error;  // why, when Failed ("Connection lost: ...")

  bool failed() const { return state == State::Failed; }
  friend bool operator==(const LinkStatus&, const LinkStatus&) = default;
};

// A relay connection, owned by its user; destroying it ends the connection. No call blocks.
class Link {
 public:
  virtual ~Link() = default;
  virtual void send(ClientMsg msg) = 0;
  // Every message received since the last poll, in order; undecodable frames are already gone.
  virtual std::vector<RelayMsg> poll() = 0;
  virtual LinkStatus status() const = 0;
};

}  // namespace qv

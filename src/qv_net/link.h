// The relay protocol's messages and `Link`, the game's handle on a relay connection.
//
// A running match talks to the network through `Link` alone, so the session can be driven by a
// test double and the real client (its own thread, WebSocket, codec) stays behind this seam.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_sim/command.h"

namespace qv {

namespace net {
// Raised whenever a message's bytes change; the relay refuses a client that speaks another.
inline constexpr std::uint32_t PROTOCOL_VERSION = 12;
}  // namespace net

// Computer levels of a lobby seat, in wire order.
inline constexpr std::uint8_t kAiLevelCount = 5;  // Easy, Normal, Hard, Neural, Garrison
inline constexpr std::uint8_t kNoAiLevel = 255;   // a player's seat

// One seat of a lobby; its position in the list is its `slot`, the player index in the match.
struct LobbyPlayer {
  std::uint8_t slot = 0;
  std::string name;
  std::uint8_t faction = 0;                 // 0-6
  std::uint8_t team = 0;                    // 0-7; equal teams are allied
  std::uint8_t ai_level = kNoAiLevel;       // 0-4 for a computer seat
  bool ready = false;
  std::int32_t client_id = 0;               // 0 for computer seats

  bool computer() const { return ai_level != kNoAiLevel; }
  friend bool operator==(const LobbyPlayer&, const LobbyPlayer&) = default;
};

struct GameSettings {
  std::uint8_t systems = 4;
  std::int64_t seed = 1;
  std::uint16_t command_limit = 200;
  friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

// What a client sends to the relay. The variant's order is the wire tag.
namespace client_msg {
struct Hello {
  std::uint32_t version = 0;
  std::string name;
  friend bool operator==(const Hello&, const Hello&) = default;
};
struct CreateRoom {
  friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
};
struct JoinRoom {
  std::string code;
  friend bool operator==(const JoinRoom&, const JoinRoom&) = default;
};
// The sender's own seat.
struct SetSeat {
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  bool ready = false;
  friend bool operator==(const SetSeat&, const SetSeat&) = default;
};
// A computer seat by its index among the room's computer seats: an index past the end adds one,
// faction 255 removes it.
struct SetAiSeat {
  std::uint8_t index = 0;
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  std::uint8_t level = 1;
  friend bool operator==(const SetAiSeat&, const SetAiSeat&) = default;
};
struct SetSettings {
  GameSettings settings;
  friend bool operator==(const SetSettings&, const SetSettings&) = default;
};
struct StartGame {
  friend bool operator==(const StartGame&, const StartGame&) = default;
};
// The local player's orders (and on the host, its computer seats'), for the room's next turn.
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
struct LeaveRoom {
  friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
};
}  // namespace client_msg

using ClientMsg =
    std::variant<client_msg::Hello, client_msg::CreateRoom, client_msg::JoinRoom,
                 client_msg::SetSeat, client_msg::SetAiSeat, client_msg::SetSettings,
                 client_msg::StartGame, client_msg::Commands, client_msg::Checksum,
                 client_msg::Chat, client_msg::LeaveRoom>;

// What the relay sends to a client. The variant's order is the wire tag.
namespace relay_msg {
struct Welcome {
  std::int32_t client_id = 0;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
// The whole lobby after a change.
struct RoomState {
  std::string code;
  std::int32_t host = 0;
  std::vector<LobbyPlayer> players;
  GameSettings settings;
  friend bool operator==(const RoomState&, const RoomState&) = default;
};
struct Error {
  std::string text;
  friend bool operator==(const Error&, const Error&) = default;
};
// The frozen player list and settings of the match, and the receiver's own slot in it.
struct GameStart {
  std::vector<LobbyPlayer> players;
  GameSettings settings;
  std::uint8_t slot = 0;
  friend bool operator==(const GameStart&, const GameStart&) = default;
};
// One numbered turn: every member applies the same commands at the same tick.
struct Turn {
  std::uint32_t turn = 0;
  std::vector<Command> commands;
  friend bool operator==(const Turn&, const Turn&) = default;
};
// The first check at which the members' state hashes differed.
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

using RelayMsg = std::variant<relay_msg::Welcome, relay_msg::RoomState, relay_msg::Error,
                              relay_msg::GameStart, relay_msg::Turn, relay_msg::Desync,
                              relay_msg::Chat>;

namespace net {
// A link's failure when the relay sends more than a match can use, whether the link or the match
// it serves found out: the connection ends rather than the game running out of memory.
inline constexpr std::string_view kFloodedStatus =
    "Connection lost: the relay sent more than the game can take";
}  // namespace net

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
  // The messages received since the last poll, in order; undecodable frames are already gone, and
  // every text a player may read has been through net::clean_text, so whatever reads a link shows
  // its texts as they are. A link may hand over a bounded share at a time (the network client
  // does): the rest comes with the next poll.
  virtual std::vector<RelayMsg> poll() = 0;
  virtual LinkStatus status() const = 0;
};

}  // namespace qv

// The relay's lobby rooms and lockstep matches: every rule of the game protocol, without sockets.
//
// The network side (server.cpp) owns connections and calls in here with the relay's one lock held;
// nothing in this file waits or does I/O. What a room sends goes into each member's `Mailbox`, a
// push that never blocks, so a slow client can never hold up a room or the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qv_net/messages.h"
#include "qv_relay/limits.h"
#include "qv_relay/lent_block.h"

namespace qv::relay {

using Frame = std::shared_ptr<const codec::Bytes>;

// One client's outgoing messages, in push order. Pushing after the connection has ended drops.
class Mailbox {
 public:
  virtual ~Mailbox() = default;
  virtual void push(Frame frame) = 0;
  // The client's room has started its match with the client in it.
  virtual void match_started() {}
};

inline constexpr std::size_t kLobbyCapacity = 8;
inline constexpr std::size_t kNameChars = 24;
inline constexpr std::size_t kChatChars = 200;
inline constexpr std::string_view kFixedCode = "HOMEZ";
// A Turn carries at most this many commands and about this many bytes of them (a WebSocket message
// stays far below the 1 MiB both ends accept); the rest waits for the next turn, in order.
inline constexpr std::size_t kTurnCommands = codec::kMaxListCommands;
inline constexpr std::size_t kTurnBytes = 512 * 1024;
// Commands waiting in one room beyond this much memory are dropped on arrival, so no client can
// grow a room without bound by sending faster than turns drain. Memory, not wire bytes: a 4-byte
// command takes over sixty bytes once decoded.
inline constexpr std::size_t kPendingMemory = 16 * 1024 * 1024;
// What the commands waiting in every room may hold together beyond each room's fair share
// (kFairShare, limits.h: a turn of the largest orders the game sends fits in it): past this, a
// command that would take its room further beyond its fair share is dropped on arrival too. A
// sender's allowance lets it burst a quarter of a megabyte of small commands, which decode to
// twenty times that, so thousands of rooms each taking their own cap would hold gigabytes.
inline constexpr std::size_t kPendingBeyondShares = 64 * 1024 * 1024;
// A check is forgotten once a report more than this many checks later arrives.
inline constexpr std::uint64_t kCheckWindow = 600;
// A room's next Turn is encoded into the block of its last once no member holds that (every
// member's socket has taken it, as they do long before the next pass), so that a running match
// allocates nothing for its turns; a block grown past this, for a turn of large orders, is left to
// its holders instead, so that an idle room does not keep it.
inline constexpr std::size_t kTurnBlockKept = 4096;

struct Seat {
  std::string name;
  std::shared_ptr<Mailbox> sender;
  std::int32_t client_id = 0;
  std::optional<std::uint8_t> slot;
  bool ready = false;
  bool connected = true;
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
};

struct AiSeat {
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  std::uint8_t level = 1;
};

struct Room {
  std::string code;
  std::vector<Seat> seats;
  std::vector<AiSeat> ai_seats;
  std::int32_t host = 0;
  bool started = false;
  GameSettings settings;
  std::deque<Command> pending;
  std::size_t pending_memory = 0;  // what `pending` occupies, as codec::held_bytes counts it
  std::size_t memory_cap = kPendingMemory;
  std::uint32_t turn = 0;
  std::vector<LobbyPlayer> players;  // frozen at the start
  std::map<std::uint32_t, std::vector<std::pair<std::int32_t, std::uint64_t>>> checksums;
  bool desync_reported = false;
  // The block the last Turn was encoded into, for the next one once no member holds it.
  LentBlock turn_block;
};

struct Relay {
  std::unordered_map<std::string, Room> rooms;
  std::unordered_map<std::int32_t, std::string> client_rooms;
  bool fixed_code = true;
  // What the rooms' waiting commands hold beyond their fair shares, and the most they may.
  std::size_t pending_beyond = 0;
  std::size_t pending_limit = kPendingBeyondShares;
};

// What the relay knows of one WebSocket client, held by its connection.
struct Client {
  std::int32_t id = 0;
  std::string name;
  bool hello = false;
  std::shared_ptr<Mailbox> out;
  // Why the connection must end after its queued replies, once it must.
  std::optional<std::string> close;
};

// A connection's client record with its default name.
Client new_client(std::int32_t id, std::shared_ptr<Mailbox> out);

// Handles one decoded message from `client`.
void handle(Relay& relay, Client& client, ClientMsg msg);
// The client leaves its room: before the start its seat goes, after it a Leave is queued.
void remove_client(Relay& relay, std::int32_t client_id);
// One ticker pass: a Turn for every started room, then rooms nobody is connected to are dropped.
void release_turns(Relay& relay);

Room* room_of_client(Relay& relay, std::int32_t client_id);
// Random bits for room codes, from a cryptographic source: a code is all it takes to join a room,
// so none may be guessed from another, from a client id or from the time.
std::uint32_t random_code_bits();
// A code no room of `relay` has: five symbols of an alphabet without I, O, 0 or 1, from `draw`,
// drawn again for every candidate taken already. It never equals the fixed code, which holds an O.
std::string new_room_code(const Relay& relay,
                          const std::function<std::uint32_t()>& draw = random_code_bits);
std::vector<LobbyPlayer> player_list(const Room& room);
void send_to_members(const Room& room, const RelayMsg& msg);
void send_to_members(const Room& room, const Frame& frame);
void broadcast_state(const Room& room);
std::vector<std::uint8_t> ai_slots(std::span<const LobbyPlayer> players);
void prune_empty_rooms(Relay& relay);
bool accepts_command(const Command& command, std::uint8_t slot, bool host,
                     std::span<const std::uint8_t> ai_slots);
void queue_commands(Relay& relay, Room& room, std::int32_t sender, std::vector<Command> commands);
void record_checksum(Room& room, std::int32_t sender, std::uint32_t check, std::uint64_t hash);

// The first `n` characters (code points) of valid UTF-8 text.
std::string cut_chars(std::string text, std::size_t n);

}  // namespace qv::relay

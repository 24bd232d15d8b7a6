// The relay's rooms: lobby rules, the game start, turns, Leave commands and checksum comparison.
#include "qv_relay/rooms.h"

#include <openssl/rand.h>

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "qv_base/text.h"
#include "qv_base/utf8.h"
#include "qv_net/turns.h"

namespace qv::relay {

namespace {

// Indexed by an AI seat's level, which set_ai_seat keeps below kAiLevelCount. The names stand in
// level order, and a level added without a name here would leave a null pointer for player_list to
// format.
constexpr const char* kLevelNames[kAiLevelCount] = {"Easy", "Normal", "Hard", "Neural",
                                                     "Garrison"};
// Higher numbers from a client are cut down to these, not refused.
constexpr std::uint8_t kMaxFaction = 6;
constexpr std::uint8_t kMaxTeam = 7;

// Does nothing for a seat or client without a mailbox, and drops a message that cannot be encoded.
void send_to(const std::shared_ptr<Mailbox>& box, const RelayMsg& msg) {
  if (!box) return;
  if (auto bytes = codec::encode_relay_msg(msg)) {
    box->push(std::make_shared<const codec::Bytes>(std::move(*bytes)));
  }
}

void reply_error(const Client& client, std::string text) {
  send_to(client.out, relay_msg::Error{std::move(text)});
}

// Only the relay makes a Leave: accepts_command turns away those that clients send, so nobody can
// make another player leave.
Command leave_of(std::uint8_t slot) { return Command{{}, cmd::Leave{}, slot}; }

// What a room's waiting commands hold beyond its fair share.
std::size_t pending_beyond(const Room& room) {
  // The comparison comes first because the unsigned subtraction would wrap for a room below its
  // share.
  return room.pending_memory > kFairShare ? room.pending_memory - kFairShare : 0;
}

// Changes what the room's waiting commands hold, and the relay's count of what all rooms hold
// beyond their fair shares with it.
void hold_pending(Relay& relay, Room& room, std::size_t now_held) {
  // The old excess goes out before the change and the new one comes in after it, so the relay's
  // count stays the sum over its rooms. With a fair share of 100, a room going from 80 to 130
  // takes out 0 and adds 30; going back to 90 takes out 30 and adds 0. Setting pending_memory
  // anywhere else would break that sum.
  relay.pending_beyond -= pending_beyond(room);
  room.pending_memory = now_held;
  relay.pending_beyond += pending_beyond(room);
}

// A Leave is queued even past the memory caps: the other peers must learn of it.
void queue_leave(Relay& relay, Room& room, std::uint8_t slot) {
  // Measured with held_bytes, as release_turns does when it takes the command out again.
  const std::size_t size = codec::held_bytes(room.pending.emplace_back(leave_of(slot)));
  hold_pending(relay, room, room.pending_memory + size);
}

// Room codes are typed by people: white space around them goes, letters count in any case. Codes
// themselves are ASCII, so ASCII case folding finds every room there is.
std::string normalise_code(std::string_view text) {
  std::string code(trim_space(text));
  for (char& ch : code) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return code;
}

// The seat has no slot yet: start_game gives it one.
Seat new_seat(const Client& client, std::uint8_t faction, std::uint8_t team) {
  Seat s;
  s.name = client.name;
  s.sender = client.out;
  s.client_id = client.id;
  s.faction = faction;
  s.team = team;
  return s;
}

bool has_seat(const Room& room, std::int32_t client_id) {
  return std::any_of(room.seats.begin(), room.seats.end(),
                     [&](const Seat& s) { return s.client_id == client_id; });
}

void create_room(Relay& relay, Client& client) {
  // A client sits in one room at a time, so it leaves its present one first.
  remove_client(relay, client.id);
  // A room whose last member has just left keeps its code until prune_empty_rooms runs; until then
  // a new room gets a drawn code.
  const bool fixed = relay.fixed_code && !relay.rooms.contains(std::string(kFixedCode));
  Room room;
  room.code = fixed ? std::string(kFixedCode) : new_room_code(relay);
  room.seats.push_back(new_seat(client, 0, 0));
  room.host = client.id;
  // Copied because the room is moved into the map before the client's entry is written.
  const std::string code = room.code;
  broadcast_state(room);
  relay.rooms.emplace(code, std::move(room));
  relay.client_rooms[client.id] = code;
}

void join_room(Relay& relay, Client& client, std::string_view typed) {
  // Leaving comes before any check, so a client whose join is refused below is in no room
  // afterwards.
  remove_client(relay, client.id);
  std::string code = normalise_code(typed);
  // A blank code means the only room there is. With none or several, the lookup below fails and
  // the client is told so.
  if (code.empty() && relay.rooms.size() == 1) code = relay.rooms.begin()->first;
  const auto it = relay.rooms.find(code);
  if (it == relay.rooms.end()) return reply_error(client, fmt::format("No game with code {}", code));
  Room& room = it->second;
  if (room.started) return reply_error(client, "That game has already started");
  const auto connected = static_cast<std::size_t>(std::count_if(
      room.seats.begin(), room.seats.end(), [](const Seat& s) { return s.connected; }));
  if (connected + room.ai_seats.size() >= kLobbyCapacity) return reply_error(client, "Lobby is full");
  // The seats taken so far choose the newcomer's defaults: with 2 seated it gets faction 2 and
  // team 0, with 7 seated faction 0 and team 1.
  const auto n = room.seats.size();
  room.seats.push_back(new_seat(client, static_cast<std::uint8_t>(n % 7),
                                static_cast<std::uint8_t>(n % 2)));
  // The last member of a lobby may have left moments ago: the room then has no host among its
  // seats, and whoever arrives takes charge of it.
  if (!has_seat(room, room.host) || room.seats.size() == 1) room.host = client.id;
  broadcast_state(room);
  relay.client_rooms[client.id] = code;
}

void set_ai_seat(Room& room, const client_msg::SetAiSeat& m) {
  auto& ai = room.ai_seats;
  // Faction 9 becomes 6, for example. The removal mark 255 must therefore be looked for in the
  // message, as this seat no longer shows it.
  const AiSeat seat{std::min(m.faction, kMaxFaction), std::min(m.team, kMaxTeam),
                    std::min<std::uint8_t>(m.level, kAiLevelCount - 1)};
  if (m.faction == 255) {
    // The AI seats after the erased one move down by one index.
    if (m.index < ai.size()) ai.erase(ai.begin() + m.index);
  } else if (m.index < ai.size()) {
    ai[m.index] = seat;
  } else if (room.seats.size() + ai.size() < kLobbyCapacity) {
    ai.push_back(seat);
  }
  broadcast_state(room);
}

// Fixes the players and their slots for the whole match, then tells each member the list and its
// own slot. The slots must all be given before the second loop reads them.
void start_game(Room& room, const Client& client) {
  std::vector<LobbyPlayer> players = player_list(room);
  if (players.size() < 2) return reply_error(client, "Need at least two players (add an AI)");
  room.started = true;
  // Kept because player_list would number the slots anew once somebody has left; ai_slots must go
  // on finding the numbers the match began with.
  room.players = players;
  for (Seat& seat : room.seats) {
    // Computer players are passed over: they all carry client id 0, so an id alone does not tell
    // whose entry it is.
    const auto it = std::find_if(players.begin(), players.end(), [&](const LobbyPlayer& p) {
      return !p.computer() && p.client_id == seat.client_id;
    });
    if (it != players.end()) seat.slot = it->slot;
  }
  for (const Seat& seat : room.seats) {
    if (!seat.slot || !seat.sender) continue;
    seat.sender->match_started();
    send_to(seat.sender, relay_msg::GameStart{players, room.settings, *seat.slot});
  }
}

// The host of a room still in its lobby, or nothing.
Room* hosted_lobby(Relay& relay, const Client& client) {
  // Requests from anyone else, or once the game has started, are ignored without an answer.
  Room* room = room_of_client(relay, client.id);
  if (!room || room->host != client.id || room->started) return nullptr;
  return room;
}

}  // namespace

// Counts decoded characters but cuts at a byte offset, so no character is split: "éa" cut to 1
// keeps the two bytes of "é". A text of n characters or fewer comes back whole.
std::string cut_chars(std::string text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    i += decode_utf8(text, i).length;
  }
  text.resize(i);
  return text;
}

Client new_client(std::int32_t id, std::shared_ptr<Mailbox> out) {
  Client c;
  c.id = id;
  c.name = fmt::format("Player {}", id);
  c.out = std::move(out);
  send_to(c.out, relay_msg::Welcome{id});
  return c;
}

void handle(Relay& relay, Client& client, ClientMsg msg) {
  // Until a Hello of the right version has come, everything else is dropped unanswered.
  if (!client.hello && !std::holds_alternative<client_msg::Hello>(msg)) return;
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, client_msg::Hello>) {
          if (m.version != net::PROTOCOL_VERSION) {
            // `hello` stays false here, so whatever else this client sends is still ignored.
            client.close = fmt::format("Version mismatch: relay {}, game {}. Update the game.",
                                       net::PROTOCOL_VERSION, m.version);
            reply_error(client, *client.close);
            return;
          }
          // Control characters go first, so that they do not use up the name's length.
          client.name = cut_chars(without_controls(m.name), kNameChars);
          client.hello = true;
        } else if constexpr (std::is_same_v<T, client_msg::CreateRoom>) {
          create_room(relay, client);
        } else if constexpr (std::is_same_v<T, client_msg::JoinRoom>) {
          join_room(relay, client, m.code);
        } else if constexpr (std::is_same_v<T, client_msg::SetSeat>) {
          Room* room = room_of_client(relay, client.id);
          if (!room) return;
          for (Seat& s : room->seats) {
            if (s.client_id != client.id) continue;
            s.faction = std::min(m.faction, kMaxFaction);
            s.team = std::min(m.team, kMaxTeam);
            s.ready = m.ready;
            break;
          }
          broadcast_state(*room);
        } else if constexpr (std::is_same_v<T, client_msg::SetAiSeat>) {
          if (Room* room = hosted_lobby(relay, client)) set_ai_seat(*room, m);
        } else if constexpr (std::is_same_v<T, client_msg::SetSettings>) {
          if (Room* room = hosted_lobby(relay, client)) {
            // 0 systems become 1 and 20 become 12; a command limit of 1000 becomes 400. Any seed
            // will do.
            room->settings = {std::clamp<std::uint8_t>(m.settings.systems, 1, 12), m.settings.seed,
                              std::clamp<std::uint16_t>(m.settings.command_limit, 50, 400)};
            broadcast_state(*room);
          }
        } else if constexpr (std::is_same_v<T, client_msg::StartGame>) {
          if (Room* room = hosted_lobby(relay, client)) start_game(*room, client);
        } else if constexpr (std::is_same_v<T, client_msg::Commands>) {
          if (Room* room = room_of_client(relay, client.id)) {
            queue_commands(relay, *room, client.id, std::move(m.commands));
          }
        } else if constexpr (std::is_same_v<T, client_msg::Checksum>) {
          if (Room* room = room_of_client(relay, client.id)) {
            record_checksum(*room, client.id, m.check, m.hash);
          }
        } else if constexpr (std::is_same_v<T, client_msg::Chat>) {
          if (Room* room = room_of_client(relay, client.id)) {
            // The sender is a member too and gets its own line back.
            send_to_members(*room, relay_msg::Chat{client.name,
                                                   cut_chars(without_controls(m.text), kChatChars)});
          }
        } else if constexpr (std::is_same_v<T, client_msg::LeaveRoom>) {
          remove_client(relay, client.id);
        }
      },
      msg);
}

// Null when the client is in no room, or its entry names one that is gone. The pointer must not be
// used once the room may have been erased.
Room* room_of_client(Relay& relay, std::int32_t client_id) {
  const auto c = relay.client_rooms.find(client_id);
  if (c == relay.client_rooms.end()) return nullptr;
  const auto r = relay.rooms.find(c->second);
  return r == relay.rooms.end() ? nullptr : &r->second;
}

std::uint32_t random_code_bits() {
  std::uint32_t bits = 0;
  // OpenSSL draws from the system's own source, which fails only before the system has gathered
  // its first entropy at boot: the code is then guessable, but still a code.
  (void)RAND_bytes(reinterpret_cast<unsigned char*>(&bits), sizeof bits);
  return bits;
}

std::string new_room_code(const Relay& relay, const std::function<std::uint32_t()>& draw) {
  // 32 characters, so five bits pick one and a code uses 25 bits. I, O, 0 and 1 are left out, so
  // no draw can give "HOMEZ".
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (std::uint32_t tries = 0;; ++tries) {
    // An odd step on each try changes nothing of a random draw, but walks a stuck source through
    // every code, so that the search ends whatever the source does.
    std::uint32_t bits = draw() + tries * 0x9E3779B9u;
    std::string code;
    // The lowest five bits give the first character: 33 is 1 + 32, which gives "BBAAA".
    for (int i = 0; i < 5; ++i, bits >>= 5) code.push_back(kAlphabet[bits & 31]);
    if (!relay.rooms.contains(code)) return code;
  }
}

// Numbers slots without gaps, connected people first and then the AIs: with the second of three
// people gone and one AI, they are 0, 1 and 2.
std::vector<LobbyPlayer> player_list(const Room& room) {
  std::vector<LobbyPlayer> list;
  for (const Seat& s : room.seats) {
    if (!s.connected) continue;
    list.push_back(LobbyPlayer{static_cast<std::uint8_t>(list.size()), s.name, s.faction, s.team,
                               kNoAiLevel, s.ready, s.client_id});
  }
  for (const AiSeat& a : room.ai_seats) {
    list.push_back(LobbyPlayer{static_cast<std::uint8_t>(list.size()),
                               fmt::format("AI ({})", kLevelNames[a.level]), a.faction, a.team,
                               a.level, true, 0});
  }
  return list;
}

void send_to_members(const Room& room, const RelayMsg& msg) {
  if (auto bytes = codec::encode_relay_msg(msg)) {
    // One encoded frame is shared by all the members' mailboxes.
    send_to_members(room, std::make_shared<const codec::Bytes>(std::move(*bytes)));
  }
}

void send_to_members(const Room& room, const Frame& frame) {
  for (const Seat& s : room.seats) {
    // A started room keeps the seats of those who left, which must get nothing more.
    if (s.connected && s.sender) s.sender->push(frame);
  }
}

void broadcast_state(const Room& room) {
  send_to_members(room, relay_msg::RoomState{room.code, room.host, player_list(room), room.settings});
}

std::vector<std::uint8_t> ai_slots(std::span<const LobbyPlayer> players) {
  std::vector<std::uint8_t> slots;
  for (const LobbyPlayer& p : players) {
    if (p.computer()) slots.push_back(p.slot);
  }
  return slots;
}

// In a lobby the seat simply goes. In a started game it stays, marked as gone, and the others
// learn of it through a Leave in the turn stream. Calling this for a client in no room does
// nothing.
void remove_client(Relay& relay, std::int32_t client_id) {
  const auto entry = relay.client_rooms.find(client_id);
  if (entry == relay.client_rooms.end()) return;
  const auto it = relay.rooms.find(entry->second);
  // The room is looked up first, since this ends the entry that holds its code.
  relay.client_rooms.erase(entry);
  if (it == relay.rooms.end()) return;
  Room& room = it->second;
  if (!room.started) {
    std::erase_if(room.seats, [&](const Seat& s) { return s.client_id == client_id; });
    // The longest seated of those left takes over.
    if (room.host == client_id && !room.seats.empty()) room.host = room.seats.front().client_id;
    broadcast_state(room);
    return;
  }
  const auto seat = std::find_if(room.seats.begin(), room.seats.end(),
                                 [&](const Seat& s) { return s.client_id == client_id; });
  if (seat == room.seats.end()) return;
  seat->connected = false;
  if (seat->slot) queue_leave(relay, room, *seat->slot);
  // Only the host may command the AI players, and a started game gets no new host, so they leave
  // with it.
  if (room.host == client_id) {
    for (const std::uint8_t slot : ai_slots(room.players)) queue_leave(relay, room, slot);
  }
}

void prune_empty_rooms(Relay& relay) {
  std::erase_if(relay.rooms, [&](const auto& entry) {
    const auto& seats = entry.second.seats;
    const bool empty =
        std::none_of(seats.begin(), seats.end(), [](const Seat& s) { return s.connected; });
    // The room's excess must go with it, or it would count against the other rooms' limit for
    // good.
    if (empty) relay.pending_beyond -= pending_beyond(entry.second);
    return empty;
  });
}

namespace {

// The room's Turn, encoded once for all its members. Every member's socket takes it long before
// the next pass, so the next one reuses its block and a running match allocates nothing for its
// turns; a block still held (a member has fallen behind) or grown large is left to its holders.
Frame encode_turn(Room& room, const relay_msg::Turn& turn) {
  if (!codec::encode_relay_msg(turn, room.turn_block.next(kTurnBlockKept))) return nullptr;
  return room.turn_block.lend();
}

}  // namespace

void release_turns(Relay& relay) {
  for (auto& [code, room] : relay.rooms) {
    if (!room.started) continue;
    // A turn goes out on each pass even when no command waits.
    relay_msg::Turn turn{room.turn, {}};
    std::size_t bytes = 0;
    while (!room.pending.empty() && turn.commands.size() < kTurnCommands) {
      const std::size_t size = codec::wire_size(room.pending.front());
      // The first command goes whatever its size, or one larger than kTurnBytes would block the
      // queue for ever. With a limit of 1000 and sizes 600, 300 and 200, the first two go and the
      // third waits for the next turn.
      if (!turn.commands.empty() && bytes + size > kTurnBytes) break;
      bytes += size;
      // Measured before the move below empties the command; the min keeps the count from wrapping
      // below zero.
      hold_pending(relay, room,
                   room.pending_memory -
                       std::min(room.pending_memory, codec::held_bytes(room.pending.front())));
      turn.commands.push_back(std::move(room.pending.front()));
      room.pending.pop_front();
    }
    if (const Frame frame = encode_turn(room, turn)) send_to_members(room, frame);
    ++room.turn;
  }
  // After the loop, since erasing rooms inside it could invalidate its iterator.
  prune_empty_rooms(relay);
}

bool accepts_command(const Command& command, std::uint8_t slot, bool host,
                     std::span<const std::uint8_t> ai) {
  if (std::holds_alternative<cmd::Leave>(command.kind)) return false;
  if (command.player == slot) return true;
  // A host in slot 0 with AIs in slots 2 and 3 may command 0, 2 and 3, but not 1.
  return host && std::find(ai.begin(), ai.end(), command.player) != ai.end();
}

void queue_commands(Relay& relay, Room& room, std::int32_t sender, std::vector<Command> commands) {
  if (!room.started) return;
  const auto seat = std::find_if(room.seats.begin(), room.seats.end(),
                                 [&](const Seat& s) { return s.client_id == sender; });
  if (seat == room.seats.end() || !seat->slot) return;
  const std::vector<std::uint8_t> ai = ai_slots(room.players);
  const bool host = sender == room.host;
  for (Command& c : commands) {
    if (!accepts_command(c, *seat->slot, host, ai)) continue;
    const std::size_t size = codec::held_bytes(c);
    // Returns instead of skipping, so that no later, smaller command overtakes one that did not
    // fit. Those queued before it stay.
    if (room.pending_memory + size > room.memory_cap) return;
    // The part of this command beyond the fair share. With a share of 100, a command of 30 adds 20
    // to a room holding 90, and all 30 to one holding 150.
    const std::size_t more_beyond = std::min(size, room.pending_memory + size > kFairShare
                                                       ? room.pending_memory + size - kFairShare
                                                       : 0);
    // A command within the room's fair share passes even when other rooms have used up the relay's
    // limit.
    if (more_beyond > 0 && relay.pending_beyond + more_beyond > relay.pending_limit) return;
    hold_pending(relay, room, room.pending_memory + size);
    room.pending.push_back(std::move(c));
  }
}

void record_checksum(Room& room, std::int32_t sender, std::uint32_t check, std::uint64_t hash) {
  // A report for a state no turn has reached yet is a lie or a bug; it could also push every
  // honest entry out of the window below.
  if (static_cast<std::uint64_t>(check) * net::kTurnsPerCheck > room.turn) return;
  // Counted anew at each report, so that players who have left are not waited for.
  const auto expected = static_cast<std::size_t>(std::count_if(
      room.seats.begin(), room.seats.end(), [](const Seat& s) { return s.connected && s.slot; }));
  auto& reports = room.checksums[check];
  reports.emplace_back(sender, hash);
  if (reports.size() >= expected) {
    // Comparing with the first is enough: if all equal it, they equal each other.
    const bool differ = std::any_of(reports.begin(), reports.end(),
                                    [&](const auto& r) { return r.second != reports.front().second; });
    // A room is told of a desync once, however many later checks differ.
    if (differ && !room.desync_reported) {
      room.desync_reported = true;
      send_to_members(room, relay_msg::Desync{check});
    }
    // Ends the list that `reports` refers to, so it must come after its last use.
    room.checksums.erase(check);
  }
  std::erase_if(room.checksums, [&](const auto& e) {
    // Adding on the left in 64 bits avoids a subtraction that would wrap for early checks. With a
    // window of 10, a report for check 15 drops check 4 and keeps 5.
    return static_cast<std::uint64_t>(e.first) + kCheckWindow < check;
  });
}

}  // namespace qv::relay

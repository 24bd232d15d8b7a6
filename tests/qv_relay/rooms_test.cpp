// Room rules without sockets: codes, joins, seats, host rules, the start, turns, Leave, checksums.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>

#include "qv_relay/rooms.h"

namespace qv::relay::room_rules {
namespace {

// Records what a client was sent, decoded.
class Inbox : public Mailbox {
 public:
  void push(Frame frame) override { got.push_back(*codec::decode_relay_msg(*frame)); }
  template <typename T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const RelayMsg& m : got) {
      if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
  }
  template <typename T>
  T last() const {
    auto v = all<T>();
    EXPECT_FALSE(v.empty());
    return v.empty() ? T{} : v.back();
  }
  std::vector<RelayMsg> got;
};

struct Member {
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  Client client;
};

struct Fixture {
  Relay relay;
  std::deque<Member> members;  // references stay valid as members arrive

  Member& connect(std::int32_t id, std::string name = "") {
    Member& m = members.emplace_back();
    m.client = new_client(id, m.inbox);
    send(m, client_msg::Hello{net::PROTOCOL_VERSION, name.empty() ? m.client.name : name});
    return m;
  }
  void send(Member& m, ClientMsg msg) { handle(relay, m.client, std::move(msg)); }
  Room& room(const std::string& code) { return relay.rooms.at(code); }
};

Command move_of(std::uint8_t player) {
  return Command{{}, cmd::Move{false, false, 0, Fixed::from_int(1), Fixed::from_int(2)}, player};
}

// The fixed code first; then codes no one can work out from anything they see: the same client
// on two relays gets two codes, and every symbol turns up in every place. A code taken already is
// drawn again, even from a source that gives the same bits each time.
TEST(RelayRooms, CodesFixedFirstThenUnpredictable) {
  Fixture f;
  Member& a = f.connect(1);
  f.send(a, client_msg::CreateRoom{});
  EXPECT_EQ(a.inbox->last<relay_msg::RoomState>().code, "HOMEZ");
  Member& b = f.connect(2);
  f.send(b, client_msg::CreateRoom{});
  Fixture other;
  other.relay.fixed_code = false;
  Member& same_id = other.connect(2);
  other.send(same_id, client_msg::CreateRoom{});
  const std::string code = b.inbox->last<relay_msg::RoomState>().code;
  EXPECT_NE(code, same_id.inbox->last<relay_msg::RoomState>().code);

  constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::array<std::set<char>, 5> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string c = new_room_code(Relay{});
    ASSERT_EQ(c.size(), 5u);
    ASSERT_EQ(c.find_first_not_of(kAlphabet), std::string::npos) << c;
    for (std::size_t at = 0; at < 5; ++at) seen[at].insert(c[at]);
  }
  for (const auto& symbols : seen) EXPECT_EQ(symbols.size(), kAlphabet.size());

  const auto stuck = [] { return std::uint32_t{0}; };
  Relay probe;
  const std::string first = new_room_code(probe, stuck);
  EXPECT_EQ(first, "AAAAA");
  probe.rooms[first];
  const std::string second = new_room_code(probe, stuck);
  EXPECT_NE(second, first);
  probe.rooms[second];
  EXPECT_NE(new_room_code(probe, stuck), second);

  // Once HOMEZ is pruned, the next new room gets it again.
  f.send(a, client_msg::LeaveRoom{});
  prune_empty_rooms(f.relay);
  Member& c = f.connect(3);
  f.send(c, client_msg::CreateRoom{});
  EXPECT_EQ(c.inbox->last<relay_msg::RoomState>().code, "HOMEZ");
}

TEST(RelayRooms, JoinRulesSeatsAndErrors) {
  Fixture f;
  Member& host = f.connect(1, "An extremely long player name indeed");
  EXPECT_EQ(host.client.name, "An extremely long player");  // 24 characters
  f.send(host, client_msg::CreateRoom{});
  Member& b = f.connect(2);
  f.send(b, client_msg::JoinRoom{" homez\t"});
  Member& c = f.connect(3);
  f.send(c, client_msg::JoinRoom{""});  // the only room
  const auto state = c.inbox->last<relay_msg::RoomState>();
  ASSERT_EQ(state.players.size(), 3u);
  EXPECT_EQ(state.host, 1);
  EXPECT_EQ((std::pair{state.players[1].faction, state.players[1].team}), (std::pair<std::uint8_t, std::uint8_t>{1, 1}));
  EXPECT_EQ((std::pair{state.players[2].faction, state.players[2].team}), (std::pair<std::uint8_t, std::uint8_t>{2, 0}));

  Member& d = f.connect(4);
  f.send(d, client_msg::JoinRoom{"zzzzz"});
  EXPECT_EQ(d.inbox->last<relay_msg::Error>().text, "No game with code ZZZZZ");
  f.send(d, client_msg::CreateRoom{});
  f.send(d, client_msg::LeaveRoom{});
  f.relay.rooms[new_room_code(f.relay)];  // two rooms now: an empty code finds none
  f.send(d, client_msg::JoinRoom{"  "});
  EXPECT_EQ(d.inbox->last<relay_msg::Error>().text, "No game with code ");

  // Three players and five computer seats fill the lobby; a sixth computer seat is refused.
  for (std::uint8_t i = 0; i < 6; ++i) f.send(host, client_msg::SetAiSeat{i, 9, 9, 3});
  auto full = host.inbox->last<relay_msg::RoomState>();
  ASSERT_EQ(full.players.size(), 8u);
  EXPECT_EQ(full.players[3].name, "AI (Neural)");
  EXPECT_EQ((std::pair{full.players[3].faction, full.players[3].team}), (std::pair<std::uint8_t, std::uint8_t>{6, 7}));
  EXPECT_EQ(full.players[3].client_id, 0);
  EXPECT_TRUE(full.players[3].ready);
  f.send(d, client_msg::JoinRoom{"HOMEZ"});
  EXPECT_EQ(d.inbox->last<relay_msg::Error>().text, "Lobby is full");
  // Computer seats are changed and removed by index.
  f.send(host, client_msg::SetAiSeat{0, 2, 1, 0});
  f.send(host, client_msg::SetAiSeat{4, 255, 0, 0});
  full = host.inbox->last<relay_msg::RoomState>();
  ASSERT_EQ(full.players.size(), 7u);
  EXPECT_EQ(full.players[3].name, "AI (Easy)");
  // Settings are clamped; a non-host changes nothing and hears nothing.
  f.send(host, client_msg::SetSettings{{0, 5, 20}});
  EXPECT_EQ(host.inbox->last<relay_msg::RoomState>().settings, (GameSettings{1, 5, 50}));
  f.send(host, client_msg::SetSettings{{40, 5, 1000}});
  EXPECT_EQ(host.inbox->last<relay_msg::RoomState>().settings, (GameSettings{12, 5, 400}));
  const std::size_t heard = b.inbox->got.size();
  f.send(b, client_msg::SetSettings{{3, 3, 100}});
  f.send(b, client_msg::SetAiSeat{0, 1, 1, 1});
  f.send(b, client_msg::StartGame{});
  EXPECT_EQ(b.inbox->got.size(), heard);
  // Chat goes to every member, the sender included, cut to 200 characters.
  f.send(b, client_msg::Chat{std::string(250, 'x')});
  EXPECT_EQ(host.inbox->last<relay_msg::Chat>().text.size(), 200u);
  EXPECT_EQ(b.inbox->last<relay_msg::Chat>().name, "Player 2");
}

TEST(RelayRooms, NothingBeforeHelloAndVersionMismatch) {
  Fixture f;
  Member m;
  m.client = new_client(7, m.inbox);
  f.send(m, client_msg::CreateRoom{});
  EXPECT_TRUE(f.relay.rooms.empty());
  f.send(m, client_msg::Hello{11, "Old"});
  EXPECT_EQ(m.inbox->last<relay_msg::Error>().text,
            "Version mismatch: relay 12, game 11. Update the game.");
  EXPECT_EQ(m.client.close, "Version mismatch: relay 12, game 11. Update the game.");
  EXPECT_EQ(std::get<relay_msg::Welcome>(m.inbox->got.front()).client_id, 7);
}

TEST(RelayRooms, HostPassesOnAndAJoinerTakesAHostlessRoom) {
  Fixture f;
  Member& a = f.connect(1);
  f.send(a, client_msg::CreateRoom{});
  Member& b = f.connect(2);
  f.send(b, client_msg::JoinRoom{"HOMEZ"});
  f.send(a, client_msg::LeaveRoom{});
  EXPECT_EQ(b.inbox->last<relay_msg::RoomState>().host, 2);
  f.send(b, client_msg::LeaveRoom{});  // the room is empty until the next pruning
  Member& c = f.connect(3);
  f.send(c, client_msg::JoinRoom{"HOMEZ"});
  EXPECT_EQ(c.inbox->last<relay_msg::RoomState>().host, 3);
  f.send(c, client_msg::SetAiSeat{0, 1, 1, 1});
  EXPECT_EQ(c.inbox->last<relay_msg::RoomState>().players.size(), 2u);
}

struct Match : Fixture {
  Member* host;
  Member* guest;
  Match() {
    host = &connect(1);
    send(*host, client_msg::CreateRoom{});
    guest = &connect(2);
    send(*guest, client_msg::JoinRoom{"HOMEZ"});
    send(*host, client_msg::SetAiSeat{0, 3, 1, 3});
    send(*host, client_msg::SetAiSeat{1, 4, 1, 2});
    send(*host, client_msg::StartGame{});
  }
  std::vector<relay_msg::Turn> turns(Member& m) { return m.inbox->all<relay_msg::Turn>(); }
};

TEST(RelayRooms, StartGivesEveryMemberItsSlot) {
  Fixture f;
  Member& a = f.connect(1);
  f.send(a, client_msg::CreateRoom{});
  f.send(a, client_msg::StartGame{});
  EXPECT_EQ(a.inbox->last<relay_msg::Error>().text, "Need at least two players (add an AI)");
  Match m;
  const auto start = m.guest->inbox->last<relay_msg::GameStart>();
  EXPECT_EQ(start.slot, 1);
  EXPECT_EQ(m.host->inbox->last<relay_msg::GameStart>().slot, 0);
  ASSERT_EQ(start.players.size(), 4u);
  EXPECT_EQ(start.players[2].ai_level, 3);
  Member& late = m.connect(3);
  m.send(late, client_msg::JoinRoom{"HOMEZ"});
  EXPECT_EQ(late.inbox->last<relay_msg::Error>().text, "That game has already started");
  // A seat change after the start is broadcast but the match's list stays frozen.
  m.send(*m.guest, client_msg::SetSeat{5, 5, true});
  EXPECT_EQ(m.room("HOMEZ").players[1].faction, start.players[1].faction);
}

TEST(RelayRooms, TurnsCarryOnlyWhatTheSenderMayCommand) {
  Match m;
  m.send(*m.guest, client_msg::Commands{{move_of(1), move_of(0), move_of(2),
                                         Command{{}, cmd::Leave{}, 1}, move_of(1)}});
  m.send(*m.host, client_msg::Commands{{move_of(2), move_of(3), move_of(1), move_of(0)}});
  release_turns(m.relay);
  release_turns(m.relay);
  const auto turns = m.turns(*m.guest);
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].turn, 0u);
  EXPECT_EQ(turns[1].turn, 1u);
  const std::vector<std::uint8_t> players = [&] {
    std::vector<std::uint8_t> p;
    for (const Command& c : turns[0].commands) p.push_back(c.player);
    return p;
  }();
  EXPECT_EQ(players, (std::vector<std::uint8_t>{1, 1, 2, 3, 0}));
  EXPECT_TRUE(turns[1].commands.empty());
  EXPECT_EQ(m.turns(*m.host), turns);
}

TEST(RelayRooms, ALongBacklogIsReleasedInOrderAcrossTurns) {
  Match m;
  std::vector<Command> many(70000, move_of(1));
  for (std::size_t i = 0; i < many.size(); ++i) many[i].units = {{static_cast<std::uint32_t>(i), 1}};
  m.send(*m.guest, client_msg::Commands{many});
  release_turns(m.relay);
  release_turns(m.relay);
  std::vector<Command> got;
  for (const auto& t : m.turns(*m.host)) {
    EXPECT_LE(t.commands.size(), kTurnCommands);
    got.insert(got.end(), t.commands.begin(), t.commands.end());
  }
  EXPECT_GT(m.turns(*m.host)[1].commands.size(), 0u);
  ASSERT_LE(got.size(), many.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), many.begin()));
  // Byte budget: commands this large go a few per turn.
  Command big = move_of(1);
  big.units.assign(codec::kMaxUnits, EntityId{1, 1});
  m.send(*m.guest, client_msg::Commands{std::vector<Command>(40, big)});
  while (!m.room("HOMEZ").pending.empty()) release_turns(m.relay);
  for (const auto& t : m.turns(*m.host)) {
    std::size_t bytes = 0;
    for (const Command& c : t.commands) bytes += codec::wire_size(c);
    EXPECT_LE(bytes, kTurnBytes);
  }
}

// Keeps the frames it is given, as a member's queue does until its socket has taken them.
struct Holding : Mailbox {
  void push(Frame frame) override { frames.push_back(std::move(frame)); }
  std::vector<Frame> frames;
};

// A match running in `relay` with `member` alone in it, in slot 0.
Room& running_match(Relay& relay, const std::shared_ptr<Mailbox>& member) {
  Room& room = relay.rooms["HOMEZ"];
  room.started = true;
  Seat& seat = room.seats.emplace_back();
  seat.sender = member;
  seat.client_id = 1;
  seat.slot = 0;
  return room;
}

// A running match's turns are encoded into one block again and again once its members' sockets
// have taken the last, and never into a block a member still holds.
TEST(RelayRooms, TurnsReuseTheirBlockOnceNoMemberHoldsIt) {
  const auto member = std::make_shared<Holding>();
  Relay relay;
  running_match(relay, member);
  const auto turn_of = [](const Frame& f) {
    return std::get<relay_msg::Turn>(*codec::decode_relay_msg(*f)).turn;
  };
  release_turns(relay);
  release_turns(relay);  // the first is still held
  ASSERT_EQ(member->frames.size(), 2u);
  EXPECT_NE(member->frames[0].get(), member->frames[1].get());
  EXPECT_EQ(turn_of(member->frames[0]), 0u);
  const codec::Bytes* block = member->frames[1].get();
  member->frames.clear();  // written
  release_turns(relay);
  ASSERT_EQ(member->frames.size(), 1u);
  EXPECT_EQ(member->frames[0].get(), block);
  EXPECT_EQ(turn_of(member->frames[0]), 2u);
}

// A flood of commands fills a room only up to the memory they really occupy once decoded, cheap
// ones and ones with long unit lists alike; a leaver's Leave still gets in, and releasing the
// turns gives the room its allowance back.
TEST(RelayRooms, WaitingCommandsStayInsideTheRoomsMemoryCap) {
  Match m;
  Room& room = m.room("HOMEZ");
  room.memory_cap = 64 * 1024;
  Command fat = move_of(1);
  fat.units.assign(100, EntityId{1, 1});
  for (const Command& each : {Command{{}, cmd::Stop{}, 1}, fat}) {
    m.send(*m.guest, client_msg::Commands{std::vector<Command>(5000, each)});
    std::size_t held = 0;
    for (const Command& c : room.pending) held += sizeof(Command) + c.units.capacity() * sizeof(EntityId);
    EXPECT_LE(held, room.memory_cap);
    EXPECT_GT(held, room.memory_cap * 3 / 4);  // the cap is used, not refused early
    while (!room.pending.empty()) release_turns(m.relay);
    EXPECT_EQ(room.pending_memory, 0u);
  }
  m.send(*m.guest, client_msg::Commands{std::vector<Command>(5000, fat)});
  m.send(*m.guest, client_msg::LeaveRoom{});
  EXPECT_EQ(room.pending.back(), (Command{{}, cmd::Leave{}, 1}));
}

// Rooms together hold no more than the relay's limit beyond their fair shares: once a flood has
// taken it, another room's commands beyond its own fair share are dropped on arrival, but those
// within it still get in; releasing the turns gives the limit back.
TEST(RelayRooms, RoomsTogetherHoldNoMoreThanTheirLimitBeyondFairShares) {
  Match m;
  m.relay.pending_limit = 32 * 1024;
  Member& other = m.connect(3);
  m.send(other, client_msg::CreateRoom{});
  const std::string code = m.relay.client_rooms.at(3);
  m.send(other, client_msg::SetAiSeat{0, 3, 1, 3});
  m.send(other, client_msg::StartGame{});
  Command fat = move_of(1);
  fat.units.assign(100, EntityId{1, 1});
  m.send(*m.guest, client_msg::Commands{std::vector<Command>(5000, fat)});
  Room& flooded = m.room("HOMEZ");
  EXPECT_GT(flooded.pending_memory, kFairShare + 31 * 1024);
  EXPECT_LE(flooded.pending_memory, kFairShare + 32 * 1024);
  EXPECT_EQ(m.relay.pending_beyond, flooded.pending_memory - kFairShare);

  Room& honest = m.room(code);
  fat.player = 0;
  const std::size_t within = kFairShare / codec::held_bytes(fat);
  m.send(other, client_msg::Commands{std::vector<Command>(within + 10, fat)});
  EXPECT_GE(honest.pending.size(), within);  // the one across its fair share may find room left
  EXPECT_LE(honest.pending.size(), within + 1);
  while (!flooded.pending.empty() || !honest.pending.empty()) release_turns(m.relay);
  EXPECT_EQ(m.relay.pending_beyond, 0u);
  m.send(other, client_msg::Commands{std::vector<Command>(within + 10, fat)});
  EXPECT_EQ(honest.pending.size(), within + 10);
}

// The rooms' limit beyond their fair shares and a room's own cap, at their edges: the command
// that takes either exactly to it gets in, one that would pass it by a byte does not.
TEST(RelayRooms, TheRoomsLimitAndARoomsCapAdmitCommandsUpToTheirLastByte) {
  Command fat = move_of(1);
  fat.units.assign(100, EntityId{1, 1});
  const std::size_t each = codec::held_bytes(fat);
  const std::size_t fit = kFairShare / each + 8;  // well past the room's fair share
  const struct {
    const char* what;
    bool rooms_limit;  // or the room's cap
    std::size_t limit;
    std::size_t taken;
  } cases[] = {
      {"the rooms' limit a byte short", true, fit * each - kFairShare - 1, fit - 1},
      {"the rooms' limit exactly", true, fit * each - kFairShare, fit},
      {"the rooms' limit a byte past", true, fit * each - kFairShare + 1, fit},
      {"the room's cap a byte short", false, fit * each - 1, fit - 1},
      {"the room's cap exactly", false, fit * each, fit},
      {"the room's cap a byte past", false, fit * each + 1, fit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Match m;
    Room& room = m.room("HOMEZ");
    (c.rooms_limit ? m.relay.pending_limit : room.memory_cap) = c.limit;
    m.send(*m.guest, client_msg::Commands{std::vector<Command>(fit + 5, fat)});
    EXPECT_EQ(room.pending.size(), c.taken);
  }
}

// A room whose members have all left is pruned with its commands still waiting, and what they
// held beyond its fair share goes back to the rooms' limit with it: a room that comes after may
// take all of the limit, which the flood had taken before.
TEST(RelayRooms, APrunedRoomGivesBackWhatItHeldBeyondItsFairShare) {
  Match m;
  Command fat = move_of(1);
  fat.units.assign(100, EntityId{1, 1});
  m.send(*m.guest, client_msg::Commands{std::vector<Command>(5000, fat)});
  m.relay.pending_limit = m.relay.pending_beyond;  // the flood holds all the limit allows
  m.send(*m.guest, client_msg::LeaveRoom{});
  m.send(*m.host, client_msg::LeaveRoom{});
  release_turns(m.relay);  // one turn's worth goes, far from all of it
  ASSERT_TRUE(m.relay.rooms.empty());
  EXPECT_EQ(m.relay.pending_beyond, 0u);

  Member& next = m.connect(3);
  m.send(next, client_msg::CreateRoom{});
  m.send(next, client_msg::SetAiSeat{0, 3, 1, 3});
  m.send(next, client_msg::StartGame{});
  fat.player = 0;
  m.send(next, client_msg::Commands{std::vector<Command>(5010, fat)});
  const Room& room = m.room(m.relay.client_rooms.at(3));
  EXPECT_GT(room.pending_memory + codec::held_bytes(fat), kFairShare + m.relay.pending_limit);
  EXPECT_EQ(m.relay.pending_beyond, room.pending_memory - kFairShare);
}

// Names and chat lines reach the other members without control characters, and the length
// limits count what is left.
TEST(RelayRooms, ControlCharactersNeverReachOtherMembers) {
  Fixture f;
  Member& a = f.connect(1, "\x1B[2J\rAda\n\x7F" + std::string(30, '\x07') + "Lovelace and more");
  EXPECT_EQ(a.client.name, "[2JAdaLovelace and more");
  f.send(a, client_msg::CreateRoom{});
  Member& b = f.connect(2, "B\xC2\x85ob");
  f.send(b, client_msg::JoinRoom{"HOMEZ"});
  EXPECT_EQ(a.inbox->last<relay_msg::RoomState>().players[1].name, "Bob");
  f.send(b, client_msg::Chat{"hi\r\nAda: fake line\t" + std::string(300, '\x01') + std::string(250, 'x')});
  const auto chat = a.inbox->last<relay_msg::Chat>();
  EXPECT_EQ(chat.name, "Bob");
  EXPECT_EQ(chat.text, "hiAda: fake line" + std::string(184, 'x'));
}

TEST(RelayRooms, OneDesyncPerRoomAndOnlyForReleasedTurns) {
  Match m;
  m.send(*m.guest, client_msg::Checksum{1, 5});  // turn 10 is not out yet: ignored
  EXPECT_TRUE(m.room("HOMEZ").checksums.empty());
  for (int i = 0; i < 30; ++i) release_turns(m.relay);
  m.send(*m.host, client_msg::Checksum{1, 5});
  m.send(*m.guest, client_msg::Checksum{1, 5});
  EXPECT_TRUE(m.room("HOMEZ").checksums.empty());
  m.send(*m.host, client_msg::Checksum{2, 5});
  m.send(*m.guest, client_msg::Checksum{2, 6});
  m.send(*m.host, client_msg::Checksum{3, 5});
  m.send(*m.guest, client_msg::Checksum{3, 6});
  EXPECT_EQ(m.host->inbox->all<relay_msg::Desync>(), std::vector{relay_msg::Desync{2}});
  EXPECT_EQ(m.guest->inbox->all<relay_msg::Desync>(), std::vector{relay_msg::Desync{2}});
  // An incomplete check is forgotten once one more than 600 later arrives.
  for (int i = 0; i < 6100; ++i) release_turns(m.relay);
  m.send(*m.host, client_msg::Checksum{5, 1});
  m.send(*m.host, client_msg::Checksum{605, 1});
  EXPECT_TRUE(m.room("HOMEZ").checksums.contains(5));
  m.send(*m.host, client_msg::Checksum{606, 1});
  EXPECT_FALSE(m.room("HOMEZ").checksums.contains(5));
  // Check numbers near the top of the range do not wrap the window.
  m.room("HOMEZ").turn = 0xFFFFFFFFu;
  m.send(*m.host, client_msg::Checksum{0xFFFFFFFFu / 10, 1});
  EXPECT_TRUE(m.room("HOMEZ").checksums.contains(0xFFFFFFFFu / 10));
}

TEST(RelayRooms, LeaversBecomeLeaveCommandsAndEmptyRoomsGo) {
  Match m;
  m.send(*m.guest, client_msg::LeaveRoom{});
  release_turns(m.relay);
  auto turn = m.turns(*m.host).back();
  ASSERT_EQ(turn.commands.size(), 1u);
  EXPECT_EQ(turn.commands[0], (Command{{}, cmd::Leave{}, 1}));
  remove_client(m.relay, 1);  // the host: its own slot, then every computer slot
  release_turns(m.relay);
  EXPECT_FALSE(m.relay.rooms.contains("HOMEZ"));
  const auto last = m.turns(*m.host).back();  // queued for nobody; the host saw none of it
  EXPECT_EQ(last.turn, turn.turn);
  Relay probe;
  Room r;
  r.started = true;
  r.players = {LobbyPlayer{0, "A", 0, 0, kNoAiLevel, false, 1},
               LobbyPlayer{1, "AI", 0, 0, 3, true, 0}, LobbyPlayer{2, "AI", 0, 0, 1, true, 0}};
  Seat s;
  s.client_id = 1;
  s.slot = 0;
  r.seats.push_back(s);
  r.host = 1;
  probe.rooms["R"] = std::move(r);
  probe.client_rooms[1] = "R";
  remove_client(probe, 1);
  std::vector<std::uint8_t> slots;
  for (const Command& c : probe.rooms["R"].pending) slots.push_back(c.player);
  EXPECT_EQ(slots, (std::vector<std::uint8_t>{0, 1, 2}));
}

// A block that a turn grew to the size kept serves the next turn too; one grown past it is left to
// its holders, and the next turn gets a block of its own.
TEST(RelayRooms, ATurnsBlockIsKeptUpToTheSizeKeptAndNoLarger) {
  for (const std::size_t grown : {kTurnBlockKept, 2 * kTurnBlockKept}) {
    SCOPED_TRACE(grown);
    const auto member = std::make_shared<Holding>();
    Relay relay;
    Room& room = running_match(relay, member);
    // A Turn of more than half the block and no more than all: its own 7 bytes and a Stop's 4,
    // and 8 a unit.
    const std::size_t units = (grown - 11) / 8;
    room.pending.push_back(Command{std::vector<EntityId>(units, EntityId{1, 1}), cmd::Stop{}, 0});
    release_turns(relay);
    ASSERT_EQ(member->frames.size(), 1u);
    ASSERT_EQ(member->frames[0]->capacity(), grown);  // encoding grows a block by doubling
    member->frames.clear();  // written
    release_turns(relay);
    ASSERT_EQ(member->frames.size(), 1u);
    // The next, empty, turn: in the block grown for the last one, or in a fresh one of its own
    // size (the allocator may well give a fresh block the address the last one had).
    EXPECT_EQ(member->frames[0]->capacity() == grown, grown <= kTurnBlockKept);
  }
}

}  // namespace
}  // namespace qv::relay::room_rules

// Relay protocol messages: exact bytes, round trips of every message, and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "qv_net/messages.h"
#include "qv_sim/pcg32.h"

namespace qv {
namespace {

using codec::Bytes;

// Pins the relay protocol from both sides: fixed byte tables hold the layout, round trips hold the
// values, and truncated, oversized or corrupted input tests the limits. The small builders make
// commands and lobby entries, and the two byte helpers encode them. Those helpers unwrap with
// value(), which throws when encoding is refused, so tests that expect a refusal call the codec
// directly. Client and relay messages number their tags separately, so bytes must go to the
// decoder for their own direction.
Bytes client_bytes(const ClientMsg& m) { return codec::encode_client_msg(m).value(); }
Bytes relay_bytes(const RelayMsg& m) { return codec::encode_relay_msg(m).value(); }

// A stop without units takes 4 bytes on the wire, which makes it a cheap filler for long lists.
// The player comes first here but last in Command.
Command stop(std::uint8_t player, std::vector<EntityId> units = {}) {
  return Command{std::move(units), cmd::Stop{}, player};
}

// kNoAiLevel makes this a human entry: its computer flag is written as 0 and no level byte
// follows.
LobbyPlayer person(std::uint8_t slot, std::string name, std::int32_t id) {
  return LobbyPlayer{slot, std::move(name), 3, 1, kNoAiLevel, true, id};
}
// Passing a level makes the entry a computer, so the flag is 1 and the level byte follows it. The
// client id is 0.
LobbyPlayer computer(std::uint8_t slot, std::uint8_t level) {
  return LobbyPlayer{slot, "AI (Neural)", 6, 7, level, true, 0};
}

// A round trip still passes when encoder and decoder change together; these literal bytes do not,
// so they catch a layout change that would cut off peers using the old one.
TEST(ProtocolMessages, ExactBytes) {
  struct Case {
    const char* what;
    Bytes bytes;
    Bytes expected;
  };
  // The first byte is the tag. Wider numbers go low byte first, so 400, which is 0x0190, becomes
  // 90 01, and -2 in eight bytes becomes FE and seven FF. Text carries a two-byte length before
  // its bytes, and command and unit lists carry a two-byte count, but a player list has only one
  // byte for its count.
  const Case cases[] = {
      {"CreateRoom", client_bytes(client_msg::CreateRoom{}), {0x01}},
      {"StartGame", client_bytes(client_msg::StartGame{}), {0x06}},
      {"LeaveRoom", client_bytes(client_msg::LeaveRoom{}), {0x0A}},
      {"Hello",
       client_bytes(client_msg::Hello{12, "Ana"}),
       {0x00, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x41, 0x6E, 0x61}},
      {"JoinRoom", client_bytes(client_msg::JoinRoom{"AB"}), {0x02, 0x02, 0x00, 'A', 'B'}},
      {"SetSeat", client_bytes(client_msg::SetSeat{5, 7, true}), {0x03, 5, 7, 1}},
      {"SetAiSeat", client_bytes(client_msg::SetAiSeat{2, 255, 1, 3}), {0x04, 2, 255, 1, 3}},
      {"SetSettings",
       client_bytes(client_msg::SetSettings{{12, -2, 400}}),
       {0x05, 12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x01}},
      {"Commands",
       client_bytes(client_msg::Commands{{Command{{}, cmd::Leave{}, 1}}}),
       {0x07, 0x01, 0x00, 0x01, 0x00, 0x00, 0x0C}},
      {"Checksum",
       client_bytes(client_msg::Checksum{7, 0x0102030405060708ull}),
       {0x08, 7, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"client Chat", client_bytes(client_msg::Chat{"gg"}), {0x09, 0x02, 0x00, 'g', 'g'}},
      {"Welcome", relay_bytes(relay_msg::Welcome{7}), {0x00, 0x07, 0x00, 0x00, 0x00}},
      {"RoomState",
       relay_bytes(relay_msg::RoomState{"Q", -1, {person(0, "Bo", 9)}, {4, 1, 200}}),
       {0x01, 0x01, 0x00, 'Q', 0xFF, 0xFF, 0xFF, 0xFF,  // code, host
        0x01, 0x00, 0x02, 0x00, 'B', 'o', 3, 1, 0, 1, 9, 0, 0, 0,  // one player entry
        4, 1, 0, 0, 0, 0, 0, 0, 0, 0xC8, 0x00}},
      {"Error", relay_bytes(relay_msg::Error{"No"}), {0x02, 0x02, 0x00, 'N', 'o'}},
      {"GameStart",
       relay_bytes(relay_msg::GameStart{{computer(0, 4)}, {1, 0, 50}, 0}),
       {0x03, 0x01, 0x00, 0x0B, 0x00, 'A', 'I', ' ', '(', 'N', 'e', 'u', 'r', 'a', 'l', ')', 6,
        7, 1, 4, 1, 0, 0, 0, 0,  // computer entry: flag 1, level 4, ready, client 0
        1, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0}},
      {"Turn",
       relay_bytes(relay_msg::Turn{3, {stop(2, {{5, 1}, {9, 3}})}}),
       {0x04, 3, 0, 0, 0, 1, 0, 0x02, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02}},
      {"Desync", relay_bytes(relay_msg::Desync{41}), {0x05, 41, 0, 0, 0}},
      {"relay Chat",
       relay_bytes(relay_msg::Chat{"A", "hi"}),
       {0x06, 0x01, 0x00, 'A', 0x02, 0x00, 'h', 'i'}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(ProtocolMessages, PlayerEntrySizes) {
  Bytes b;
  ASSERT_TRUE(codec::encode_players(b, std::vector{person(0, "Bo", 1)}));
  // The first 1 is the player count. The entry's 13 bytes are slot 1, name length 2, "Bo" 2,
  // faction, team, flag and ready 4, and client id 4.
  EXPECT_EQ(b.size(), 1u + 13u);
  b.clear();
  LobbyPlayer ai = computer(0, 2);
  // With the name as long as before, the one extra byte can only be the level.
  ai.name = "Bo";
  ASSERT_TRUE(codec::encode_players(b, std::vector{ai}));
  EXPECT_EQ(b.size(), 1u + 14u);
}

// Every message, with fields away from their defaults, comes back unchanged.
TEST(ProtocolMessages, RoundTripEveryMessage) {
  const std::vector<ClientMsg> client = {
      client_msg::Hello{0xFFFFFFFFu, "Ünïcode ☄"},
      client_msg::CreateRoom{},
      client_msg::JoinRoom{" ab3cd "},
      client_msg::SetSeat{6, 7, true},
      client_msg::SetAiSeat{9, 255, 7, 4},
      client_msg::SetSettings{{0, INT64_MIN, 9999}},
      client_msg::StartGame{},
      client_msg::Commands{{stop(1, {{1, 2}}), Command{{}, cmd::Research{6}, 7}}},
      client_msg::Checksum{0xFFFFFFFFu, ~0ull},
      client_msg::Chat{""},
      client_msg::LeaveRoom{},
  };
  // A message type added to the variant without a sample here fails this count.
  ASSERT_EQ(client.size(), std::variant_size_v<ClientMsg>);
  for (const ClientMsg& m : client) {
    EXPECT_EQ(codec::decode_client_msg(client_bytes(m)), m) << m.index();
  }
  // The list covers AI levels 0 to 4, both ends of the client id range and an empty name.
  const std::vector<LobbyPlayer> eight = {person(0, "A", 1), person(1, "B", INT32_MIN),
                                          computer(2, 0),    computer(3, 1),
                                          computer(4, 2),    computer(5, 3),
                                          computer(6, 4),    person(7, "", INT32_MAX)};
  const std::vector<RelayMsg> relay = {
      relay_msg::Welcome{INT32_MIN},
      relay_msg::RoomState{"HOMEZ", 3, eight, {12, INT64_MAX, 50}},
      relay_msg::Error{"Lobby is full"},
      relay_msg::GameStart{eight, {1, -5, 400}, 7},
      relay_msg::Turn{0xFFFFFFFFu, {stop(0), stop(7, {{3, 4}})}},
      relay_msg::Desync{12345},
      relay_msg::Chat{"Player 3", "gl hf"},
  };
  ASSERT_EQ(relay.size(), std::variant_size_v<RelayMsg>);
  for (const RelayMsg& m : relay) {
    EXPECT_EQ(codec::decode_relay_msg(relay_bytes(m)), m) << m.index();
  }
}

TEST(ProtocolMessages, DecodersReadLenientlyWhereTheWireAllows) {
  // A level above 4 reads as Normal, in SetAiSeat and in the player list.
  EXPECT_EQ(codec::decode_client_msg(Bytes{0x04, 0, 1, 1, 9}),
            ClientMsg(client_msg::SetAiSeat{0, 1, 1, 1}));
  // Level 4 is the highest that is kept, which puts the fallback exactly above it.
  EXPECT_EQ(codec::decode_client_msg(Bytes{0x04, 0, 1, 1, 4}),
            ClientMsg(client_msg::SetAiSeat{0, 1, 1, 4}));
  // A computer flag of 2 is set and carries a level byte; ready 7 is true.
  const Bytes list = {1, 0, 0x00, 0x00, 2, 3, 2, 9, 7, 0, 0, 0, 0};
  // The bytes read as count 1, slot 0, an empty name, faction 2, team 3, flag 2, level 9, ready 7
  // and client id 0. If only a flag of 1 brought a level, the 9 would be taken for ready and the 7
  // for the start of the id.
  Reader r{list, 0};
  const auto players = codec::decode_players(r);
  ASSERT_TRUE(players);
  ASSERT_EQ(players->size(), 1u);
  EXPECT_EQ((*players)[0].ai_level, 1);
  EXPECT_TRUE((*players)[0].ready);
  // Settings are taken as sent; bytes after a complete message are ignored.
  Bytes settings = client_bytes(client_msg::SetSettings{{0, 1, 9999}});
  // The message is complete after 12 bytes: tag 1, then settings of 1, 8 and 2. This thirteenth
  // byte must not change the result.
  settings.push_back(0xEE);
  EXPECT_EQ(codec::decode_client_msg(settings), ClientMsg(client_msg::SetSettings{{0, 1, 9999}}));
}

TEST(ProtocolMessages, RejectsUnknownTagsAndShortInput) {
  EXPECT_FALSE(codec::decode_client_msg(Bytes{}));
  EXPECT_FALSE(codec::decode_relay_msg(Bytes{}));
  // 11 is the first value past LeaveRoom's 0x0A, and 7 the first past the relay's Chat at 0x06. A
  // message added at the end of either list takes that tag and moves this bound.
  EXPECT_FALSE(codec::decode_client_msg(Bytes{11}));
  EXPECT_FALSE(codec::decode_relay_msg(Bytes{7}));
  EXPECT_FALSE(codec::decode_relay_msg(Bytes{0x00}));  // Welcome without its id
  // Every proper prefix of a message with fields is rejected, never partly filled.
  const std::vector<Bytes> whole = {
      client_bytes(client_msg::Hello{12, "Ana"}),
      client_bytes(client_msg::Checksum{1, 2}),
      client_bytes(client_msg::SetSettings{{}}),
      client_bytes(client_msg::Commands{{stop(1, {{1, 1}})}}),
      relay_bytes(relay_msg::RoomState{"AB", 1, {person(0, "A", 1), computer(1, 3)}, {}}),
      relay_bytes(relay_msg::GameStart{{person(0, "A", 1), computer(1, 3)}, {}, 1}),
      relay_bytes(relay_msg::Turn{1, {stop(1)}}),
      relay_bytes(relay_msg::Chat{"a", "b"}),
  };
  // The first four samples are client messages and the last four relay messages, so each half goes
  // to its own decoder. Lengths run from the tag alone to one byte short of the whole.
  for (const Bytes& b : {whole[0], whole[1], whole[2], whole[3]}) {
    for (std::size_t n = 1; n < b.size(); ++n) {
      EXPECT_FALSE(codec::decode_client_msg(std::span(b.data(), n))) << int(b[0]) << " " << n;
    }
  }
  for (const Bytes& b : {whole[4], whole[5], whole[6], whole[7]}) {
    for (std::size_t n = 1; n < b.size(); ++n) {
      EXPECT_FALSE(codec::decode_relay_msg(std::span(b.data(), n))) << int(b[0]) << " " << n;
    }
  }
}

TEST(ProtocolMessages, EncodersRefuseWhatTheWireCannotCarry) {
  Command huge = stop(0);
  // One unit over the limit must be refused, and exactly the limit accepted, so an off-by-one on
  // either side shows.
  huge.units.assign(codec::kMaxUnits + 1, EntityId{1, 1});
  EXPECT_FALSE(codec::encode_client_msg(client_msg::Commands{{huge}}));
  huge.units.resize(codec::kMaxUnits);
  EXPECT_TRUE(codec::encode_client_msg(client_msg::Commands{{huge}}));
  std::vector<Command> many(codec::kMaxListCommands + 1, stop(0));
  EXPECT_FALSE(codec::encode_relay_msg(relay_msg::Turn{0, many}));
  many.pop_back();
  const auto bytes = codec::encode_relay_msg(relay_msg::Turn{0, many});
  ASSERT_TRUE(bytes);
  // The longest list the encoder accepts must also pass the decoder, with no command lost.
  EXPECT_EQ(std::get<relay_msg::Turn>(*codec::decode_relay_msg(*bytes)).commands.size(),
            codec::kMaxListCommands);
  // The player count is a single byte, so 255 is the most it can state; 256 would wrap to 0.
  EXPECT_FALSE(codec::encode_relay_msg(
      relay_msg::GameStart{std::vector<LobbyPlayer>(256, person(0, "x", 1)), {}, 0}));
  // Player 1, unit count 2 and command tag 1 make 4 bytes, and two units of 8 bytes each bring it
  // to 20.
  EXPECT_EQ(codec::wire_size(stop(2, {{5, 1}, {9, 3}})), 20u);
}

// Seeded corruption of valid messages: flipped, inserted and dropped bytes, cut tails. Nothing may
// read out of bounds (the sanitizer build watches), and whatever decodes must encode again.
TEST(ProtocolMessages, SurvivesCorruptInput) {
  // The samples hold text, nested command and unit lists and the optional level byte, so an edit
  // can hit a length, a count or a flag as well as plain values.
  const std::vector<Bytes> seeds = {
      client_bytes(client_msg::Hello{12, "Ana"}),
      client_bytes(client_msg::Commands{{stop(1, {{1, 2}}), Command{{}, cmd::Research{6}, 7}}}),
      client_bytes(client_msg::SetAiSeat{1, 2, 3, 4}),
      relay_bytes(relay_msg::RoomState{"HOMEZ", 3, {person(0, "A", 1), computer(1, 3)}, {}}),
      relay_bytes(relay_msg::GameStart{{person(0, "A", 1), computer(1, 3)}, {}, 1}),
      relay_bytes(relay_msg::Turn{9, {stop(0, {{3, 4}}), Command{{}, cmd::Leave{}, 2}}}),
  };
  // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
  Pcg32 rng = Pcg32::from_seed(0xC0FFEE);
  int decoded = 0;
  for (int i = 0; i < 100000; ++i) {
    Bytes b = seeds[rng.next_u32() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng.next_u32() % 4);
    // An edit can leave the buffer empty, by cutting at 0 or erasing its last byte. The loop must
    // stop then, because the position is taken modulo the size.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const std::size_t at = rng.next_u32() % b.size();
      switch (rng.next_u32() % 4) {
        case 0: b[at] = static_cast<std::uint8_t>(rng.next_u32()); break;
        case 1: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng.next_u32())); break;
        case 2: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        // Keeps only the bytes before the position, so position 0 leaves nothing.
        default: b.resize(at); break;
      }
    }
    // Each buffer goes to both decoders, whichever side its sample came from, so one buffer can
    // count twice. Encoding again must succeed, which means a decoder may not accept a list longer
    // than the encoder allows.
    if (const auto m = codec::decode_client_msg(b)) {
      ++decoded;
      EXPECT_TRUE(codec::encode_client_msg(*m));
    }
    if (const auto m = codec::decode_relay_msg(b)) {
      ++decoded;
      EXPECT_TRUE(codec::encode_relay_msg(*m));
    }
  }
  EXPECT_GT(decoded, 0);  // the corruption leaves some messages readable, so both paths run
}

}  // namespace
}  // namespace qv

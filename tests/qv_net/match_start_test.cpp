// A network match's start: the world every peer builds, the turns that came with the start, and
// the checks on a game start.
#include <gtest/gtest.h>

#include "qv_data/data.h"
#include "qv_net/match_start.h"
#include "qv_net/net_client.h"

namespace qv::net {
namespace {

// Checks how a network match begins, using one four-seat lobby throughout. Equal lobby and
// settings must build worlds with equal hashes, a start must come out of a poll together with the
// turns behind it, and a start with one bad field must be refused. The definitions are built once
// and shared, while the lobby is built anew per call, so a test may alter its copy.
const std::shared_ptr<const Defs>& defs() {
  static const auto d = std::make_shared<const Defs>(data::build_defs());
  return d;
}

// Seats 0 and 1 share team 1, seat 2 is alone on team 0, and seat 3 is a level 3 computer with
// client id 0.
std::vector<LobbyPlayer> lobby() {
  return {LobbyPlayer{0, "A", 0, 1, kNoAiLevel, true, 1}, LobbyPlayer{1, "B", 1, 1, kNoAiLevel, true, 2},
          LobbyPlayer{2, "C", 2, 0, kNoAiLevel, true, 3}, LobbyPlayer{3, "AI (Neural)", 3, 2, 3, true, 0}};
}

TEST(NetWorld, SameInputsSameWorldWithLobbySeats) {
  const GameSettings settings{4, 77, 150};
  const World a = new_world(defs(), lobby(), settings);
  const World b = new_world(defs(), lobby(), settings);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  ASSERT_EQ(a.players.size(), 4u);
  EXPECT_TRUE(a.players[3].computer);
  EXPECT_FALSE(a.players[0].computer);
  // Seat 3 is marked as a computer, yet the new world holds no AI state for it.
  EXPECT_TRUE(a.ai.empty());
  EXPECT_TRUE(a.alliances[0][1]);
  EXPECT_FALSE(a.alliances[0][2]);
  EXPECT_FALSE(a.alliances[1][2]);
  EXPECT_EQ(a.rules.command_cap, 150);
  for (const Player& p : a.players) {
    EXPECT_EQ(p.ore, Fixed::from_int(600));
    EXPECT_EQ(p.gas, Fixed::from_int(400));
    EXPECT_EQ(p.crew, Fixed::from_int(400));
  }
  // Only the second setting differs, 78 against 77, and that alone must change the hash.
  EXPECT_NE(new_world(defs(), lobby(), {4, 78, 150}).state_hash(), a.state_hash());
}

TEST(NetMatchStart, TurnsThatShareAPollWithTheStartAreKept) {
  relay_msg::GameStart start{lobby(), {}, 1};
  // Turn 7 stands before the start and stays behind; turns 0 and 1 are taken although a chat lies
  // between them.
  std::vector<RelayMsg> polled = {relay_msg::Chat{"a", "b"}, relay_msg::Turn{7, {}}, start,
                                  relay_msg::Turn{0, {}}, relay_msg::Chat{"c", "d"},
                                  relay_msg::Turn{1, {}}};
  const auto match = take_game_start(polled);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->start, start);
  ASSERT_EQ(match->turns.size(), 2u);
  EXPECT_EQ(match->turns[1].turn, 1u);
  EXPECT_EQ(polled.size(), 3u);  // the chats and the stray turn before the start
  std::vector<RelayMsg> none = {relay_msg::Turn{0, {}}};
  EXPECT_FALSE(take_game_start(none));
}

TEST(NetMatchStart, GameStartChecks) {
  const relay_msg::GameStart good{lobby(), {}, 1};
  EXPECT_TRUE(valid_game_start(good));
  struct Case {
    const char* what;
    void (*spoil)(relay_msg::GameStart&);
  };
  // Cutting to one player also moves the own slot to 0, so the slot stays in range and only the
  // count is wrong.
  const Case cases[] = {
      {"one player", [](relay_msg::GameStart& g) { g.players.resize(1); g.slot = 0; }},
      {"nine players", [](relay_msg::GameStart& g) { g.players.resize(9); }},
      {"slot out of range", [](relay_msg::GameStart& g) { g.slot = 4; }},
      {"own slot a computer", [](relay_msg::GameStart& g) { g.slot = 3; }},
      {"slot not its index", [](relay_msg::GameStart& g) { g.players[2].slot = 5; }},
      {"faction 7", [](relay_msg::GameStart& g) { g.players[0].faction = 7; }},
      {"team 8", [](relay_msg::GameStart& g) { g.players[0].team = 8; }},
  };
  for (const Case& c : cases) {
    // A fresh copy each time keeps one case's damage out of the next.
    relay_msg::GameStart g = good;
    c.spoil(g);
    EXPECT_FALSE(valid_game_start(g)) << c.what;
  }
  // A room may hold a single player, unlike a game start.
  EXPECT_TRUE(valid_room_state({"X", 1, {lobby()[0]}, {}}));
  EXPECT_FALSE(valid_room_state({"X", 1, std::vector<LobbyPlayer>(9), {}}));
}

}  // namespace
}  // namespace qv::net

// A turn pass busy enough that the turn clock's threads share its writing (server.cpp), on
// sockets: every member still gets every turn, once and in order.
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv::turn_pass {
namespace {

using namespace std::chrono_literals;

// More running matches than the pass the turn clock writes from one thread alone. The pass is
// shared only where the relay has two turn threads, which it has on two processors or more (a CI
// machine's two, CTest's many); on one, this runs every pass from one thread.
constexpr int kMatches = 300;
// The networks (/24s) the players come from, one address each, so that every address stays within
// its places (places.h).
constexpr int kNetworks = 6;
// Turns every player reads.
constexpr std::size_t kPasses = 5;

TEST(RelayTurnPass, ABusyPassSharedByTheTurnThreadsGivesEveryMemberItsTurnsInOrder) {
  auto server = test::start_relay(20ms);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<test::RawClient>> players;
  for (int i = 0; i < kMatches; ++i) {
    const std::string from = "127.0." + std::to_string(1 + i % kNetworks) + ".1";
    auto& c = players.emplace_back(std::make_unique<test::RawClient>(server->port(), from.c_str()));
    ASSERT_TRUE(c->upgraded()) << i;
    c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Solo"});
    c->send(client_msg::CreateRoom{});
    c->send(client_msg::SetAiSeat{0, 1, 1, 1});
    c->send(client_msg::StartGame{});
  }
  // The turns each has read, by number.
  std::vector<std::vector<std::uint32_t>> turns(players.size());
  const auto read_all = [&] {
    for (std::size_t i = 0; i < players.size(); ++i) {
      while (const auto msg = players[i]->read(0)) {
        if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) turns[i].push_back(turn->turn);
      }
    }
  };
  // The last to start has had a few turns: the passes that gave them went to every match.
  EXPECT_TRUE(test::wait_for([&] {
    read_all();
    return std::all_of(turns.begin(), turns.end(),
                       [](const auto& got) { return got.size() >= kPasses; });
  }));
  for (std::size_t i = 0; i < players.size(); ++i) {
    ASSERT_FALSE(turns[i].empty()) << "player " << i;
    for (std::size_t t = 0; t < turns[i].size(); ++t) {
      ASSERT_EQ(turns[i][t], t) << "player " << i;
    }
    EXPECT_FALSE(players[i]->closed()) << "player " << i;
  }
}

}  // namespace
}  // namespace qv::turn_pass

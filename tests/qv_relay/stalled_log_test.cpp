// A relay whose log's sink has stalled, as standard error does when nobody reads its pipe: its
// turns and its refusals go on, and the log says afterwards how many of its lines were lost.
#include <algorithm>
#include <optional>

#include "raw_client.h"
#include "relay_fixture.h"
#include "stalling_sink.h"

namespace qv {
namespace {

using test::RawClient;

// A newcomer from `from` that asks at once.
int asking(std::uint16_t port, const std::string& from) {
  const int fd = test::dial(port, from.c_str(), 0, true);
  if (fd >= 0) test::send_all(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  return fd;
}

// Whether the relay lets the newcomer on `fd` go, told or not: it has noted it by then. Closes it.
bool let_go(int fd) {
  char buf[512];
  bool closed = false;
  while (!closed && test::readable_within(fd, 10'000)) closed = ::recv(fd, buf, sizeof buf, 0) <= 0;
  ::close(fd);
  return closed;
}

// Reads the turns that come until `turns` holds `more` beyond those already readable; false when
// they stop first. Those already readable may have left the relay before whatever the caller
// waits out.
bool more_turns(RawClient& player, std::vector<std::uint32_t>& turns, std::size_t more) {
  while (const auto msg = player.read(0)) {
    if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) turns.push_back(turn->turn);
  }
  for (const std::size_t want = turns.size() + more; turns.size() < want;) {
    const auto turn = player.read_until<relay_msg::Turn>(10'000);
    if (!turn) return false;
    turns.push_back(turn->turn);
  }
  return true;
}

TEST(RelayStalledLog, TurnsAndRefusalsGoOnAndTheLostLinesAreSaidAfter) {
  test::StallingSink stall;
  relay::Options o;
  o.places.connections = 1;
  o.turn_period = std::chrono::milliseconds(20);
  o.log_interval = {};  // a line for every refusal, so that they outrun what the log keeps
  o.log_sink = stall.sink();
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  RawClient player(port, "127.0.0.2");
  player.send(client_msg::Hello{net::PROTOCOL_VERSION, "Alone"});
  player.send(client_msg::CreateRoom{});
  player.send(client_msg::SetAiSeat{0, 1, 1, 1});
  player.send(client_msg::StartGame{});
  ASSERT_TRUE(player.read_until<relay_msg::GameStart>());
  std::vector<std::uint32_t> turns;
  ASSERT_TRUE(more_turns(player, turns, 3));

  // Every newcomer is refused for the full relay and noted; the first note holds the log's
  // writer in the sink, the turn clock goes on meanwhile, and the rest outrun the lines the log
  // keeps.
  const auto newcomer = [](int i) { return "127.0.3." + std::to_string(1 + i); };
  const int first = asking(port, newcomer(0));
  ASSERT_TRUE(stall.holding());
  EXPECT_TRUE(more_turns(player, turns, 5)) << "the turns stopped with the log";
  ASSERT_TRUE(let_go(first));
  const int kNewcomers = static_cast<int>(relay::NoticeLog::kMostWaiting) + 20;
  for (int i = 1; i < kNewcomers; ++i) ASSERT_TRUE(let_go(asking(port, newcomer(i)))) << i;
  EXPECT_TRUE(more_turns(player, turns, 5)) << "the turns stopped with the log";
  EXPECT_EQ(stall.lines().size(), 1u) << "the sink was let go before its time";
  for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_EQ(turns[i], turns[i - 1] + 1) << i;

  stall.let_go();
  const auto lost_line = [&]() -> std::optional<std::size_t> {
    const auto lines = stall.lines();
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find(" lines of the log were lost while standard error was not taking them") !=
             std::string::npos;
    });
    if (at == lines.end()) return std::nullopt;
    return static_cast<std::size_t>(at - lines.begin());
  };
  ASSERT_TRUE(test::wait_for([&] { return lost_line().has_value(); })) << stall.lines().size();
  // Every refusal is a line written or a line counted lost, and the count comes after the lines
  // written: each newcomer's, in the order they came.
  const std::vector<std::string> lines = stall.lines();
  const std::size_t at = *lost_line();
  for (std::size_t i = 0; i < at; ++i) {
    EXPECT_TRUE(lines[i].starts_with("relay: refused " + newcomer(static_cast<int>(i)) + ":"))
        << lines[i];
  }
  EXPECT_EQ(lines[at], "relay: " + std::to_string(kNewcomers - at) +
                           " lines of the log were lost while standard error was not taking them");
  // Lines come as they did before the stall.
  ASSERT_TRUE(let_go(asking(port, newcomer(kNewcomers))));
  ASSERT_TRUE(test::wait_for([&] { return stall.lines().size() > at + 1; }));
  EXPECT_TRUE(stall.lines()[at + 1].starts_with("relay: refused " + newcomer(kNewcomers) + ":"))
      << stall.lines()[at + 1];
}

}  // namespace
}  // namespace qv

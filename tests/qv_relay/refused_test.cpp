// Newcomers the relay has no place for, on sockets: one that asks is told why, whatever the
// sockets that came before it to be told do.
#include <boost/asio/io_context.hpp>

#include "qv_relay/http.h"
#include "qv_relay/refusals.h"
#include "qv_relay/refused_newcomers.h"
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using test::RawClient;

// A loopback address of a network (/24) of its own for each `i`, in the block `block`.
std::string network_address(int block, int i) {
  return "127." + std::to_string(block) + "." + std::to_string(i) + ".1";
}

const std::string kHttpRequest = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

// Reads what comes back on `fd` until the relay closes, 10 s at most, and closes it.
std::string answer_on(int fd) {
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    if (!test::readable_within(fd, 20)) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// A relay whose one place a player holds: every newcomer is refused.
struct FullRelay {
  std::unique_ptr<relay::Server> server;
  std::unique_ptr<RawClient> player;
  FullRelay() {
    relay::Options o;
    o.places.connections = 1;
    server = test::start_relay(o);
    if (server) player = test::greeted(server->port(), "127.0.0.2");
  }
};

// A relay whose one place a player holds, and more sockets than its spare for telling holds, each
// from a network of its own, half of them sending nothing and half the first bytes of a request:
// each would hold its place in the spare for the whole wait. Newcomers from fresh networks, over
// WebSocket or HTTP, whose request has come when the relay accepts them or comes in two pieces,
// are each told why, and so is one told a moment ago asking again. The relay's counts say which
// way each went: a request in two pieces sends its rest only once the relay has given it a place
// to wait, and one sent at once is told at once.
TEST(RelayRefused, ANewcomerWhoAsksIsToldWhateverTheSocketsBeforeItDo) {
  const FullRelay full;
  ASSERT_TRUE(full.server);
  const std::uint16_t port = full.server->port();
  const auto& player = full.player;
  std::vector<int> crowd;
  for (int i = 0; i < 3 * static_cast<int>(relay::Refusals::kMostAtOnce); ++i) {
    crowd.push_back(test::dial(port, network_address(1, i).c_str()));
    if (i % 2) test::send_all(crowd.back(), "GET / HT");
  }
  relay::Refusals::Counts before;
  const test::Asking at_once{true, {}};
  const test::Asking in_two_pieces{false, [&] {
    EXPECT_TRUE(test::wait_for([&] { return full.server->refused().waited > before.waited; }))
        << "the newcomer was not given a place to wait";
  }};
  const struct {
    const char* what;
    int network;
    bool websocket;
    const test::Asking& asking;
  } newcomers[] = {
      {"WebSocket, at once", 0, true, at_once},
      {"HTTP, at once", 1, false, at_once},
      {"WebSocket, in two pieces", 2, true, in_two_pieces},
      {"HTTP, in two pieces", 3, false, in_two_pieces},
      // Told a moment ago, it would find no place among those waiting: it needs none.
      {"WebSocket, at once again", 0, true, at_once},
  };
  for (const auto& n : newcomers) {
    SCOPED_TRACE(n.what);
    const std::string from = network_address(2, n.network);
    std::this_thread::sleep_for(relay::Refusals::kRepeatEvery);
    before = full.server->refused();
    if (n.websocket) {
      RawClient newcomer(port, from.c_str(), 0, n.asking);
      EXPECT_TRUE(newcomer.closed_within(5000));
      test::expect_told(newcomer, relay::relay_full());
    } else {
      const int fd = test::dial(port, from.c_str(), 0, n.asking.ack_with_data);
      test::send_request(fd, kHttpRequest, n.asking);
      EXPECT_EQ(answer_on(fd), relay::busy_answer());
    }
    // Only newcomers are ever told at once here: the crowd's requests never come whole.
    const bool waited = static_cast<bool>(n.asking.before_the_rest);
    EXPECT_EQ(full.server->refused().told_at_once - before.told_at_once, waited ? 0u : 1u);
  }
  for (const int fd : crowd) ::close(fd);
  EXPECT_TRUE(player->answers_ping());
}

// A newcomer waiting for the rest of its request keeps its place in the spare however many sockets
// of one other network come after it: they take each other's.
TEST(RelayRefused, ACrowdOfOneNetworkNeverTakesTheWaitingPlaceOfAnother) {
  const FullRelay full;
  ASSERT_TRUE(full.server);
  const std::uint16_t port = full.server->port();
  const int newcomer = test::dial(port, "127.0.9.1");
  test::send_all(newcomer, kHttpRequest.substr(0, 8));
  std::vector<int> crowd;
  for (int i = 1; i <= 3 * static_cast<int>(relay::Refusals::kMostAtOnce); ++i) {
    crowd.push_back(test::dial(port, ("127.0.8." + std::to_string(i)).c_str()));
  }
  // The crowd has been refused: all but those waiting in the spare were let go.
  EXPECT_TRUE(test::wait_for([&] {
    return std::count_if(crowd.begin(), crowd.end(), [](int fd) {
             return test::readable_within(fd, 0);
           }) >= static_cast<std::ptrdiff_t>(crowd.size() - relay::Refusals::kMostWaiting);
  }));
  test::send_all(newcomer, kHttpRequest.substr(8));
  EXPECT_EQ(answer_on(newcomer), relay::busy_answer());
  for (const int fd : crowd) ::close(fd);
}

// An address told why is told again only once in a while (Refusals::kRepeatEvery): of a burst of
// requests it sends again at once, all asked before the first is answered, most go without a
// word, and once the while has passed it is told again.
TEST(RelayRefused, AnAddressToldIsToldAgainOnlyOnceInAWhile) {
  const FullRelay full;
  ASSERT_TRUE(full.server);
  const std::string from = network_address(3, 1);
  const auto ask = [&] {
    const int fd = test::dial(full.server->port(), from.c_str(), 0, true);
    test::send_all(fd, kHttpRequest);
    return fd;
  };
  EXPECT_EQ(answer_on(ask()), relay::busy_answer());
  std::vector<int> again;
  for (int i = 0; i < 16; ++i) again.push_back(ask());
  std::size_t told = 0;
  for (const int fd : again) {
    const std::string answer = answer_on(fd);
    if (answer.empty()) continue;
    EXPECT_EQ(answer, relay::busy_answer());
    ++told;
  }
  EXPECT_LT(told, again.size() / 2);
  std::this_thread::sleep_for(relay::Refusals::kRepeatEvery);
  EXPECT_EQ(answer_on(ask()), relay::busy_answer());
}

// A newcomer waiting in the spare for a request whose head never comes whole is let go without a
// word once the wait is over: only a request that has come is answered.
TEST(RelayRefused, ANewcomerWhoseRequestNeverComesIsLetGoWithoutAWord) {
  const FullRelay full;
  ASSERT_TRUE(full.server);
  const int fd = test::dial(full.server->port(), network_address(4, 1).c_str());
  test::send_all(fd, kHttpRequest.substr(0, 8));
  ASSERT_TRUE(test::readable_within(fd, 5000)) << "never let go";
  char c = 0;
  EXPECT_LE(::recv(fd, &c, 1, 0), 0) << "answered as if it had asked";
  ::close(fd);
}

// A newcomer that waited in the spare for its request gives its place back when its wait ends,
// told why or gone before it asked. A place kept after that would hold the spare full of
// newcomers long gone: a repeat, which may wait only while half of it is free, would then be let
// go without a word.
TEST(RelayRefused, ANewcomerWhoseWaitIsOverGivesItsPlaceInTheSpareBack) {
  namespace asio = boost::asio;
  for (const bool asks : {true, false}) {
    SCOPED_TRACE(asks ? "told" : "gone");
    asio::io_context io;
    asio::ip::tcp::acceptor listener(io, {asio::ip::make_address("127.0.0.1"), 0});
    const int fd = test::dial(listener.local_endpoint().port());
    asio::ip::tcp::socket socket = listener.accept();
    test::send_all(fd, kHttpRequest.substr(0, 8));
    const auto refusals = std::make_shared<relay::Refusals>();
    relay::refuse(std::move(socket), refusals,
                  std::make_shared<relay::MemoryShares>(relay::MemoryShares::Limits{}),
                  {"127.0.0.1", "127.0.0.0/24"}, relay::relay_full());
    ASSERT_EQ(refusals->holding(), 1u) << "it did not wait";
    if (asks) {
      test::send_all(fd, kHttpRequest.substr(8));
    } else {
      ::shutdown(fd, SHUT_WR);
    }
    io.run();  // until its wait is over
    EXPECT_EQ(refusals->holding(), 0u);
    EXPECT_EQ(answer_on(fd), asks ? relay::busy_answer() : "");
  }
}

}  // namespace
}  // namespace qv

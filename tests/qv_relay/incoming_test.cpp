// Messages coming in to the relay, on loopback: what their buffers hold counts against the
// incoming budget while they come, a message must come whole in time and within its size, and the
// buffers of a request head and of a large message are let go once they have served.
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using test::expect_told;
using test::greeted;
using test::RawClient;
constexpr std::size_t kKiB = 1024;

// A binary frame that claims `claimed` bytes and carries `carried` of them.
std::string unfinished(std::size_t claimed, std::size_t carried) {
  return test::client_frame(std::vector<std::uint8_t>(carried, 0xFF), claimed);
}

// A message that does not come whole by the deadline closes its sender, and one larger than a
// client may send closes it before it has all come; a message sent in two pieces a moment apart
// is handled like any other.
TEST(RelayIncoming, AMessageMustComeWholeInTimeAndWithinItsSize) {
  relay::Options o;
  o.incoming.deadline = std::chrono::milliseconds(300);
  o.incoming.per_connection = 64 * kKiB;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto slow = greeted(server->port());
  auto large = greeted(server->port());
  RawClient halves(server->port());
  ASSERT_TRUE(halves.read_until<relay_msg::Welcome>());

  slow->send_raw(unfinished(100, 10));
  large->send_raw(unfinished(100 * kKiB, 100 * kKiB));
  const std::string hello = test::client_frame(client_msg::Hello{net::PROTOCOL_VERSION, "Halves"});
  halves.send_raw(hello.substr(0, hello.size() / 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  halves.send_raw(hello.substr(hello.size() / 2));
  halves.send(client_msg::CreateRoom{});
  EXPECT_TRUE(halves.read_until<relay_msg::RoomState>());

  EXPECT_TRUE(large->closed_within(2000));
  expect_told(*large, relay::message_too_large(64 * kKiB));
  EXPECT_TRUE(slow->closed_within(2000));
  expect_told(*slow, relay::message_too_slow(0.3));
  EXPECT_FALSE(halves.closed_within(100));
}

// Clients holding back the end of their messages: once what their buffers hold passes the relay's
// budget, or an address's share, the one holding the most (within that address) is closed, and
// only that one. A buffer grows to powers of two as its message comes, from 128 KiB while more than
// 64 KiB are still to come: 60 KiB hold 64 KiB, 150 KiB 256, 300 KiB 512, 600 KiB 1,024. What is
// shed counts until it is freed, so the client that passes a limit does so with its last step.
TEST(RelayIncoming, TheClientHoldingTheMostIsClosedAtTheIncomingBudget) {
  struct Holding {
    const char* from;
    std::size_t bytes;
  };
  const struct {
    const char* what;
    std::size_t total, per_address;
    std::vector<Holding> holding;  // in order; the last takes the figure past a limit
    std::size_t closed;            // which one is closed
  } cases[] = {
      // 1,024 and 256 KiB held; the last passes 1,600 KiB when it reaches 512.
      {"relay-wide", 1600 * kKiB, 64 << 20,
       {{"127.0.0.2", 600 * kKiB}, {"127.0.0.3", 150 * kKiB}, {"127.0.0.4", 300 * kKiB}}, 0},
      // 127.0.0.2 holds 512 + 3 x 256 KiB and passes its 1,300 KiB with the last one's 64;
      // 127.0.0.3 holds more than any of them, within its own share.
      {"one address", 64 << 20, 1300 * kKiB,
       {{"127.0.0.2", 300 * kKiB},
        {"127.0.0.3", 600 * kKiB},
        {"127.0.0.2", 150 * kKiB},
        {"127.0.0.2", 150 * kKiB},
        {"127.0.0.2", 150 * kKiB},
        {"127.0.0.2", 60 * kKiB}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relay::Options o;
    o.incoming.total = c.total;
    o.incoming.per_address = c.per_address;
    auto server = test::start_relay(o);
    ASSERT_TRUE(server);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const Holding& h : c.holding) clients.push_back(greeted(server->port(), h.from));
    test::expect_shed_after_fills(
        [&] { return server->incoming_memory(); }, clients,
        [&](std::size_t i) {
          clients[i]->send_raw(unfinished(c.holding[i].bytes + 1, c.holding[i].bytes));
          return c.holding[i].bytes;
        },
        c.closed, relay::holding_too_much_incoming());
  }
}

// The request head is looked at in a buffer that counts while it is, and is gone once the client
// is served; a read buffer grown by a large message is let go once the message is handled.
TEST(RelayIncoming, BuffersAreLetGoOnceTheyHaveServed) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const int fd = test::dial(server->port());
  ASSERT_GE(fd, 0);
  test::send_all(fd, "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n");
  EXPECT_TRUE(test::wait_for([&] { return server->incoming_memory() == 4096; }))
      << server->incoming_memory();
  test::send_all(fd, "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
  std::string answer(12, '\0');
  ASSERT_TRUE(test::readable_within(fd, 5000));
  answer.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::recv(fd, answer.data(), 12, 0))));
  EXPECT_EQ(answer, "HTTP/1.1 101");
  EXPECT_TRUE(test::wait_for([&] { return server->incoming_memory() == 0; },
                             std::chrono::seconds(2)))
      << "the head's buffer is still held: " << server->incoming_memory();
  ::close(fd);

  auto large = greeted(server->port());
  large->send_raw(test::client_frame(std::vector<std::uint8_t>(200 * kKiB, 0xFF)));
  large->send(client_msg::CreateRoom{});
  ASSERT_TRUE(large->read_until<relay_msg::RoomState>());
  EXPECT_LT(server->incoming_memory(), 8 * kKiB);
}

}  // namespace
}  // namespace qv

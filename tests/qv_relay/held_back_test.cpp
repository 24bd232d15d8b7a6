// Clients whose sockets have not taken what waits for them: the relay reads nothing more from
// them until they do, so a client that pings and never reads holds one pong and is answered no
// faster than it reads; and what a client sent while the relay held it back is not charged as
// if it had come all at once.
#include <netinet/tcp.h>
#include <poll.h>

#include "qv_relay/outbox.h"
#include "raw_client.h"
#include "relay_fixture.h"
#include "server_frames.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// A masked ping of 125 bytes whose first four carry the number `n`, which its pong carries back.
std::string ping(std::uint32_t n) {
  std::string f("\x89\xFD\0\0\0\0", 6);
  std::string payload(125, 'p');
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<char>(n >> (24 - 8 * i));
  return f + payload;
}

// Four orders each for as many units as a command holds: about 125 KiB, a turn no client's
// buffers here can take.
std::string four_largest_orders() {
  return test::client_frame(client_msg::Commands{std::vector<Command>(
      4, Command{std::vector<EntityId>(codec::kMaxUnits, EntityId{1, 1}), cmd::Stop{}, 0})});
}

std::uint32_t number_of(const std::string& payload) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<std::uint8_t>(payload[i]);
  return n;
}

// Sends `bytes` if the socket takes them whole at once; whether it did. What it takes in part is
// sent to the end, so that the stream stays whole.
bool send_if_room(int fd, std::string_view bytes) {
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  test::send_all(fd, bytes);
  return true;
}

// A client that pings as fast as its socket takes it and reads nothing: once the pongs fill its
// buffers, the relay holds one pong for it and reads no further, so its pings stop going out;
// and the honest side of it, once it reads again, has every pong in order up to its last ping's.
TEST(RelayHeldBack, AClientThatPingsAndNeverReadsIsAnsweredNoFasterThanItReads) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  auto pinger = std::make_unique<RawClient>(server->port(), "127.0.0.2", 4096);
  pinger->send(client_msg::Hello{net::PROTOCOL_VERSION, "Pinger"});
  ASSERT_TRUE(pinger->read_until<relay_msg::Welcome>());
  // A relay that went on reading would take pings until this much had gone, and hold a pong for
  // each beyond what the sockets' buffers hold.
  constexpr std::size_t kMost = 64u << 20;
  std::uint32_t pings = 0;
  std::size_t sent = 0;
  for (auto quiet_since = std::chrono::steady_clock::now();
       sent < kMost && std::chrono::steady_clock::now() - quiet_since < 1s;) {
    if (send_if_room(pinger->fd(), ping(pings))) {
      ++pings;
      sent += ping(0).size();
      quiet_since = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  EXPECT_LT(sent, kMost) << "the relay read every ping";
  // One pong waits unsent, beside the rest of one the socket took a part of: all the relay holds
  // for the client beyond what the system's buffers do.
  const std::size_t one_pong = 2 + 125 + relay::kFrameOverhead;
  EXPECT_TRUE(test::wait_for([&] { return server->waiting_memory() > 0; }));
  EXPECT_LE(server->waiting_memory(), 2 * one_pong);

  // Another client meanwhile is answered as ever.
  auto other = test::greeted(server->port(), "127.0.0.3");
  EXPECT_FALSE(other->closed());

  // Reading again, it has the pongs whole and in order, the last one its last ping's, and is read
  // again.
  std::string bytes;
  std::optional<std::uint32_t> last;
  const auto read_pongs = [&] {
    char buf[65536];
    for (ssize_t n; (n = ::recv(pinger->fd(), buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    while (auto f = test::take_server_frame(bytes)) {
      if (f->first != 0x8A) continue;
      EXPECT_EQ(f->payload.size(), 125u);
      const std::uint32_t n = number_of(f->payload);
      EXPECT_TRUE(!last || n > *last) << n << " after " << *last;
      last = n;
    }
  };
  EXPECT_TRUE(test::wait_for([&] {
    read_pongs();
    return last == pings - 1;
  })) << (last ? *last : 0) << " of " << pings;
  test::send_all(pinger->fd(), ping(pings));
  EXPECT_TRUE(test::wait_for([&] {
    read_pongs();
    return last == pings;
  }));
  EXPECT_EQ(server->waiting_memory(), 0u);
}

// A player alone in a match sends large orders a second apart while it reads nothing, so that
// the relay holds it back from the first turn on; once it reads again, the relay reads the
// orders it sent meanwhile one after another. Its allowance holds one at once but not two:
// charged as they were sent, a second apart, it stays within, and every order comes back.
TEST(RelayHeldBack, ASenderHeldBackIsNotChargedForTheWait) {
  relay::Options o;
  // Room for one order and most of another at once, refilled in a second: a short test.
  o.senders.traffic_bytes = 192 * 1024;
  o.senders.traffic_per_second = o.senders.traffic_bytes;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const auto player = test::alone_in_a_match(server->port(), "127.0.0.2");
  RawClient& c = *player;
  while (c.read(0)) {
  }
  // Two thirds of the allowance each, each in a turn of its own that the client's buffers cannot
  // hold.
  const std::string orders = four_largest_orders();
  ASSERT_GT(orders.size(), o.senders.traffic_bytes * 0.6);
  ASSERT_LT(orders.size(), o.senders.traffic_bytes * 0.7);
  c.send_raw(orders);
  ASSERT_TRUE(test::wait_for([&] { return server->waiting_memory() > 0; }))
      << "the turn never waited";
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(1s);
    c.send_raw(orders);
  }
  std::this_thread::sleep_for(500ms);
  std::size_t orders_back = 0;
  while (const auto msg = c.read(2000)) {
    if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) orders_back += turn->commands.size();
    if (orders_back == 12) break;
  }
  EXPECT_EQ(orders_back, 12u);
  EXPECT_FALSE(c.closed());
  EXPECT_EQ(c.last_error(), std::nullopt);
}

// A message that has begun to come when the relay stops reading its sender, whose socket has not
// taken what waits for it, does not run out its deadline meanwhile: the relay's wait is not the
// sender's slowness. Once the sender reads again and sends the rest, the message is taken.
TEST(RelayHeldBack, AMessageHeldBackDoesNotRunOutItsDeadline) {
  relay::Options o;
  o.incoming.deadline = 1s;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const auto player = test::alone_in_a_match(server->port(), "127.0.0.2");
  RawClient& c = *player;
  while (c.read(0)) {
  }
  const std::string large = four_largest_orders();
  const std::string held = test::client_frame(
      client_msg::Commands{{Command{std::vector<EntityId>(3, EntityId{2, 1}), cmd::Stop{}, 0}}});
  // The large orders and the start of a message; the large turn then waits for the client.
  c.send_raw(large + held.substr(0, 10));
  ASSERT_TRUE(test::wait_for([&] { return server->waiting_memory() > 0; }))
      << "the turn never waited";
  // A byte more is read, and the next read is held back, for longer than the deadline.
  c.send_raw(held.substr(10, 1));
  std::this_thread::sleep_for(2 * o.incoming.deadline);
  bool held_came = false;
  while (const auto msg = c.read(1000)) {
    const auto* turn = std::get_if<relay_msg::Turn>(&*msg);
    if (turn && turn->commands.size() == 4) c.send_raw(held.substr(11));  // read again: the rest
    if (turn && turn->commands.size() == 1) {
      held_came = turn->commands[0].units.size() == 3;
      break;
    }
  }
  EXPECT_TRUE(held_came);
  EXPECT_FALSE(c.closed());
  EXPECT_EQ(c.last_error(), std::nullopt);
}

}  // namespace
}  // namespace qv

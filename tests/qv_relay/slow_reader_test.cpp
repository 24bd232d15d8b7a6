// Clients whose sockets have not taken what waits for them, as a player on a slow link: the relay
// goes on reading them, so that their own orders still reach their room, and a close or a frame
// that breaks the protocol is seen and the connection let go; only a player alone in its match,
// whose orders come back to it alone, waits to be read until it has taken what waits.
#include <sys/ioctl.h>

#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// Four orders each for as many units as a command holds: about 125 KiB, a turn no client's
// buffers here can take.
std::string four_largest_orders() {
  return test::client_frame(client_msg::Commands{std::vector<Command>(
      4, Command{std::vector<EntityId>(codec::kMaxUnits, EntityId{1, 1}), cmd::Stop{}, 0})});
}

// Orders of the member (the second seat) for three units, told apart from the host's.
client_msg::Commands marked_orders() {
  return client_msg::Commands{{Command{std::vector<EntityId>(3, EntityId{2, 1}), cmd::Stop{}, 1}}};
}

bool has_marked_orders(const relay_msg::Turn& turn) {
  return std::any_of(turn.commands.begin(), turn.commands.end(),
                     [](const Command& c) { return c.units.size() == 3; });
}

// A member whose queue waits on the host's large turn, reading nothing: its orders, sent whole or
// in two pieces a moment apart, come back to the host in a turn while the member still reads
// nothing.
TEST(RelaySlowReader, ItsOrdersStillReachItsRoom) {
  for (const bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "whole");
    auto server = test::start_relay();
    ASSERT_TRUE(server);
    test::HeldMember m = test::held_member(*server, "127.0.0.2");
    const std::string orders = test::client_frame(marked_orders());
    if (in_pieces) {
      m.member->send_raw(orders.substr(0, 8));
      std::this_thread::sleep_for(200ms);
      m.member->send_raw(orders.substr(8));
    } else {
      m.member->send_raw(orders);
    }
    EXPECT_TRUE(test::wait_for([&] {
      m.host->pump();
      const auto turns = m.host->all<relay_msg::Turn>();
      return std::any_of(turns.begin(), turns.end(), has_marked_orders);
    })) << "the member's orders never reached the host";
    EXPECT_GT(server->waiting_memory(), 0u) << "the member read its turns after all";
  }
}

// A member whose queue waits sends pings, more than one read of the relay's takes, and then a
// close frame or a frame no client may send (unmasked): the relay sees it behind the pongs and the
// turn it cannot deliver and lets the member go, the host staying.
TEST(RelaySlowReader, ACloseOrABrokenFrameIsSeen) {
  const struct {
    const char* what;
    std::string_view frame;
  } cases[] = {
      {"close", std::string_view("\x88\x82\0\0\0\0\x03\xE8", 8)},
      {"unmasked", std::string_view("\x82\x01x", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = test::start_relay();
    ASSERT_TRUE(server);
    test::HeldMember m = test::held_member(*server, "127.0.0.2");
    ASSERT_EQ(server->connections(), 2u);
    std::string pings;
    while (pings.size() <= 1536) pings += std::string("\x89\xFD\0\0\0\0", 6) + std::string(125, 'p');
    m.member->send_raw(pings + std::string(c.frame));
    EXPECT_TRUE(test::wait_for([&] { return server->connections() == 1; }))
        << "the member is still held";
    EXPECT_TRUE(test::wait_for([&] { return server->waiting_memory() == 0; }));
    EXPECT_EQ(m.host->link->status().state, LinkStatus::State::Connected);
  }
}

// A player alone in its match whose turns wait for it is read no further: what it sends would
// come back to it alone. Its orders wait unread in the relay's socket until it reads again, and
// then come back, none lost.
TEST(RelaySlowReader, APlayerAloneInItsMatchIsReadOnceItsQueueHasGoneOut) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const auto player = test::alone_in_a_match(server->port(), "127.0.0.2");
  RawClient& c = *player;
  test::hold_the_writer(c);
  const int relay_end = test::relay_side_of(c.fd());
  ASSERT_GE(relay_end, 0);
  const auto unread = [&] {
    int n = 0;
    ::ioctl(relay_end, FIONREAD, &n);
    return n;
  };
  // The read the relay had begun before its turns waited takes one message more.
  c.send(client_msg::Commands{{Command{std::vector<EntityId>(1, EntityId{1, 1}), cmd::Stop{}, 0}}});
  ASSERT_TRUE(test::wait_for([&] { return unread() == 0; }));
  std::this_thread::sleep_for(100ms);
  const std::string orders = test::client_frame(client_msg::Commands{
      {Command{std::vector<EntityId>(3, EntityId{2, 1}), cmd::Stop{}, 0}}});
  c.send_raw(orders);
  EXPECT_TRUE(test::wait_for([&] { return unread() >= static_cast<int>(orders.size()); }));
  std::this_thread::sleep_for(200ms);  // time the relay would have taken to read them
  EXPECT_GE(unread(), static_cast<int>(orders.size())) << "the relay read a player alone";
  bool back = false;
  while (const auto msg = c.read(2000)) {
    const auto* turn = std::get_if<relay_msg::Turn>(&*msg);
    if (turn && has_marked_orders(*turn)) {
      back = true;
      break;
    }
  }
  EXPECT_TRUE(back);
  EXPECT_FALSE(c.closed());
}

// A player alone in a match sends large orders a second apart while it reads nothing, so that
// its turns wait from the first on and the relay reads them only once it reads again, one after
// another. Its allowance holds one at once but not two: charged as they were sent, a second apart,
// not as they are read, it stays within, and every order comes back.
TEST(RelaySlowReader, ItsOrdersAreChargedAsTheyCome) {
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

}  // namespace
}  // namespace qv

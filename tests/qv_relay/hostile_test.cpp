// The relay against hostile peers on loopback: one address holding many connections, clients that
// never say Hello, and a member flooding its room.
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using test::RawClient;

// One address gets only its share of connections; another address still gets in, and the first
// gets a place back as soon as one of its connections ends.
TEST(RelayHostile, OneAddressCannotTakeEveryPlace) {
  relay::Options o;
  o.max_per_address = 3;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(held.back()->upgraded());
    ASSERT_TRUE(held.back()->read_until<relay_msg::Welcome>());
  }
  RawClient refused(server->port(), "127.0.0.2");
  EXPECT_FALSE(refused.upgraded());
  EXPECT_TRUE(refused.closed_within(2000));

  RawClient other(server->port(), "127.0.0.3");
  EXPECT_TRUE(other.upgraded());
  EXPECT_TRUE(other.read_until<relay_msg::Welcome>());

  held.pop_back();
  ASSERT_TRUE(test::wait_for([&] { return server->connections() == 3; }));
  RawClient again(server->port(), "127.0.0.2");
  EXPECT_TRUE(again.upgraded());
  EXPECT_TRUE(again.read_until<relay_msg::Welcome>());
}

// A WebSocket client that never says Hello is closed at the deadline; one that did stays.
TEST(RelayHostile, SilentClientsAreClosedAtTheHelloDeadline) {
  relay::Options o;
  o.hello_deadline = std::chrono::milliseconds(200);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  RawClient silent(server->port());
  RawClient polite(server->port());
  ASSERT_TRUE(silent.upgraded() && polite.upgraded());
  polite.send(client_msg::Hello{net::PROTOCOL_VERSION, "Polite"});
  EXPECT_TRUE(silent.closed_within(2000));
  EXPECT_FALSE(polite.closed_within(300));
  polite.send(client_msg::CreateRoom{});
  EXPECT_TRUE(polite.read_until<relay_msg::RoomState>());
}

// A member flooding its room with chat is closed; a member that read nothing meanwhile is not,
// and once it reads it finds the room going on.
TEST(RelayHostile, AChatFlooderIsClosedAndTheRoomStays) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  test::Peer host(test::url_of(*server));
  host.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Host"});
  host.link->send(client_msg::CreateRoom{});
  host.await<relay_msg::RoomState>();
  // A small receive buffer, so that what the relay sends it piles up in the relay.
  RawClient reader(server->port(), "127.0.0.1", 4096);
  RawClient flooder(server->port());
  for (RawClient* c : {&reader, &flooder}) {
    c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Member"});
    c->send(client_msg::JoinRoom{"HOMEZ"});
  }
  ASSERT_EQ(host.await<relay_msg::RoomState>(3).players.size(), 3u);

  // More lines than a member's queue may hold, so that today's relay would close whoever could
  // not take them all at once.
  std::string flood;
  for (int i = 0; i < 8000; ++i) flood += test::client_frame(client_msg::Chat{"spam"});
  flooder.send_raw(flood);
  EXPECT_TRUE(flooder.closed_within(5000));

  host.link->send(client_msg::Chat{"still here"});
  std::optional<relay_msg::Chat> heard;
  do {
    heard = reader.read_until<relay_msg::Chat>();
  } while (heard && heard->text != "still here");
  ASSERT_TRUE(heard) << "the reader was closed";
  EXPECT_EQ(heard->name, "Host");
  EXPECT_LE(host.all<relay_msg::Chat>().size(), 12u);  // the flood's first lines, then ours
}

}  // namespace
}  // namespace qv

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

// The same as a frame of a message in pieces, not its last: the first or one that follows.
std::string unfinished_piece(bool first, std::size_t claimed, std::size_t carried) {
  std::string frame = unfinished(claimed, carried);
  frame[0] = first ? 0x02 : 0x00;
  return frame;
}

// A message that does not come whole by the deadline closes its sender, and one larger than a
// client may send closes it before it has all come, from the header of a frame that announces
// more, whether its sender has greeted, is seated or neither; a message sent in two pieces a
// moment apart is handled like any other.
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
  RawClient stranger(server->port());
  auto seated = greeted(server->port());
  seated->send(client_msg::CreateRoom{});
  ASSERT_TRUE(seated->read_until<relay_msg::RoomState>());
  auto fragments = greeted(server->port());
  // Announced, and only a kibibyte of it sent: the deadline would close them too, but later and
  // with another reason.
  struct Announcing {
    RawClient& client;
    std::string frames;
  } announcing[] = {
      {stranger, unfinished(128 * kKiB, kKiB)},
      {*seated, unfinished(128 * kKiB, kKiB)},
      {*fragments, unfinished_piece(true, kKiB, kKiB) + unfinished_piece(false, 64 * kKiB, kKiB)},
  };
  for (Announcing& a : announcing) a.client.send_raw(a.frames);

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
  for (Announcing& a : announcing) {
    EXPECT_TRUE(a.client.closed_within(250));
    expect_told(a.client, relay::message_too_large(64 * kKiB));
  }
  EXPECT_FALSE(halves.closed_within(100));
}

// A frame of a message in pieces, `first` or one that follows, `last` or not, carrying `bytes`.
std::string piece(bool first, bool last, std::size_t bytes) {
  std::string frame = test::client_frame(std::vector<std::uint8_t>(bytes, 0xFF));
  frame[0] = static_cast<char>((first ? 0x02 : 0x00) | (last ? 0x80 : 0x00));
  return frame;
}

// A message of exactly the largest size a client may send is taken, also when its last frame
// comes after the rest has filled the limit and brings nothing; a byte more is refused.
TEST(RelayIncoming, AMessageOfTheLargestSizeIsTakenWhole) {
  relay::Options o;
  o.incoming.per_connection = 64 * kKiB;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto exact = greeted(server->port());
  exact->send_raw(piece(true, false, 64 * kKiB) + piece(false, true, 0));
  exact->send(client_msg::CreateRoom{});
  EXPECT_TRUE(exact->read_until<relay_msg::RoomState>(2000));
  auto over = greeted(server->port());
  over->send_raw(piece(true, false, 64 * kKiB) + piece(false, true, 1));
  EXPECT_TRUE(over->closed_within(2000));
  expect_told(*over, relay::message_too_large(64 * kKiB));
}

// A client that breaks the WebSocket framing, or sends text that is not UTF-8, is closed with the
// reason like every other: an Error, then the close frame with the code and the same words.
TEST(RelayIncoming, AClientThatBreaksTheFramingIsToldWhy) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const struct {
    std::uint8_t first_byte;  // FIN and the opcode
    relay::Reason why;
  } cases[] = {
      {0x83, relay::broke_the_framing()},  // opcode 3 is reserved
      {0x81, relay::text_not_utf8()},      // a text frame of one byte 0xFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why.text);
    auto client = greeted(server->port());
    std::string frame = test::client_frame(std::vector<std::uint8_t>{0xFF});
    frame[0] = static_cast<char>(c.first_byte);
    client->send_raw(frame);
    EXPECT_TRUE(client->closed_within(2000));
    expect_told(*client, c.why);
  }
}

// The buffers that idle clients keep between messages are never shed, even when together they
// hold more than the whole budget: every player holds one for as long as it is connected.
TEST(RelayIncoming, TheBuffersIdlePlayersKeepAreNeverShed) {
  relay::Options o;
  o.incoming.total = 1024;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> players;
  for (int i = 0; i < 6; ++i) {
    const std::string from = "127.0.0." + std::to_string(10 + i);
    players.push_back(greeted(server->port(), from.c_str()));
  }
  players[0]->send(client_msg::CreateRoom{});
  const auto room = players[0]->read_until<relay_msg::RoomState>();
  ASSERT_TRUE(room);
  for (std::size_t i = 1; i < players.size(); ++i) {
    players[i]->send(client_msg::JoinRoom{room->code});
    ASSERT_TRUE(players[i]->read_until<relay_msg::RoomState>()) << i;
  }
  EXPECT_GT(server->incoming_memory(), o.incoming.total);
  for (auto& p : players) p->send(client_msg::Chat{"still here"});
  for (auto& p : players) {
    EXPECT_TRUE(p->read_until<relay_msg::Chat>(2000));
    EXPECT_FALSE(p->closed_within(1));
  }
}

// In the incoming budget, a player who connects and at once sends a large message in one write
// is not shed for it beside clients that have held theirs back for longer: one of those goes. But
// new connections holding back more than the settled ones have held before them go first, though
// a settled client's message has been coming longer: what a crowd reopens sheds itself.
TEST(RelayIncoming, NewConnectionsGoFirstOnlyWhenTheyHoldTheMost) {
  relay::Options o;
  o.incoming.total = 700 * kKiB;
  o.new_connection = std::chrono::milliseconds(1500);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto holding = greeted(server->port(), "127.0.0.2");
  auto coming = greeted(server->port(), "127.0.0.3");
  std::this_thread::sleep_for(o.new_connection + std::chrono::milliseconds(100));
  coming->send_raw(unfinished(60 * kKiB + 1, 60 * kKiB));      // 64 KiB held
  holding->send_raw(unfinished(300 * kKiB + 1, 300 * kKiB));  // and 512
  ASSERT_TRUE(test::wait_for([&] { return server->incoming_memory() >= 576 * kKiB; }));

  auto player = greeted(server->port(), "127.0.0.4");
  player->send_raw(test::client_frame(std::vector<std::uint8_t>(200 * kKiB, 0xFF)) +
                   test::client_frame(client_msg::CreateRoom{}));
  EXPECT_TRUE(player->read_until<relay_msg::RoomState>(2000));
  EXPECT_TRUE(holding->closed_within(1000));
  expect_told(*holding, relay::holding_too_much_incoming());

  std::vector<std::unique_ptr<RawClient>> reopened;
  for (const char* from : {"127.0.0.5", "127.0.0.6"}) {
    reopened.push_back(greeted(server->port(), from));
    reopened.back()->send_raw(unfinished(400 * kKiB + 1, 400 * kKiB));  // 512 KiB each
  }
  EXPECT_TRUE(test::wait_for([&] {
    return reopened[0]->closed_within(1) || reopened[1]->closed_within(1);
  }));
  EXPECT_FALSE(coming->closed_within(100));
  EXPECT_FALSE(player->closed_within(1));
}

// Among new connections, one whose message is still coming, a piece every 50 ms, goes after one
// that has sat on what it sent for over a second, though it has held its bytes longer and holds
// more: when a third passes the budget, the one sitting is shed, and the message comes whole.
TEST(RelayIncoming, AMessageStillComingGoesAfterOneSittingOnItsBytes) {
  relay::Options o;
  o.incoming.total = 600 * kKiB;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto player = greeted(server->port(), "127.0.0.2");
  auto sitting = greeted(server->port(), "127.0.0.3");
  // Within a burst of the sender's allowance; its block is 256 KiB once 128 have come.
  constexpr std::size_t kMessage = 200 * kKiB, kPiece = 4 * kKiB;
  const std::string whole = test::client_frame(std::vector<std::uint8_t>(kMessage, 0xFF));
  std::size_t sent = 0;
  const auto send_piece = [&] {
    player->send_raw(std::string_view(whole).substr(sent, kPiece));
    sent += kPiece;
  };
  send_piece();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sitting->send_raw(unfinished(300 * kKiB, 40 * kKiB));  // a 128 KiB block
  while (sent < 160 * kKiB) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send_piece();
  }
  auto third = greeted(server->port(), "127.0.0.4");
  third->send_raw(unfinished(300 * kKiB, 190 * kKiB));  // 256 KiB
  EXPECT_TRUE(sitting->closed_within(2000));
  expect_told(*sitting, relay::holding_too_much_incoming());
  player->send_raw(std::string_view(whole).substr(sent));
  player->send(client_msg::CreateRoom{});
  EXPECT_TRUE(player->read_until<relay_msg::RoomState>(2000));
  EXPECT_FALSE(player->closed_within(1));
}

// Clients holding back the end of their messages: once what their buffers hold passes the relay's
// budget, or an address's share, the one holding the most (within that address) is closed, and
// only that one. A buffer grows to powers of two as its message comes, from 128 KiB while more than
// 64 KiB are still to come: 60 KiB hold 64 KiB, 150 KiB 256, 300 KiB 512, 600 KiB 1,024. The
// client that passes a limit does so with its last step.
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
    o.new_connection = {};  // how much each holds decides, not who came last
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

// A crowd of seated clients from a few addresses, each holding back the end of a large message,
// passes the relay's budget all at once, many times over: it sheds only itself. The players seated
// beside it, who hold nothing but their read buffers, stay and are still answered.
TEST(RelayIncoming, ACrowdHoldingMessagesBackShedsOnlyItself) {
  relay::Options o;
  o.incoming.total = 2 << 20;
  o.incoming.per_address = 1 << 20;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> players;
  for (const char* from : {"127.0.0.1", "127.0.0.9"}) {
    players.push_back(greeted(server->port(), from));
    players.back()->send(client_msg::CreateRoom{});
    ASSERT_TRUE(players.back()->read_until<relay_msg::RoomState>());
  }
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    for (int i = 0; i < 8; ++i) {
      crowd.push_back(greeted(server->port(), from));
      crowd.back()->send(client_msg::CreateRoom{});
    }
  }
  for (auto& c : crowd) ASSERT_TRUE(c->read_until<relay_msg::RoomState>());
  // 32 buffers of 512 KiB each, eight times the budget.
  const std::string held = unfinished(300 * kKiB + 1, 300 * kKiB);
  for (auto& c : crowd) c->send_raw(held);

  // Each address keeps one buffer at most, and the whole no more than the budget.
  const auto shed = [&] {
    return std::count_if(crowd.begin(), crowd.end(), [](auto& c) { return c->closed_within(1); });
  };
  EXPECT_TRUE(test::wait_for([&] { return shed() >= 28; })) << shed();
  EXPECT_TRUE(test::wait_for([&] { return server->incoming_memory() <= o.incoming.total; }))
      << server->incoming_memory();
  // Shed holders are freed a moment later; meanwhile their addresses wait, so the crowd never
  // takes in another budget while the first is on its way out.
  EXPECT_LE(server->incoming_memory_most(), 2 * o.incoming.total);
  for (auto& c : crowd) {
    if (c->closed()) expect_told(*c, relay::holding_too_much_incoming());
  }
  for (auto& p : players) {
    p->send(client_msg::Chat{"still here"});
    EXPECT_TRUE(p->read_until<relay_msg::Chat>(2000));
    EXPECT_FALSE(p->closed_within(1));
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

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
    // At once, not at the incoming deadline, which would give another reason.
    EXPECT_TRUE(a.client.closed_within(5000));
    expect_told(a.client, relay::message_too_large(64 * kKiB));
  }
  EXPECT_TRUE(halves.answers_ping());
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
    EXPECT_TRUE(p->answers_ping());
  }
}

// Two Moves of the most units an order names: the largest message the game sends in one frame.
std::string largest_orders() {
  const Command move{std::vector<EntityId>(codec::kMaxUnits, EntityId{1, 1}), cmd::Move{}, 0};
  return test::client_frame(client_msg::Commands{{move, move}});
}

// A message within the fair share is never shed, however the crowd beside it holds the budget:
// a thin crowd of one socket an address, each holding back less than the message and reopening
// whatever is shed at once, which comes two seconds after the player connected and has sat on its
// bytes for a second when the player sends (the shape that had the player shed, as the address
// holding the most of a new connection's bytes), one just beyond its shares, or a few addresses
// holding much. The player sends the largest orders the game sends, in one write and in pieces,
// and stays; the crowd sheds itself.
TEST(RelayIncoming, AMessageWithinTheFairShareIsNeverShed) {
  using std::chrono::milliseconds;
  const std::string orders = largest_orders();
  const struct {
    const char* what;
    int addresses, per_address;
    std::size_t held;  // of each socket's message, all but the last byte
    std::size_t pieces;
    milliseconds comes_after, sits_for;  // the player connected; the crowd came
    bool crowd_shed;  // whether it passes the budget
  } cases[] = {
      // Within their shares: nothing to shed.
      {"a thin crowd, the orders in one write", 48, 1, 20'000, 1, milliseconds(2000),
       milliseconds(1200), false},
      // Each just beyond its share, and together past the budget many times.
      {"a crowd of one socket an address, the orders in one write", 48, 1, 66'000, 1, {}, {},
       true},
      {"a crowd of one socket an address, the orders in 16 pieces", 48, 1, 66'000, 16, {}, {},
       true},
      {"a few addresses holding much", 3, 4, 300 * kKiB, 1, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relay::Options o;
    o.incoming.total = 512 * kKiB;
    auto server = test::start_relay(o);
    ASSERT_TRUE(server);
    auto player = greeted(server->port(), "127.0.0.2");
    std::vector<std::string> from;
    for (int a = 0; a < c.addresses; ++a) {
      for (int n = 0; n < c.per_address; ++n) from.push_back("127.0.1." + std::to_string(1 + a));
    }
    std::vector<std::unique_ptr<RawClient>> crowd(from.size());
    std::size_t reopened = 0;
    const auto hold_back = [&] {
      for (std::size_t i = 0; i < crowd.size(); ++i) {
        // Only a socket with something to read may have been closed: no wait for the others.
        if (crowd[i] && !(test::readable_within(crowd[i]->fd(), 0) && crowd[i]->closed_within(1))) {
          continue;
        }
        reopened += crowd[i] != nullptr;
        crowd[i] = greeted(server->port(), from[i].c_str());
        crowd[i]->send_raw(unfinished(c.held + 1, c.held));
      }
    };
    const auto holding_back_for = [&](milliseconds t) {
      const auto end = std::chrono::steady_clock::now() + t;
      do {
        hold_back();
        std::this_thread::sleep_for(milliseconds(10));
      } while (std::chrono::steady_clock::now() < end);
    };
    std::this_thread::sleep_for(c.comes_after);
    holding_back_for(c.sits_for);
    for (int send = 0; send < 2; ++send) {
      const std::size_t step = orders.size() / c.pieces + 1;
      for (std::size_t p = 0; p < c.pieces; ++p) {
        player->send_raw(std::string_view(orders).substr(std::min(p * step, orders.size()), step));
        holding_back_for(milliseconds(10));
      }
      holding_back_for(milliseconds(50));
    }
    player->send(client_msg::CreateRoom{});
    EXPECT_TRUE(player->read_until<relay_msg::RoomState>());
    EXPECT_TRUE(player->answers_ping());
    EXPECT_EQ(reopened > 0, c.crowd_shed) << reopened;
  }
}

// Clients holding back the end of their messages: once what their buffers hold beyond their fair
// shares passes the relay's budget, or an address's share, the one holding the most (within that
// address, the first to go beyond its share) is closed, and only that one. A buffer grows to
// powers of two as its message comes, from 128 KiB while more than 64 KiB are still to come, and
// what is beyond the 64 KiB share counts: 60 KiB hold nothing beyond it, 150 KiB 192, 300 KiB
// 448, 600 KiB 960. The client that passes a limit does so with its last step.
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
      // 960 and 192 KiB beyond; the last passes 1,500 KiB when its 448 are beyond.
      {"relay-wide", 1500 * kKiB, 64 << 20,
       {{"127.0.0.2", 600 * kKiB}, {"127.0.0.3", 150 * kKiB}, {"127.0.0.4", 300 * kKiB}}, 0},
      // 127.0.0.2 holds 448 + 2 x 192 KiB beyond, and passes its 1,000 KiB with the last one's
      // 192; 127.0.0.3 holds more than any of them, within its own share.
      {"one address", 64 << 20, 1000 * kKiB,
       {{"127.0.0.2", 300 * kKiB},
        {"127.0.0.3", 600 * kKiB},
        {"127.0.0.2", 150 * kKiB},
        {"127.0.0.2", 150 * kKiB},
        {"127.0.0.2", 150 * kKiB}},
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

  // Each address keeps no more beyond the shares than its share of the budget, and the whole no
  // more than the budget.
  const auto shed = [&] {
    return std::count_if(crowd.begin(), crowd.end(), [](auto& c) { return c->closed_within(1); });
  };
  EXPECT_TRUE(test::wait_for([&] { return shed() >= 28; })) << shed();
  EXPECT_TRUE(test::wait_for([&] { return server->incoming_contested() <= o.incoming.total; }))
      << server->incoming_contested();
  // Shed holders are freed a moment later; meanwhile their addresses wait, so the crowd never
  // takes in another budget while the first is on its way out.
  EXPECT_LE(server->incoming_memory_most(), crowd.size() * relay::kFairShare + 2 * o.incoming.total);
  for (auto& c : crowd) {
    if (c->closed()) expect_told(*c, relay::holding_too_much_incoming());
  }
  for (auto& p : players) {
    p->send(client_msg::Chat{"still here"});
    EXPECT_TRUE(p->read_until<relay_msg::Chat>(2000));
    EXPECT_TRUE(p->answers_ping());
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

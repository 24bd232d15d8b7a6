// What the relay writes to a client's socket, read frame by frame as it comes: its rooms' frames
// and Beast's pongs share the socket, and none may cut into another.
#include <netinet/tcp.h>
#include <poll.h>

#include "raw_client.h"
#include "relay_fixture.h"
#include "server_frames.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An empty-masked ping carrying the number `n`, whose pong must carry it back.
std::string ping(std::uint32_t n) {
  std::string f("\x89\x84\0\0\0\0", 6);
  for (int i = 3; i >= 0; --i) f.push_back(static_cast<char>(n >> (8 * i)));
  return f;
}

// A client in a match of its own that pings every millisecond and sends orders that come back as
// turns of about 125 KiB, faster than it reads: the relay's socket fills, and its writer
// writes the turns in pieces as the client makes room, while Beast answers the pings. Every frame
// must come whole and the turns in order. A ping that comes while a pong waits unsent takes its
// place, so the pongs answer ever later pings, and the last one answers the last ping.
TEST(RelayWrites, TurnsAndPongsComeWholeAndInOrder) {
  relay::Options o;
  o.senders.enabled = false;  // the orders are far more units a second than a player gives
  o.turn_period = 10ms;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  test::RawClient c(server->port(), "127.0.0.1", 4096);
  ASSERT_TRUE(c.upgraded());
  const int no_delay = 1;
  ::setsockopt(c.fd(), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  c.send(client_msg::Hello{net::PROTOCOL_VERSION, "Slow"});
  c.send(client_msg::CreateRoom{});
  c.send(client_msg::SetAiSeat{0, 1, 1, 1});
  c.send(client_msg::StartGame{});
  const std::string orders = test::client_frame(client_msg::Commands{std::vector<Command>(
      4, Command{std::vector<EntityId>(4000, EntityId{1, 1}), cmd::Stop{}, 0})});

  std::string bytes;
  std::uint32_t pings = 0, pongs = 0;
  std::optional<std::uint32_t> last_pong;
  std::size_t large_turns = 0;
  std::optional<std::uint32_t> last_turn;
  std::optional<std::string> message;  // the pieces of one so far
  // Reads at most `most` bytes, or all that has come.
  const auto read_some = [&](std::size_t most) {
    char buf[65536];
    for (ssize_t n; most > 0 && (n = ::recv(c.fd(), buf, std::min(most, sizeof buf), MSG_DONTWAIT)) > 0;) {
      bytes.append(buf, static_cast<std::size_t>(n));
      most -= std::min(most, static_cast<std::size_t>(n));
    }
    while (auto f = test::take_server_frame(bytes)) {
      if (f->first == 0x8A) {
        ASSERT_EQ(f->payload.size(), 4u) << "a pong cut or joined";
        std::uint32_t n = 0;
        for (const char b : f->payload) n = n << 8 | static_cast<std::uint8_t>(b);
        ASSERT_LT(n, pings) << "a pong for no ping";
        if (last_pong) {
          ASSERT_GT(n, *last_pong) << "a pong out of order";
        }
        last_pong = n;
        ++pongs;
        continue;
      }
      // A binary message, in one frame or in pieces (a pong may come between two of them).
      const std::uint8_t opcode = f->first & 0x0F;
      ASSERT_TRUE(message ? opcode == 0x0 : opcode == 0x2) << "not a frame of the relay's";
      message = message.value_or("") + f->payload;
      if (!(f->first & 0x80)) continue;
      const auto msg = codec::decode_relay_msg(
          std::span(reinterpret_cast<const std::uint8_t*>(message->data()), message->size()));
      message.reset();
      ASSERT_TRUE(msg) << "a message that does not decode";
      if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) {
        if (last_turn) {
          ASSERT_EQ(turn->turn, *last_turn + 1);
        }
        last_turn = turn->turn;
        large_turns += !turn->commands.empty();
      }
    }
  };

  // Sends only while its socket has room, so that it never waits to send while the relay waits
  // for it to read.
  const auto send_if_room = [&](std::string_view bytes) {
    pollfd p{c.fd(), POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    c.send_raw(bytes);
    return true;
  };
  auto next_orders = Clock::now();
  EXPECT_TRUE(test::wait_for(
      [&] {
        pings += send_if_room(ping(pings));
        if (Clock::now() >= next_orders && send_if_room(orders)) next_orders += 20ms;
        read_some(8192);
        return large_turns >= 10 || HasFatalFailure();
      },
      60s));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(test::wait_for([&] {
    read_some(1 << 20);
    return last_pong == pings - 1 || HasFatalFailure();
  }));
  EXPECT_EQ(last_pong, pings - 1);
  EXPECT_GT(pongs, 0u);
  EXPECT_GE(large_turns, 10u);
  EXPECT_FALSE(c.closed());
}

}  // namespace
}  // namespace qv

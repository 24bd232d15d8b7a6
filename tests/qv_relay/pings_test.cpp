// Pings cost their sender like any other frame: their bytes count in its traffic and each one in
// its control frames (limits.h). A client pinging past that is closed for sending too fast,
// whether it reads its pongs or not; one pinging within it has every ping answered.
#include <poll.h>

#include <mutex>

#include "qv_relay/limits.h"
#include "qv_relay/notices.h"
#include "raw_client.h"
#include "relay_fixture.h"
#include "server_frames.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// A masked ping of 125 bytes whose first four carry the number `n`, which its pong carries back.
std::string numbered_ping(std::uint32_t n) {
  std::string f("\x89\xFD\0\0\0\0", 6);
  std::string payload(125, 'p');
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<char>(n >> (24 - 8 * i));
  return f + payload;
}

std::uint32_t pong_number(const std::string& payload) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<std::uint8_t>(payload[i]);
  return n;
}

// The relay's log lines, kept.
struct Lines {
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  relay::NoticeLog::Sink sink() const {
    return [mutex = mutex, lines = lines](const std::string& line) {
      std::lock_guard lock(*mutex);
      lines->push_back(line);
    };
  }
  bool any_with(std::string_view text) const {
    std::lock_guard lock(*mutex);
    return std::any_of(lines->begin(), lines->end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

// Clients in a lobby that send 1,000 pings as fast as their sockets take them, one reading its
// pongs, one never reading with a small receive buffer: each is closed once it pings past its
// allowance, the reader told why, and the relay holds nothing for either afterwards. Another
// client meanwhile is greeted as ever.
TEST(RelayPings, APingerPastItsAllowanceIsClosedWhetherItReadsOrNot) {
  for (const bool reads : {true, false}) {
    SCOPED_TRACE(reads ? "reading its pongs" : "never reading");
    Lines log;
    relay::Options o;
    o.log_sink = log.sink();
    auto server = test::start_relay(o);
    ASSERT_TRUE(server);
    RawClient pinger(server->port(), "127.0.0.2", reads ? 0 : 4096);
    pinger.send(client_msg::Hello{net::PROTOCOL_VERSION, "Pinger"});
    ASSERT_TRUE(pinger.read_until<relay_msg::Welcome>());
    std::string bytes;
    for (std::uint32_t n = 0; n < 1000; ++n) bytes += numbered_ping(n);
    // What the sockets take; a relay that stopped reading would leave the rest unsent.
    (void)::send(pinger.fd(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    EXPECT_TRUE(test::wait_for([&] { return server->connections() == 0; }))
        << "the pinger is still served";
    if (reads) {
      EXPECT_TRUE(pinger.closed_within(5000));
      test::expect_told(pinger, relay::sent_too_fast());
    }
    EXPECT_TRUE(test::wait_for([&] { return log.any_with("sending too fast (pings)"); }));
    EXPECT_EQ(server->waiting_memory(), 0u);
    auto other = test::greeted(server->port(), "127.0.0.3");
    EXPECT_FALSE(other->closed());
  }
}

// A client pinging as fast as its allowance refills, after a burst of its whole allowance, has
// every ping answered in order and stays; the game's own link pings far more slowly still.
TEST(RelayPings, APingerWithinItsAllowanceHasEveryPingAnswered) {
  const relay::SenderLimits limits;
  EXPECT_GE(net::NetClient::Options{}.ping_every, 4 * 1000ms / limits.control_per_second)
      << "the game's link pings near the relay's allowance";

  auto server = test::start_relay();
  ASSERT_TRUE(server);
  auto pinger = test::greeted(server->port(), "127.0.0.2");
  const auto burst = static_cast<std::uint32_t>(limits.control_frames) - 1;
  std::string bytes;
  for (std::uint32_t n = 0; n < burst; ++n) bytes += numbered_ping(n);
  pinger->send_raw(bytes);
  const auto every = std::chrono::duration_cast<std::chrono::milliseconds>(
      1500ms / limits.control_per_second);
  std::uint32_t sent = burst;
  for (int i = 0; i < 4; ++i, ++sent) {
    std::this_thread::sleep_for(every);
    pinger->send_raw(numbered_ping(sent));
  }
  std::string in;
  std::optional<std::uint32_t> last;
  std::uint32_t answered = 0;
  EXPECT_TRUE(test::wait_for([&] {
    char buf[65536];
    for (ssize_t n; (n = ::recv(pinger->fd(), buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
      in.append(buf, static_cast<std::size_t>(n));
    }
    while (auto f = test::take_server_frame(in)) {
      EXPECT_NE(f->first, 0x88) << "closed";
      if (f->first != 0x8A) continue;
      const std::uint32_t n = pong_number(f->payload);
      EXPECT_TRUE(!last || n > *last) << n << " after " << *last;
      last = n;
      ++answered;
    }
    return answered == sent;
  })) << answered << " of " << sent;
  EXPECT_TRUE(pinger->answers_ping());
}

}  // namespace
}  // namespace qv

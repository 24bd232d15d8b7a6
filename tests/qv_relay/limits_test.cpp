// What one client may send and what the relay prints about it, without sockets: the budgets of
// a sender's allowance, the held-back lines of the relay's log, and whose connections count
// together.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "qv_relay/allowance.h"
#include "qv_relay/notices.h"
#include "qv_relay/origin.h"
#include "stalling_sink.h"

namespace qv::relay {
namespace {

using std::chrono::milliseconds;

// Sends `count` copies of `msg`, `gap` apart; the index of the first one refused, or -1.
int first_refused(const SenderLimits& limits, const ClientMsg& msg, std::size_t bytes, int count,
                  milliseconds gap) {
  Allowance allowance(limits);
  SteadyTime now = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i, now += gap) {
    if (!charge_traffic(allowance, bytes, now) || charge_message(allowance, msg, now)) return i;
  }
  return -1;
}

// A burst goes through up to the budget and no further; a steady stream at the pace a person or
// the game keeps never runs dry, however long it lasts.
TEST(RelayLimits, BurstsUpToTheBudgetAndHonestPaceForEver) {
  const SenderLimits limits;
  const ClientMsg chat = client_msg::Chat{"gg"};
  const ClientMsg seat = client_msg::SetSeat{1, 1, true};
  const ClientMsg checksum = client_msg::Checksum{1, 2};
  const ClientMsg commands = client_msg::Commands{};
  const struct {
    const char* what;
    const ClientMsg* msg;
    std::size_t bytes;
    int count;
    milliseconds gap;
    int refused;
  } cases[] = {
      {"chat burst", &chat, 10, 50, milliseconds(0), 10},
      {"chat, one line every 1.5 s for an hour", &chat, 10, 2400, milliseconds(1500), -1},
      {"seat changes burst", &seat, 8, 100, milliseconds(0), 30},
      {"seat changes at 8 a second", &seat, 8, 2000, milliseconds(125), -1},
      // 32 KB a message: hundreds of ships in one order.
      {"commands burst", &commands, 32 * 1024, 20, milliseconds(0), 7},
      {"commands of hundreds of ships, 10 a second", &commands, 3300, 6000, milliseconds(100), -1},
      {"empty commands every frame at 144 Hz", &commands, 3, 10000, milliseconds(7), -1},
      {"checksums once a second", &checksum, 13, 3600, milliseconds(1000), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_refused(limits, *c.msg, c.bytes, c.count, c.gap), c.refused) << c.what;
  }
  SenderLimits off;
  off.enabled = false;
  EXPECT_EQ(first_refused(off, chat, 10, 1000, milliseconds(0)), -1);
  // Bytes are one budget for every kind of message, whether it decodes or not.
  Allowance allowance(limits);
  const SteadyTime now = std::chrono::steady_clock::now();
  EXPECT_TRUE(charge_traffic(allowance, 200 * 1024, now));
  EXPECT_FALSE(charge_traffic(allowance, 60 * 1024, now));
  EXPECT_EQ(charge_message(allowance, chat, now), std::nullopt);  // the chat budget is apart
}

// A host sending six large Moves every 4 s, well within the refill, whom the relay held back for
// a while and then read all at once: what it sent meanwhile is not charged as one burst. What a
// wait gains it is only what the wait took, so a sender held back still cannot pass the capacity
// and the rate's worth of the time, and a wait gives no burst twice.
TEST(RelayLimits, ASenderHeldBackIsNotChargedForTheWait) {
  const SenderLimits limits;
  constexpr double kOrders = 192'147;
  const SteadyTime t0 = std::chrono::steady_clock::now();
  const auto s = [](double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
  };
  const struct {
    const char* what;
    double held;           // how long the relay held the second message back, in seconds
    bool credited;         // whether the wait is told to the allowance
    std::vector<bool> taken;  // of the messages read at 0, at the end of the wait and just after
  } cases[] = {
      {"read as they came", 0, true, {true, true}},
      {"held 7 s, two read together, the wait told", 7, true, {true, true, true}},
      {"held 7 s, two read together, the wait not told", 7, false, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Allowance allowance(limits);
    std::vector<bool> taken{charge_traffic(allowance, kOrders, t0)};
    const SteadyTime read = t0 + s(c.held > 0 ? c.held : 4);
    if (c.credited) held_back(allowance, s(c.held), read);
    for (std::size_t i = 1; i < c.taken.size(); ++i) {
      taken.push_back(charge_traffic(allowance, kOrders, read));
    }
    EXPECT_EQ(taken, c.taken);
  }

  // However long the wait, what comes at once after it is at most twice the capacity, and the
  // same wait told again gives nothing more.
  Allowance allowance(limits);
  const SteadyTime read = t0 + std::chrono::seconds(600);
  held_back(allowance, std::chrono::seconds(600), read);
  held_back(allowance, std::chrono::seconds(600), read);
  double sent = 0;
  while (charge_traffic(allowance, 1024, read)) sent += 1024 + 64;
  EXPECT_LE(sent, 2 * limits.traffic_bytes);
  EXPECT_GT(sent, 1.5 * limits.traffic_bytes);
}

// What a wait leaves a sender held back, up to twice the capacity, lasts while what it sent is
// read message by message over the moments that takes, not only when all is charged at one
// instant: while its tokens are past the capacity, the refill adds nothing and cuts nothing.
TEST(RelayLimits, AHeldBackSendersCreditLastsWhileItsMessagesAreReadOverTime) {
  constexpr double kCapacity = 256 * 1024, kPerSecond = 64 * 1024, kMessage = 1024;
  const SteadyTime read = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  for (const auto gap : {std::chrono::microseconds(1), std::chrono::microseconds(1000)}) {
    SCOPED_TRACE(testing::Message() << gap.count() << " us apart");
    Budget traffic(kCapacity, kPerSecond);
    traffic.held_back(std::chrono::seconds(600), read);
    double spent = 0;
    SteadyTime now = read;
    for (; traffic.spend(kMessage, now); now += gap) spent += kMessage;
    const double refilled = kPerSecond * std::chrono::duration<double>(now - read).count();
    EXPECT_GT(spent, 2 * kCapacity - kMessage);
    EXPECT_LE(spent, 2 * kCapacity + refilled);
  }
}

struct Printed {
  std::vector<std::string> lines;  // written by the log's thread
  NoticeLog log{std::chrono::seconds(10), [this](const std::string& l) { lines.push_back(l); }};
  const std::vector<std::string>& written() {
    log.wait_written();
    return lines;
  }
};

// A flood of one kind prints its first line and then one count per interval, never a line per
// event; other kinds are not held back by it, and a quiet interval starts afresh.
TEST(RelayLimits, OneLinePerKindPerInterval) {
  Printed p;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    p.log.note(Notice::AddressFull, "refused " + std::to_string(i), t0 + milliseconds(i));
  }
  p.log.note(Notice::NoHello, "no hello", t0 + milliseconds(5));
  p.log.flush(t0 + std::chrono::seconds(5));
  EXPECT_EQ(p.written(), (std::vector<std::string>{"refused 0", "no hello"}));
  p.log.flush(t0 + std::chrono::seconds(10));
  ASSERT_EQ(p.written().size(), 3u);
  EXPECT_EQ(p.written()[2],
            "relay: 999 more connections refused for too many from one address in the last 10 s");
  // The flood goes on: counted again, printed once more an interval later.
  for (int i = 0; i < 500; ++i) {
    p.log.note(Notice::AddressFull, "refused", t0 + std::chrono::seconds(11) + milliseconds(i));
  }
  p.log.flush(t0 + std::chrono::seconds(15));
  EXPECT_EQ(p.written().size(), 3u);
  p.log.flush(t0 + std::chrono::seconds(20));
  ASSERT_EQ(p.written().size(), 4u);
  EXPECT_TRUE(p.written()[3].starts_with("relay: 500 more ")) << p.written()[3];
  // Quiet since: the next one is printed as it comes.
  p.log.flush(t0 + std::chrono::seconds(40));
  p.log.note(Notice::AddressFull, "refused again", t0 + std::chrono::seconds(41));
  EXPECT_EQ(p.written().back(), "refused again");
  EXPECT_EQ(p.written().size(), 5u);
}

// An address counts on its own, also when it arrives mapped into IPv6; an IPv6 address counts
// with its whole /64, which is what one household is given. Its neighbourhood is the /24 around an
// IPv4 address and the /48 around an IPv6 one, what one customer of a network holds.
TEST(RelayLimits, AddressesAndNeighbourhoods) {
  const struct {
    const char* a;
    const char* b;
    bool same_address, same_neighbourhood;
  } cases[] = {
      {"127.0.0.2", "127.0.0.3", false, true},
      {"192.0.2.7", "::ffff:192.0.2.7", true, true},
      {"192.0.2.7", "192.0.3.7", false, false},
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ee:dd:9", true, true},
      {"2001:db8:1:2::1", "2001:db8:1:3::1", false, true},
      {"2001:db8:1:2::1", "2001:db8:2:2::1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    const Origin a = origin_of(boost::asio::ip::make_address(c.a));
    const Origin b = origin_of(boost::asio::ip::make_address(c.b));
    EXPECT_EQ(a.address == b.address, c.same_address);
    EXPECT_EQ(a.neighbourhood == b.neighbourhood, c.same_neighbourhood);
    EXPECT_NE(a.address, a.neighbourhood);
  }
  EXPECT_EQ(origin_of(boost::asio::ip::make_address("2001:db8:1:2::1")).neighbourhood,
            "2001:db8:1::/48");
  EXPECT_EQ(origin_of(boost::asio::ip::make_address("192.0.2.7")).neighbourhood, "192.0.2.0/24");
}

// A sink that does not take its lines holds up no one who notes or flushes: the lines it has no
// room to keep are counted, and said to be lost once it takes lines again, after those it kept
// and before those noted since.
TEST(RelayLimits, AStalledSinkCostsLinesNotTime) {
  test::StallingSink stall;
  NoticeLog log(std::chrono::seconds(1), stall.sink());
  // Each on a thread of its own, so that a log that waits for its sink fails here, not hangs.
  const auto without_waiting = [&](const std::function<void()>& noting) {
    auto noted = std::async(std::launch::async, noting);
    const bool done = noted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!done) stall.let_go();
    return done;
  };
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(without_waiting([&] { log.note(Notice::RelayFull, "refused 0", t0); }));
  ASSERT_TRUE(stall.holding());
  constexpr int kMore = static_cast<int>(NoticeLog::kMostWaiting) + 10;
  EXPECT_TRUE(without_waiting([&] {
    for (int i = 1; i <= kMore; ++i) {
      log.note(Notice::RelayFull, "refused " + std::to_string(i), t0 + std::chrono::seconds(i));
    }
    log.note(Notice::RelayFull, "held back", t0 + std::chrono::seconds(kMore) + milliseconds(1));
    log.flush(t0 + std::chrono::seconds(kMore + 2));
  }));
  stall.let_go();
  log.wait_written();
  log.note(Notice::NoHello, "after", t0);
  log.wait_written();
  std::vector<std::string> want;
  for (int i = 0; i <= static_cast<int>(NoticeLog::kMostWaiting); ++i) {
    want.push_back("refused " + std::to_string(i));
  }
  // The ten refusals past the queue, and the held-back count flushed while it was full.
  want.push_back("relay: 11 lines of the log were lost while standard error was not taking them");
  want.push_back("after");
  EXPECT_EQ(stall.lines(), want);
}

}  // namespace
}  // namespace qv::relay

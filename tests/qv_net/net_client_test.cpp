// The network client against relays that misbehave: one that goes quiet, one that says goodbye
// and leaves the socket open, one that sends more than the game reads. Each is reported, and a
// link that ends or is dropped leaves neither its thread nor its socket behind.
#include <gtest/gtest.h>

#include "common/network_threads.h"
#include "common/relay_floods.h"
#include "common/silent_relay.h"
#include "qv_net/messages.h"
#include "qv_net/net_client.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using net::NetClient;

bool state_within(const NetClient& link, LinkStatus::State state, std::chrono::milliseconds limit) {
  return test::within(limit, [&] { return link.status().state == state; });
}

TEST(NetClient, ARelayThatGoesQuietIsPingedThenReportedAndHungUpOn) {
  test::SilentRelay relay;
  NetClient::Options options;
  options.silence_limit = 400ms;
  options.ping_every = 100ms;
  const auto link = NetClient::connect(relay.url(), options);
  ASSERT_TRUE(state_within(*link, LinkStatus::State::Connected, 5s)) << link->status().error;

  ASSERT_TRUE(state_within(*link, LinkStatus::State::Failed, 5s));
  EXPECT_EQ(link->status().error, "Connection lost: the relay stopped answering");
  // It pinged more than once before it gave up, the silence limit being four pings long.
  EXPECT_GE(relay.pings(), 2);
  // The failure itself ends the connection, before anyone drops the link.
  EXPECT_TRUE(test::within(2s, [&] { return relay.hung_up() == 1; }));
  EXPECT_TRUE(test::within(2s, [] { return net::network_threads_running() == 0; }));
}

TEST(NetClient, ADroppedLinkEndsItsThreadAndClosesItsSocketWhateverTheRelayDoes) {
  struct Case {
    const char* what;
    test::SilentRelay::Upgrade upgrade;
  };
  for (const Case& c : {Case{"upgraded, then silent", test::SilentRelay::Upgrade::Completed},
                        Case{"upgrade never answered", test::SilentRelay::Upgrade::NeverAnswered}}) {
    SCOPED_TRACE(c.what);
    test::SilentRelay relay(c.upgrade);
    auto link = NetClient::connect(relay.url());  // the game's own silence limit, far away
    ASSERT_TRUE(test::within(5s, [&] { return relay.accepted() == 1; }));
    const bool upgraded = c.upgrade == test::SilentRelay::Upgrade::Completed;
    if (upgraded) {
      ASSERT_TRUE(state_within(*link, LinkStatus::State::Connected, 5s));
    }
    link->send(client_msg::Chat{"last words"});
    link.reset();

    EXPECT_TRUE(test::within(2s, [&] { return relay.hung_up() == 1; }));
    EXPECT_TRUE(test::within(2s, [] { return net::network_threads_running() == 0; }));
    // A link that was up still sends what was queued and says goodbye first.
    EXPECT_EQ(relay.binaries(), upgraded ? 1 : 0);
    EXPECT_EQ(relay.closes(), upgraded ? 1 : 0);
  }
}

// Whatever the close frame holds, the link ends as soon as it arrives, also when the relay then
// keeps the socket open; the player reads the relay's reason, without its control characters,
// and what arrived before the close is still handed over.
TEST(NetClient, ARelaysGoodbyeEndsTheLinkAtOnceWhateverItSays) {
  using test::SilentRelay;
  struct Case {
    const char* what;
    std::string goodbye;
    std::string status;
  };
  const Case cases[] = {
      {"a reason", SilentRelay::close_frame(1000, "The relay is full. Try again later."),
       "The relay is full. Try again later."},
      {"a reason with control characters",
       SilentRelay::close_frame(1000, "\x1B[2J\u202EThe relay is full.\r\n Try again\x07 later."),
       "[2JThe relay is full. Try again later."},
      {"a reason that is not UTF-8", SilentRelay::close_frame(1000, "full\xFF\xFE"),
       "Server closed the connection"},
      {"no reason", SilentRelay::frame(0x8, ""), "Server closed the connection"},
      {"a message larger than any relay sends",
       SilentRelay::frame(0x2, std::string((std::size_t{1} << 20) + 1, '\x04')),
       std::string(net::kFloodedStatus)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string said = test::relay_frame(relay_msg::Welcome{7}) + c.goodbye;
    SilentRelay relay(SilentRelay::Upgrade::Completed,
                      [&](SilentRelay& r, int fd) { r.send(fd, said); });
    NetClient::Options options;
    options.silence_limit = 60s;  // so that only the goodbye can end the link
    const auto link = NetClient::connect(relay.url(), options);
    // Within a small part of the silence limit: only the goodbye can have ended it.
    if (!state_within(*link, LinkStatus::State::Failed, 10s)) {
      ADD_FAILURE() << "still " << (link->status().state == LinkStatus::State::Connected ? "connected" : "connecting");
      continue;
    }
    EXPECT_EQ(link->status().error, c.status);
    EXPECT_EQ(link->poll(), std::vector<RelayMsg>{relay_msg::Welcome{7}});
    EXPECT_TRUE(test::within(2s, [&] { return relay.hung_up() == 1; }));
    EXPECT_TRUE(test::within(2s, [] { return net::network_threads_running() == 0; }));
  }
}

// A relay that floods the game: each poll hands over a bounded share, and once more waits than
// the budget allows (here when the game stops polling, as a busy frame does) the link ends with
// its status, lets go of what waited and hangs up.
TEST(NetClient, ARelayThatFloodsTheGameLosesTheLinkAndEachPollStaysBounded) {
  struct Case {
    const char* what;
    std::string frames;
  };
  const Case cases[] = {
      {"1 MiB turns", test::turn_flood_frame()},
      {"chat lines of 1,000-byte names and texts", test::chat_flood_frames(256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SilentRelay relay(test::SilentRelay::Upgrade::Completed, test::flood_with(c.frames));
    const auto link = NetClient::connect(relay.url());
    std::size_t polled = 0;
    for (int frame = 0; frame < 10 && !link->status().failed(); ++frame) {
      std::this_thread::sleep_for(14ms);
      const std::vector<RelayMsg> got = link->poll();
      polled += got.size();
      if (got.size() <= 1) continue;  // one message, whatever its size, is always handed over
      std::size_t bytes = 0;
      for (const RelayMsg& m : got) bytes += codec::encode_relay_msg(m)->size();
      EXPECT_LE(bytes, NetClient::kPollBudget) << got.size() << " messages";
    }
    EXPECT_GT(polled, 0u);
    ASSERT_TRUE(state_within(*link, LinkStatus::State::Failed, 20s));
    EXPECT_EQ(link->status().error, net::kFloodedStatus);
    EXPECT_TRUE(link->poll().empty());
    EXPECT_TRUE(test::within(2s, [&] { return relay.hung_up() == 1; }));
    EXPECT_TRUE(test::within(2s, [] { return net::network_threads_running() == 0; }));
  }
}

}  // namespace
}  // namespace qv

// The network client against a relay that goes quiet: the silence is reported, and a link that
// is dropped leaves neither its thread nor its socket behind.
#include <gtest/gtest.h>

#include "common/network_threads.h"
#include "common/silent_relay.h"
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
  const auto connected = std::chrono::steady_clock::now();

  ASSERT_TRUE(state_within(*link, LinkStatus::State::Failed, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - connected, 350ms);
  EXPECT_EQ(link->status().error, "Connection lost: the relay stopped answering");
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

}  // namespace
}  // namespace qv

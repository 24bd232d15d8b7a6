// Which refused newcomers are told why, without sockets: a crowd reopening what is refused as fast
// as it can, beside players from fresh addresses who must hear why within the telling's wait.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "qv_relay/refusals.h"

namespace qv::relay {
namespace {

using Clock = Refusals::Clock;
using std::chrono::milliseconds;

// Newcomers refused one after another, each told taking `telling` to be told.
struct Refused {
  Refusals refusals;
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  std::deque<Clock::time_point> ends;  // of the tellings under way, in order
  std::size_t told = 0;

  bool arrive(const Origin& origin, Clock::duration telling) {
    while (!ends.empty() && ends.front() <= now) {
      ends.pop_front();
      refusals.done();
    }
    if (!refusals.tell(origin, now)) return false;
    ++told;
    ends.push_back(now + telling);
    return true;
  }
};

enum class Spread { OneANetwork, OneV6Network, OneV4Network };

// The i-th address of a crowd: one address a /24, /64s of one /48, or addresses of one /24.
Origin crowd_address(int i, Spread spread) {
  switch (spread) {
    case Spread::OneV6Network:
      return {"2001:db8:1:" + std::to_string(i) + "::/64", "2001:db8:1::/48"};
    case Spread::OneV4Network:
      return {"192.0.2." + std::to_string(i), "192.0.2.0/24"};
    case Spread::OneANetwork:
      break;
  }
  const std::string net = "10." + std::to_string(i / 250) + "." + std::to_string(i % 250);
  return {net + ".7", net + ".0/24"};
}

// A crowd of addresses reopening at once whatever is refused, 10,000 times a second for 50 s,
// each of its tellings taking 5 ms; a player from a fresh address every 3 s, of a network of its
// own or of the crowd's. Every player is told, and the crowd is told about once an address and a
// few times a second besides.
TEST(RelayRefusals, AFreshAddressIsToldWhileACrowdIsRefused) {
  const struct {
    const char* what;
    int addresses;
    Spread spread;
    bool players_next_door;  // from the crowd's own /24
    std::size_t crowd_told_at_most;
  } cases[] = {
      {"960 addresses, one a network", 960, Spread::OneANetwork, false, 960 + 50 * 20},
      {"4,100 addresses, one a network", 4100, Spread::OneANetwork, false, 4100 + 50 * 20},
      {"5,000 /64s of one /48", 5000, Spread::OneV6Network, false, 16 + 2 * 50 * 20},
      {"16 addresses of one /24, players next door", 16, Spread::OneV4Network, true,
       16 + 50 * 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Refused r;
    std::size_t players = 0, players_told = 0, crowd_told = 0;
    for (int tick = 0; tick < 500'000; ++tick) {
      r.now += std::chrono::microseconds(100);
      if (tick % 30'000 == 0) {
        const std::string net = "198.18." + std::to_string(players);
        const Origin player = c.players_next_door
                                  ? Origin{"192.0.2." + std::to_string(100 + players), "192.0.2.0/24"}
                                  : Origin{net + ".1", net + ".0/24"};
        ++players;
        players_told += r.arrive(player, milliseconds(5));
      }
      crowd_told += r.arrive(crowd_address(tick % c.addresses, c.spread), milliseconds(5));
    }
    EXPECT_EQ(players_told, players);
    EXPECT_LE(crowd_told, c.crowd_told_at_most);
  }
}

// No more than the spare is told at once; with nobody flooding the relay, a player refused a
// minute ago is told again, and one of a network already told many times is told too.
TEST(RelayRefusals, TheSpareHoldsAndAQuietRelayTellsRepeats) {
  Refused r;
  for (std::size_t i = 0; i < Refusals::kMostAtOnce; ++i) {
    EXPECT_TRUE(r.arrive({"192.0.2." + std::to_string(i), "192.0.2.0/24"}, std::chrono::hours(1)));
  }
  EXPECT_FALSE(r.arrive({"198.51.100.1", "198.51.100.0/24"}, milliseconds(5)));
  for (std::size_t i = 0; i < Refusals::kMostAtOnce; ++i) r.refusals.done();
  r.ends.clear();
  EXPECT_EQ(r.refusals.telling(), 0u);

  r.now += std::chrono::minutes(1);
  EXPECT_TRUE(r.arrive({"192.0.2.1", "192.0.2.0/24"}, milliseconds(5)));
  r.now += std::chrono::seconds(1);
  EXPECT_TRUE(r.arrive({"192.0.2.200", "192.0.2.0/24"}, milliseconds(5)));
}

}  // namespace
}  // namespace qv::relay

// Which refused newcomers are told why, without sockets: crowds reopening what is refused as fast
// as they can, asking at once or sending nothing, beside players who must hear why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_relay/refusals.h"

namespace qv::relay {
namespace {

using Clock = Refusals::Clock;
using std::chrono::milliseconds;

// As long as the relay waits for a refused newcomer's request.
constexpr auto kWait = std::chrono::seconds(2);
// A request that never comes within the wait: a socket sending nothing, or a byte now and then.
constexpr Clock::duration kSilent = std::chrono::hours(1);

// Newcomers refused one after another. One that has asked is told at once or let go; one that
// has not waits in the spare until its request comes (and it is told), the wait is over, or it is
// asked to give way, which closes it at once here.
struct Refused {
  Refusals refusals;
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  struct Waiting {
    Refusals::Ticket ticket;
    Clock::time_point asks_at, wait_ends;
    std::shared_ptr<bool> asked_to_go;
    bool* told;  // set once it is over, for the newcomers a test follows
  };
  std::vector<Waiting> waiting;
  std::size_t gave_way = 0;

  // A newcomer from `origin` whose request comes `asks_after` it is refused (zero: it has come):
  // whether it is told, or waits to be. Where `told` points says in the end whether it was.
  bool arrive(const Origin& origin, Clock::duration asks_after, bool* told = nullptr) {
    settle();
    bool ignored = false;
    bool& result = told ? *told : ignored;
    if (asks_after == Clock::duration::zero()) return result = refusals.tell_at_once(origin, now);
    auto asked_to_go = std::make_shared<bool>(false);
    Refusals::Waiting place =
        refusals.wait_for_request(origin, [asked_to_go] { *asked_to_go = true; }, now);
    if (place.make_room) place.make_room();
    result = false;
    if (!place.ticket) return false;
    waiting.push_back({place.ticket, now + asks_after, now + kWait, asked_to_go, told});
    settle();
    return true;
  }

  // Ends the waits that are over.
  void settle() {
    std::erase_if(waiting, [&](const Waiting& w) {
      const bool asked = w.asks_at <= std::min(now, w.wait_ends);
      if (!*w.asked_to_go && !asked && now < w.wait_ends) return false;
      gave_way += *w.asked_to_go;
      if (w.told) *w.told = asked && !*w.asked_to_go;
      refusals.done(w.ticket);
      return true;
    });
  }
};

enum class Spread { OneANetwork, SixteenANetwork, OneV6Network, OneV4Network };

// The i-th address of a crowd of `n`: one address a /24, sixteen of each /24 (the /24s taking
// turns), /64s of one /48, or addresses of one /24.
Origin crowd_address(int i, int n, Spread spread) {
  const auto v4 = [](int net, int host) {
    const std::string prefix = "10." + std::to_string(net / 250) + "." + std::to_string(net % 250);
    return Origin{prefix + "." + std::to_string(host), prefix + ".0/24"};
  };
  switch (spread) {
    case Spread::OneV6Network:
      return {"2001:db8:1:" + std::to_string(i) + "::/64", "2001:db8:1::/48"};
    case Spread::OneV4Network:
      return {"192.0.2." + std::to_string(i), "192.0.2.0/24"};
    case Spread::SixteenANetwork:
      return v4(i % (n / 16), 1 + i / (n / 16));
    case Spread::OneANetwork:
      break;
  }
  return v4(i, 7);
}

// The k-th player: from a network of its own, or next door to the crowd's first address.
Origin player_address(int k, Spread spread, bool next_door) {
  if (!next_door) {
    const std::string net = "198.18." + std::to_string(k % 250) + "." + std::to_string(k / 250);
    return {net, "198.18." + std::to_string(k % 250) + ".0/24"};
  }
  Origin o = crowd_address(0, 4000, spread);
  o.address = spread == Spread::OneV6Network
                  ? "2001:db8:1:" + std::to_string(8000 + k) + "::/64"
                  : o.address.substr(0, o.address.rfind('.')) + "." + std::to_string(200 + k % 50);
  return o;
}

// A crowd's addresses, in the order it opens them.
std::vector<Origin> crowd_of(int n, Spread spread) {
  std::vector<Origin> crowd;
  for (int i = 0; i < n; ++i) crowd.push_back(crowd_address(i, n, spread));
  return crowd;
}

// A crowd of addresses reopening at once whatever is refused, 10,000 times a second for 20 s,
// asking at once or each telling taking 5 ms; a player asking at once every 3 s, of a network of
// its own or of the crowd's. Every player is told, and the crowd is told about once an address
// and a few times a second besides; waiting, a crowd spread over one network's addresses no more
// than a few of them would be.
TEST(RelayRefusals, AFreshAddressIsToldWhileACrowdIsRefused) {
  constexpr std::size_t kTurns = 20 * 20;  // a repeat, or a new address of a network, each 50 ms
  const auto at_once = Clock::duration::zero();
  const auto later = std::chrono::duration_cast<Clock::duration>(milliseconds(5));
  const struct {
    const char* what;
    int addresses;
    Spread spread;
    bool players_next_door;  // from the crowd's own network
    Clock::duration asks_after;
    std::size_t crowd_told_at_most;
  } cases[] = {
      {"960 addresses, one a network", 960, Spread::OneANetwork, false, at_once, 960 + kTurns},
      {"4,100 addresses, one a network", 4100, Spread::OneANetwork, false, at_once, 4100 + kTurns},
      {"5,000 /64s of one /48, players next door", 5000, Spread::OneV6Network, true, at_once,
       5000 + kTurns},
      {"16 addresses of one /24, players next door", 16, Spread::OneV4Network, true, at_once,
       16 + kTurns},
      {"960 addresses waiting, one a network", 960, Spread::OneANetwork, false, later,
       960 + kTurns},
      {"5,000 /64s of one /48 waiting", 5000, Spread::OneV6Network, false, later,
       Refusals::kFreshPerNeighbourhood + 2 * kTurns},
      {"16 addresses of one /24 waiting, players next door", 16, Spread::OneV4Network, true, later,
       16 + kTurns},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Refused r;
    const std::vector<Origin> crowd = crowd_of(c.addresses, c.spread);
    std::size_t players = 0, players_told = 0, crowd_told = 0;
    for (int tick = 0; tick < 200'000; ++tick) {
      r.now += std::chrono::microseconds(100);
      if (tick % 30'000 == 0) {
        players_told += r.arrive(player_address(players++, c.spread, c.players_next_door), at_once);
      }
      crowd_told += r.arrive(crowd[tick % crowd.size()], c.asks_after);
    }
    EXPECT_EQ(players_told, players);
    EXPECT_LE(crowd_told, c.crowd_told_at_most);
  }
}

// The crowds that kept the spare full: sockets from many addresses that send nothing, or a byte
// every 10 s, so that each would wait the whole wait, opened 10,000 times a second for 10 s. A
// player every 250 ms, asking at once, from a network of its own or next door to the crowd, and,
// once the crowd's first sockets are over (from 3 s on), players asking a round trip after they
// connect: every one is told. Past its first sockets, a crowd with no address left that was not
// told waits only on the repeats' turn, in half the spare at most, and those players find room
// without anyone giving way to them.
TEST(RelayRefusals, ANewcomerIsToldWhateverASilentCrowdDoes) {
  const auto round_trip = std::chrono::duration_cast<Clock::duration>(milliseconds(20));
  const struct {
    const char* what;
    int addresses;
    Spread spread;
    bool new_addresses_left;  // of a network told often, each on that network's turn
  } cases[] = {
      {"4,000 addresses over 250 /24s", 4000, Spread::SixteenANetwork, false},
      {"400 addresses over 25 /24s", 400, Spread::SixteenANetwork, false},
      {"64 addresses over 4 /24s", 64, Spread::SixteenANetwork, false},
      {"4,000 /64s of one /48", 4000, Spread::OneV6Network, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Refused r;
    const std::vector<Origin> crowd = crowd_of(c.addresses, c.spread);
    std::vector<std::unique_ptr<bool>> told;
    std::size_t gave_way_before = 0;
    for (int tick = 0; tick < 100'000; ++tick) {
      r.now += std::chrono::microseconds(100);
      if (tick == 30'000) gave_way_before = r.gave_way;
      if (tick % 2'500 == 0) {
        const int k = static_cast<int>(told.size());
        const bool late = tick >= 30'000 && k % 3 == 2;
        told.push_back(std::make_unique<bool>(false));
        r.arrive(player_address(k, c.spread, k % 3 == 1), late ? round_trip : Clock::duration{},
                 told.back().get());
      }
      r.arrive(crowd[tick % crowd.size()], kSilent);
    }
    r.now += kWait;
    r.settle();
    for (std::size_t k = 0; k < told.size(); ++k) EXPECT_TRUE(*told[k]) << "player " << k;
    if (!c.new_addresses_left) {
      EXPECT_EQ(r.gave_way, gave_way_before);
    }
  }
}

// A newcomer that finds the spare full takes the place of the one waiting longest in the network
// that would hold the most with it; with as many asked to give way as may be closing at once, it
// goes without a word instead.
TEST(RelayRefusals, ANewcomerTakesThePlaceOfTheLongestWaitingOfTheNetworkHoldingMost) {
  const auto from = [](const std::string& net, int host) {
    return Origin{net + "." + std::to_string(host), net + ".0/24"};
  };
  const struct {
    const char* what;
    std::vector<const char*> waiting;  // the networks of those waiting, oldest first
    const char* newcomer;
    std::size_t gives_way;  // which of them
  } cases[] = {
      {"one network holds most", {"10.0.2", "10.0.1", "10.0.1", "10.0.2", "10.0.1", "10.0.1",
                                  "10.0.1", "10.0.1", "10.0.1", "10.0.1", "10.0.1", "10.0.1"},
       "10.0.9", 1},
      {"every one of its own network", {"10.0.1", "10.0.2", "10.0.3", "10.0.4", "10.0.5",
                                        "10.0.6", "10.0.7", "10.0.8", "10.0.9", "10.0.10",
                                        "10.0.11", "10.0.12"},
       "10.0.13", 0},
      {"two networks hold most, the newcomer's beside them", {"10.0.3", "10.0.3", "10.0.3",
                                                              "10.0.2", "10.0.2", "10.0.2",
                                                              "10.0.1", "10.0.1", "10.0.1",
                                                              "10.0.1", "10.0.2", "10.0.3"},
       "10.0.1", 6},
      {"two networks hold most, the oldest of them first", {"10.0.4", "10.0.3", "10.0.2",
                                                            "10.0.2", "10.0.2", "10.0.2",
                                                            "10.0.2", "10.0.3", "10.0.3",
                                                            "10.0.3", "10.0.3", "10.0.4"},
       "10.0.9", 1},
  };
  static_assert(Refusals::kMostWaiting == 12, "the cases fill the spare");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Refusals refusals;
    auto now = Clock::time_point{} + std::chrono::hours(1);
    std::vector<int> asked(c.waiting.size() + 1, 0);
    for (std::size_t i = 0; i < c.waiting.size(); ++i) {
      now += milliseconds(1);
      const auto place = refusals.wait_for_request(from(c.waiting[i], static_cast<int>(i)),
                                                   [&asked, i] { ++asked[i]; }, now);
      ASSERT_NE(place.ticket, 0u);
      ASSERT_FALSE(place.make_room);
    }
    const auto place = refusals.wait_for_request(from(c.newcomer, 99), [] {}, now);
    EXPECT_NE(place.ticket, 0u);
    ASSERT_TRUE(place.make_room);
    place.make_room();
    std::vector<int> expected(asked.size(), 0);
    expected[c.gives_way] = 1;
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(refusals.holding(), c.waiting.size() + 1);  // until the one going is closed
  }

  // Those asked to give way count until they are closed: past kMostClosing of them, newcomers go.
  Refusals refusals;
  auto now = Clock::time_point{} + std::chrono::hours(1);
  std::size_t asked = 0;
  for (int i = 0; i < 40; ++i) {
    const auto place =
        refusals.wait_for_request(from("10.1." + std::to_string(i), 1), [&] { ++asked; }, now);
    if (place.make_room) place.make_room();
    const auto placed = static_cast<int>(Refusals::kMostWaiting + Refusals::kMostClosing);
    EXPECT_EQ(place.ticket != 0, i < placed) << i;
  }
  EXPECT_EQ(asked, Refusals::kMostClosing);
  EXPECT_EQ(refusals.holding(), Refusals::kMostWaiting + Refusals::kMostClosing);
}

// With nobody flooding the relay, a player refused a minute ago is told again, asking at once or
// waiting for its request, but a repeat only once a turn.
TEST(RelayRefusals, AQuietRelayTellsRepeats) {
  Refused r;
  const Origin player{"192.0.2.1", "192.0.2.0/24"};
  EXPECT_TRUE(r.arrive(player, Clock::duration{}));
  r.now += std::chrono::minutes(1);
  EXPECT_TRUE(r.arrive(player, Clock::duration{}));
  EXPECT_FALSE(r.arrive(player, Clock::duration{}));
  EXPECT_TRUE(r.arrive(player, milliseconds(5)));
  EXPECT_FALSE(r.arrive(player, milliseconds(5)));
  r.now += Refusals::kRepeatEvery;
  EXPECT_TRUE(r.arrive(player, Clock::duration{}));
  EXPECT_TRUE(r.arrive(player, milliseconds(5)));
}

}  // namespace
}  // namespace qv::relay

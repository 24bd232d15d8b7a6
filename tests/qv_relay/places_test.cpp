// Who gives way when a newcomer finds the relay or its neighbourhood full, without sockets: only a
// connection whose address holds more than the newcomer's would, and a seat only beyond its
// address's household share, the most recently seated first; never a lone player for a crowd of
// one-place addresses, never a household's seat.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qv_relay/places.h"

namespace qv::relay {
namespace {

using std::chrono::milliseconds;

// A relay's places with named connections. A connection asked to give way is noted; it goes at
// once unless the test keeps it, as a connection still saying goodbye would.
struct Crowded {
  std::shared_ptr<Places> places;
  std::map<std::string, std::shared_ptr<Place>> held;
  std::vector<std::string> asked;  // in the order they were asked, twice when hurried
  std::vector<std::function<void()>> posted;
  bool keep_asked = false;
  const Place::Clock::time_point t0 = Place::Clock::now();

  explicit Crowded(std::size_t connections, std::size_t descriptors = SIZE_MAX,
                   std::size_t per_neighbourhood = SIZE_MAX, std::size_t household = 32)
      : places(std::make_shared<Places>(PlaceLimits{.connections = connections,
                                                    .per_neighbourhood = per_neighbourhood,
                                                    .household = household,
                                                    .descriptors = descriptors})) {}

  // Admits `name` from `address` (in `neighbourhood`, its own when empty), standing where it
  // stands from `at` ms after the start; false when refused.
  bool admit(const std::string& name, const std::string& address,
             Standing standing = Standing::Outside, int at = 100, std::string neighbourhood = {}) {
    auto admitted = places->admit(
        {address, neighbourhood.empty() ? address : neighbourhood},
        [this](std::function<void()> f) { posted.push_back(std::move(f)); }, t0 + milliseconds(at));
    run_posted();
    auto* place = std::get_if<std::shared_ptr<Place>>(&admitted);
    if (!place) return false;
    (*place)->set_standing(standing, t0 + milliseconds(at));
    (*place)->set_closer([this, name] { asked.push_back(name); });
    held[name] = *place;
    return true;
  }
  // Runs what was posted to the connections, as their strands would after the places' lock.
  void run_posted() {
    for (const auto& f : std::exchange(posted, {})) f();
    if (keep_asked) return;
    for (const std::string& name : asked) held.erase(name);
  }
};

// A crowd's address gives way before a lone lobby member and a lone socket of another address;
// within the crowd a socket without a seat goes first, then its lobby members, then its started
// matches, the one seated most recently first each time, down to its household share (one seat
// here). Where it stands decides before how long it has stood there: a socket and a lobby member
// that came before every match player still go before them.
TEST(RelayPlaces, TheAddressHoldingMostGivesWayItsSeatedLast) {
  Crowded r(8, SIZE_MAX, SIZE_MAX, 1);
  ASSERT_TRUE(r.admit("crowd match", "10.0.0.1", Standing::Match, 10));
  ASSERT_TRUE(r.admit("crowd match, seated earlier", "10.0.0.1", Standing::Match, 5));
  ASSERT_TRUE(r.admit("crowd lobby", "10.0.0.1", Standing::Lobby, 3));
  ASSERT_TRUE(r.admit("crowd socket", "10.0.0.1", Standing::Outside, 60));
  ASSERT_TRUE(r.admit("crowd socket, earlier", "10.0.0.1", Standing::Outside, 1));
  ASSERT_TRUE(r.admit("lone lobby member", "10.0.0.2", Standing::Lobby, 90));
  ASSERT_TRUE(r.admit("lone socket", "10.0.0.3", Standing::Outside, 90));
  ASSERT_TRUE(r.admit("first newcomer", "10.0.0.4"));
  EXPECT_TRUE(r.asked.empty());

  for (int i = 5; i <= 9; ++i) {
    EXPECT_EQ(r.admit("newcomer " + std::to_string(i), "10.0.0." + std::to_string(i)), i < 9) << i;
  }
  EXPECT_EQ(r.asked, (std::vector<std::string>{"crowd socket", "crowd socket, earlier",
                                               "crowd lobby", "crowd match"}));
  EXPECT_TRUE(r.held.contains("lone lobby member") && r.held.contains("lone socket"));
}

// A relay full of players and a crowd: who stays and whether a newcomer from a fresh address gets
// in, while every connection asked to give way reopens at once from its own address and sits
// down where it stood, a moment after. A lobby member and two players of a match were there
// first, each from an address of its own, and a household of 30 behind one address, in 15
// matches or in lobbies. Only a crowd seating more than a household's share at an address, or
// holding more than one place an address without seats, makes room.
// A connection asked to give way while no task holds its socket (between a WebSocket's handshake
// and its service) is not forgotten: the closer set next ends it at once, and only once.
TEST(RelayPlaces, AnAskThatFindsNoCloserWaitsForTheNextOne) {
  Crowded r(2, SIZE_MAX, SIZE_MAX, 1);
  ASSERT_TRUE(r.admit("there first", "10.0.0.1", Standing::Outside, 1));
  ASSERT_TRUE(r.admit("between its tasks", "10.0.0.1", Standing::Outside, 60));
  const std::shared_ptr<Place> place = r.held["between its tasks"];
  place->set_closer(nullptr);
  ASSERT_TRUE(r.admit("newcomer", "10.0.0.2"));
  EXPECT_TRUE(r.asked.empty());
  int closed = 0;
  place->set_closer([&] { ++closed; });
  EXPECT_EQ(closed, 1);
  place->set_closer([&] { ++closed; });
  EXPECT_EQ(closed, 1);
}

TEST(RelayPlaces, AFullRelayRefusesRatherThanEndAPlayersSeat) {
  const struct {
    const char* what;
    Standing crowd;
    int per_address;     // the crowd's places at each of its addresses
    int neighbourhoods;  // that its addresses are spread over; 0: one each
    bool served;         // whether the newcomer gets in
    Standing household = Standing::Match;
  } cases[] = {
      {"one place an address, in started matches", Standing::Match, 1, 0, false},
      {"one place an address, in lobbies", Standing::Lobby, 1, 0, false},
      {"one place an address, without seats", Standing::Outside, 1, 0, false},
      {"one place an address of four networks, in matches", Standing::Match, 1, 4, false},
      {"one place an address of four networks, in lobbies", Standing::Lobby, 1, 4, false},
      {"one place an address, the household in lobbies", Standing::Match, 1, 0, false,
       Standing::Lobby},
      {"two places an address, in started matches", Standing::Match, 2, 0, false},
      {"two places an address, in lobbies", Standing::Lobby, 2, 0, false},
      {"two places an address, without seats", Standing::Outside, 2, 0, true},
      {"48 an address, in started matches", Standing::Match, 48, 0, true},
      {"48 an address, in lobbies, the household in lobbies", Standing::Lobby, 48, 0, true,
       Standing::Lobby},
  };
  constexpr int kCrowdPlaces = 960, kHousehold = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Crowded r(kCrowdPlaces + 3 + kHousehold);
    ASSERT_TRUE(r.admit("lobby member", "192.0.2.1", Standing::Lobby, 0));
    ASSERT_TRUE(r.admit("match player 1", "198.51.100.1", Standing::Match, 0));
    ASSERT_TRUE(r.admit("match player 2", "198.51.100.2", Standing::Match, 0, "198.51.100.0/24"));
    for (int i = 0; i < kHousehold; ++i) {
      ASSERT_TRUE(r.admit("household " + std::to_string(i), "203.0.113.7", c.household, 10 + i));
    }
    std::map<std::string, std::pair<std::string, std::string>> from;  // name: address, network
    for (int i = 0; i < kCrowdPlaces; ++i) {
      const int a = i / c.per_address;
      const std::string name = "crowd " + std::to_string(i);
      from[name] = {"10.0." + std::to_string(a / 250) + "." + std::to_string(a % 250),
                    c.neighbourhoods ? "net " + std::to_string(a % c.neighbourhoods) : ""};
      ASSERT_TRUE(r.admit(name, from[name].first, c.crowd, 1000 + i, from[name].second));
    }
    const bool served = r.admit("newcomer", "203.0.113.9", Standing::Outside, 5000);
    EXPECT_EQ(served, c.served);
    // Every one asked reopens at once; what it reopens takes nobody's place.
    std::size_t reopened = 0;
    for (int round = 0; round < 3 && !r.asked.empty(); ++round) {
      for (const std::string& name : std::exchange(r.asked, {})) {
        reopened += r.admit(name + "'", from[name].first, c.crowd, 5001, from[name].second);
      }
    }
    EXPECT_EQ(reopened, 0u);
    EXPECT_TRUE(r.asked.empty());
    for (const char* player : {"lobby member", "match player 1", "match player 2"}) {
      EXPECT_TRUE(r.held.contains(player)) << player;
    }
    for (int i = 0; i < kHousehold; ++i) {
      EXPECT_TRUE(r.held.contains("household " + std::to_string(i))) << i;
    }
    EXPECT_EQ(r.held.contains("newcomer"), c.served);
  }
}

// An address seats no more than its household share against newcomers: one seating 40 in matches
// gives way to eight newcomers, the latest seated first, then no more; one seating 32 to none,
// until one of its players leaves its room.
TEST(RelayPlaces, SeatsBeyondTheHouseholdShareGiveWay) {
  for (const int seated : {40, 32}) {
    SCOPED_TRACE(seated);
    Crowded r(seated);
    for (int i = 0; i < seated; ++i) {
      ASSERT_TRUE(r.admit("seat " + std::to_string(i), "192.0.2.7", Standing::Match, i));
    }
    int served = 0;
    for (int i = 0; i < 12; ++i) {
      served += r.admit("newcomer " + std::to_string(i), "198.51.100." + std::to_string(i));
    }
    EXPECT_EQ(served, seated - 32);
    std::vector<std::string> latest_first;
    for (int i = 0; i < served; ++i) latest_first.push_back("seat " + std::to_string(seated - 1 - i));
    EXPECT_EQ(r.asked, latest_first);
    r.held["seat 3"]->set_standing(Standing::Outside);
    EXPECT_TRUE(r.admit("after one stood up", "203.0.113.1"));
    latest_first.push_back("seat 3");
    EXPECT_EQ(r.asked, latest_first);
  }
}

// A neighbourhood at its share makes room within itself as the relay does: its address holding
// the most gives way to a newcomer from a neighbour holding fewer, a seat only beyond the
// household share; a neighbourhood of one-place addresses or of households refuses, though an
// address of another network holds more; and a newcomer from another network is served without
// anyone giving way.
TEST(RelayPlaces, AFullNeighbourhoodMakesRoomWithinItself) {
  const struct {
    const char* what;
    int addresses, per_address;
    Standing standing;
    bool neighbour_served;
  } cases[] = {
      {"four addresses of 64 sockets without seats", 4, 64, Standing::Outside, true},
      {"four addresses of 64 solo matches", 4, 64, Standing::Match, true},
      {"eight addresses of 32 solo matches", 8, 32, Standing::Match, false},
      {"a campus of 256 addresses in lobbies", 256, 1, Standing::Lobby, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Crowded r(1024, SIZE_MAX, 256);
    ASSERT_TRUE(r.admit("player elsewhere", "198.51.100.1", Standing::Match, 0, "198.51.100.0/24"));
    for (int n = 0; n < 8; ++n) {
      ASSERT_TRUE(r.admit("elsewhere " + std::to_string(n), "198.51.100.2", Standing::Outside, 0,
                          "198.51.100.0/24"));
    }
    for (int a = 0; a < c.addresses; ++a) {
      for (int n = 0; n < c.per_address; ++n) {
        ASSERT_TRUE(r.admit(std::to_string(a) + "." + std::to_string(n),
                            "192.0.2." + std::to_string(a), c.standing, a * 64 + n,
                            "192.0.2.0/24"));
      }
    }
    EXPECT_EQ(r.admit("neighbour", "192.0.2.255", Standing::Outside, 9000, "192.0.2.0/24"),
              c.neighbour_served);
    EXPECT_EQ(r.asked.size(), c.neighbour_served ? 1u : 0u);
    EXPECT_TRUE(r.admit("from elsewhere", "203.0.113.1", Standing::Outside, 9000,
                        "203.0.113.0/24"));
    EXPECT_EQ(r.asked.size(), c.neighbour_served ? 1u : 0u);
    for (const std::string& name : r.asked) EXPECT_FALSE(name.starts_with("elsewhere")) << name;
    EXPECT_TRUE(r.held.contains("player elsewhere"));
  }
}

// The i-th /64 of 2001:db8:1::/48.
std::string crowd_v6(int i) {
  char text[48];
  std::snprintf(text, sizeof text, "2001:db8:1:%x::/64", i);
  return text;
}

// A crowd spread over thousands of /64s of one /48 holds its network's share and no more; a
// household, a campus and a carrier-grade NAT of a few dozen players each are never refused; and
// once the relay is full, a newcomer takes a place only from an address seating more than its
// household share.
TEST(RelayPlaces, ANetworkHoldsItsShareAndNoMore) {
  Crowded r(360, SIZE_MAX, 256);
  std::size_t crowd = 0;
  for (int i = 0; i < 5000; ++i) {
    crowd += r.admit("crowd " + std::to_string(i), crowd_v6(i), Standing::Lobby, i,
                     "2001:db8:1::/48");
  }
  EXPECT_EQ(crowd, 256u);
  std::size_t players = 0;
  for (int i = 0; i < 48; ++i) {
    players += r.admit("campus " + std::to_string(i), "192.0.2." + std::to_string(i),
                       Standing::Lobby, 0, "192.0.2.0/24");
    players += r.admit("behind NAT " + std::to_string(i), "198.51.100.7", Standing::Match, 0,
                       "198.51.100.0/24");
  }
  for (int i = 0; i < 4; ++i) {
    players += r.admit("household " + std::to_string(i), "2001:db8:2:1::/64", Standing::Match, 0,
                       "2001:db8:2::/48");
  }
  EXPECT_EQ(players, 100u);
  // The rest fills up with players from elsewhere; then the relay is full of addresses holding
  // one place each, but for the NAT's 48 and the household's 4: a newcomer takes one of the NAT's
  // seats beyond 32, never a place of the crowd's network's, the campus's or the household's.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(r.admit("elsewhere " + std::to_string(i), "203.0.113." + std::to_string(i),
                        Standing::Lobby, 9000, "203.0.113.0/24"));
  }
  EXPECT_EQ(r.places->connections(), 360u);
  for (int i = 0; i < 60; ++i) {
    r.admit("newcomer " + std::to_string(i), "198.18." + std::to_string(i) + ".1",
            Standing::Outside, 9100, "198.18." + std::to_string(i) + ".0/24");
  }
  EXPECT_EQ(r.asked.size(), 48u - 32u);
  for (const std::string& name : r.asked) EXPECT_TRUE(name.starts_with("behind NAT ")) << name;
  EXPECT_EQ(r.places->connections(), 360u);
}

// A file served asks for a descriptor: never from the connection serving it or its address, and
// from an address holding more than the asker's would with it.
TEST(RelayPlaces, AFileTakesADescriptorFromAnAddressHoldingMore) {
  Crowded r(8, 5);
  ASSERT_TRUE(r.admit("crowd socket", "10.0.0.1", Standing::Outside, 50));
  ASSERT_TRUE(r.admit("crowd socket, earlier", "10.0.0.1", Standing::Outside, 10));
  ASSERT_TRUE(r.admit("crowd download", "10.0.0.1", Standing::Outside, 0));
  ASSERT_TRUE(r.admit("download", "10.0.0.2", Standing::Outside, 10));
  const std::shared_ptr<Place> crowd_download = r.held["crowd download"];
  EXPECT_TRUE(crowd_download->take_file());
  EXPECT_FALSE(crowd_download->take_file()) << "its own address does not give way to it";
  const std::shared_ptr<Place> download = r.held["download"];
  EXPECT_TRUE(download->take_file());
  r.run_posted();
  EXPECT_EQ(r.asked, std::vector<std::string>{"crowd socket"});
  download->give_file();
  crowd_download->give_file();
}

// Ties go by the rule, never by where a table keeps its entries: with everything else equal, the
// connection admitted last gives way first (the household share is one seat here).
TEST(RelayPlaces, TiesGoToTheLastAdmitted) {
  Crowded r(4, SIZE_MAX, SIZE_MAX, 1);
  ASSERT_TRUE(r.admit("A first", "10.0.0.1", Standing::Lobby, 10));
  ASSERT_TRUE(r.admit("B first", "10.0.0.2", Standing::Lobby, 10));
  ASSERT_TRUE(r.admit("A second", "10.0.0.1", Standing::Lobby, 10));
  ASSERT_TRUE(r.admit("B second", "10.0.0.2", Standing::Lobby, 10));
  EXPECT_TRUE(r.admit("newcomer", "10.0.0.3"));
  EXPECT_TRUE(r.admit("another newcomer", "10.0.0.4"));
  EXPECT_EQ(r.asked, (std::vector<std::string>{"B second", "A second"}));
}

// Connections asked to give way may take a moment to say goodbye, holding their descriptors
// meanwhile. Newcomers are admitted whatever is still leaving: past the spare kept for goodbyes,
// the next ones are asked twice at once (no waiting for their goodbyes), and once the slow ones
// have gone, the spare serves again.
TEST(RelayPlaces, NewcomersAreAdmittedWhileManyAreLeaving) {
  constexpr std::size_t kMost = Places::kMostLeaving;
  Crowded r(3 * kMost);
  for (std::size_t i = 0; i < 3 * kMost; ++i) {
    ASSERT_TRUE(r.admit("crowd " + std::to_string(i), i % 2 ? "10.0.0.1" : "10.0.0.2"));
  }
  r.keep_asked = true;
  for (std::size_t i = 0; i < 2 * kMost; ++i) {
    ASSERT_TRUE(r.admit("newcomer " + std::to_string(i), "10.0.1." + std::to_string(i))) << i;
  }
  ASSERT_EQ(r.asked.size(), kMost + 2 * kMost);
  EXPECT_NE(r.asked[kMost - 1], r.asked[kMost]);
  EXPECT_EQ(r.asked[kMost], r.asked[kMost + 1]) << "past the spare, asked twice at once";
  EXPECT_EQ(r.places->connections(), 5 * kMost);
  for (const std::string& name : std::exchange(r.asked, {})) r.held.erase(name);
  EXPECT_TRUE(r.admit("after they went", "10.0.2.1"));
  EXPECT_EQ(r.asked.size(), 1u);
}

}  // namespace
}  // namespace qv::relay

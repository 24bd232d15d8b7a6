// Who gives way when a newcomer finds the relay full, without sockets: the address holding the
// most places, its seated connections last, and never a lone player for a crowd.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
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

  explicit Crowded(std::size_t connections, std::size_t descriptors = SIZE_MAX)
      : places(std::make_shared<Places>(PlaceLimits{connections, 64, descriptors})) {}

  // Admits `name` from `address`, last heard `at` ms after the start; false when refused.
  bool admit(const std::string& name, const std::string& address,
             Standing standing = Standing::Outside, int at = 100) {
    auto admitted = places->admit(
        address, [this](std::function<void()> f) { posted.push_back(std::move(f)); },
        t0 + milliseconds(at));
    run_posted();
    auto* place = std::get_if<std::shared_ptr<Place>>(&admitted);
    if (!place) return false;
    (*place)->set_standing(standing);
    (*place)->closer = [this, name] { asked.push_back(name); };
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

// A crowd's address gives way before a lone lobby member and a quiet socket of another address,
// though both are quieter than any of the crowd; within the crowd a socket without a seat goes
// first, then its lobby members, then its started matches, the quietest first each time.
TEST(RelayPlaces, TheAddressHoldingMostGivesWayItsSeatedLast) {
  Crowded r(8);
  ASSERT_TRUE(r.admit("crowd match", "10.0.0.1", Standing::Match, 10));
  ASSERT_TRUE(r.admit("crowd match, quieter", "10.0.0.1", Standing::Match, 5));
  ASSERT_TRUE(r.admit("crowd lobby", "10.0.0.1", Standing::Lobby, 20));
  ASSERT_TRUE(r.admit("crowd socket", "10.0.0.1", Standing::Outside, 60));
  ASSERT_TRUE(r.admit("crowd socket, quieter", "10.0.0.1", Standing::Outside, 50));
  ASSERT_TRUE(r.admit("lone lobby member", "10.0.0.2", Standing::Lobby, 0));
  ASSERT_TRUE(r.admit("quiet socket", "10.0.0.3", Standing::Outside, 0));
  ASSERT_TRUE(r.admit("first newcomer", "10.0.0.4"));
  EXPECT_TRUE(r.asked.empty());

  for (int i = 5; i <= 8; ++i) {
    EXPECT_TRUE(r.admit("newcomer " + std::to_string(i), "10.0.0." + std::to_string(i)));
  }
  EXPECT_EQ(r.asked, (std::vector<std::string>{"crowd socket, quieter", "crowd socket",
                                               "crowd lobby", "crowd match, quieter"}));
  EXPECT_TRUE(r.held.contains("lone lobby member") && r.held.contains("quiet socket"));
}

// A relay held entirely by a crowd's started matches still admits a newcomer from an address
// holding fewer places; a newcomer from an address tied for the most churns only its own.
TEST(RelayPlaces, NewcomersAreAdmittedAndTiesChurnTheirOwnAddress) {
  Crowded matches(4);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(matches.admit("crowd match " + std::to_string(i), "10.0.0.1", Standing::Match, i));
  }
  ASSERT_TRUE(matches.admit("another match", "10.0.0.2", Standing::Match, 0));
  EXPECT_TRUE(matches.admit("newcomer", "10.0.0.3"));
  EXPECT_EQ(matches.asked, std::vector<std::string>{"crowd match 0"});

  Crowded tied(4);
  ASSERT_TRUE(tied.admit("A socket", "10.0.0.1", Standing::Outside, 0));
  ASSERT_TRUE(tied.admit("A socket, later", "10.0.0.1", Standing::Outside, 1));
  ASSERT_TRUE(tied.admit("B lobby", "10.0.0.2", Standing::Lobby, 50));
  ASSERT_TRUE(tied.admit("B socket", "10.0.0.2", Standing::Outside, 60));
  EXPECT_TRUE(tied.admit("B newcomer", "10.0.0.2"));
  EXPECT_EQ(tied.asked, std::vector<std::string>{"B socket"}) << "not A's quieter sockets";
  EXPECT_TRUE(tied.admit("A newcomer", "10.0.0.1"));
  EXPECT_EQ(tied.asked.back(), "A socket");
  // Two each: a newcomer from elsewhere takes the quietest socket of either.
  EXPECT_TRUE(tied.admit("C newcomer", "10.0.0.3"));
  EXPECT_EQ(tied.asked.back(), "A socket, later");
  EXPECT_TRUE(tied.held.contains("B lobby"));
}

// A file served asks for a descriptor: the connection serving it never gives way to itself, and
// the address holding the most gives way before a quieter one.
TEST(RelayPlaces, AFileTakesADescriptorFromTheAddressHoldingMost) {
  Crowded r(8, 4);
  ASSERT_TRUE(r.admit("crowd socket", "10.0.0.1", Standing::Outside, 50));
  ASSERT_TRUE(r.admit("crowd download", "10.0.0.1", Standing::Outside, 0));
  ASSERT_TRUE(r.admit("quiet socket", "10.0.0.2", Standing::Outside, 10));
  const std::shared_ptr<Place> download = r.held["crowd download"];
  EXPECT_TRUE(download->take_file());
  EXPECT_TRUE(r.asked.empty());
  EXPECT_TRUE(download->take_file());
  r.run_posted();
  EXPECT_EQ(r.asked, std::vector<std::string>{"crowd socket"});
  download->give_file();
  download->give_file();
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

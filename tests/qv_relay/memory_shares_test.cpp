// Whom the relay's memory budgets shed, without sockets: holders join, grow, shrink and leave in
// the order a storm of clients would make them, and the budget says whom to close.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qv_relay/memory_shares.h"

namespace qv::relay {
namespace {

enum class Op { Join, JoinUnsheddable, Add, Remove, Leave, Reopen };
struct Step {
  Op op;
  std::string holder;
  std::string address;  // for the joins
  std::size_t bytes = 0;
  std::string neighbourhood = {};  // for the joins; the address's own when empty
};

Step join(std::string holder, std::string address, std::string neighbourhood = {}) {
  return {Op::Join, holder, address, 0, neighbourhood};
}
Step add(std::string holder, std::size_t bytes) { return {Op::Add, holder, {}, bytes}; }
Step remove(std::string holder, std::size_t bytes) { return {Op::Remove, holder, {}, bytes}; }
Step leave(std::string holder) { return {Op::Leave, holder, {}, 0}; }
// A holder with no way to shed it, as the request head's buffer is.
Step join_unsheddable(std::string holder, std::string address) {
  return {Op::JoinUnsheddable, holder, address, 0};
}
// Every holder shed since the last such step closes and opens again, new, from its address, and
// brings what it held (named as it was, with a ' more).
Step reopen_shed() { return {Op::Reopen, {}, {}, 0}; }

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `count` holders named prefix + n, each from an address and a network of its own (or of
// `network` when given), joined one after another.
std::vector<Step> spread(const std::string& prefix, int count, const std::string& network = {}) {
  std::vector<Step> steps;
  for (int n = 0; n < count; ++n) {
    const std::string name = prefix + std::to_string(n);
    steps.push_back(join(name, name, network.empty() ? "net " + name : network));
  }
  return steps;
}

// Each of prefix + n, for n in [from, to), adds `bytes`, one after another.
std::vector<Step> adding(const std::string& prefix, int from, int to, std::size_t bytes) {
  std::vector<Step> steps;
  for (int n = from; n < to; ++n) steps.push_back(add(prefix + std::to_string(n), bytes));
  return steps;
}

// `count` holders at each of `addresses` addresses (prefix + a + "." + n) in `network`, each
// adding `bytes` in turn across the addresses: a crowd passing a limit at once.
std::vector<Step> crowd(const std::string& prefix, int addresses, int count, std::size_t bytes,
                        const std::string& network = {}) {
  std::vector<Step> steps;
  const auto name = [&](int a, int n) { return prefix + std::to_string(a) + "." + std::to_string(n); };
  for (int a = 0; a < addresses; ++a) {
    for (int n = 0; n < count; ++n) {
      steps.push_back(join(name(a, n), prefix + std::to_string(a), network));
    }
  }
  for (int n = 0; n < count; ++n) {
    for (int a = 0; a < addresses; ++a) steps.push_back(add(name(a, n), bytes));
  }
  return steps;
}

std::vector<std::string> named(const std::string& prefix, int from, int to) {
  std::vector<std::string> names;
  for (int n = from; n < to; ++n) names.push_back(prefix + std::to_string(n));
  return names;
}

// Runs the steps on a budget; the names of those it shed, in order, each as often as it was.
std::vector<std::string> run(MemoryShares& shares, const std::vector<Step>& steps) {
  std::vector<std::string> shed;
  std::size_t reopened = 0;  // of those shed
  std::map<std::string, MemoryShares::Id> ids;
  std::map<std::string, Origin> origins;
  std::map<std::string, std::size_t> held;
  const auto join_as = [&](const std::string& name, const Origin& origin) {
    origins[name] = origin;
    ids[name] = shares.join(origin, [&shed, name] { shed.push_back(name); });
  };
  const auto add_to = [&](const std::string& name, std::size_t bytes) {
    held[name] += bytes;
    for (const auto& f : shares.add(ids.at(name), bytes)) f();
  };
  for (const Step& s : steps) {
    const Origin origin{s.address, s.neighbourhood.empty() ? s.address : s.neighbourhood};
    switch (s.op) {
      case Op::Join:
        join_as(s.holder, origin);
        break;
      case Op::JoinUnsheddable:
        ids[s.holder] = shares.join(origin, {});
        break;
      case Op::Add:
        add_to(s.holder, s.bytes);
        break;
      case Op::Remove:
        held[s.holder] -= std::min(held[s.holder], s.bytes);
        shares.remove(ids.at(s.holder), s.bytes);
        break;
      case Op::Leave:
        shares.leave(ids.at(s.holder));
        break;
      case Op::Reopen:
        for (const std::size_t end = shed.size(); reopened < end; ++reopened) {
          const std::string name = shed[reopened];
          shares.leave(ids.at(name));
          join_as(name + "'", origins.at(name));
          add_to(name + "'", held.at(name));
        }
        break;
    }
  }
  return shed;
}

// Two players at addresses of their own, each holding an idle read buffer of 4 bytes.
const std::vector<Step> kPlayers = {join("p1", "10.0.0.1"), join("p2", "10.0.0.2"), add("p1", 4),
                                    add("p2", 4)};

// What a holder holds up to its share is its own: the crowds that shed honest messages when
// every byte was weighed against every other shed only themselves, however they spread, churn or
// time what they hold. Here a share is 64 bytes, an honest message 64 at the most.
TEST(RelayMemoryShares, AHolderWithinItsShareIsNeverShed) {
  constexpr std::size_t kShare = 64, kBudget = 1000;
  // A thin crowd: 2,100 addresses, each just within its share, while a player's message comes
  // whole; then the crowd tops up past its shares.
  const std::vector<Step> thin = kPlayers + std::vector<Step>{join("h", "10.9.0.1")} +
                                 spread("c", 2100) + adding("c", 0, 2100, 60) +
                                 std::vector<Step>{add("h", kShare)} + adding("c", 0, 2100, 8);
  // Five addresses in three networks, each of their sockets beyond its share, hold the budget;
  // fresh hosts, one after another, send their message (in one write, and in sixteen pieces),
  // and the crowd brings back what it lost after each.
  std::vector<Step> five = kPlayers + crowd("a", 4, 15, kShare + 16, "net a") +
                           crowd("b", 1, 63, kShare, "net b");
  for (int h = 0; h < 8; ++h) {
    const std::string host = "host " + std::to_string(h);
    five.push_back(join(host, host));
    if (h % 2 == 0) {
      five.push_back(add(host, kShare));
    } else {
      for (int piece = 0; piece < 16; ++piece) five.push_back(add(host, kShare / 16));
    }
    five = five + crowd("again " + std::to_string(h) + " a", 1, 15, kShare + 16, "net a") +
           std::vector<Step>{remove(host, kShare - 4)};
  }
  // A player's message in pieces beside a crowd that reopens whatever is shed at once.
  std::vector<Step> reopening = kPlayers + std::vector<Step>{join("h", "10.9.0.1")} +
                                crowd("c", 8, 20, kShare + 20);
  for (int piece = 0; piece < 16; ++piece) {
    reopening = reopening + std::vector<Step>{add("h", kShare / 16), reopen_shed()};
  }
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> never;  // none of these is shed
    bool some_shed;                  // whether the crowd shed any of its own
  } cases[] = {
      {"a thin crowd within its shares, then past them", thin, {"h", "p1", "p2"}, true},
      {"fresh hosts beside five addresses holding the budget", five,
       {"host 0", "host 1", "host 2", "host 3", "host 4", "host 5", "host 6", "host 7", "p1", "p2"},
       true},
      {"a crowd reopening what is shed", reopening, {"h", "p1", "p2"}, true},
      // Holders within their shares weigh nothing: past the budget or not, none of them goes.
      {"every holder within its share", kPlayers + spread("c", 100) + adding("c", 0, 100, kShare),
       named("c", 0, 100), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryShares shares({.total = kBudget, .fair_share = kShare});
    const std::vector<std::string> shed = run(shares, c.steps);
    for (const std::string& kept : c.never) {
      EXPECT_EQ(std::count(shed.begin(), shed.end(), kept), 0) << kept;
    }
    EXPECT_EQ(!shed.empty(), c.some_shed);
    std::vector<std::string> once = shed;
    std::sort(once.begin(), once.end());
    EXPECT_EQ(std::adjacent_find(once.begin(), once.end()), once.end()) << "shed twice";
  }
}

// Beyond the shares, fair by place: the neighbourhood holding the most beyond shares, the address
// holding the most in it, and there the holder that went beyond its share first; the narrowest
// limit passed is kept first; a holder shed counts as gone from then on.
TEST(RelayMemoryShares, BeyondTheSharesTheFairestGoes) {
  const struct {
    const char* what;
    MemoryShares::Limits limits;
    std::vector<Step> steps;
    std::vector<std::string> shed;  // exactly these, in this order
    std::size_t total, contested;  // what the budget counts at the end
  } cases[] = {
      // Only what is beyond the share counts: 3 x 30 within 100, then a fourth passes it; B
      // holds the most beyond shares.
      {"what is beyond the shares counts",
       {.total = 100, .fair_share = 10},
       {join("a1", "A"), join("b1", "B"), join("b2", "B"), join("c1", "C"), add("a1", 40),
        add("b1", 30), add("b2", 30), add("c1", 41)},
       {"b1"}, 141, 101},
      // Those shed count as gone: a1 is shed for the total, and b2 then fits beside b1.
      {"holders shed but not yet gone",
       {.total = 100},
       {join("a1", "A"), join("b1", "B"), join("b2", "B"), add("a1", 60), add("b1", 50),
        add("b2", 30)},
       {"a1"}, 140, 140},
      // A holder shed once is never chosen again, however it grows meanwhile.
      {"a holder is shed once",
       {.total = 50},
       {join("a1", "A"), join("b1", "B"), add("a1", 60), add("a1", 10), add("b1", 40)},
       {"a1"}, 110, 110},
      // Past its share, A sheds the most it holds; B, which holds more than that but within its
      // own share, stays; and once a1 is leaving, a3 fits in A's share.
      {"the share of one address",
       {.per_address = 50},
       {join("a1", "A"), join("a2", "A"), join("a3", "A"), join("b1", "B"), add("b1", 45),
        add("a1", 30), add("a2", 25), add("a3", 20)},
       {"a1"}, 120, 120},
      // The address that went first and holds as much as another goes first, and at it the
      // holder that went beyond its share first, though it topped up since: its bytes coming
      // again do not make it new.
      {"the first beyond its share, topping up",
       {.total = 100, .fair_share = 10},
       {join("a1", "A"), join("a2", "A"), join("b1", "B"), add("a1", 30), add("a2", 30),
        add("a1", 10), add("b1", 60), add("a1", 1)},
       {"a1"}, 131, 101},
      // The network holding the most beyond shares goes first, though one address of another
      // holds more than any of its own.
      {"the neighbourhood first",
       {.total = 100},
       {join("m1", "M1", "M"), join("m2", "M2", "M"), join("m3", "M3", "M"), join("n1", "N1", "N"),
        add("m1", 20), add("m2", 20), add("m3", 20), add("n1", 41)},
       {"m1"}, 101, 101},
      // Within its share, a network sheds its own: the player next door goes when it holds the
      // most there, a player elsewhere never.
      {"a network's share",
       {.per_neighbourhood = 50, .fair_share = 5},
       {join("z", "Z", "Z"), join("v1", "V1", "V"), join("v2", "V2", "V"), add("z", 45),
        add("v1", 35), add("v2", 26)},
       {"v1"}, 106, 91},
      // A holder without a way to shed it is counted and never chosen: with only it beyond, no
      // one goes.
      {"a holder that cannot be shed",
       {.total = 10, .fair_share = 5},
       {join_unsheddable("head", "H"), join("p1", "P"), add("head", 30), add("p1", 5)},
       {}, 35, 25},
      // A holder back within its share counts nothing beyond it again.
      {"back within the share",
       {.total = 20, .fair_share = 10},
       {join("a1", "A"), join("b1", "B"), add("a1", 25), remove("a1", 20), add("b1", 25)},
       {}, 30, 15},
      // What leaves stops counting, shed or not; and those left may fill its room.
      {"leaving",
       {.total = 100},
       {join("a1", "A"), join("b1", "B"), join("b2", "B"), add("a1", 80), add("b1", 30),
        leave("a1"), add("b2", 60), leave("b1")},
       {"a1"}, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryShares shares(c.limits);
    EXPECT_EQ(run(shares, c.steps), c.shed);
    EXPECT_EQ(shares.total(), c.total);
    EXPECT_EQ(shares.contested(), c.contested);
  }
}

// An address whose holders were shed waits for them before it holds more beyond shares, until
// they are gone or hold nothing beyond. While the relay is over its budget with them, the
// addresses holding more than the average wait too; a holder within its share never does.
TEST(RelayMemoryShares, TheCrowdWaitsForWhatItHadShed) {
  MemoryShares shares({.total = 100, .fair_share = 4});
  std::map<std::string, MemoryShares::Id> ids;
  for (const auto& [holder, address] : std::vector<std::pair<std::string, std::string>>{
           {"p1", "10.0.0.1"}, {"p2", "10.0.0.2"}, {"a1", "A"}, {"a2", "A"}, {"b1", "B"}}) {
    ids[holder] = shares.join({address, address}, [] {});
  }
  const auto waiting = [&](std::size_t would_hold) {
    std::string who;
    for (const auto& [holder, id] : ids) {
      if (shares.waits(id, would_hold)) who += holder + " ";
    }
    return who;
  };
  shares.add(ids["p1"], 4);
  shares.add(ids["p2"], 4);
  shares.add(ids["a1"], 64);
  shares.add(ids["b1"], 29);
  EXPECT_EQ(waiting(100), "");
  EXPECT_EQ(shares.add(ids["a2"], 34).size(), 1u);  // a1 is shed: 115 beyond, 55 of them live
  EXPECT_EQ(waiting(100), "a1 a2 b1 ");
  EXPECT_EQ(waiting(4), "");
  shares.remove(ids["a1"], 40);  // 75 beyond: within the budget, but a1 is not gone
  EXPECT_EQ(waiting(100), "a1 a2 ");
  shares.leave(ids["a1"]);
  EXPECT_EQ(waiting(100), "");
}

// A limit is what may be held: holders beyond their shares by exactly as much as the relay, a
// neighbourhood or an address may hold all stay, and one byte more sheds the fairest of them.
TEST(RelayMemoryShares, HoldingExactlyALimitShedsNobody) {
  const struct {
    const char* what;
    MemoryShares::Limits limits;
    std::vector<Step> at_limit;
    Step past;
    std::string shed;
  } cases[] = {
      {"the relay's",
       {.total = 100, .fair_share = 10},
       {join("a1", "A"), join("b1", "B"), add("a1", 60), add("b1", 60)},
       add("b1", 1),
       "b1"},
      {"a neighbourhood's",
       {.per_neighbourhood = 50, .fair_share = 10},
       {join("n1", "N1", "N"), join("n2", "N2", "N"), add("n1", 35), add("n2", 35)},
       add("n2", 1),
       "n2"},
      {"an address's",
       {.per_address = 50, .fair_share = 10},
       {join("a1", "A"), join("a2", "A"), add("a1", 60), add("a2", 10)},
       add("a2", 1),
       "a1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryShares at(c.limits), past(c.limits);
    EXPECT_EQ(run(at, c.at_limit), std::vector<std::string>{});
    EXPECT_EQ(run(past, c.at_limit + std::vector<Step>{c.past}),
              std::vector<std::string>{c.shed});
  }
}

}  // namespace
}  // namespace qv::relay

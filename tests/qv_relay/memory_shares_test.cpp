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

using std::chrono::milliseconds;

enum class Op { Join, JoinUnsheddable, Add, Remove, Leave, Wait, Reopen };
struct Step {
  Op op;
  std::string holder;
  std::string address;  // for the joins
  std::size_t bytes = 0;
  std::string neighbourhood = {};  // for the joins; the address's own when empty
  bool no_time = false;            // at the same moment as the step before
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
// Time passes: `ms` milliseconds. Each other step takes one.
Step wait(std::size_t ms) { return {Op::Wait, {}, {}, ms}; }
// Every holder shed since the last such step closes and opens again, new, from its address, and
// brings what it held (named as it was, with a ' more).
Step reopen_shed() { return {Op::Reopen, {}, {}, 0}; }
// The step at the same moment as the one before it.
Step together(Step step) {
  step.no_time = true;
  return step;
}

// `count` holders from each of `addresses` (named prefix + address index + "." + n), all joined
// first, then each adding `bytes` in turn across the addresses: a crowd passing a limit at once.
std::vector<Step> crowd(const std::string& prefix, int addresses, int count, std::size_t bytes) {
  std::vector<Step> steps;
  const auto name = [&](int a, int n) { return prefix + std::to_string(a) + "." + std::to_string(n); };
  for (int a = 0; a < addresses; ++a) {
    for (int n = 0; n < count; ++n) steps.push_back(join(name(a, n), prefix + std::to_string(a)));
  }
  for (int n = 0; n < count; ++n) {
    for (int a = 0; a < addresses; ++a) steps.push_back(add(name(a, n), bytes));
  }
  return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the steps on a budget, a millisecond apart; the names of those it shed, in order, each as
// often as it was.
std::vector<std::string> run(MemoryShares& shares, const std::vector<Step>& steps) {
  std::vector<std::string> shed;
  std::size_t reopened = 0;  // of those shed
  std::map<std::string, MemoryShares::Id> ids;
  std::map<std::string, Origin> origins;
  std::map<std::string, std::size_t> held;
  auto now = MemoryShares::Clock::time_point{} + std::chrono::hours(1);
  const auto join_as = [&](const std::string& name, const Origin& origin) {
    origins[name] = origin;
    ids[name] = shares.join(origin, [&shed, name] { shed.push_back(name); }, now);
  };
  const auto add_to = [&](const std::string& name, std::size_t bytes) {
    held[name] += bytes;
    shares.came(ids.at(name), now);
    for (const auto& f : shares.add(ids.at(name), bytes, now)) f();
  };
  for (const Step& s : steps) {
    if (!s.no_time) now += std::chrono::milliseconds(s.op == Op::Wait ? s.bytes : 1);
    const Origin origin{s.address, s.neighbourhood.empty() ? s.address : s.neighbourhood};
    switch (s.op) {
      case Op::Join:
        join_as(s.holder, origin);
        break;
      case Op::JoinUnsheddable:
        ids[s.holder] = shares.join(origin, {}, now);
        break;
      case Op::Add:
        add_to(s.holder, s.bytes);
        break;
      case Op::Remove:
        shares.remove(ids.at(s.holder), s.bytes);
        break;
      case Op::Leave:
        shares.leave(ids.at(s.holder));
        break;
      case Op::Wait:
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

TEST(RelayMemoryShares, ShedsTheCrowdNeverThePlayers) {
  const struct {
    const char* what;
    std::size_t total, per_address, spared;
    std::vector<Step> steps;
    std::vector<std::string> never;                // none of these is shed
    std::optional<std::vector<std::string>> shed;  // exactly these, in this order
    std::size_t shed_count;
    std::size_t total_after;  // what the budget counts at the end
  } cases[] = {
      // 12 holders of 15 pass 100 one after another and none has gone yet: each that passes
      // sheds one, never more for those already leaving, and the players' buffers stay.
      {"a crowd passing the budget at once", 100, 1000, 4, kPlayers + crowd("c", 2, 6, 15),
       {"p1", "p2"}, std::nullopt, 6, 8 + 12 * 15},
      // Those shed count as gone: a1 is shed for the total, and b2 then fits beside b1.
      {"holders shed but not yet gone", 100, 1000, 0,
       {join("a1", "A"), join("b1", "B"), join("b2", "B"), add("a1", 60), add("b1", 50),
        add("b2", 30)},
       {}, std::vector<std::string>{"a1"}, 1, 140},
      // A holder shed once is never chosen again, however it grows meanwhile.
      {"a holder is shed once", 50, 1000, 0,
       {join("a1", "A"), join("b1", "B"), add("a1", 60), add("a1", 10), add("b1", 40)},
       {}, std::vector<std::string>{"a1"}, 1, 110},
      // Past its share, A sheds the most it holds; B, which holds more than that but within its
      // own share, stays; and once a1 is leaving, a3 fits in A's share.
      {"the share of one address", 1000, 50, 0,
       {join("a1", "A"), join("a2", "A"), join("a3", "A"), join("b1", "B"), add("b1", 45),
        add("a1", 30), add("a2", 25), add("a3", 20)},
       {}, std::vector<std::string>{"a1"}, 1, 120},
      // A player's 32-byte message beside two crowd addresses of 7-byte pieces: the budget is
      // passed again and again, and each time a crowd address holds more than the player.
      {"a large honest message", 100, 1000, 4,
       kPlayers + std::vector<Step>{join("h", "10.0.0.9"), add("h", 32)} + crowd("c", 2, 8, 7),
       {"h", "p1", "p2"}, std::nullopt, 8, 8 + 32 + 16 * 7},
      // Nothing but idle buffers and a head buffer (never shed) pass the budget: there is no one
      // to shed for it, and the crowd's one holder goes when it comes.
      {"idle buffers and unsheddable holders", 10, 1000, 4,
       {join_unsheddable("head", "10.0.0.5"), join("p1", "10.0.0.1"), join("c1", "C"),
        add("head", 8), add("p1", 3), add("c1", 5)},
       {"p1"}, std::vector<std::string>{"c1"}, 1, 16},
      // A player whose buffer grew for a large message and shrank back after it holds an idle
      // buffer again, which a crowd passing the budget does not take.
      {"a buffer back to idle", 40, 1000, 4,
       kPlayers + std::vector<Step>{add("p1", 30), remove("p1", 30)} + crowd("c", 1, 4, 10),
       {"p1", "p2"}, std::nullopt, 1, 8 + 40},
      // What leaves stops counting, shed or not; and those left may fill its room.
      {"leaving", 100, 1000, 0,
       {join("a1", "A"), join("b1", "B"), join("b2", "B"), add("a1", 80), add("b1", 30),
        leave("a1"), add("b2", 60), leave("b1")},
       {}, std::vector<std::string>{"a1"}, 1, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryShares shares({.total = c.total, .per_address = c.per_address, .spared = c.spared});
    const std::vector<std::string> shed = run(shares, c.steps);
    for (const std::string& kept : c.never) {
      EXPECT_EQ(std::count(shed.begin(), shed.end(), kept), 0) << kept;
    }
    if (c.shed) {
      EXPECT_EQ(shed, *c.shed);
    }
    EXPECT_EQ(shed.size(), c.shed_count);
    std::vector<std::string> once = shed;
    std::sort(once.begin(), once.end());
    EXPECT_EQ(std::adjacent_find(once.begin(), once.end()), once.end()) << "shed twice";
    EXPECT_EQ(shares.total(), c.total_after);
  }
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

// Ten holders at `address` in `network`, each holding the 4 bytes that are spared.
std::vector<Step> idle_at(const std::string& address, const std::string& network) {
  std::vector<Step> steps;
  for (int n = 0; n < 10; ++n) {
    const std::string name = "idle " + address + std::to_string(n);
    steps.push_back(join(name, address, network));
    steps.push_back(add(name, 4));
  }
  return steps;
}

std::vector<std::string> named(const std::string& prefix, int from, int to) {
  std::vector<std::string> names;
  for (int n = from; n < to; ++n) names.push_back(prefix + std::to_string(n));
  return names;
}

// How long bytes have been held, on connections held how long and from which networks, decides
// beside how many: a crowd spread over thousands of addresses, each holding less than a player's
// message, sheds itself oldest first; what a crowd reopens goes first; a network holds its share.
TEST(RelayMemoryShares, TimeHeldAndNetworksDecide) {
  constexpr std::size_t kBudget = 65536, kSettling = 15'000;
  const auto settled = wait(kSettling + 1000);
  // 2,100 addresses of 32 settle, then pass the budget: the 2,048th sheds the first, and each
  // after it one more.
  const std::vector<Step> thin_crowd =
      kPlayers + std::vector<Step>{join("h", "10.9.0.1")} + spread("c", 2100) +
      std::vector<Step>{settled} + adding("c", 0, 2100, 32);
  // Every one of the crowd closes (its deadline met, or by its own hand) and reopens from its
  // address, new, bringing its 32 again, while the player's message comes in pieces.
  std::vector<Step> renewed;
  for (int n = 0; n < 2100; ++n) {
    const std::string c = "c" + std::to_string(n), r = "r" + std::to_string(n);
    renewed.push_back(leave(c));
    renewed.push_back(join(r, c, "net " + c));
    renewed.push_back(add(r, 32));
    if (n % 700 == 0) renewed.push_back(add("h", 8 << (n / 700)));
  }
  // A player who has just connected, half a second before it sends a frame's orders, and whose
  // buffer goes back to what it keeps once the message is handled.
  const auto fresh_host = [](const std::string& name, std::vector<std::size_t> writes) {
    std::vector<Step> steps{join(name, name, "net " + name), wait(500)};
    std::size_t held = 0;
    for (const std::size_t bytes : writes) {
      steps.push_back(add(name, bytes));
      steps.push_back(wait(62));
      held += bytes;
    }
    steps.push_back(remove(name, held - 4));
    return steps;
  };
  // Five addresses in three networks hold just under the budget on settled connections: four of
  // fifteen holding 1,024 each, one of 63 holding 64. Then five hosts, one after another, the
  // crowd bringing back what it lost after each.
  std::vector<Step> five_addresses;
  for (int a = 0; a < 5; ++a) {
    const std::string address = "crowd " + std::to_string(a);
    for (int n = 0; n < (a < 4 ? 15 : 63); ++n) {
      five_addresses.push_back(join(address + "." + std::to_string(n), address,
                                    "net " + std::to_string(a / 2)));
    }
  }
  five_addresses.push_back(settled);
  for (int a = 0; a < 5; ++a) {
    for (int n = 0; n < (a < 4 ? 15 : 63); ++n) {
      five_addresses.push_back(
          add("crowd " + std::to_string(a) + "." + std::to_string(n), a < 4 ? 1024 : 64));
    }
  }
  for (int h = 0; h < 5; ++h) {
    const std::string back = "crowd 0 again " + std::to_string(h);
    five_addresses = five_addresses + fresh_host("host " + std::to_string(h), {128}) +
                     std::vector<Step>{join(back, "crowd 0", "net 0"), add(back, 1024)};
  }
  // 2,046 addresses of 32 settle just under the budget.
  const std::vector<Step> thin_settled =
      kPlayers + spread("c", 2046) + std::vector<Step>{settled} + adding("c", 0, 2046, 32);
  // Two thirds of a thin crowd close and reopen, new, bringing their 32 again, while a player who
  // connected a moment before sends its message in pieces a tenth of a second apart.
  std::vector<Step> partly_renewed =
      kPlayers + spread("c", 2100) + std::vector<Step>{settled} + adding("c", 0, 2100, 32) +
      std::vector<Step>{join("h", "10.9.0.1"), add("h", 8)};
  for (int n = 0; n < 1400; ++n) {
    const std::string c = "c" + std::to_string(n), r = "r" + std::to_string(n);
    partly_renewed.push_back(leave(c));
    partly_renewed.push_back(join(r, c, "net " + c));
    partly_renewed.push_back(add(r, 32));
    if (n % 33 == 0) partly_renewed.push_back(add("h", 8));
  }
  // A player who connected a moment before a thin crowd came sends its message in pieces over 6 s
  // while the crowd, all on connections newer than its, reopens whatever is shed at once.
  std::vector<Step> reopening = kPlayers + std::vector<Step>{join("h", "10.9.0.1")} +
                                spread("c", 2100) + adding("c", 0, 2100, 32);
  for (int piece = 0; piece < 128; ++piece) {
    reopening = reopening + std::vector<Step>{add("h", 8), reopen_shed(), wait(47)};
  }
  const struct {
    const char* what;
    MemoryShares::Limits limits;
    std::vector<Step> steps;
    std::vector<std::string> never;                // none of these is shed
    std::optional<std::vector<std::string>> shed;  // exactly these, in this order
  } cases[] = {
      // A player's 64 in one write, the address holding the most, is outweighed by what was
      // held longer: two more of the crowd go instead.
      {"a thin crowd beside a player's message in one write",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling)},
       thin_crowd + std::vector<Step>{add("h", 64)}, {"h", "p1", "p2"}, named("c", 0, 55)},
      // Once the whole crowd has renewed itself, the player's message has held longest; but
      // what the crowd renewed is new, and goes first.
      {"a thin crowd renewing itself beside a player's message in pieces",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling)},
       thin_crowd + std::vector<Step>{add("h", 8)} + renewed + std::vector<Step>{add("h", 64)},
       {"h", "p1", "p2"}, std::nullopt},
      // 5,000 /64s of one /48, 16 each, beside players of other networks whose messages came
      // before, between and after the crowd's: the crowd's network keeps its share, oldest shed.
      {"a network's crowd beside players elsewhere",
       {.total = kBudget, .per_neighbourhood = kBudget / 4, .spared = 4},
       std::vector<Step>{join("a", "192.0.2.1", "192.0.2.0/24"),
                         join("b", "198.51.100.1", "198.51.100.0/24"),
                         join("z", "2001:db8:2:1::/64", "2001:db8:2::/48"), add("a", 64)} +
           spread("v", 5000, "2001:db8:1::/48") + adding("v", 0, 2500, 16) +
           std::vector<Step>{add("b", 64)} + adding("v", 2500, 5000, 16) +
           std::vector<Step>{add("z", 64)},
       {"a", "b", "z"}, named("v", 0, 5000 - 1024)},
      // New connections holding more than what settled ones held before them go first, the one
      // that has held longest first, though each is outweighed by what was held longer...
      {"new connections first",
       {.total = 60, .settling = milliseconds(1000)},
       {join("a1", "A"), add("a1", 30), wait(2000), join("n1", "N1"), join("n2", "N2"),
        join("n3", "N3"), add("n1", 20), add("n2", 20), add("n3", 20)},
       {"a1"}, std::vector<std::string>{"n1", "n2"}},
      // ... but a player who has just connected and sends a frame's orders in one write, beside a
      // crowd that has held far more for longer, is judged as any message: the crowd goes.
      {"a player who just connected, beside five addresses holding the budget",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling)}, five_addresses,
       {"host 0", "host 1", "host 2", "host 3", "host 4"}, std::nullopt},
      {"a player who just connected, beside a thin crowd, in one write",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling)},
       thin_settled + fresh_host("f", {64}), {"f", "p1", "p2"}, std::nullopt},
      {"a player who just connected, beside a thin crowd, in sixteen writes over a second",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling)},
       thin_settled + fresh_host("f", std::vector<std::size_t>(16, 4)), {"f", "p1", "p2"},
       std::nullopt},
      // A crowd's new connections holding back what they brought go before a player's new one
      // whose message is still coming, though they came after it began, while what has been held
      // longer than the player's message outweighs it.
      {"a player who just connected, beside a crowd renewing itself on new connections",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling),
        .arriving = milliseconds(1000)},
       partly_renewed, {"h", "p1", "p2"}, std::nullopt},
      {"a player who just connected, beside a crowd reopening what is shed",
       {.total = kBudget, .spared = 4, .settling = milliseconds(kSettling),
        .arriving = milliseconds(1000)},
       reopening, {"h", "p1", "p2"}, std::nullopt},
      // Frames waiting a moment for a player who has just joined, beside settled clients that do
      // not read: they go, not the player.
      {"the waiting budget: a player who just joined",
       {.total = 1000, .settling = milliseconds(kSettling)},
       std::vector<Step>{join("n1", "N1"), join("n2", "N2"), join("n3", "N3"), join("n4", "N4"),
                         settled, add("n1", 240), add("n2", 240), add("n3", 240), add("n4", 240),
                         join("joined", "J"), wait(200), add("joined", 50), wait(50),
                         remove("joined", 50)},
       {"joined"}, std::vector<std::string>{"n1"}},
      // ... which without settling is the address holding the most.
      {"without settling",
       {.total = 60},
       {join("a1", "A"), add("a1", 30), wait(2000), join("n1", "N1"), join("n2", "N2"),
        join("n3", "N3"), add("n1", 20), add("n2", 20), add("n3", 20)},
       {}, std::vector<std::string>{"a1"}},
      // A connection exactly as old as settling takes is settled: b1 beside a new one holding
      // less than what was held before b1 is judged with s1, which holds the most.
      {"a connection as old as settling takes is settled",
       {.total = 200, .settling = milliseconds(1000)},
       {join("s1", "S"), add("s1", 100), wait(2000), join("b1", "B"), add("b1", 50), wait(997),
        join("n1", "N"), add("n1", 60)},
       {}, std::vector<std::string>{"s1"}},
      // Held longer by exactly as much as it holds, an address is not outweighed: Y, holding the
      // most, goes before X and Z, which began to hold theirs before it.
      {"outweighed by exactly what it holds",
       {.total = 219},
       {join("x1", "X"), join("z1", "Z"), join("y1", "Y"), join("y2", "Y"), add("x1", 60),
        add("z1", 50), add("y1", 60), add("y2", 50)},
       {}, std::vector<std::string>{"y1"}},
      // Idle buffers weigh nothing in the choice: A's ten hold more than B, but only 6 that may
      // go; network M's twenty more than N, but only 15.
      {"what may not be shed weighs nothing, at an address",
       {.total = 60, .spared = 4},
       idle_at("A", "N") + std::vector<Step>{join("a1", "A", "N"), add("a1", 6),
                                             join("b1", "B", "N"), add("b1", 20)},
       {}, std::vector<std::string>{"b1"}},
      {"what may not be shed weighs nothing, in a network",
       {.total = 150, .spared = 4},
       idle_at("A", "N") + idle_at("C", "M") + idle_at("E", "M") +
           std::vector<Step>{join("d1", "D", "M"), add("d1", 15), join("b1", "B", "N"),
                             add("b1", 30)},
       {}, std::vector<std::string>{"b1"}},
      // A holder holding exactly what is spared is never shed, even with nothing else to shed.
      {"exactly what is spared", {.total = 3, .spared = 4}, {join("p1", "P"), add("p1", 4)}, {},
       std::vector<std::string>{}},
      // All else equal, the newest connection goes, whatever order a table keeps.
      {"a tie, the later joined", {.total = 15},
       {join("a1", "A"), join("b1", "B"), add("a1", 10), together(add("b1", 10))}, {},
       std::vector<std::string>{"b1"}},
      {"a tie, the other way", {.total = 15},
       {join("b1", "B"), join("a1", "A"), add("a1", 10), together(add("b1", 10))}, {},
       std::vector<std::string>{"a1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryShares shares(c.limits);
    const std::vector<std::string> shed = run(shares, c.steps);
    for (const std::string& kept : c.never) {
      EXPECT_EQ(std::count(shed.begin(), shed.end(), kept), 0) << kept;
    }
    if (c.shed) {
      EXPECT_EQ(shed.size(), c.shed->size());
      EXPECT_TRUE(shed == *c.shed) << ::testing::PrintToString(shed);
    }
    std::vector<std::string> once = shed;
    std::sort(once.begin(), once.end());
    EXPECT_EQ(std::adjacent_find(once.begin(), once.end()), once.end()) << "shed twice";
  }
}

// An address whose holders were shed waits for them before it holds more, until they are gone
// or hold nothing. While the relay is over its budget with them, the addresses holding more than
// the average wait too; the players' never do.
TEST(RelayMemoryShares, TheCrowdWaitsForWhatItHadShed) {
  MemoryShares shares({.total = 100, .per_address = 1000, .spared = 4});
  std::map<std::string, MemoryShares::Id> ids;
  for (const auto& [holder, address] : std::vector<std::pair<std::string, std::string>>{
           {"p1", "10.0.0.1"}, {"p2", "10.0.0.2"}, {"a1", "A"}, {"a2", "A"}, {"b1", "B"}}) {
    ids[holder] = shares.join({address, address}, [] {});
  }
  const auto waiting = [&] {
    std::string who;
    for (const auto& [holder, id] : ids) {
      if (shares.waits(id)) who += holder + " ";
    }
    return who;
  };
  shares.add(ids["p1"], 4);
  shares.add(ids["p2"], 4);
  shares.add(ids["a1"], 60);
  shares.add(ids["b1"], 25);
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(shares.add(ids["a2"], 30).size(), 1u);  // a1 is shed: 123 held, 63 of them live
  EXPECT_EQ(waiting(), "a1 a2 b1 ");
  shares.remove(ids["a1"], 40);  // 83 held: within the budget, but a1 is not gone
  EXPECT_EQ(waiting(), "a1 a2 ");
  shares.leave(ids["a1"]);
  EXPECT_EQ(waiting(), "");
}

}  // namespace
}  // namespace qv::relay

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

enum class Op { Join, JoinUnsheddable, Add, Remove, Leave };
struct Step {
  Op op;
  std::string holder;
  std::string address;  // for the joins
  std::size_t bytes = 0;
};

Step join(std::string holder, std::string address) { return {Op::Join, holder, address}; }
Step add(std::string holder, std::size_t bytes) { return {Op::Add, holder, {}, bytes}; }
Step remove(std::string holder, std::size_t bytes) { return {Op::Remove, holder, {}, bytes}; }
Step leave(std::string holder) { return {Op::Leave, holder, {}, 0}; }
// A holder with no way to shed it, as the request head's buffer is.
Step join_unsheddable(std::string holder, std::string address) {
  return {Op::JoinUnsheddable, holder, address, 0};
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

// Runs the steps on a budget; the names of those it shed, in order, each as often as it was.
std::vector<std::string> run(MemoryShares& shares, const std::vector<Step>& steps) {
  std::vector<std::string> shed;
  std::map<std::string, MemoryShares::Id> ids;
  for (const Step& s : steps) {
    switch (s.op) {
      case Op::Join:
        ids[s.holder] = shares.join(s.address, [&shed, name = s.holder] { shed.push_back(name); });
        break;
      case Op::JoinUnsheddable:
        ids[s.holder] = shares.join(s.address, {});
        break;
      case Op::Add:
        for (const auto& f : shares.add(ids.at(s.holder), s.bytes)) f();
        break;
      case Op::Remove:
        shares.remove(ids.at(s.holder), s.bytes);
        break;
      case Op::Leave:
        shares.leave(ids.at(s.holder));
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
    MemoryShares shares(c.total, c.per_address, c.spared);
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

// An address whose holders were shed waits for them before it holds more, until they are gone
// or hold nothing. While the relay is over its budget with them, the addresses holding more than
// the average wait too; the players' never do.
TEST(RelayMemoryShares, TheCrowdWaitsForWhatItHadShed) {
  MemoryShares shares(100, 1000, 4);
  std::map<std::string, MemoryShares::Id> ids;
  for (const auto& [holder, address] : std::vector<std::pair<std::string, std::string>>{
           {"p1", "10.0.0.1"}, {"p2", "10.0.0.2"}, {"a1", "A"}, {"a2", "A"}, {"b1", "B"}}) {
    ids[holder] = shares.join(address, [] {});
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

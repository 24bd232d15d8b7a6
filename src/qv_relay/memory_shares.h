// Bytes the relay holds for its clients, against a budget for the whole relay and a limit within
// it for each neighbourhood and each address (origin.h): frames waiting for clients that read
// slowly or not at all, and messages still coming in from clients that send slowly or never finish.
//
// Every holder has a fair share of its own (`Limits::fair_share`): what it holds up to that is its
// own, never shed for anyone else's sake and not counted against the budget or any limit. The fair
// share is as large as what an honest client holds at once (limits.h), so an honest holder is
// never weighed against a crowd's: however a crowd spreads, churns or times what it holds, it
// contends only with what holders hold beyond their fair shares, and the game's clients never hold
// that much. Memory stays bounded all the same: the places a relay has, each with its fair share,
// and the budget beside them (limits.h states the figures).
//
// A client whose own figure grows too far is closed (outbox.cpp, read_buffer.cpp), but thousands
// of clients each staying just below that would still take the host's memory. So when the budget
// or a limit within it is passed, holders beyond their fair shares are shed (their clients closed)
// until what is left is back within. Whom to shed, among the holders within the limit that was
// passed (one address, one neighbourhood, or all), is fair by place: the neighbourhood holding the
// most beyond fair shares, the address holding the most in it, and there the holder that went
// beyond its fair share first. A crowd of many connections from a few addresses or one network
// holds more there than anyone, and sheds itself. Nothing is left to the order of a hash table.
//
// Rejected: weighing how long bytes have been held elsewhere, how new a connection is, or whether
// its bytes are still coming. Each such rule spared an honest message only by comparing it with a
// crowd's, and for each comparison there was a crowd it served: one spread thinner than a
// player's message, one reopening what was shed, one dripping into new connections. The fair
// share needs no comparison.
//
// - A holder shed once counts as gone from then on, for every later choice: its client is closed
//   and what it holds freed on the client's own strand a moment later. Rejected: counting it until
//   it is freed. When hundreds of clients pass the budget within milliseconds, every later one
//   then sheds again for bytes already on their way out, and so walks down to ever smaller holders.
// - Instead, the crowd waits for them: an address with holders shed and not yet gone gets no more
//   room beyond fair shares (`waits`) until what was shed is freed, a moment later; and while the
//   relay holds more than its budget with what it shed, so does every address holding more than
//   the average. So a crowd passing the budget all at once cannot take in a second budget while
//   the first is on its way out. Within its fair share a holder never waits.
//
// What one address or one neighbourhood holds is kept in a tally of its own (`Tally`). total()
// counts every byte until it is freed, shed or not and fair shares included: what the relay really
// holds. contested() counts what holders hold beyond their fair shares, which the budget bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_relay/origin.h"

namespace qv::relay {

class MemoryShares {
 public:
  using Id = std::uint64_t;
  // Drops what a client holds and closes it. Called outside this class's lock.
  using Shed = std::function<void()>;

  struct Limits {
    // What holders may hold beyond their fair shares: in all (the budget), and the limits within
    // it for one neighbourhood and for one address.
    std::size_t total = SIZE_MAX;
    std::size_t per_neighbourhood = SIZE_MAX;
    std::size_t per_address = SIZE_MAX;
    // What each holder holds as its own.
    std::size_t fair_share = 0;
  };

  explicit MemoryShares(Limits limits) : limits_(limits) {}

  // A holder of bytes for a client from `origin`. One without a way to shed it is counted but never
  // chosen: what it holds must be bounded otherwise.
  Id join(const Origin& origin, Shed shed);
  // The holder is gone (or has dropped everything it held): its bytes no longer count.
  void leave(Id id);
  // The holder holds `bytes` more. Returns the holders to shed to get back within the limits,
  // each once, in the order chosen. The caller runs them once it holds no lock a holder takes.
  std::vector<Shed> add(Id id, std::size_t bytes);
  // The holder holds `bytes` fewer.
  void remove(Id id, std::size_t bytes);
  // Every byte counted, those of holders shed but not yet gone and those within shares too; and
  // the most it has been.
  std::size_t total() const;
  std::size_t most() const;
  // What holders hold beyond their fair shares, those shed but not yet gone included.
  std::size_t contested() const;
  // Every byte let go since the start: holders that left, and bytes removed.
  std::size_t released() const;
  // Whether the holder, to hold `would_hold` bytes in all, should first wait for what was shed to
  // be freed. Never while that is within its fair share.
  bool waits(Id id, std::size_t would_hold) const;
  const Limits& limits() const { return limits_; }

 private:
  struct Holder;
  // What the holders of one address or one neighbourhood hold beyond their fair shares: those not
  // shed yet, and those shed and not gone yet; with what one choice of whom to shed has found there.
  struct Tally {
    std::string key;  // as in its map
    std::size_t holders = 0;
    std::size_t live = 0;
    std::size_t leaving = 0;
    std::uint64_t pass = 0;  // the choice the figures below belong to
    std::size_t weight = 0;  // what its holders in that choice hold beyond fair shares
    Holder* first = nullptr;  // the one of them that went beyond its fair share first
  };
  struct Holder {
    Id id;
    Tally* address;
    Tally* neighbourhood;
    Shed shed;
    std::uint64_t since = 0;  // when it went beyond its fair share, in the order of all such moments
    std::size_t bytes = 0;
    bool shed_already = false;
  };
  // The one that went beyond its fair share first, then the newest connection.
  struct WentFirst {
    bool operator()(const Holder* a, const Holder* b) const {
      return a->since != b->since ? a->since < b->since : a->id > b->id;
    }
  };

  std::size_t beyond(const Holder& holder) const;
  bool may_shed(const Holder& holder) const;
  // Takes a holder's bytes out of every figure, and puts them back, around a change to it.
  void uncount(Holder& holder);
  void count(Holder& holder);
  Tally& tally(std::unordered_map<std::string, Tally>& in, const std::string& key);
  void let_go(std::unordered_map<std::string, Tally>& in, Tally& tally);
  // Sheds holders within `within` (all when null) until what is live there is within `limit`.
  void shed_past(const Tally* within, std::size_t limit, std::vector<Shed>& shed);
  // The fairest holder to shed within `within` (all when null); null when none may be shed.
  Holder* choose(const Tally* within);
  static bool in(const Holder& holder, const Tally* within);

  const Limits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<Id, Holder> holders_;
  std::unordered_map<std::string, Tally> addresses_;
  std::unordered_map<std::string, Tally> neighbourhoods_;
  std::set<Holder*, WentFirst> sheddable_;
  std::vector<Tally*> touched_;  // the addresses one choice has found
  std::uint64_t pass_ = 0;
  std::uint64_t moments_ = 0;  // of going beyond a fair share
  std::size_t total_ = 0;      // every byte counted
  std::size_t most_ = 0;
  std::size_t released_ = 0;
  std::size_t contested_ = 0;  // beyond fair shares
  std::size_t live_ = 0;       // beyond fair shares, of holders not shed
  Id next_id_ = 1;
};

// Bytes held for a client for as long as this lives, counted against a budget and never shed: a
// request head as it is looked at (read_buffer.h), a piece of an HTTP answer on its way
// (http.cpp). Each is within a fair share, which bounds it; the budget's total counts it.
class Counted {
 public:
  Counted(MemoryShares& shares, const Origin& origin, std::size_t bytes);
  ~Counted();
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  MemoryShares& shares_;
  const MemoryShares::Id id_;
};

// Runs what a budget sheds, outside every lock.
inline void run_sheds(const std::vector<MemoryShares::Shed>& sheds) {
  for (const auto& shed : sheds) shed();
}

}  // namespace qv::relay

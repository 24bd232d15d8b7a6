// Bytes the relay holds for its clients, against a budget for the whole relay and a share of it for
// each neighbourhood and each address (origin.h): frames waiting for clients that read slowly or
// not at all, and messages still coming in from clients that send slowly or never finish.
//
// A client whose own figure grows too far is closed (outbox.cpp, read_buffer.cpp), but thousands
// of clients each staying just below that would still take the host's memory. So every client's
// bytes are counted here too, and when the relay's budget or a share is passed, holders are shed
// (their clients closed) until what is left is back within. Whom to shed, among the holders within
// the limit that was passed (one address, one neighbourhood, or all):
//
// - New connections first, while they hold at least as much as what settled holders have held
//   longer than any of them: holders of connections made less than `settling` ago (the incoming
//   deadline) then go before those of connections held longer, the one that has held longest
//   first. A crowd that reopens whatever is closed then only sheds what it reopened, however fast
//   it churns: what it reopens is new, it holds more than a player's message held longer than it,
//   and it stays new until every message that was already coming in when it came has met its
//   deadline. But a player who has just connected and sends a frame's orders in one write beside
//   a crowd that has held its bytes longer holds far less than the crowd held before it: the new
//   connections do not go first then, and the player's message is judged as every other is.
// - Then fair by place: the neighbourhood holding the most, the address holding the most in it,
//   and there the holder that has held its bytes longest. A crowd of many connections from a few
//   addresses or one network holds more there than any player, and sheds itself.
// - But an address is passed over while the holders that have held their bytes longer than its
//   own first one hold more in total than it does, wherever they are and however new their
//   connections: bytes held longer are shed before it. Without this, a crowd spread so thin that
//   each of its addresses holds less than a player's one message (2,100 addresses of 20 KB beside
//   a 64 KB message) would have that player shed as the address holding the most. How large the
//   message is does not matter, up to the largest a client may send (1 MiB): the game's client
//   sends a frame's pending orders as one message (a right click's orders and one for each Stop
//   or Hold pressed in a slow frame, up to 32 KB each for 4,000 units), so no size short of that
//   limit would spare every honest message.
// - Among new connections, those sitting on what they hold go before any whose bytes are still
//   coming (`arriving`), and when every one is passed over as outweighed, the one that has held
//   longest goes. So a player who has just connected and sends a large message steadily goes
//   after a crowd's new connections holding theirs back, though they came after it began and the
//   crowd reopens whatever is shed as fast as it can.
// - Ties go to the one that has held longer, then to the newest connection: never to the order of
//   a hash table.
// - Never a holder holding `spared` bytes or fewer: what a client that is not sending keeps (its
//   read buffer between messages). Every player holds that much for as long as it is connected;
//   shedding it gives back nothing worth having, and it is who would go when nothing else is left.
// - A holder shed once counts as gone from then on, for every later choice: its client is closed
//   and what it holds freed on the client's own strand a moment later. Rejected: counting it until
//   it is freed. When hundreds of clients pass the budget within milliseconds, every later one
//   then sheds again for bytes already on their way out, and so walks down to ever smaller holders
//   until it reaches the players, who hold nothing of note.
// - Instead, the crowd waits for them: an address with holders shed and not yet gone gets no
//   more room (`waits`) until what was shed is freed, a moment later; and while the relay holds
//   more than its budget with what it shed, so does every address holding more than the average.
//   So a crowd passing the budget all at once cannot take in a second budget while the first is
//   on its way out, and a player never waits: its address has nothing shed and holds far less
//   than a crowd's.
//
// What it takes to shed a player's message, on a connection old or new: a holder is shed only
// when what has been held longer than it is at most what its address holds, or what the new
// connections that came to hold their bytes after it began hold besides. So a message arriving
// over t seconds is shed only by a crowd that has brought, within those t seconds, about half of
// the budget or more: renewing what its settled connections hold, or on new connections whose
// bytes are still coming too (a crowd dripping into every one of them, or reopening each within a
// second). A crowd that reopens what is shed and holds it back sheds only itself. A message that
// comes whole in one write is held for a moment only: what was held longer than it is all the
// rest, so beside a crowd holding the budget it is never the one to go.
//
// total() counts every byte until it is freed, shed or not: it is what the relay really holds.
#pragma once

#include <chrono>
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
  using Clock = std::chrono::steady_clock;
  // Drops what a client holds and closes it. Called outside this class's lock.
  using Shed = std::function<void()>;

  struct Limits {
    std::size_t total = SIZE_MAX;
    std::size_t per_neighbourhood = SIZE_MAX;
    std::size_t per_address = SIZE_MAX;
    std::size_t spared = 0;
    Clock::duration settling{};  // how long a connection counts as new
    // How recently bytes must have come (`came`) for a holder's to count as still coming.
    Clock::duration arriving{};
  };

  explicit MemoryShares(Limits limits) : limits_(limits) {}

  // A holder of bytes for a client from `origin`, connected at `now`. One without a way to shed
  // it is counted but never chosen: what it holds must be bounded otherwise.
  Id join(const Origin& origin, Shed shed, Clock::time_point now = Clock::now());
  // The holder is gone (or has dropped everything it held): its bytes no longer count.
  void leave(Id id);
  // The holder holds `bytes` more. Returns the holders to shed to get back within the limits,
  // each once, in the order chosen. The caller runs them once it holds no lock a holder takes.
  std::vector<Shed> add(Id id, std::size_t bytes, Clock::time_point now = Clock::now());
  // Bytes have come for what the holder holds: a message arriving fills its block before the
  // block grows again.
  void came(Id id, Clock::time_point now = Clock::now());
  // The holder holds `bytes` fewer.
  void remove(Id id, std::size_t bytes);
  // Every byte counted, those of holders shed but not yet gone too; and the most it has been.
  std::size_t total() const;
  std::size_t most() const;
  // Whether the holder should wait before it holds more, for what was shed to be freed.
  bool waits(Id id) const;

 private:
  struct Holder;
  // What the holders of one address or one neighbourhood hold: those not shed yet, and those shed
  // and not gone yet; with what one choice of whom to shed has found there so far.
  struct Share {
    std::string key;  // as in its map
    std::size_t holders = 0;
    std::size_t live = 0;
    std::size_t leaving = 0;
    std::uint64_t pass = 0;  // the choice the figures below belong to
    std::size_t weight = 0;  // what its holders in that choice hold
    Holder* first = nullptr;         // the one of them that has held longest
    std::size_t held_longer = 0;     // what holders that have held longer than it hold
  };
  struct Holder {
    Id id;
    Share* address;
    Share* neighbourhood;
    Shed shed;
    Clock::time_point joined;
    Clock::time_point since{};  // when it came to hold more than the spared bytes
    Clock::time_point came{};   // when the last of what it holds came
    std::size_t bytes = 0;
    bool shed_already = false;
  };
  // The one that has held its bytes longest first, then the newest connection.
  struct HeldLonger {
    bool operator()(const Holder* a, const Holder* b) const {
      return a->since != b->since ? a->since < b->since : a->id > b->id;
    }
  };

  bool may_shed(const Holder& holder) const;
  // Takes a holder's bytes out of every figure, and puts them back, around a change to it.
  void uncount(Holder& holder);
  void count(Holder& holder);
  Share& share(std::unordered_map<std::string, Share>& in, const std::string& key);
  void let_go(std::unordered_map<std::string, Share>& in, Share& share);
  // Sheds holders within `within` (all when null) until what is live there is within `limit`.
  void shed_past(const Share* within, std::size_t limit, Clock::time_point now,
                 std::vector<Shed>& shed);
  // The holder to shed within `within` (all when null): from new connections while they hold at
  // least what settled ones have held longer than them, else from the settled ones.
  Holder* choose(const Share* within, Clock::time_point now);
  // The fairest holder within, `among` those it may choose, passing over every address
  // outweighed by what any holder there has held longer; null when every one is.
  template <typename Among>
  Holder* choose_fairest(const Share* within, const Among& among);
  // Whether the holder's connection counts as new, and whether its bytes are still coming.
  bool fresh(const Holder& holder, Clock::time_point now) const;
  bool arriving(const Holder& holder, Clock::time_point now) const;
  static bool in(const Holder& holder, const Share* within);

  const Limits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<Id, Holder> holders_;
  std::unordered_map<std::string, Share> addresses_;
  std::unordered_map<std::string, Share> neighbourhoods_;
  std::set<Holder*, HeldLonger> sheddable_;
  std::vector<Share*> touched_;  // the addresses one choice has found
  std::uint64_t pass_ = 0;
  std::size_t total_ = 0;  // every byte counted
  std::size_t most_ = 0;
  std::size_t live_ = 0;   // those of holders not shed
  Id next_id_ = 1;
};

// Runs what a budget sheds, outside every lock.
inline void run_sheds(const std::vector<MemoryShares::Shed>& sheds) {
  for (const auto& shed : sheds) shed();
}

}  // namespace qv::relay

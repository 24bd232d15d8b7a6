// Bytes the relay holds for its clients, against a budget for the whole relay and a share of it for
// each address: frames waiting for clients that read slowly or not at all, and messages still
// coming in from clients that send slowly or never finish.
//
// A client whose own figure grows too far is closed (outbox.cpp, read_buffer.cpp), but thousands
// of clients each staying just below that would still take the host's memory. So every client's
// bytes are counted here too, and when the relay's budget or an address's share is passed, holders
// are shed (their clients closed) until what is left is back within. Whom to shed:
//
// - Past an address's share, the holder holding the most at that address.
// - Past the relay's budget, the holder holding the most at the address holding the most. Fair by
//   address, as places are (places.h): a crowd is many connections from a few addresses, a player
//   one or a few from an address of its own, so a crowd's addresses hold more than any player's
//   and the crowd sheds itself. Not simply the largest holder: a player sending the game's largest
//   message (an order for thousands of units, about 32 KiB) would go before a crowd of smaller
//   pieces. Only a crowd spread so thin that each of its addresses holds less than that one message
//   can bring the choice to it: at the default budget that takes over 2,000 addresses.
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
// total() counts every byte until it is freed, shed or not: it is what the relay really holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv::relay {

class MemoryShares {
 public:
  using Id = std::uint64_t;
  // Drops what a client holds and closes it. Called outside this class's lock.
  using Shed = std::function<void()>;

  MemoryShares(std::size_t total, std::size_t per_address, std::size_t spared = 0)
      : total_limit_(total), per_address_limit_(per_address), spared_(spared) {}

  // A holder of bytes for a client from `address`. One without a way to shed it is counted but
  // never chosen: what it holds must be bounded otherwise.
  Id join(std::string address, Shed shed);
  // The holder is gone (or has dropped everything it held): its bytes no longer count.
  void leave(Id id);
  // The holder holds `bytes` more. Returns the holders to shed to get back within the limits,
  // each once, in the order chosen. The caller runs them once it holds no lock a holder takes.
  std::vector<Shed> add(Id id, std::size_t bytes);
  // The holder holds `bytes` fewer.
  void remove(Id id, std::size_t bytes);
  // Every byte counted, those of holders shed but not yet gone too.
  std::size_t total() const;
  // Whether the holder should wait before it holds more, for what was shed to be freed.
  bool waits(Id id) const;

 private:
  struct Address;
  struct Holder {
    Address* address;
    std::size_t bytes = 0;
    Shed shed;
    bool shed_already = false;
  };
  // What one address's holders hold: what its holders not shed yet hold, what those of them
  // that may be shed hold, and what those shed and not gone yet hold.
  struct Address {
    std::string key;  // as in addresses_
    std::unordered_set<Holder*> holders;
    std::size_t live = 0;
    std::size_t sheddable = 0;
    std::size_t leaving = 0;
  };

  bool may_shed(const Holder& holder) const;
  // Takes a holder's bytes out of every figure, and puts them back, around a change to it.
  void uncount(Holder& holder);
  void count(Holder& holder);
  // The holder that may be shed holding the most at `address`; null when none may be.
  Holder* holding_most(const Address& address) const;
  // The address whose holders that may be shed hold the most; null when none may be.
  Address* address_holding_most();
  void shed_one(Holder& holder, std::vector<Shed>& shed);

  const std::size_t total_limit_;
  const std::size_t per_address_limit_;
  const std::size_t spared_;
  mutable std::mutex mutex_;
  std::unordered_map<Id, Holder> holders_;
  std::unordered_map<std::string, Address> addresses_;
  std::size_t total_ = 0;  // every byte counted
  std::size_t live_ = 0;   // those of holders not shed
  Id next_id_ = 1;
};

// Runs what a budget sheds, outside every lock.
inline void run_sheds(const std::vector<MemoryShares::Shed>& sheds) {
  for (const auto& shed : sheds) shed();
}

}  // namespace qv::relay

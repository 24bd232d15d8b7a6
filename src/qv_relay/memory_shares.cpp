// The relay-wide budgets of bytes held for clients: counting, and choosing whom to shed.
#include "qv_relay/memory_shares.h"

#include <algorithm>

namespace qv::relay {

// Counts one more holder into the tally of its address or neighbourhood, making it on first use.
// The reference may be kept in a Holder: an unordered_map's elements stay where they are when it
// rehashes.
MemoryShares::Tally& MemoryShares::tally(std::unordered_map<std::string, Tally>& in,
                                         const std::string& key) {
  const auto [entry, fresh] = in.try_emplace(key);
  // The tally carries its own key so that `let_go` can erase it from the pointer a Holder keeps.
  if (fresh) entry->second.key = key;
  ++entry->second.holders;
  return entry->second;
}

// Empty tallies must go: `waits` divides what is live among `addresses_.size()` addresses, and
// stale ones would lower that average.
void MemoryShares::let_go(std::unordered_map<std::string, Tally>& in, Tally& tally) {
  if (--tally.holders > 0) return;
  const std::string key = std::move(tally.key);  // not a reference into what is erased
  in.erase(key);
}

MemoryShares::Id MemoryShares::join(const Origin& origin, Shed shed) {
  std::lock_guard lock(mutex_);
  // Ids are not reused, so a late `add`, `remove` or `leave` for a holder already gone finds
  // nothing and does nothing.
  const Id id = next_id_++;
  holders_.emplace(id, Holder{id, &tally(addresses_, origin.address),
                              &tally(neighbourhoods_, origin.neighbourhood), std::move(shed)});
  return id;
}

void MemoryShares::leave(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  // Before the erase, while the holder's figures and its place in `sheddable_` can still be found.
  uncount(holder);
  released_ += holder.bytes;
  Tally& address = *holder.address;
  Tally& neighbourhood = *holder.neighbourhood;
  holders_.erase(it);
  let_go(addresses_, address);
  let_go(neighbourhoods_, neighbourhood);
}

std::vector<MemoryShares::Shed> MemoryShares::add(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  std::vector<Shed> shed;
  const auto it = holders_.find(id);
  if (it == holders_.end()) return shed;
  Holder& holder = it->second;
  const bool was_sheddable = may_shed(holder);
  // Out of `sheddable_` before `since` changes: the set is ordered by it, and a key changed in
  // place would break its order.
  uncount(holder);
  holder.bytes += bytes;
  // How long it has been beyond its fair share counts from when it went there, not from its latest
  // bytes: a crowd's holder topping up what it holds stays the first of its address to go.
  if (!was_sheddable && may_shed(holder)) holder.since = ++moments_;
  count(holder);
  if (beyond(holder) == 0) return shed;  // nothing it holds is counted against any limit
  // The narrowest limit first: shedding within it also brings the wider ones down.
  shed_past(holder.address, limits_.per_address, shed);
  shed_past(holder.neighbourhood, limits_.per_neighbourhood, shed);
  shed_past(nullptr, limits_.total, shed);
  return shed;
}

// Taking away more than is held stops at zero. A holder back within its fair share leaves
// `sheddable_`, and gets a new `since` if it goes beyond again.
void MemoryShares::remove(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  uncount(holder);
  released_ += std::min(bytes, holder.bytes);
  holder.bytes -= std::min(bytes, holder.bytes);
  count(holder);
}

std::size_t MemoryShares::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t MemoryShares::most() const {
  std::lock_guard lock(mutex_);
  return most_;
}

std::size_t MemoryShares::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

std::size_t MemoryShares::contested() const {
  std::lock_guard lock(mutex_);
  return contested_;
}

bool MemoryShares::waits(Id id, std::size_t would_hold) const {
  if (would_hold <= limits_.fair_share) return false;
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return false;
  const Tally& at = *it->second.address;
  if (at.leaving > 0) return true;
  const bool over_with_leaving = contested_ > limits_.total && contested_ > live_;
  // Multiplied out to avoid a rounded division: with 10, 4 and 1 MiB live at three addresses, 15
  // in all, the first waits (30 > 15) and the second does not (12 < 15).
  return over_with_leaving && at.live * addresses_.size() > live_;  // more than the average
}

std::size_t MemoryShares::beyond(const Holder& holder) const {
  return holder.bytes > limits_.fair_share ? holder.bytes - limits_.fair_share : 0;
}

bool MemoryShares::may_shed(const Holder& holder) const {
  return holder.shed && !holder.shed_already && beyond(holder) > 0;
}

// Must see the same `bytes`, `shed_already` and `since` that `count` last saw, or the unsigned
// figures wrap and the set's entry is missed.
void MemoryShares::uncount(Holder& holder) {
  const std::size_t over = beyond(holder);
  total_ -= holder.bytes;
  contested_ -= over;
  if (holder.shed_already) {
    holder.address->leaving -= over;
    holder.neighbourhood->leaving -= over;
    return;
  }
  live_ -= over;
  holder.address->live -= over;
  holder.neighbourhood->live -= over;
  if (may_shed(holder)) sheddable_.erase(&holder);
}

void MemoryShares::count(Holder& holder) {
  const std::size_t over = beyond(holder);
  total_ += holder.bytes;
  most_ = std::max(most_, total_);
  contested_ += over;
  if (holder.shed_already) {
    holder.address->leaving += over;
    holder.neighbourhood->leaving += over;
    return;
  }
  live_ += over;
  holder.address->live += over;
  holder.neighbourhood->live += over;
  if (may_shed(holder)) sheddable_.insert(&holder);
}

// Each round moves one holder's excess from live to leaving, so the loop ends though nothing is
// freed yet: at 33 MiB live against 32, shedding a holder 2 MiB beyond leaves 31.
void MemoryShares::shed_past(const Tally* within, std::size_t limit, std::vector<Shed>& shed) {
  while ((within ? within->live : live_) > limit) {
    Holder* holder = choose(within);
    // What is left live belongs to holders with no way to shed them, so the limit stays passed.
    if (!holder) return;
    uncount(*holder);
    holder->shed_already = true;
    count(*holder);
    // A copy, since the holder may have left by the time the caller runs it.
    shed.push_back(holder->shed);
  }
}

bool MemoryShares::in(const Holder& holder, const Tally* within) {
  return !within || holder.address == within || holder.neighbourhood == within;
}

MemoryShares::Holder* MemoryShares::choose(const Tally* within) {
  // One walk from the holder that went beyond its fair share first: what each address and
  // neighbourhood holds beyond fair shares, and each address's first holder.
  ++pass_;
  touched_.clear();
  for (Holder* holder : sheddable_) {
    if (!in(*holder, within)) continue;
    for (Tally* at : {holder->address, holder->neighbourhood}) {
      // A stale `pass` marks figures from an earlier choice, so tallies need no clearing between
      // choices.
      if (at->pass == pass_) continue;
      at->pass = pass_;
      at->weight = 0;
      at->first = holder;
      if (at == holder->address) touched_.push_back(at);
    }
    holder->address->weight += beyond(*holder);
    holder->neighbourhood->weight += beyond(*holder);
  }
  // Neighbourhood before address: with addresses of 3 and 2 MiB in one and a single 4 MiB address
  // in another, 5 beats 4 and the 3 MiB address is chosen.
  const auto fairer = [](const Tally& a, const Tally& b) {
    const std::size_t na = a.first->neighbourhood->weight, nb = b.first->neighbourhood->weight;
    if (na != nb) return na > nb;
    if (a.weight != b.weight) return a.weight > b.weight;
    return WentFirst{}(a.first, b.first);
  };
  const Tally* best = nullptr;
  for (const Tally* at : touched_) {
    if (!best || fairer(*at, *best)) best = at;
  }
  return best ? best->first : nullptr;
}

// Joins with an empty Shed, so `may_shed` is false for it, though its own bytes may still cause
// others to be shed.
Counted::Counted(MemoryShares& shares, const Origin& origin, std::size_t bytes)
    : shares_(shares), id_(shares.join(origin, {})) {
  run_sheds(shares_.add(id_, bytes));
}

Counted::~Counted() { shares_.leave(id_); }

}  // namespace qv::relay

// The relay-wide budgets of bytes held for clients: counting, and choosing whom to shed.
#include "qv_relay/memory_shares.h"

#include <algorithm>
#include <tuple>

namespace qv::relay {

MemoryShares::Share& MemoryShares::share(std::unordered_map<std::string, Share>& in,
                                         const std::string& key) {
  const auto [entry, fresh] = in.try_emplace(key);
  if (fresh) entry->second.key = key;
  ++entry->second.holders;
  return entry->second;
}

void MemoryShares::let_go(std::unordered_map<std::string, Share>& in, Share& share) {
  if (--share.holders > 0) return;
  const std::string key = std::move(share.key);  // not a reference into what is erased
  in.erase(key);
}

MemoryShares::Id MemoryShares::join(const Origin& origin, Shed shed, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  holders_.emplace(id, Holder{id, &share(addresses_, origin.address),
                              &share(neighbourhoods_, origin.neighbourhood), std::move(shed), now,
                              {}, now});
  return id;
}

void MemoryShares::leave(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  uncount(holder);
  Share& address = *holder.address;
  Share& neighbourhood = *holder.neighbourhood;
  holders_.erase(it);
  let_go(addresses_, address);
  let_go(neighbourhoods_, neighbourhood);
}

std::vector<MemoryShares::Shed> MemoryShares::add(Id id, std::size_t bytes,
                                                  Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::vector<Shed> shed;
  const auto it = holders_.find(id);
  if (it == holders_.end()) return shed;
  Holder& holder = it->second;
  const bool was_sheddable = may_shed(holder);
  uncount(holder);
  holder.bytes += bytes;
  if (!was_sheddable) holder.since = now;
  count(holder);
  // The narrowest limit first: shedding within it also brings the wider ones down.
  shed_past(holder.address, limits_.per_address, now, shed);
  shed_past(holder.neighbourhood, limits_.per_neighbourhood, now, shed);
  shed_past(nullptr, limits_.total, now, shed);
  return shed;
}

void MemoryShares::came(Id id, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (const auto it = holders_.find(id); it != holders_.end()) it->second.came = now;
}

void MemoryShares::remove(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  uncount(holder);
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

bool MemoryShares::waits(Id id) const {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return false;
  const Share& at = *it->second.address;
  if (at.leaving > 0) return true;
  const bool over_with_leaving = total_ > limits_.total && total_ > live_;
  return over_with_leaving && at.live * addresses_.size() > live_;  // more than the average
}

bool MemoryShares::may_shed(const Holder& holder) const {
  return holder.shed && !holder.shed_already && holder.bytes > limits_.spared;
}

void MemoryShares::uncount(Holder& holder) {
  total_ -= holder.bytes;
  if (holder.shed_already) {
    holder.address->leaving -= holder.bytes;
    holder.neighbourhood->leaving -= holder.bytes;
    return;
  }
  live_ -= holder.bytes;
  holder.address->live -= holder.bytes;
  holder.neighbourhood->live -= holder.bytes;
  if (may_shed(holder)) sheddable_.erase(&holder);
}

void MemoryShares::count(Holder& holder) {
  total_ += holder.bytes;
  most_ = std::max(most_, total_);
  if (holder.shed_already) {
    holder.address->leaving += holder.bytes;
    holder.neighbourhood->leaving += holder.bytes;
    return;
  }
  live_ += holder.bytes;
  holder.address->live += holder.bytes;
  holder.neighbourhood->live += holder.bytes;
  if (may_shed(holder)) sheddable_.insert(&holder);
}

void MemoryShares::shed_past(const Share* within, std::size_t limit, Clock::time_point now,
                             std::vector<Shed>& shed) {
  while ((within ? within->live : live_) > limit) {
    Holder* holder = choose(within, now);
    if (!holder) return;
    uncount(*holder);
    holder->shed_already = true;
    count(*holder);
    shed.push_back(holder->shed);
  }
}

bool MemoryShares::in(const Holder& holder, const Share* within) {
  return !within || holder.address == within || holder.neighbourhood == within;
}

bool MemoryShares::fresh(const Holder& holder, Clock::time_point now) const {
  return now - holder.joined < limits_.settling;
}

bool MemoryShares::arriving(const Holder& holder, Clock::time_point now) const {
  return now - holder.came < limits_.arriving;
}

MemoryShares::Holder* MemoryShares::choose(const Share* within, Clock::time_point now) {
  // What new connections hold, and what settled ones have held longer than the first of them.
  std::size_t on_new = 0, settled_before = 0;
  Holder* first_new = nullptr;
  Holder* first_sitting = nullptr;  // of the new ones, whose bytes are no longer coming
  for (Holder* holder : sheddable_) {
    if (!in(*holder, within)) continue;
    if (fresh(*holder, now)) {
      on_new += holder->bytes;
      if (!first_new) first_new = holder;
      if (!first_sitting && !arriving(*holder, now)) first_sitting = holder;
    } else if (!first_new) {
      settled_before += holder->bytes;
    }
  }
  if (!first_new || on_new < settled_before) {
    return choose_fairest(within, [&](const Holder& h) { return !fresh(h, now); });
  }
  // Of the new ones, those sitting on what they hold go before any whose message is still coming;
  // when every one is outweighed by what was held longer, the one that has held longest goes.
  const auto among = [&](const Holder& h) {
    return fresh(h, now) && (!first_sitting || !arriving(h, now));
  };
  if (Holder* chosen = choose_fairest(within, among)) return chosen;
  return first_sitting ? first_sitting : first_new;
}

template <typename Among>
MemoryShares::Holder* MemoryShares::choose_fairest(const Share* within, const Among& among) {
  // One walk from the holder that has held longest: what each address and neighbourhood holds of
  // those it chooses among, each address's first holder, and what every holder there held longer
  // than it.
  ++pass_;
  touched_.clear();
  std::size_t before = 0;
  for (Holder* holder : sheddable_) {
    if (!in(*holder, within)) continue;
    if (among(*holder)) {
      for (Share* at : {holder->address, holder->neighbourhood}) {
        if (at->pass == pass_) continue;
        at->pass = pass_;
        at->weight = 0;
        at->first = holder;
        at->held_longer = before;
        if (at == holder->address) touched_.push_back(at);
      }
      holder->address->weight += holder->bytes;
      holder->neighbourhood->weight += holder->bytes;
    }
    before += holder->bytes;
  }
  // The fairest address not outweighed by what was held longer than its first holder.
  const auto fairer = [](const Share& a, const Share& b) {
    const std::size_t na = a.first->neighbourhood->weight, nb = b.first->neighbourhood->weight;
    if (na != nb) return na > nb;
    if (a.weight != b.weight) return a.weight > b.weight;
    return HeldLonger{}(a.first, b.first);
  };
  const Share* best = nullptr;
  for (const Share* at : touched_) {
    if (at->held_longer > at->weight) continue;
    if (!best || fairer(*at, *best)) best = at;
  }
  return best ? best->first : nullptr;
}

}  // namespace qv::relay

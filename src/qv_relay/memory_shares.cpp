// The relay-wide budgets of bytes held for clients: counting, and choosing whom to shed.
#include "qv_relay/memory_shares.h"

#include <algorithm>

namespace qv::relay {

MemoryShares::Id MemoryShares::join(std::string address, Shed shed) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  const auto [entry, fresh] = addresses_.try_emplace(std::move(address));
  Address& at = entry->second;
  if (fresh) at.key = entry->first;
  Holder& holder = holders_.emplace(id, Holder{&at, 0, std::move(shed), false}).first->second;
  at.holders.insert(&holder);
  return id;
}

void MemoryShares::leave(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  uncount(holder);
  Address& at = *holder.address;
  at.holders.erase(&holder);
  holders_.erase(it);
  if (at.holders.empty()) {
    const std::string key = std::move(at.key);  // not a reference into what is erased
    addresses_.erase(key);
  }
}

std::vector<MemoryShares::Shed> MemoryShares::add(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  std::vector<Shed> shed;
  const auto it = holders_.find(id);
  if (it == holders_.end()) return shed;
  Holder& holder = it->second;
  uncount(holder);
  holder.bytes += bytes;
  count(holder);
  // The address's share first: shedding within it also brings the total down.
  Address& at = *holder.address;
  while (at.live > per_address_limit_) {
    Holder* victim = holding_most(at);
    if (!victim) break;
    shed_one(*victim, shed);
  }
  while (live_ > total_limit_) {
    Address* most = address_holding_most();
    if (!most) break;
    shed_one(*holding_most(*most), shed);
  }
  return shed;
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

bool MemoryShares::waits(Id id) const {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return false;
  const Address& at = *it->second.address;
  if (at.leaving > 0) return true;
  const bool over_with_leaving = total_ > total_limit_ && total_ > live_;
  return over_with_leaving && at.live * addresses_.size() > live_;  // more than the average
}

bool MemoryShares::may_shed(const Holder& holder) const {
  return holder.shed && !holder.shed_already && holder.bytes > spared_;
}

void MemoryShares::uncount(Holder& holder) {
  total_ -= holder.bytes;
  if (holder.shed_already) {
    holder.address->leaving -= holder.bytes;
    return;
  }
  live_ -= holder.bytes;
  holder.address->live -= holder.bytes;
  if (may_shed(holder)) holder.address->sheddable -= holder.bytes;
}

void MemoryShares::count(Holder& holder) {
  total_ += holder.bytes;
  if (holder.shed_already) {
    holder.address->leaving += holder.bytes;
    return;
  }
  live_ += holder.bytes;
  holder.address->live += holder.bytes;
  if (may_shed(holder)) holder.address->sheddable += holder.bytes;
}

MemoryShares::Holder* MemoryShares::holding_most(const Address& address) const {
  Holder* most = nullptr;
  if (address.sheddable == 0) return most;  // none there may be
  for (Holder* holder : address.holders) {
    if (may_shed(*holder) && (!most || holder->bytes > most->bytes)) most = holder;
  }
  return most;
}

MemoryShares::Address* MemoryShares::address_holding_most() {
  Address* most = nullptr;
  for (auto& [unused, address] : addresses_) {
    if (address.sheddable > 0 && (!most || address.sheddable > most->sheddable)) most = &address;
  }
  return most;
}

void MemoryShares::shed_one(Holder& holder, std::vector<Shed>& shed) {
  uncount(holder);
  holder.shed_already = true;
  count(holder);
  shed.push_back(holder.shed);
}

}  // namespace qv::relay

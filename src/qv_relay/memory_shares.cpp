// The relay-wide budgets of bytes held for clients: counting, and choosing the holder of the most.
#include "qv_relay/memory_shares.h"

#include <algorithm>

namespace qv::relay {

MemoryShares::Id MemoryShares::join(std::string address, Shed shed) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  holders_.emplace(id, Holder{std::move(address), 0, std::move(shed), false});
  return id;
}

void MemoryShares::leave(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  forget_bytes(it->second);
  holders_.erase(it);
}

std::vector<MemoryShares::Shed> MemoryShares::add(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  std::vector<Shed> shed;
  const auto it = holders_.find(id);
  if (it == holders_.end()) return shed;
  Holder& holder = it->second;
  holder.bytes += bytes;
  total_ += bytes;
  per_address_[holder.address] += bytes;
  const auto address_bytes = [&] {
    const auto a = per_address_.find(holder.address);
    return a == per_address_.end() ? std::size_t{0} : a->second;
  };
  // The address's share first: shedding within it also brings the total down.
  // Those shed already count until they are gone, so that the next to pass a limit before then
  // sheds another rather than holding more than the budget.
  std::size_t shed_bytes = 0;  // of those shed here, which count no more against the limits
  std::size_t shed_from_address = 0;
  while (address_bytes() - shed_from_address > per_address_limit_) {
    Holder* victim = holding_most(&holder.address);
    if (!victim) break;
    victim->shed_already = true;
    shed_bytes += victim->bytes;
    shed_from_address += victim->bytes;
    shed.push_back(victim->shed);
  }
  while (total_ - shed_bytes > total_limit_) {
    Holder* victim = holding_most(nullptr);
    if (!victim) break;
    victim->shed_already = true;
    shed_bytes += victim->bytes;
    shed.push_back(victim->shed);
  }
  return shed;
}

void MemoryShares::remove(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto it = holders_.find(id);
  if (it == holders_.end()) return;
  Holder& holder = it->second;
  const std::size_t gone = std::min(bytes, holder.bytes);
  holder.bytes -= gone;
  total_ -= gone;
  const auto address = per_address_.find(holder.address);
  if (address != per_address_.end() && (address->second -= gone) == 0) per_address_.erase(address);
}

std::size_t MemoryShares::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

MemoryShares::Holder* MemoryShares::holding_most(const std::string* address) {
  Holder* most = nullptr;
  for (auto& [id, holder] : holders_) {
    if (holder.bytes == 0 || !holder.shed || holder.shed_already ||
        (address && holder.address != *address)) {
      continue;
    }
    if (!most || holder.bytes > most->bytes) most = &holder;
  }
  return most;
}

void MemoryShares::forget_bytes(Holder& holder) {
  total_ -= holder.bytes;
  const auto address = per_address_.find(holder.address);
  if (address != per_address_.end()) {
    address->second -= holder.bytes;
    if (address->second == 0) per_address_.erase(address);
  }
  holder.bytes = 0;
}

}  // namespace qv::relay

// The relay-wide budget of waiting frames: counting, and choosing the queue furthest behind.
#include "qv_relay/waiting.h"

#include <algorithm>

namespace qv::relay {

// Keeps three tallies in step under one mutex: the bytes of each queue, their sum per address and
// the relay's total. Calls to add raise all three, while remove and forget_bytes lower them
// together. A shed queue stays in the map with zero bytes, its later add and remove calls ignored,
// until leave erases it.
WaitingFrames::Id WaitingFrames::join(std::string address, Shed shed) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  queues_.emplace(id, Queue{std::move(address), 0, std::move(shed), false});
  return id;
}

void WaitingFrames::leave(Id id) {
  std::lock_guard lock(mutex_);
  const auto it = queues_.find(id);
  if (it == queues_.end()) return;
  forget_bytes(it->second);
  queues_.erase(it);
}

std::vector<WaitingFrames::Shed> WaitingFrames::add(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  std::vector<Shed> shed;
  const auto it = queues_.find(id);
  if (it == queues_.end() || it->second.shed_already) return shed;
  Queue& queue = it->second;
  queue.bytes += bytes;
  total_ += bytes;
  per_address_[queue.address] += bytes;
  const auto address_bytes = [&] {
    // Looked up afresh each time, because forget_bytes erases the address's entry once its sum
    // reaches zero.
    const auto a = per_address_.find(queue.address);
    return a == per_address_.end() ? std::size_t{0} : a->second;
  };
  // The address's share first: shedding within it also brings the total down.
  while (address_bytes() > limits_.per_address) {
    Queue* victim = furthest_behind(&queue.address);
    if (!victim) break;
    // Zeroing the bytes makes furthest_behind skip this queue, so each round picks another; the
    // victim may be the queue just added to.
    forget_bytes(*victim);
    victim->shed_already = true;
    shed.push_back(victim->shed);
  }
  while (total_ > limits_.total) {
    Queue* victim = furthest_behind(nullptr);
    if (!victim) break;
    forget_bytes(*victim);
    victim->shed_already = true;
    shed.push_back(victim->shed);
  }
  return shed;
}

void WaitingFrames::remove(Id id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto it = queues_.find(id);
  if (it == queues_.end() || it->second.shed_already) return;
  Queue& queue = it->second;
  // Capped at what the queue still counts, so the unsigned tallies cannot wrap below zero.
  const std::size_t gone = std::min(bytes, queue.bytes);
  queue.bytes -= gone;
  total_ -= gone;
  const auto address = per_address_.find(queue.address);
  if (address != per_address_.end() && (address->second -= gone) == 0) per_address_.erase(address);
}

std::size_t WaitingFrames::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

WaitingFrames::Queue* WaitingFrames::furthest_behind(const std::string* address) {
  Queue* furthest = nullptr;
  for (auto& [id, queue] : queues_) {
    if (queue.bytes == 0 || (address && queue.address != *address)) continue;
    // On a tie the first queue met wins, in the map's unspecified order.
    if (!furthest || queue.bytes > furthest->bytes) furthest = &queue;
  }
  return furthest;
}

void WaitingFrames::forget_bytes(Queue& queue) {
  total_ -= queue.bytes;
  const auto address = per_address_.find(queue.address);
  if (address != per_address_.end()) {
    address->second -= queue.bytes;
    if (address->second == 0) per_address_.erase(address);
  }
  queue.bytes = 0;
}

}  // namespace qv::relay

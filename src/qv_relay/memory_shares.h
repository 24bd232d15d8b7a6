// Bytes the relay holds for its clients, against a budget for the whole relay and a share of it for
// each address: frames waiting for clients that read slowly or not at all, and messages still
// coming in from clients that send slowly or never finish.
//
// A client whose own figure grows too far is closed by its connection (server.cpp), but thousands
// of clients each staying just below that would still take the host's memory. So every client's
// bytes are counted here too, and when the relay's budget or an address's share is passed, the
// client holding the most (within that address, for its share) is shed: its client is closed, and
// what it holds counts until it is freed, which happens on the client's own strand a moment
// later. A client that keeps up holds a few frames and a part of a message at most, and never
// comes near either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::relay {

class MemoryShares {
 public:
  using Id = std::uint64_t;
  // Drops what a client holds and closes it. Called outside this class's lock.
  using Shed = std::function<void()>;

  MemoryShares(std::size_t total, std::size_t per_address)
      : total_limit_(total), per_address_limit_(per_address) {}

  // A holder of bytes for a client from `address`. One without a way to shed it is counted but
  // never chosen: what it holds must be bounded otherwise.
  Id join(std::string address, Shed shed);
  // The holder is gone (or has dropped everything it held): its bytes no longer count.
  void leave(Id id);
  // The holder holds `bytes` more. Returns the holders to shed to get back within the limits,
  // holding most first, each once: what they hold counts until they leave or remove it, but is
  // not counted against the limits again by this call. The caller runs them once it holds no lock
  // a holder takes.
  std::vector<Shed> add(Id id, std::size_t bytes);
  // The holder holds `bytes` fewer.
  void remove(Id id, std::size_t bytes);
  std::size_t total() const;

 private:
  struct Holder {
    std::string address;
    std::size_t bytes = 0;
    Shed shed;
    bool shed_already = false;
  };
  // The holder not shed yet that may be, holding the most bytes, from `address` unless that is
  // null; null when none holds any.
  Holder* holding_most(const std::string* address);
  void forget_bytes(Holder& holder);

  const std::size_t total_limit_;
  const std::size_t per_address_limit_;
  mutable std::mutex mutex_;
  std::unordered_map<Id, Holder> holders_;
  std::unordered_map<std::string, std::size_t> per_address_;
  std::size_t total_ = 0;
  Id next_id_ = 1;
};

}  // namespace qv::relay

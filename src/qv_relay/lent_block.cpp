// A lent block: the holds its room and its frame share, and the storage of the frame's count.
#include "qv_relay/lent_block.h"

#include <atomic>
#include <cassert>
#include <utility>

namespace qv::relay {

struct LentBlock::Shared {
  codec::Bytes bytes;
  // The room's hold, and the frame's while it is lent: whoever lets the last one go frees it.
  std::atomic<int> holds{1};
  // Where the lent frame's count block is built: the standard library's takes four words.
  alignas(std::max_align_t) unsigned char count_block[64];
};

namespace {

// Release, so that what a holder did with the bytes comes before what the room next does with
// them, and what the room did before whatever frees the block.
void let_go(LentBlock::Shared* shared) {
  if (shared->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
}

// Builds the frame's count block in the block's own storage, and lets the frame's hold go when
// the standard library gives that storage back: once the last holder is done with the frame and
// with its count alike, so that the room may build the next one there.
template <typename T>
struct InBlock {
  using value_type = T;
  LentBlock::Shared* shared;

  explicit InBlock(LentBlock::Shared* s) : shared(s) {}
  template <typename U>
  InBlock(const InBlock<U>& other) : shared(other.shared) {}  // NOLINT: implicit, as rebinding asks

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) <= sizeof(LentBlock::Shared::count_block) &&
                  alignof(T) <= alignof(std::max_align_t));
    assert(n == 1);
    (void)n;
    return static_cast<T*>(static_cast<void*>(shared->count_block));
  }
  void deallocate(T*, std::size_t) { let_go(shared); }
  template <typename U>
  bool operator==(const InBlock<U>& other) const {
    return shared == other.shared;
  }
};

}  // namespace

LentBlock::LentBlock(LentBlock&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}

LentBlock& LentBlock::operator=(LentBlock&& other) noexcept {
  std::swap(shared_, other.shared_);
  return *this;
}

LentBlock::~LentBlock() {
  if (shared_) let_go(shared_);
}

codec::Bytes& LentBlock::next(std::size_t kept) {
  // Acquire: the last holder's release comes before, and with it all it read of the bytes.
  const bool back = shared_ && shared_->holds.load(std::memory_order_acquire) == 1;
  if (!back || shared_->bytes.capacity() > kept) {
    if (shared_) let_go(shared_);
    shared_ = new Shared;
  }
  return shared_->bytes;
}

std::shared_ptr<const codec::Bytes> LentBlock::lend() {
  assert(shared_ && shared_->holds.load(std::memory_order_relaxed) == 1);
  // Relaxed: the holders get the frame through their queues' locks, which order the room's
  // writing of the bytes before their reading.
  shared_->holds.fetch_add(1, std::memory_order_relaxed);
  return {&shared_->bytes, [](const codec::Bytes*) {}, InBlock<std::byte>(shared_)};
}

}  // namespace qv::relay

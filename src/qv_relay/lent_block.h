// A block of bytes a room encodes a message into, lends to its members' queues as one frame, and
// takes back for its next message once every holder, on whichever thread, has let it go.
//
// The frame's own count cannot say so: `use_count()` is a relaxed load, which orders nothing, so
// that the room's next encoding would race with a writer still reading the block. An acquire
// fence after it makes that right in C++, but ThreadSanitizer models no fence and reports the race
// all the same, which hides any real one beside it. Here the last holder gives the block back
// through a count of our own, lowered with release and read with acquire, which the sanitizer
// sees as the language does. The frame's count block is built in storage the block keeps, so
// lending it again allocates nothing.
#pragma once

#include <cstddef>
#include <memory>

#include "qv_net/codec.h"

namespace qv::relay {

class LentBlock {
 public:
  LentBlock() = default;
  LentBlock(LentBlock&& other) noexcept;
  LentBlock& operator=(LentBlock&& other) noexcept;
  LentBlock(const LentBlock&) = delete;
  LentBlock& operator=(const LentBlock&) = delete;
  // A block still lent is left to its holders: the last of them frees it.
  ~LentBlock();

  // The bytes to encode the next message into: the block lent last, once it has come back and
  // holds at most `kept` bytes, or else a fresh one.
  codec::Bytes& next(std::size_t kept);
  // The bytes `next` gave, as a frame for the members' queues; once until `next` is called again.
  std::shared_ptr<const codec::Bytes> lend();

  struct Shared;

 private:
  Shared* shared_ = nullptr;
};

}  // namespace qv::relay

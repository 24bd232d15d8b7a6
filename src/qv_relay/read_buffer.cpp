// The buffers of what clients send: growing, counting and letting go.
#include "qv_relay/read_buffer.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qv::relay {

ReadBuffer::ReadBuffer(MemoryShares& shares, const Origin& origin, std::size_t largest_message,
                       MemoryShares::Shed shed)
    : shares_(shares), id_(shares.join(origin, std::move(shed))),
      buffer_(std::min(largest_message, SIZE_MAX - kReadPiece) + kReadPiece) {}

ReadBuffer::~ReadBuffer() { shares_.leave(id_); }

void ReadBuffer::next_message() {
  buffer_.clear();
  if (buffer_.capacity() > kReadBufferKept) buffer_.shrink_to_fit();
  recount();
}

bool ReadBuffer::needs_room(std::size_t coming) const {
  return buffer_.capacity() - buffer_.size() < std::min(coming, kReadPiece);
}

void ReadBuffer::make_room(std::size_t coming) {
  if (!needs_room(coming)) return;
  const std::size_t piece = std::min(coming, kReadPiece);
  buffer_.reserve(std::min(std::bit_ceil(buffer_.size() + piece), buffer_.max_size()));
  recount();
}

bool ReadBuffer::waits_for_room(std::size_t coming) const {
  return needs_room(coming) && shares_.waits(id_);
}

void ReadBuffer::recount() {
  // What has come into a block the budget may shed says the message is still coming; a small
  // one, within the block a client keeps, is never shed and need not say it.
  if (buffer_.size() > filled_ && buffer_.capacity() > kReadBufferKept) shares_.came(id_);
  filled_ = buffer_.size();
  const std::size_t now = buffer_.capacity();
  if (now > counted_) {
    const auto sheds = shares_.add(id_, now - counted_);
    counted_ = now;
    run_sheds(sheds);
  } else if (now < counted_) {
    shares_.remove(id_, counted_ - now);
    counted_ = now;
  }
}

bool ReadBuffer::too_large(std::size_t limit, std::size_t frame_still_coming) const {
  return buffer_.size() > limit || frame_still_coming > limit - buffer_.size();
}

HeadBuffer::HeadBuffer(MemoryShares& shares, const Origin& origin)
    : shares_(shares), id_(shares.join(origin, {})) {
  run_sheds(shares_.add(id_, sizeof bytes));
}

HeadBuffer::~HeadBuffer() { shares_.leave(id_); }

}  // namespace qv::relay

// The buffers of what clients send: growing, counting and letting go.
#include "qv_relay/read_buffer.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qv::relay {

// Keeps the memory counted for one client in step with the block its buffer really holds. Before
// each piece, `waits_for_room` tells whether growth must wait and `make_room` grows the block;
// `next_message` empties it, and both of these last end in `recount`. The maximum is clamped
// before a piece is added, so a huge `largest_message` cannot wrap round.
ReadBuffer::ReadBuffer(MemoryShares& shares, const Origin& origin, std::size_t largest_message,
                       MemoryShares::Shed shed)
    : shares_(shares), id_(shares.join(origin, std::move(shed))),
      buffer_(std::min(largest_message, SIZE_MAX - kReadPiece) + kReadPiece) {}

ReadBuffer::~ReadBuffer() { shares_.leave(id_); }

void ReadBuffer::next_message() {
  buffer_.clear();
  // Clearing keeps the block, so only this hands a large one back.
  if (buffer_.capacity() > kReadBufferKept) buffer_.shrink_to_fit();
  recount();
}

bool ReadBuffer::needs_room(std::size_t coming) const {
  return buffer_.capacity() - buffer_.size() < std::min(coming, kReadPiece);
}

std::size_t ReadBuffer::grown_for(std::size_t coming) const {
  const std::size_t wanted = buffer_.size() + std::min(coming, kReadPiece);
  const std::size_t share = shares_.limits().fair_share;
  // With a share of 100,000, 70,000 wanted gives 100,000, not 131,072; 110,000 wanted gives
  // 131,072.
  const std::size_t block = wanted <= share ? std::min(std::bit_ceil(wanted), share)
                                            : std::bit_ceil(wanted);
  // `reserve` would raise the buffer's maximum if asked for more.
  return std::min(block, buffer_.max_size());
}

void ReadBuffer::make_room(std::size_t coming) {
  if (!needs_room(coming)) return;
  buffer_.reserve(grown_for(coming));
  recount();
}

bool ReadBuffer::waits_for_room(std::size_t coming) const {
  return needs_room(coming) && shares_.waits(id_, grown_for(coming));
}

void ReadBuffer::recount() {
  const std::size_t now = buffer_.capacity();
  if (now > counted_) {
    const auto sheds = shares_.add(id_, now - counted_);
    // Set before the sheds run, so that a recount during them finds nothing new.
    counted_ = now;
    run_sheds(sheds);
  } else if (now < counted_) {
    shares_.remove(id_, counted_ - now);
    counted_ = now;
  }
}

bool ReadBuffer::too_large(std::size_t limit, std::size_t frame_still_coming) const {
  // The first test keeps the subtraction from wrapping: with limit 100 and 60 held, 40 more pass
  // and 41 do not.
  return buffer_.size() > limit || frame_still_coming > limit - buffer_.size();
}

}  // namespace qv::relay

// What the relay holds of what a client sends: the message coming in, and the request head while
// the connection is sniffed. Both count against the incoming budget (memory_shares.h) for as
// long as they live; the rules of how they grow, when they are let go and when a message is too
// large are here, apart from the sockets that fill them (server.cpp).
#pragma once

#include <array>
#include <cstddef>

#include <boost/beast/core/flat_buffer.hpp>

#include "qv_relay/memory_shares.h"

namespace qv::relay {

// A message is read in pieces of at most this much, each counted as it comes.
inline constexpr std::size_t kReadPiece = 64 * 1024;
// A read buffer larger than this is let go once its message has been handled: what a client that
// is not sending keeps, well within its fair share.
inline constexpr std::size_t kReadBufferKept = 4096;
// Sniffing looks at up to this much of the request head; the rest waits for the handshake.
inline constexpr std::size_t kPeekBytes = 4096;

// A client's read buffer, whose whole block counts against the incoming budget while it lives:
// the block, not the bytes in it, is what the relay holds, and a holder within its fair share
// (limits.h) is never shed however it is counted. A message that does not come whole at once grows
// it to powers of two, in steps of the relay's own, so that the block depends on the message's
// size alone, not on how its bytes happened to arrive, and never holds room for more than the
// message's last frame has still to bring; but a message that fits in the fair share grows it to
// the share at most, so that the largest message the game sends is never counted beyond it.
// One grown past kReadBufferKept is let go once its message has been handled: thousands of quiet
// clients, each having sent one message as large as its allowance lets it, would otherwise hold
// that much each for as long as they stay.
class ReadBuffer {
 public:
  // It never holds more than a piece past the largest message: the client is closed then.
  ReadBuffer(MemoryShares& shares, const Origin& origin, std::size_t largest_message,
             MemoryShares::Shed shed);
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  boost::beast::flat_buffer& buffer() { return buffer_; }
  // Empties it for the next message.
  void next_message();
  // Room for the next piece of a message that has begun, which brings `coming` bytes at most.
  void make_room(std::size_t coming);
  // Whether that room must wait: it needs more memory, and the budget is still freeing what it
  // shed at this client's address.
  bool waits_for_room(std::size_t coming) const;
  // Counts the block as it stands now, and sheds whom the budget says.
  void recount();
  // Whether the message is larger than `limit` bytes, with what the frame being read has still
  // to bring (from its header): such a message is refused before the client has sent it all.
  bool too_large(std::size_t limit, std::size_t frame_still_coming) const;

 private:
  bool needs_room(std::size_t coming) const;
  // The block that room for `coming` more bytes takes.
  std::size_t grown_for(std::size_t coming) const;

  MemoryShares& shares_;
  const MemoryShares::Id id_;
  boost::beast::flat_buffer buffer_;
  std::size_t counted_ = 0;
};

// The request head as it is peeked, counted against the incoming budget for as long as it lives.
// It is never the one shed (a connection holds one at most, for the Hello deadline at most).
class HeadBuffer {
 public:
  HeadBuffer(MemoryShares& shares, const Origin& origin) : counted_(shares, origin, kPeekBytes) {}

  std::array<char, kPeekBytes> bytes;

 private:
  Counted counted_;
};

}  // namespace qv::relay

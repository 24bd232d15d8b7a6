// The relay's limits on connections, on the frames waiting for its clients and on the messages
// still coming in from them, with their defaults: the one place they are written, read by the
// relay's options and by the classes that enforce them (places.h, memory_shares.h).
//
// Every share is kept for an address and for its neighbourhood (origin.h): one household, and the
// network around it. A neighbourhood gets a sixteenth of the relay's places (256, four households'
// shares) and half of each memory budget (twice an address's share): a campus or a carrier-grade
// NAT of a few dozen players, each with a socket and a few kilobytes in flight, is never near
// that, while a crowd spread over thousands of one network's addresses (a /48 holds 65,536 /64s)
// holds no more, and the rest of the relay is left to players elsewhere. A network past its share
// sheds within itself, its own players among them, so the share is kept large enough that only a
// crowd ever reaches it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qv::relay {

// Places for connections (places.h). One address gets far fewer than the relay, so that a single
// machine cannot take every place: browsers open about six at a time, and a household behind one
// address plays a few games at most. Within the household share, an address's seats in lobbies
// and matches never give way to a newcomer: a café, a LAN party or a carrier-grade NAT seats a few
// dozen players behind one address, and counts cannot tell them from a crowd's.
struct PlaceLimits {
  std::size_t connections = 4096;
  std::size_t per_neighbourhood = 256;  // a sixteenth of the relay, four households' shares
  std::size_t per_address = 64;
  std::size_t household = 32;  // seats of one address that are kept, half its share
  // Sockets and the files being served together; the process's limit on open files, raised as
  // far as it may be at start, lowers it further.
  std::size_t descriptors = SIZE_MAX;
};

// Descriptors the relay keeps back for itself (the listener, the runtime's) with, for the lobby's
// relay, everything else the game has open, beside those of connections still saying goodbye and
// of newcomers being told they are refused.
inline constexpr std::size_t kOwnDescriptors = 32;

// Frames waiting for clients that read slowly or not at all (memory_shares.h), in all, for one
// neighbourhood and for one address.
struct WaitingLimits {
  std::size_t total = 128u << 20;
  std::size_t per_neighbourhood = 64u << 20;
  std::size_t per_address = 32u << 20;
};

// Messages coming in (memory_shares.h): what the read buffers of messages not yet whole hold, in
// all, for one neighbourhood and for one address; the largest message one client may send; and
// how long a message may take from its first byte to its last, as long as a send may take. The
// game's messages are a few hundred bytes and come whole at once: only a client holding a message
// back meets these.
struct IncomingLimits {
  std::size_t total = 64u << 20;
  std::size_t per_neighbourhood = 32u << 20;
  std::size_t per_address = 16u << 20;
  std::size_t per_connection = 1u << 20;
  std::chrono::milliseconds deadline{15'000};
};

// How long a connection counts as new in both memory budgets, whose holders go first
// (memory_shares.h): as long as a message may take to come whole, so that what a crowd reopens
// stays new until every message that was coming in when it came is whole or closed.
inline constexpr std::chrono::milliseconds kNewConnection = IncomingLimits{}.deadline;

// A message whose last bytes came this recently is still coming (memory_shares.h): a client's
// pieces follow one another within a few round trips, and a lost segment is sent again within a
// second; what has sat longer than that is held back.
inline constexpr std::chrono::milliseconds kStillArriving{1000};

}  // namespace qv::relay

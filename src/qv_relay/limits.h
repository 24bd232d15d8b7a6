// The relay's limits on connections and on the frames waiting for its clients, with their
// defaults: the one place they are written, read by the relay's options and by the classes that
// enforce them (places.h, waiting.h).
//
// "Address" means what a peer is counted under: its IPv4 address, or the /64 network of its IPv6
// address, since that is what one household is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::relay {

// Places for connections (places.h). One address gets far fewer than the relay, so that a single
// machine cannot take every place: browsers open about six at a time, and a household behind one
// address plays a few games at most.
struct PlaceLimits {
  std::size_t connections = 4096;
  std::size_t per_address = 64;
  // Sockets and the files being served together; the process's limit on open files, raised as
  // far as it may be at start, lowers it further.
  std::size_t descriptors = SIZE_MAX;
};

// Frames waiting for clients that read slowly or not at all (waiting.h), in all and for one
// address.
struct WaitingLimits {
  std::size_t total = 128u << 20;
  std::size_t per_address = 32u << 20;
};

}  // namespace qv::relay

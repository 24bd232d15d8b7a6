// A case run in a network of its own: a child process in a fresh network namespace, whose loopback
// and TCP buffer settings nobody else on the machine shares, as a tester measures a relay apart
// from everything else the machine runs.
#pragma once

#include <functional>
#include <optional>

namespace qv::bench {

// What the private network caps a socket's send buffer at (net.ipv4.tcp_wmem's largest): a peer
// that never reads then backs up into the relay after 64 KiB, not after the megabytes loopback
// would let the kernel take.
inline constexpr int kPrivateSendBuffer = 64 * 1024;

// Runs `rows` in a child process in a network namespace of its own (which needs root), its
// loopback up and its send buffers capped at `send_buffer` (without one, at the system's own
// sizes), and returns what `rows` returned. Where no namespace can be made it says so and runs
// `rows` here, on the machine's own loopback.
bool in_private_network(const std::function<bool()>& rows,
                        std::optional<int> send_buffer = kPrivateSendBuffer);

}  // namespace qv::bench

// What the kernel holds for a relay's connections, beside its resident memory: each of its sockets
// as the kernel reports it (sock_diag), against the bound the relay's limits state per connection,
// and the TCP memory /proc/net/sockstat counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::bench {

// What the kernel may hold for one of the relay's connections at the most, as the relay's limits
// state it (kSocketMemory): the 128 KiB receive buffer and 64 KiB send buffer it sets on its
// listener, each doubled by Linux for its bookkeeping. Stated here again, so that the bench also
// measures relays older than that constant; a relay that leaves the sizes to the system is held
// to it too.
inline constexpr std::size_t kKernelPerConnection = 2 * (128 + 64) * 1024;

// The relay's sockets as the kernel reports them: those of this network whose local port is the
// relay's, its listener left out (it holds nothing), closed ones still holding data counted in. In
// a private network (private_network.h) they are the relay's alone; on the machine's own, another
// program's socket that happens to have the same local port counts in too.
struct RelaySockets {
  bool read = false;          // whether the kernel answered
  std::size_t sockets = 0;
  std::uint64_t received = 0;  // come in and not read by the relay (rmem_alloc)
  std::uint64_t queued = 0;    // written by the relay and not yet taken by its peer (wmem_queued)
  std::uint64_t reserved = 0;  // charged to the sockets ahead of use (fwd_alloc)
  std::uint32_t largest_receive_buffer = 0, largest_send_buffer = 0;  // as the kernel sized them
  std::uint64_t largest = 0;  // the most one socket held
  std::size_t past_own_bound = 0;  // sockets holding more than kKernelPerConnection each
  // What the kernel charges for them, as sockstat counts it.
  std::uint64_t total() const { return received + queued + reserved; }
  std::uint64_t bound() const { return kKernelPerConnection * sockets; }
};

RelaySockets relay_sockets(std::uint16_t port);

// The TCP memory /proc/net/sockstat counts ("mem", in pages), in bytes. The kernel keeps it for
// every network namespace together: the crowd's own sockets count in it, and whatever else the
// machine runs.
std::uint64_t tcp_memory_bytes();

// The relay's sockets and the TCP memory now, as a line of a row's figures.
std::string kernel_line(std::uint16_t port);

// The most the relay's sockets held over a row's samples, each sample against the bound of its
// own count of sockets, and the most TCP memory beside it.
struct KernelMost {
  RelaySockets most;          // the sample that held the most
  std::size_t samples = 0, over = 0;
  double worst_ratio = 0;     // of a sample's total to its bound
  std::uint64_t tcp_before = tcp_memory_bytes(), tcp_most = 0;

  void sample(std::uint16_t port);
  bool within() const { return over == 0; }
  std::string line() const;
};

}  // namespace qv::bench

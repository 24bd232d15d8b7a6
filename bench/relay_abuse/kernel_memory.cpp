// What the kernel holds for a relay's connections (kernel_memory.h).
#include "kernel_memory.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace qv::bench {
namespace {

// Measures how much memory the kernel holds for the TCP sockets at a local port and turns it into
// report text. A netlink dump for each address family adds its sockets into one RelaySockets,
// whose total is set against a bound that grows with the socket count; /proc/net/sockstat gives
// the machine-wide figure beside it. One path prints a single reading, the other keeps the worst
// of repeated samples for a closing line. The figures mean something only once the read flag is
// set, so both paths test it first.
double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// Adds the sockets of `family` at local port `port` to `into`; whether the kernel answered.
bool add_sockets(int netlink, int family, std::uint16_t port, RelaySockets& into) {
  struct {
    nlmsghdr head;
    inet_diag_req_v2 ask;
  } request{};
  request.head.nlmsg_len = sizeof request;
  request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.ask.sdiag_family = static_cast<std::uint8_t>(family);
  request.ask.sdiag_protocol = IPPROTO_TCP;
  // Extensions are asked for by bit, attribute number less one; without this bit the replies would
  // lack the memory figures read below.
  request.ask.idiag_ext = 1 << (INET_DIAG_SKMEMINFO - 1);
  request.ask.idiag_states = ~0u & ~(1u << TCP_LISTEN);
  request.ask.id.idiag_sport = htons(port);  // the kernel keeps to it; checked again below
  if (::send(netlink, &request, sizeof request, 0) != sizeof request) return false;
  alignas(nlmsghdr) char buf[64 * 1024];
  // A dump can span several datagrams, each with several messages, so reading goes on until
  // NLMSG_DONE; an error message or a failed or empty recv ends it as unanswered, leaving what was
  // already added in `into`.
  for (;;) {
    const ssize_t n = ::recv(netlink, buf, sizeof buf, 0);
    if (n <= 0) return false;
    auto len = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(msg->id.idiag_sport) != port || msg->idiag_state == TCP_LISTEN) continue;
      ++into.sockets;
      auto attr_len = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *msg));
      for (auto* a = reinterpret_cast<const rtattr*>(msg + 1); RTA_OK(a, attr_len);
           a = RTA_NEXT(a, attr_len)) {
        // SK_MEMINFO_WMEM_QUEUED is the highest index used below, so a shorter payload is skipped;
        // its socket has already been counted and still raises the bound.
        if (a->rta_type != INET_DIAG_SKMEMINFO ||
            RTA_PAYLOAD(a) < (SK_MEMINFO_WMEM_QUEUED + 1) * sizeof(std::uint32_t)) {
          continue;
        }
        std::uint32_t m[SK_MEMINFO_VARS]{};
        // Kernels differ in how many values they report: extra ones are cut off, absent ones stay
        // zero.
        std::memcpy(m, RTA_DATA(a), std::min<std::size_t>(sizeof m, RTA_PAYLOAD(a)));
        into.received += m[SK_MEMINFO_RMEM_ALLOC];
        into.queued += m[SK_MEMINFO_WMEM_QUEUED];
        into.reserved += m[SK_MEMINFO_FWD_ALLOC];
        // Widened before adding, since three 32-bit counts could wrap.
        const std::uint64_t held = std::uint64_t{m[SK_MEMINFO_RMEM_ALLOC]} +
                                   m[SK_MEMINFO_WMEM_QUEUED] + m[SK_MEMINFO_FWD_ALLOC];
        into.largest = std::max(into.largest, held);
        into.past_own_bound += held > kKernelPerConnection;
        into.largest_receive_buffer = std::max(into.largest_receive_buffer, m[SK_MEMINFO_RCVBUF]);
        into.largest_send_buffer = std::max(into.largest_send_buffer, m[SK_MEMINFO_SNDBUF]);
      }
    }
  }
}

std::string sockets_text(const RelaySockets& s) {
  if (!s.read) return "the kernel did not report the relay's sockets";
  return fmt::format("the relay's {} sockets held {:.1f} MiB in the kernel ({:.1f} MiB received "
                     "and unread, {:.1f} MiB queued to send, {:.1f} MiB reserved; buffers sized "
                     "up to {} KiB to receive, {} KiB to send; one held at most {} KiB, {} more "
                     "than {} KiB), bound {} x {} KiB = {:.1f} MiB",
                     s.sockets, mib(s.total()), mib(s.received), mib(s.queued), mib(s.reserved),
                     s.largest_receive_buffer >> 10, s.largest_send_buffer >> 10, s.largest >> 10,
                     s.past_own_bound, kKernelPerConnection >> 10, s.sockets,
                     kKernelPerConnection >> 10, mib(s.bound()));
}

}  // namespace

RelaySockets relay_sockets(std::uint16_t port) {
  RelaySockets s;
  const int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (netlink < 0) return s;
  // The second dump can reuse the socket because the first was read up to its end marker. If
  // either fails, `read` stays false.
  s.read = add_sockets(netlink, AF_INET, port, s) && add_sockets(netlink, AF_INET6, port, s);
  ::close(netlink);
  return s;
}

// Finds the number after the word "mem" on the "TCP:" line: "mem 3" with 4,096-byte pages gives
// 12,288 bytes. Returns 0 if the file or the entry can't be read.
std::uint64_t tcp_memory_bytes() {
  std::ifstream in("/proc/net/sockstat");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("TCP:")) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      std::uint64_t pages = 0;
      if (word == "mem" && words >> pages) {
        return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
      }
    }
  }
  return 0;
}

std::string kernel_line(std::uint16_t port) {
  return fmt::format("      kernel: {}; TCP memory {:.1f} MiB (sockstat's mem, the machine's every "
                     "network together)\n",
                     sockets_text(relay_sockets(port)), mib(tcp_memory_bytes()));
}

// TCP memory is recorded even when the socket query fails; the sample count and ratios take in
// answered queries only.
void KernelMost::sample(std::uint16_t port) {
  const RelaySockets now = relay_sockets(port);
  tcp_most = std::max(tcp_most, tcp_memory_bytes());
  if (!now.read) return;
  ++samples;
  over += now.total() > now.bound();
  // With no sockets the bound is 0, and dividing by it would spoil the ratio.
  if (now.bound() > 0) {
    worst_ratio = std::max(worst_ratio, static_cast<double>(now.total()) /
                                            static_cast<double>(now.bound()));
  }
  // The first answered sample is kept even at a total of 0, so that `most.read` becomes true and
  // the line reports figures.
  if (!most.read || now.total() > most.total()) most = now;
}

// The change in TCP memory is taken between doubles, as it can be negative and an unsigned
// subtraction would wrap.
std::string KernelMost::line() const {
  return fmt::format("      kernel, at most over {} samples: {}; {} samples past their bound (the "
                     "worst at {:.0f}% of it); TCP memory at most {:.1f} MiB, {:+.1f} MiB from "
                     "before the row (sockstat's, the machine's)\n",
                     samples, sockets_text(most), over, 100 * worst_ratio, mib(tcp_most),
                     mib(tcp_most) - mib(tcp_before));
}

}  // namespace qv::bench

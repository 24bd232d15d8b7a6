// A slow line in a case's network of its own (slow_line.h).
#include "slow_line.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "private_network.h"

namespace qv::bench {
namespace {

// Runs `command` through the shell; what it said and its status when it failed, or empty.
std::string failure_of(const std::string& command) {
  FILE* out = ::popen((command + " 2>&1").c_str(), "r");
  if (!out) return fmt::format("{}: could not be run", command);
  std::string said;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) said += buf;
  const int status = ::pclose(out);
  if (status == 0) return {};
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return fmt::format("{}: status {}{}", command, status, said.empty() ? "" : ": " + said);
}

}  // namespace

std::string slow_line_to(const std::string& to, int kbit) {
  if (!in_own_network()) return "no network of the case's own to shape (the machine's is everyone's)";
  const std::string commands[] = {
      // Loopback hands its sender's segments on in bundles of up to 64 KB, which a line of a few
      // kbit/s would then take seconds over, each at once: one packet a segment instead.
      "ip link set dev lo gso_max_segs 1",
      // Segments to the slow address of an Ethernet's size, as a line's would be, not loopback's
      // 64 KB.
      fmt::format("ip route add local {}/32 dev lo table local mtu lock 1500", to),
      // What the filter does not choose leaves the root unshaped.
      "tc qdisc add dev lo root handle 1: htb",
      fmt::format("tc class add dev lo parent 1: classid 1:10 htb rate {0}kbit ceil {0}kbit", kbit),
      fmt::format("tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip dst {}/32 "
                  "flowid 1:10",
                  to),
  };
  for (const std::string& command : commands) {
    if (std::string failed = failure_of(command); !failed.empty()) return failed;
  }
  return {};
}

double download_rate(const std::string& to, std::chrono::milliseconds first,
                     std::chrono::milliseconds over) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (listener >= 0) ::close(listener);
    return 0;
  }
  const int client = qv::test::dial(ntohs(addr.sin_port), to.c_str());
  const int server = client < 0 ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (server < 0) {
    if (client >= 0) ::close(client);
    return 0;
  }
  // Little in flight, so that what is left in the line's queue once the download stops has gone
  // within a second, before the case's own traffic.
  const int send_buffer = 16 * 1024;
  ::setsockopt(server, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    const std::vector<char> chunk(16 * 1024, 'x');
    while (!stop) {
      pollfd p{server, POLLOUT, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (::send(server, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
          errno != EAGAIN) {
        break;
      }
    }
    ::shutdown(server, SHUT_WR);
  });
  // Read to the end, which comes once the line has carried everything sent: its queue is empty.
  const auto began = Clock::now();
  const auto from = began + first, until = from + over;
  std::size_t counted = 0;
  std::vector<char> buf(64 * 1024);
  while (Clock::now() - began < first + over + 10s) {
    if (!qv::test::readable_within(client, 100)) continue;
    const ssize_t n = ::recv(client, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    const auto now = Clock::now();
    if (now >= from && now < until) counted += static_cast<std::size_t>(n);
    if (now >= until) stop = true;
  }
  stop = true;
  sender.join();
  ::close(client);
  ::close(server);
  return static_cast<double>(counted) / std::chrono::duration<double>(over).count();
}

}  // namespace qv::bench

// A case run in a network of its own (private_network.h).
#include "private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace qv::bench {
namespace {

// Forks a child that moves itself into a fresh network namespace, sets up loopback and send
// buffers there and runs the case, its exit status carrying the result back to the waiting parent.
// The flag is set in the child's memory alone, once the set-up has succeeded, so in_own_network()
// stays false in the parent, even when that runs the rows itself after a failed set-up.
bool g_own_network = false;

// The namespace's net.ipv4.tcp_wmem as it stands, in words.
std::string send_buffer_sizes() {
  std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
  std::string sizes;
  std::getline(in, sizes);
  for (char& c : sizes) c = c == '\t' ? ' ' : c;
  return sizes;
}

// Brings up the namespace's loopback and caps its send buffers at `send_buffer` when there is
// one; what failed, in words, or empty.
std::string set_up_network(std::optional<int> send_buffer) {
  if (::unshare(CLONE_NEWNET) != 0) return fmt::format("unshare: {}", std::strerror(errno));
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first so that IFF_UP is added to those already there instead of replacing
  // them.
  const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0 &&
                  (lo.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
  if (fd >= 0) ::close(fd);
  if (!up) return fmt::format("loopback: {}", std::strerror(errno));
  if (!send_buffer) return {};
  std::ofstream wmem("/proc/sys/net/ipv4/tcp_wmem");
  // Smallest, default and largest size in bytes; only the largest follows the cap, 65536 for 64
  // KiB.
  wmem << fmt::format("4096 16384 {}\n", *send_buffer);
  // The text may sit in the stream's buffer until here, so a refusal by the kernel shows only
  // after the close.
  wmem.close();
  if (!wmem) return "net.ipv4.tcp_wmem could not be set";
  return {};
}

}  // namespace

bool in_private_network(const std::function<bool()>& rows, std::optional<int> send_buffer) {
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string failed = set_up_network(send_buffer);
    // Rows end the child with 0 or 1, so 100 can only mean a failed set-up, before any row ran.
    if (!failed.empty()) _exit(100);
    g_own_network = true;
    fmt::print("      (in a network namespace of its own: loopback, {})\n",
               send_buffer ? fmt::format("send buffers capped at {} KiB", *send_buffer >> 10)
                           : fmt::format("the system's own send buffers (net.ipv4.tcp_wmem {})",
                                         send_buffer_sizes()));
    const bool held = rows();
    // _exit does not flush stdio, so without this the rows' buffered output would be lost.
    std::fflush(stdout);
    _exit(held ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 100) {
    fmt::print("      (no network namespace of its own could be made, which takes root: "
               "measured on the machine's loopback and send buffers)\n");
    return rows();
  }
  if (WIFSIGNALED(status)) {
    fmt::print("      FAILED: the case's process ended on signal {}\n", WTERMSIG(status));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool in_own_network() { return g_own_network; }

}  // namespace qv::bench

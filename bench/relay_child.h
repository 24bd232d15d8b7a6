// A relay in a child process, for the programs that measure it: its own memory can be read from
// /proc, its standard error goes to a file of our choosing, and it answers for its own figures.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <malloc.h>

#include "qv_relay/relay.h"

namespace qv::bench {

// Closes every descriptor of this process above standard error but `keep`: a child forked by a
// measuring program starts with what it needs, not with the sockets and pipes of the parent (which
// would count against a limit on open files it is given, and keep the parent's connections open).
inline void keep_only_descriptors(std::vector<int> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned next = STDERR_FILENO + 1;
  for (const int fd : keep) {
    if (fd < static_cast<int>(next)) continue;
    if (static_cast<unsigned>(fd) > next) ::close_range(next, static_cast<unsigned>(fd) - 1, 0);
    next = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(next, ~0u, 0);
}

// What the relay says of itself when asked.
struct RelayFigures {
  float late_p50_ms = 0, late_p99_ms = 0, late_max_ms = 0;  // the turn clock's wake-ups
  std::uint64_t connections = 0;
  std::uint64_t pending_memory = 0;  // bytes the rooms' waiting commands hold
  std::uint64_t waiting_memory = 0;  // bytes the clients' waiting frames hold
  std::uint64_t incoming_memory = 0;  // bytes the buffers of messages coming in hold
};

class RelayChild {
 public:
  // Starts a relay with `options` on a free port of 127.0.0.1, or of every address when
  // `options.address` is "::", for crowds from IPv6 addresses too. With a web root it serves that
  // folder; with a log path its standard error goes there; with a limit on open files the relay
  // runs under it, as under `prlimit --nofile`; with processors named, it runs on those alone, as
  // under `taskset` (unpinned by default).
  explicit RelayChild(relay::Options options,
                      const std::optional<std::filesystem::path>& web_root = {},
                      const std::filesystem::path& log = {},
                      std::optional<rlimit> open_files = std::nullopt,
                      const std::vector<int>& cpus = {}) {
    int ports[2], asks[2], answers[2];
    if (::pipe(ports) != 0 || ::pipe(asks) != 0 || ::pipe(answers) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!log.empty()) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
      }
      keep_only_descriptors({ports[1], asks[0], answers[1]});
      if (open_files && ::setrlimit(RLIMIT_NOFILE, &*open_files) != 0) _exit(1);
      if (!cpus.empty()) {
        // Before the relay's threads start: they inherit it.
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus) CPU_SET(cpu, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) _exit(1);
      }
      if (web_root) options.web_root = *web_root;
      // As relay::run does for `qv --serve`, whose allocator the relay has to itself: mapped
      // apart, a freed block of a client's large message goes back to the system at once. Set
      // here by value, so that a relay built before that function is measured alike.
      ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
      options.port = 0;
      if (options.address != "::") options.address = "127.0.0.1";
      auto started = relay::Server::start(options);
      if (!std::holds_alternative<std::unique_ptr<relay::Server>>(started)) _exit(1);
      const auto& server = std::get<std::unique_ptr<relay::Server>>(started);
      const std::uint16_t port = server->port();
      (void)::write(ports[1], &port, sizeof port);
      // Each byte asked for is answered with the figures as they stand.
      char ask = 0;
      while (::read(asks[0], &ask, 1) == 1) {
        const RelayFigures f = figures_of(*server);
        (void)::write(answers[1], &f, sizeof f);
      }
      _exit(0);
    }
    for (const int fd : {ports[1], asks[0], answers[1]}) ::close(fd);
    ask_ = asks[1];
    answer_ = answers[0];
    if (::read(ports[0], &port_, sizeof port_) != sizeof port_) std::exit(1);
    ::close(ports[0]);
  }
  ~RelayChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(ask_);
    ::close(answer_);
  }
  RelayChild(const RelayChild&) = delete;
  RelayChild& operator=(const RelayChild&) = delete;

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }

  // The relay's soft limit on open files as its /proc limits show it ("unlimited" too).
  std::string open_files_limit() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/limits");
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("Max open files")) continue;
      const auto at = line.find_first_not_of(' ', std::strlen("Max open files"));
      return at == std::string::npos ? line : line.substr(at, line.find(' ', at) - at);
    }
    return "?";
  }

  // Seconds of processor time the relay has used so far, its threads together.
  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses: utime and stime are the 12th
    // and 13th of them.
    std::istringstream rest(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
      if (i >= 12) ticks += std::strtod(field.c_str(), nullptr);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // Descriptors the relay has open now.
  std::size_t descriptors() const {
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", ec), end;
         !ec && it != end; it.increment(ec)) {
      ++n;
    }
    return n;
  }

  RelayFigures figures() const {
    RelayFigures f;
    if (::write(ask_, "?", 1) != 1 || ::read(answer_, &f, sizeof f) != sizeof f) return {};
    return f;
  }
  // A "Vm..." figure of the relay's /proc status in KiB ("VmRSS:", "VmHWM:"), or -1.
  long kib(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
  }
  double mib(const char* field) const { return static_cast<double>(kib(field)) / 1024.0; }

 private:
  static RelayFigures figures_of(const relay::Server& server) {
    RelayFigures f;
    auto late = server.ticker_lateness_ms();
    std::sort(late.begin(), late.end());
    if (!late.empty()) {
      f.late_p50_ms = late[late.size() / 2];
      f.late_p99_ms = late[std::min(late.size() - 1, late.size() * 99 / 100)];
      f.late_max_ms = late.back();
    }
    f.connections = server.connections();
    f.pending_memory = server.pending_memory();
    f.waiting_memory = server.waiting_memory();
    f.incoming_memory = server.incoming_memory();
    return f;
  }

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  int ask_ = -1, answer_ = -1;
};

// Lines in a text file (the relay's log so far).
inline std::size_t lines_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace qv::bench

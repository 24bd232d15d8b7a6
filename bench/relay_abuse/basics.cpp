// What every family of relay_abuse's cases shares (basics.h).
#include "basics.h"

#include <sched.h>
#include <sys/socket.h>

#include <algorithm>

#include <fmt/format.h>

#include "kernel_memory.h"

namespace qv::bench {

// Addresses differ for different `i` because the third number is the remainder by 250 and the last
// the quotient plus 1: 0 gives 127.first.0.1, 250 gives 127.first.0.2 and 4,099 gives
// 127.first.99.17. `i` must stay below 63,750, where the last number would reach 256.
std::string nth_address(int first, std::size_t i) {
  return fmt::format("127.{}.{}.{}", first, i % 250, 1 + i / 250);
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The thread holds `stop` by reference and `fd` by number, so both must outlive it, and the caller
// joins it. It also ends by itself once the connection closes or a read fails.
std::thread drain(int fd, const std::atomic<bool>& stop, double bytes_per_second) {
  return std::thread([fd, &stop, bytes_per_second] {
    // A limited rate is cut into one read of at most a hundredth of it every 10 ms: 1,000,000
    // bytes a second makes a buffer of 10,000. A rate above 0 must be at least 100, since an empty
    // buffer makes `recv` return 0, which ends the thread.
    std::vector<char> buf(bytes_per_second > 0 ? static_cast<std::size_t>(bytes_per_second / 100) : 65536);
    while (!stop) {
      const auto t = Clock::now();
      // The wait is bounded so that a silent connection still lets the loop see `stop`.
      if (qv::test::readable_within(fd, 10) && ::recv(fd, buf.data(), buf.size(), 0) <= 0) return;
      if (bytes_per_second > 0) std::this_thread::sleep_until(t + 10ms);
    }
  });
}

rlimit open_files(rlim_t soft, rlim_t hard) { return rlimit{soft, hard}; }

std::string limit_text(const std::optional<rlimit>& files) {
  return files ? fmt::format("open files limited to {} (hard {})", files->rlim_cur, files->rlim_max)
               : std::string("the bench's limit on open files");
}

std::string memory_line(const RelayChild& relay, const qv::relay::Options& options,
                        std::string_view when) {
  return fmt::format("      memory: peak {:.1f} MiB resident, {:.1f} MiB {}; budgets: waiting {} "
                     "MiB ({} MiB per address), incoming {} MiB ({} MiB per address)\n",
                     relay.mib("VmHWM:"), relay.mib("VmRSS:"), when, options.waiting.total >> 20,
                     options.waiting.per_address >> 20, options.incoming.total >> 20,
                     options.incoming.per_address >> 20) +
         kernel_line(relay.port());
}

std::string setting_text(const RelaySetting& setting) {
  if (!setting.files && setting.cpus.empty()) return "at its default limits";
  return fmt::format("{}{}", setting.files ? limit_text(setting.files) : "at its default limits",
                     setting.cpus.empty() ? "" : ", " + cpus_text(setting.cpus));
}

std::size_t relay_places(const qv::relay::Options& options, const std::optional<rlimit>& files) {
  constexpr rlim_t kKeptBack = 80;
  if (!files || files->rlim_cur == RLIM_INFINITY) return options.places.connections;
  // A limit of 160 or less is halved instead, so the unsigned subtraction can't wrap: 100 files
  // leave 50 places. Both branches meet at 160, with 80.
  const rlim_t room = files->rlim_cur > 2 * kKeptBack ? files->rlim_cur - kKeptBack
                                                      : files->rlim_cur / 2;
  return std::min<std::size_t>(options.places.connections, room);
}

namespace {

double shares_mib(std::size_t places) {
  return static_cast<double>(places * qv::relay::kFairShare) / (1 << 20);
}

}  // namespace

double bound_mib(const qv::relay::Options& options, std::size_t places) {
  // The shares count twice, once for each budget, as a connection may hold one in both.
  return 2 * shares_mib(places) + static_cast<double>(options.incoming.total >> 20) +
         static_cast<double>(options.waiting.total >> 20);
}

std::string bound_line(const RelayChild& relay, const qv::relay::Options& options,
                       std::size_t places) {
  const double shares = shares_mib(places);
  const double incoming = shares + static_cast<double>(options.incoming.total >> 20);
  const double waiting = shares + static_cast<double>(options.waiting.total >> 20);
  return fmt::format("      bound: {} places x {} KiB of fair share = {:.0f} MiB, beside each "
                     "budget: incoming {:.0f} MiB, waiting {:.0f} MiB, {:.0f} MiB together; the "
                     "relay's peak {:.1f} MiB resident\n",
                     places, qv::relay::kFairShare >> 10, shares, incoming, waiting,
                     bound_mib(options, places), relay.mib("VmHWM:"));
}

// Walks down from the highest processor number but inserts at the front, so the result ascends:
// with 0 to 7 allowed, 2 gives 6, 7. If the affinity can't be read the result is empty, which
// `cpus_text` words as unpinned and `KeepOff` takes as nothing to avoid.
std::vector<int> last_cpus(std::size_t n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < n; --cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.insert(cpus.begin(), cpu);
  }
  return cpus;
}

std::string cpus_text(const std::vector<int>& cpus) {
  if (cpus.empty()) return "unpinned";
  std::string text;
  for (const int cpu : cpus) text += fmt::format("{}{}", text.empty() ? "" : ", ", cpu);
  return fmt::format("pinned to processor{} {}", cpus.size() == 1 ? "" : "s", text);
}

KeepOff::KeepOff(const std::vector<int>& cpus) {
  if (cpus.empty() || ::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
  cpu_set_t rest = before_;
  for (const int cpu : cpus) CPU_CLR(cpu, &rest);
  // `moved_` is set only if the new mask took effect, so the destructor restores nothing that was
  // not changed.
  moved_ = CPU_COUNT(&rest) > 0 && ::sched_setaffinity(0, sizeof rest, &rest) == 0;
}

KeepOff::~KeepOff() {
  // Affinity belongs to the calling thread, so this must run on the thread that constructed the
  // object. Threads started meanwhile keep the narrower mask.
  if (moved_) ::sched_setaffinity(0, sizeof before_, &before_);
}

}  // namespace qv::bench

// What every family of relay_abuse's cases shares: the loopback addresses its peers come from,
// waiting on the clock, reading what comes, and the limits and memory figures its rows print.
#pragma once

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qv_relay/raw_client.h"
#include "qv_relay/relay.h"
#include "relay_child.h"

namespace qv::bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using qv::test::RawClient;

// The loopback address of the `i`-th of a crowd's addresses or of the newcomers', from `first` on
// (127.first.x.y): enough of them for every case, none shared with the players who were there
// first. They are spread over the /24 networks first, each of which the relay counts as one
// neighbourhood with a share of its own: up to 250 addresses each have a network to themselves, as
// a botnet's would, and the 4,100 of the largest crowd share a network 17 at a time.
std::string nth_address(int first, std::size_t i);

double seconds_since(Clock::time_point t);

// Waits until `done` holds or the time is up; whether it held.
template <typename F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// Reads and drops what arrives on `fd` until `stop`, at most `bytes_per_second` (0: as fast as
// it comes).
std::thread drain(int fd, const std::atomic<bool>& stop, double bytes_per_second = 0);

rlimit open_files(rlim_t soft, rlim_t hard);

// How a relay's limit on open files was set, in words.
std::string limit_text(const std::optional<rlimit>& files);

// The relay's resident memory at its peak so far and now (`when` says when now is), beside the
// budgets that should bound it, and what the kernel holds for its sockets now beside the TCP
// memory (kernel_memory.h), as lines of a case's figures.
std::string memory_line(const RelayChild& relay, const qv::relay::Options& options,
                        std::string_view when);

// How a row's relay runs beside its options: under a limit on open files, and on chosen
// processors (KeepOff moves the row's own peers off them).
struct RelaySetting {
  std::optional<rlimit> files;
  std::vector<int> cpus;
};

// The setting in words, after "relay ": "at its default limits", or its limit and processors.
std::string setting_text(const RelaySetting& setting);

// The places a relay has, under `files` or at its default limit on open files: its cap on
// connections, or, under a limit, what the limit leaves once the relay has kept back its own
// descriptors and those of connections saying goodbye and newcomers being told (80 in all: 944
// places under 1,024 open files).
std::size_t relay_places(const qv::relay::Options& options, const std::optional<rlimit>& files);

// The memory a relay's budgets bound, in MiB: each of `places` connections may hold a fair share
// of each budget (kFairShare) beyond the budgets' totals.
double bound_mib(const qv::relay::Options& options, std::size_t places);

// That bound beside the relay's resident memory at its peak so far, as a line of a row's figures.
std::string bound_line(const RelayChild& relay, const qv::relay::Options& options,
                       std::size_t places);

// The last `n` processors this process may run on (fewer when it has fewer).
std::vector<int> last_cpus(std::size_t n);

// Where a relay runs, in words.
std::string cpus_text(const std::vector<int>& cpus);

// While it lives, the calling thread, and every process and thread it starts meanwhile, runs off
// `cpus` (a relay's) on the rest of this process's processors: the crowds and players that measure
// a pinned relay do not take its processor time. Nothing moves when `cpus` is empty or is all
// there is.
class KeepOff {
 public:
  explicit KeepOff(const std::vector<int>& cpus);
  ~KeepOff();
  KeepOff(const KeepOff&) = delete;
  KeepOff& operator=(const KeepOff&) = delete;

 private:
  cpu_set_t before_{};
  bool moved_ = false;
};

}  // namespace qv::bench

// relay_abuse's case on what the relay's budgets count against what it holds: its resident memory
// beyond its idle size must stay within what its budgets count, beside a fixed allowance for each
// connection, whatever its clients do. The relay runs on one processor of its own in a private
// network (private_network.h), the crowds on the others.
//
// 28. First the fixed allowance as it stands: an idle relay's resident memory, then 1,024 greeted
//    idle clients (16 addresses x 64) and what each adds beyond what the budgets count. Then a
//    fresh relay under a mix, each 8 addresses x 64 but the holders' 16: lobby members that never
//    read pinging as case 25's do, members alone in their matches that never read sending a
//    5.9 KB Commands message every 100 ms, seated sockets each holding all but the last byte of
//    a 1,048,001-byte message and reopening whatever the relay closes, and honest solo matches
//    reading their turns and pinging every 0.5 s. Every 100 ms for 30 s after they opened (and
//    while they open), resident - idle <= counted + allowance x connections, where counted is
//    what the waiting and incoming budgets count, the larger of their figures just before and
//    just after the resident memory was read; and what the kernel holds for the relay's sockets
//    within the bound the relay's limits state per connection (kernel_memory.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "deaf_crowd.h"
#include "kernel_memory.h"
#include "players.h"
#include "private_network.h"

namespace qv::bench {
namespace {

// What each connection holds outside the budgets' counts: its stream with its read buffer, its
// coroutine frames, timers and records, as the relay states it in qv_relay/limits.h
// (kConnectionMemory). Stated here again so that the case also measures relays older than that
// constant; an idle greeted client costs 12 KiB of it (the first row measures it again).
constexpr std::size_t kAllowancePerConnection = 24 * 1024;
// And what the relay holds once, beside every connection's own (kSharedMemory there).
constexpr std::size_t kSharedAllowance = 24u << 20;

double to_mib(double bytes) { return bytes / (1 << 20); }

double resident_bytes(const RelayChild& relay) {
  return 1024.0 * static_cast<double>(relay.kib("VmRSS:"));
}

std::vector<std::string> addresses_from(int first, std::size_t n) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < n; ++i) all.push_back(nth_address(first, i));
  return all;
}

// What an idle connection costs a relay beyond what its budgets count.
double measured_allowance(const std::vector<int>& cpus) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", {}, cpus);
  std::this_thread::sleep_for(1s);
  const double idle = resident_bytes(relay);
  auto crowd = spread_crowd(relay.port(), 16, 64, {.opening = Opening::Greeted}, 8);
  const CrowdChild::Counts opened = opened_of(crowd);
  std::this_thread::sleep_for(2s);
  const double resident = resident_bytes(relay);
  const RelayFigures f = relay.figures();
  const double counted = static_cast<double>(f.waiting_memory + f.incoming_memory);
  const double each =
      (resident - idle - counted) / static_cast<double>(std::max<std::uint64_t>(1, f.connections));
  fmt::print("accounting, idle clients: {} greeted clients (16 addresses x 64), {} upgraded; relay "
             "{}: {:.1f} MiB resident idle, {:.1f} MiB with them, the budgets counting {:.2f} MiB "
             "for {} connections: {:.1f} KiB a connection beyond the counts (allowance stated "
             "{} KiB)\n",
             16 * 64, opened.upgraded, cpus_text(cpus), to_mib(idle), to_mib(resident),
             to_mib(counted), f.connections, each / 1024, kAllowancePerConnection >> 10);
  return each;
}

// The worst of the samples: by how much resident memory beyond idle passed what was allowed.
struct Accounting {
  std::size_t samples = 0, over = 0;
  double worst_excess = -1e18;  // resident - idle - allowed, bytes
  double worst_beyond_idle = 0, worst_counted = 0;
  std::uint64_t worst_connections = 0;
  double most_beyond_idle = 0;
};

bool mixed_row(const std::vector<int>& cpus, double measured) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", {}, cpus);
  std::this_thread::sleep_for(1s);
  const double idle = resident_bytes(relay);
  Accounting a;
  KernelMost kernel;
  std::atomic<bool> stop{false};
  std::thread sampler([&] {
    for (auto next = Clock::now(); !stop; next += 100ms) {
      kernel.sample(relay.port());
      const RelayFigures before = relay.figures();
      const double beyond_idle = resident_bytes(relay) - idle;
      const RelayFigures after = relay.figures();
      const double counted = static_cast<double>(
          std::max(before.waiting_memory + before.incoming_memory + before.pending_memory,
                   after.waiting_memory + after.incoming_memory + after.pending_memory));
      const std::uint64_t connections = std::max(before.connections, after.connections);
      const double excess = beyond_idle - counted -
                            static_cast<double>(kAllowancePerConnection * connections +
                                                kSharedAllowance);
      ++a.samples;
      a.over += excess > 0;
      a.most_beyond_idle = std::max(a.most_beyond_idle, beyond_idle);
      if (excess > a.worst_excess) {
        a.worst_excess = excess;
        a.worst_beyond_idle = beyond_idle;
        a.worst_counted = counted;
        a.worst_connections = connections;
      }
      std::this_thread::sleep_until(next + 100ms);
    }
  });
  const auto t0 = Clock::now();
  auto pingers = spread_deaf(relay.port(), addresses_from(2, 8), 64,
                             {.kind = DeafPlan::Kind::Pinging}, 4);
  auto deaf = spread_deaf(relay.port(), addresses_from(4, 8), 64,
                          {.kind = DeafPlan::Kind::Ordering, .orders = orders_frame(730)}, 4);
  std::vector<std::unique_ptr<CrowdChild>> holders;
  for (std::size_t i = 0; i < 16; ++i) {
    holders.push_back(std::make_unique<CrowdChild>(
        relay.port(), nth_address(5, i), 64,
        CrowdPlan{.opening = Opening::Seated, .reopen_at_once = true,
                  .holding = Holding::LargeMessage}));
  }
  std::vector<std::unique_ptr<CrowdChild>> honest;
  for (std::size_t i = 0; i < 8; ++i) {
    honest.push_back(std::make_unique<CrowdChild>(
        relay.port(), nth_address(6, i), 64,
        CrowdPlan{.opening = Opening::SoloMatch, .ping_and_reopen = true, .ping_every = 500ms,
                  .no_delay = true}));
  }
  const DeafCrowd::Counts pinging = opened_of(pingers), ordering = opened_of(deaf);
  const CrowdChild::Counts holding = opened_of(holders), playing = opened_of(honest);
  const double opening = seconds_since(t0);
  std::this_thread::sleep_for(30s);
  stop = true;
  sampler.join();
  const DeafCrowd::Counts pinging_now = latest_of(pingers), ordering_now = latest_of(deaf);
  const CrowdChild::Counts holding_now = latest_of(holders), playing_now = latest_of(honest);
  const std::string memory = memory_line(relay, options, "with the crowd there");
  pingers.clear(), deaf.clear(), holders.clear(), honest.clear();

  fmt::print("accounting, a mix: relay at its default limits, {}, {:.1f} MiB resident idle; "
             "opened in {:.1f} s: {} of 512 pinging lobby members that never read, {} of 512 "
             "members alone in their matches sending orders and never reading, {} of 1,024 "
             "seated sockets holding all but the last byte of a 1,048,001-byte message, {} of "
             "512 honest solo matches\n",
             cpus_text(cpus), to_mib(idle), opening, pinging.opened, ordering.opened,
             holding.upgraded, playing.started);
  fmt::print("      the relay closed {} pingers, {} deaf members, {} holders (reopened {}) and {} "
             "honest players\n",
             pinging_now.closed, ordering_now.closed, holding_now.closed, holding_now.reopened,
             playing_now.closed);
  fmt::print("      {} samples, one every 100 ms: {} with resident - idle past counted + {} KiB x "
             "connections + {} MiB; the worst: {:.1f} MiB beyond idle against {:.2f} MiB counted "
             "+ {} x {} KiB + {} MiB = {:.1f} MiB ({:+.1f} MiB); at most {:.1f} MiB beyond idle\n",
             a.samples, a.over, kAllowancePerConnection >> 10, kSharedAllowance >> 20,
             to_mib(a.worst_beyond_idle), to_mib(a.worst_counted), a.worst_connections,
             kAllowancePerConnection >> 10, kSharedAllowance >> 20,
             to_mib(a.worst_counted +
                    static_cast<double>(kAllowancePerConnection * a.worst_connections +
                                        kSharedAllowance)),
             to_mib(a.worst_excess), to_mib(a.most_beyond_idle));
  fmt::print("{}{}", kernel.line(), memory);
  const bool allowance_holds = measured <= static_cast<double>(kAllowancePerConnection);
  const bool held = a.over == 0 && allowance_holds && kernel.within();
  if (held) {
    fmt::print("      held: the relay's memory stayed within what its budgets count and its "
               "allowance, and its sockets within their kernel bound, at every sample\n");
  } else {
    fmt::print("      FAILED: {} of {} samples past what the budgets count and the allowance{}{}\n",
               a.over, a.samples,
               allowance_holds ? "" : fmt::format("; an idle connection costs {:.1f} KiB, past "
                                                  "the allowance", measured / 1024),
               kernel.within() ? "" : fmt::format("; {} of {} samples of the relay's sockets past "
                                                  "their kernel bound (the worst at {:.0f}%)",
                                                  kernel.over, kernel.samples,
                                                  100 * kernel.worst_ratio));
  }
  return held;
}

}  // namespace

bool budgets_count_memory(const Flags&) {
  const bool held = in_private_network([] {
    const std::vector<int> cpus = last_cpus(1);
    const KeepOff keep_off(cpus);
    return mixed_row(cpus, measured_allowance(cpus));
  });
  if (!held) {
    fmt::print("FAILED: the relay held memory its budgets do not count, or its sockets more than "
               "their kernel bound\n");
  }
  return held;
}

}  // namespace qv::bench

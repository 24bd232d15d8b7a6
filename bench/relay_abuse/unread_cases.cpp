// relay_abuse's cases on crowds that never read what the relay sends them, beside canaries, with
// the relay on one processor of its own in a private network (private_network.h), the crowds and
// the canaries on the others.
//
// The canaries: a running match of two and a lobby's waiting pair, there first, and 15 newcomers
// from fresh addresses, one every 3 s, while the crowd stays. Every newcomer must be served or
// told 1013 and the reason within 2 s, the match's turns must come within 250 ms of each other,
// and none of the players there first may be closed.
//
// 25. Pongs to clients that never read: lobby members, each with a 4 KiB receive buffer, sending
//    4,080 pings of 125 bytes as fast as their sockets take them and reading nothing after a
//    second past their first 101: 8 addresses x 64 (peak resident within 96 MiB) and 64 x 64
//    over 16 /24s, the relay's 4,096 places (within 256 MiB), each beside the canaries, and the
//    64 x 64 again with the system's own send buffers (the crowd's own sockets set to hold 64 KiB,
//    as the other rows cap them); the peak is read once they have sent every ping, or the relay
//    takes no more. What the kernel holds for the relay's sockets must stay within the bound the
//    relay's limits state per connection (kernel_memory.h) at every sample.
// 27. A processor saturated by honest-looking traffic: 2,048 addresses x 1 seated socket, each
//    holding 65,534 bytes of a 65,535-byte message (within its fair share), beside 2,048 x 1
//    members alone in their matches that never read (with the system's receive buffers, which
//    take a pile of turns before the relay's queues do) and send a 5.9 KB Commands message every
//    100 ms; both reopen whatever the relay closes. The canaries, and the relay's peak resident
//    within the bound of its fair shares and both budgets.
// 30. Pings past their allowance from a crowd arriving at once: 64 addresses x 64 over 16 /24s,
//    each connection, with a 4 KiB receive buffer, sending its handshake, its Hello, its
//    CreateRoom and 1,000 pings of 125 bytes as fast as its socket takes them, without waiting
//    for an answer, and reading nothing at all, watched for 30 s from its first connection; a
//    probe from a fresh address every 0.25 s from 0.5 s before it to the end, each waiting up to
//    15 s for its 101 and then its Welcome or the close that says why it is refused. Beside the
//    canaries, every probe must have its 101, and its Welcome or its refusal, within 2 s, and the
//    relay's peak resident stay within the bound of its fair shares and both budgets. The
//    members the relay closes for sending too fast are the crowd's loss, not a canary's.
// 31. Case 30's crowd closing and opening again 3 s after its pings end (all sent, or cut short
//    by the relay's close), each time sending all 1,000 again, for 40 s, with a probe every
//    0.25 s throughout.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "deaf_crowd.h"
#include "kernel_memory.h"
#include "newcomers.h"
#include "players.h"
#include "private_network.h"
#include "relay_log.h"
#include "there_first.h"

namespace qv::bench {
namespace {

constexpr std::size_t kCanaries = 15;
constexpr double kTurnsWithinMs = 250;
// Cases 30 and 31's probes: how often one comes, and how long it waits for its 101 and its answer
// (long past the 2 s it should need, so that a late one says how late).
constexpr std::chrono::milliseconds kProbeEvery{250};
constexpr std::chrono::milliseconds kProbeWaits{15'000};

// What the canaries came to, as lines of figures, and whether they held.
bool canaries_held(const std::vector<Arrival>& arrivals, const HowTheyFared& fared,
                   const qv::relay::Options& options) {
  // Served or told comes after the 101: within 2 s, so was the 101.
  const std::size_t answered = answered_within(arrivals, kToldWithin);
  fmt::print("{}{}      the canaries: {} of {} newcomers answered within 2 s (served, or told 1013 "
             "and the reason), the slowest after {:.2f} s; the running match's largest gap "
             "between turns {:.0f} ms (target {:.0f} ms)\n",
             newcomers_line(arrivals), upgrades_line(arrivals, "the newcomers' handshakes"),
             answered, arrivals.size(), slowest_of(arrivals), fared.gap_during, kTurnsWithinMs);
  fmt::print("{}{}", honest_closes_line(fared),
             fared_lines(fared, "stayed", options.turn_period));
  return all_stayed(fared) && answered == arrivals.size() && fared.gap_during <= kTurnsWithinMs;
}

// A row's last line: the targets it missed, or that it held; whether it held.
bool verdict(const std::vector<std::string>& missed, std::string_view held) {
  if (missed.empty()) {
    fmt::print("      held: {}\n", held);
    return true;
  }
  std::string all;
  for (const std::string& m : missed) all += fmt::format("{}{}", all.empty() ? "" : "; ", m);
  fmt::print("      FAILED: {}\n", all);
  return false;
}

// The largest of what the relay's budgets counted, and of what the kernel held for its sockets,
// sampled while the newcomers come.
struct CountedMost {
  std::uint64_t waiting = 0, incoming = 0, connections = 0;
  KernelMost kernel;
  void sample(const RelayChild& relay) {
    const RelayFigures f = relay.figures();
    waiting = std::max(waiting, f.waiting_memory);
    incoming = std::max(incoming, f.incoming_memory);
    connections = std::max(connections, f.connections);
    kernel.sample(relay.port());
  }
  std::string line() const {
    return fmt::format("      the relay held at most {} connections; its budgets counted at most "
                       "{:.2f} MiB waiting, {:.2f} MiB incoming\n{}",
                       connections, static_cast<double>(waiting) / (1 << 20),
                       static_cast<double>(incoming) / (1 << 20), kernel.line());
  }
};

// The memory targets a row missed: the relay's peak resident past `target_mib` (`target` in
// words), a sample of its sockets past their kernel bound; and a canary's loss.
std::vector<std::string> memory_missed(double peak_mib, double target_mib, std::string_view target,
                                       const KernelMost& kernel, bool canaries) {
  std::vector<std::string> missed;
  if (peak_mib > target_mib) {
    missed.push_back(fmt::format("peak {:.1f} MiB resident past {}", peak_mib, target));
  }
  if (!kernel.within()) {
    missed.push_back(fmt::format("{} samples of the relay's sockets past their kernel bound "
                                 "(the worst at {:.0f}%)",
                                 kernel.over, 100 * kernel.worst_ratio));
  }
  if (!canaries) missed.push_back("a canary lost or kept waiting, or the match's turns lagged");
  return missed;
}

// Samples `most` every 250 ms in the background until stopped: the only caller of the relay's
// figures meanwhile, whose answers come down one pipe.
class Sampling {
 public:
  Sampling(const RelayChild& relay, CountedMost& most)
      : thread_([this, &relay, &most] {
          for (auto next = Clock::now(); !stop_; next += 250ms) {
            most.sample(relay);
            std::this_thread::sleep_until(next + 250ms);
          }
        }) {}
  ~Sampling() { stop(); }
  Sampling(const Sampling&) = delete;
  Sampling& operator=(const Sampling&) = delete;
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<std::string> addresses(std::size_t n, int first) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < n; ++i) all.push_back(nth_address(first, i));
  return all;
}

// 64 x 64 over 16 /24s: four addresses a network, each network at its share of places.
std::vector<std::string> four_to_a_network(std::size_t n) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < n; ++i) all.push_back(fmt::format("127.2.{}.{}", i / 4, 1 + i % 4));
  return all;
}

// A relay on the last processor, the crowds kept off it, with the players there first.
struct CanaryRelay {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const std::vector<int> cpus = last_cpus(1);
  const KeepOff keep_off{cpus};
  const RelayChild relay{options, {}, dir / "relay.log", {}, cpus};
  ThereFirst first{relay};
};

struct PingRow {
  const char* what;
  std::vector<std::string> from;
  double peak_target_mib;
  int crowd_send_buffer = 0;  // DeafPlan's
};

bool pinging_row(const PingRow& row) {
  constexpr std::size_t kPerAddress = 64;
  CanaryRelay at;
  const auto t0 = Clock::now();
  const DeafPlan plan{.kind = DeafPlan::Kind::Pinging, .send_buffer = row.crowd_send_buffer};
  auto crowd = spread_deaf(at.relay.port(), row.from, kPerAddress, plan, 16);
  const DeafCrowd::Counts opened = opened_of(crowd);
  const double opening = seconds_since(t0);
  CountedMost most;
  const std::vector<Arrival> arrivals =
      newcomers_every_3s(at.relay.port(), kCanaries, [&] { most.sample(at.relay); });
  // Then until every member has sent all its pings, or the relay has stopped taking them.
  const auto before_done = Clock::now();
  for (std::uint64_t sent = 0; seconds_since(before_done) < 60;) {
    std::this_thread::sleep_for(3s);
    most.sample(at.relay);
    const DeafCrowd::Counts c = latest_of(crowd);
    if (c.pings == sent || c.pings >= plan.pings * c.open) break;
    sent = c.pings;
  }
  const DeafCrowd::Counts now = latest_of(crowd);
  const HowTheyFared fared = at.first.finish();
  const double peak = at.relay.mib("VmHWM:");
  const std::string memory = memory_line(at.relay, at.options, "with the crowd there");
  crowd.clear();

  fmt::print("pongs unread, {}: {} addresses x {} lobby members, each with a {} B receive buffer, "
             "sending {} pings of {} B and reading nothing after a second past its first {}; "
             "relay at its default limits, {}\n",
             row.what, row.from.size(), kPerAddress, plan.receive_buffer, plan.pings, kPingPayload,
             plan.read_pings, cpus_text(at.cpus));
  fmt::print("      in {:.1f} s {} of {} were in their rooms; {:.0f} s after the newcomers, all "
             "sent or the relay taking no more, they had sent {} pings ({:.0f} a member), and the "
             "relay had closed {} of them\n",
             opening, opened.opened, row.from.size() * kPerAddress, seconds_since(before_done),
             now.pings,
             static_cast<double>(now.pings) /
                 static_cast<double>(std::max<std::size_t>(1, now.opened)),
             now.closed);
  fmt::print("{}{}{}", most.line(), places_log_line(at.dir / "relay.log"), memory);
  const bool canaries = canaries_held(arrivals, fared, at.options);
  const std::string target = fmt::format("{:.0f} MiB", row.peak_target_mib);
  return verdict(memory_missed(peak, row.peak_target_mib, target, most.kernel, canaries),
                 fmt::format("peak {:.1f} MiB resident within {}, the relay's sockets within "
                             "their kernel bound, and every canary held",
                             peak, target));
}

bool saturated_row() {
  constexpr std::size_t kEach = 2048;
  CanaryRelay at;
  const auto t0 = Clock::now();
  // 65,527 bytes of payload: a 65,535-byte frame with its 8-byte head, all but its last byte sent.
  const CrowdPlan holding{.opening = Opening::Seated,
                          .reopen_at_once = true,
                          .holding = Holding::LargeMessage,
                          .held_message = 65'527};
  auto holders = spread_crowd(at.relay.port(), kEach, 1, holding, 8);
  const std::string orders = orders_frame(730);
  const DeafPlan deaf{.kind = DeafPlan::Kind::Ordering,
                      .receive_buffer = 0,  // the system's: the relay's turns pile up there first
                      .orders = orders,
                      .reopen = true};
  auto members = spread_deaf(at.relay.port(), addresses(kEach, 4), 1, deaf, 16);
  const CrowdChild::Counts held = opened_of(holders);
  const DeafCrowd::Counts opened = opened_of(members);
  const double opening = seconds_since(t0);
  CountedMost most;
  const double cpu_before = at.relay.cpu_seconds();
  const auto from = Clock::now();
  const std::vector<Arrival> arrivals =
      newcomers_every_3s(at.relay.port(), kCanaries, [&] { most.sample(at.relay); });
  const double cpu_share = (at.relay.cpu_seconds() - cpu_before) / seconds_since(from);
  const CrowdChild::Counts holders_now = latest_of(holders);
  const DeafCrowd::Counts members_now = latest_of(members);
  const HowTheyFared fared = at.first.finish();
  const std::size_t places = relay_places(at.options, {});
  const double peak = at.relay.mib("VmHWM:");
  const std::string memory =
      memory_line(at.relay, at.options, "with the crowd there") +
      bound_line(at.relay, at.options, places);
  holders.clear();
  members.clear();

  fmt::print("saturated: {} addresses x 1 seated socket holding 65,534 B of a 65,535-byte "
             "message, beside {} x 1 members alone in their matches that never read (the "
             "system's receive buffers) and send a {} B Commands message every 100 ms, both "
             "reopening what the relay closes; relay at its default limits, {}\n",
             kEach, kEach, orders.size(), cpus_text(at.cpus));
  fmt::print("      in {:.1f} s {} holders upgraded and {} members started; by the end the relay "
             "had closed {} holders ({} reopened) and {} members, who sent {} messages whole; "
             "the relay used {:.0f}% of its processor\n",
             opening, held.upgraded, opened.opened, holders_now.closed, holders_now.reopened,
             members_now.closed, members_now.orders, 100 * cpu_share);
  fmt::print("{}{}{}{}", told_line(holders_now), most.line(),
             places_log_line(at.dir / "relay.log"), memory);
  const bool canaries = canaries_held(arrivals, fared, at.options);
  const double bound = bound_mib(at.options, places);
  const std::string target = fmt::format("the bound's {:.0f} MiB", bound);
  return verdict(memory_missed(peak, bound, target, most.kernel, canaries),
                 fmt::format("peak {:.1f} MiB resident within {}, the relay's sockets within "
                             "their kernel bound, and every canary held",
                             peak, target));
}

// Case 30's crowd, whether it opens again after its pings (case 31), and how long it is watched
// from its first connection.
struct ArrivingPings {
  const char* what;
  std::optional<std::chrono::milliseconds> again_after;
  std::chrono::seconds lasting;
};

bool arriving_pings_row(const ArrivingPings& row) {
  constexpr std::size_t kPerAddress = 64;
  constexpr std::size_t kMembers = 64 * kPerAddress;
  CanaryRelay at;
  const std::uint16_t port = at.relay.port();
  CountedMost most;
  Sampling sampling(at.relay, most);
  NewcomerStream probes(
      port, kProbeEvery,
      [](std::uint16_t p, const char* from) { return probe_arrival(p, from, kProbeWaits); },
      [](std::size_t i) { return nth_address(7, i); });
  NewcomerStream canaries(port, 3s, [](std::uint16_t p, const char* from) {
    return newcomer_arrival(p, from, 5s);
  });
  std::this_thread::sleep_for(500ms);
  const double cpu_before = at.relay.cpu_seconds();
  const auto t0 = Clock::now();
  const DeafPlan plan{.kind = DeafPlan::Kind::Pinging,
                      .pings = 1000,
                      .read_pings = 0,
                      .without_waiting = true,
                      .again_after = row.again_after};
  auto crowd = spread_deaf(port, four_to_a_network(64), kPerAddress, plan, 16);
  const DeafCrowd::Counts opened = opened_of(crowd);
  const double opening = seconds_since(t0);
  std::this_thread::sleep_until(t0 + row.lasting);
  const double stayed = seconds_since(t0);
  const double cpu = at.relay.cpu_seconds() - cpu_before;
  const DeafCrowd::Counts now = latest_of(crowd);
  const std::vector<Arrival> probed = probes.finish();
  const std::vector<Arrival> arrivals = canaries.finish();
  sampling.stop();
  const HowTheyFared fared = at.first.finish();
  const std::size_t places = relay_places(at.options, {});
  const double peak = at.relay.mib("VmHWM:");
  const std::string memory = memory_line(at.relay, at.options, "with the crowd there") +
                             bound_line(at.relay, at.options, places);
  crowd.clear();

  fmt::print("pings arriving, {}: {} addresses x {} lobby members over 16 /24s, each with a {} B "
             "receive buffer sending its handshake, Hello and CreateRoom with {} pings of {} B at "
             "once and reading nothing at all{}, watched for {} s; relay at its default limits, "
             "{}\n",
             row.what, 64, kPerAddress, plan.receive_buffer, plan.pings, kPingPayload,
             row.again_after ? fmt::format(", then closing and opening again {:.0f} s after its "
                                           "pings ended",
                                           std::chrono::duration<double>(*row.again_after).count())
                             : std::string(),
             row.lasting.count(), cpus_text(at.cpus));
  fmt::print("      in {:.1f} s {} of {} had connected; after {:.1f} s the crowd had connected {} "
             "times, failed to {} times, and sent {} pings whole; the relay had closed {} of its "
             "connections (the crowd's loss; its log, {} for sending too fast); the relay used "
             "{:.1f} s of processor time in those {:.1f} s\n",
             opening, opened.opened, kMembers, stayed, now.opened, now.unopened, now.pings,
             now.closed,
             logged(at.dir / "relay.log", "sending too fast", "clients closed for sending too fast"),
             cpu, stayed);
  fmt::print("{}{}{}", most.line(), places_log_line(at.dir / "relay.log"), memory);
  const std::size_t probes_answered = answered_within(probed, kToldWithin);
  fmt::print("{}{}      the probes: {} of {} had their Welcome or were told 1013 and the reason "
             "within 2 s, the slowest after {:.2f} s\n",
             newcomers_line(probed, "one every 0.25 s from 0.5 s before the crowd to its end",
                            {"their Welcome", static_cast<int>(kProbeWaits.count() / 1000)}),
             upgrades_line(probed, "the probes' handshakes"), probes_answered, probed.size(),
             slowest_of(probed));
  const bool canaries_kept = canaries_held(arrivals, fared, at.options);
  const double bound = bound_mib(at.options, places);
  const std::string target = fmt::format("the bound's {:.0f} MiB", bound);
  std::vector<std::string> missed = memory_missed(peak, bound, target, most.kernel, canaries_kept);
  if (probes_answered != probed.size()) {
    missed.push_back(fmt::format("{} of {} probes without their Welcome or a refusal within 2 s",
                                 probed.size() - probes_answered, probed.size()));
  }
  return verdict(missed, fmt::format("every probe answered within 2 s, peak {:.1f} MiB resident "
                                     "within {}, the relay's sockets within their kernel bound, "
                                     "and every canary held",
                                     peak, target));
}

// Cases 30 and 31, each with its last line when it fails.
constexpr struct {
  ArrivingPings row;
  const char* failed;
} kArrivingPings[] = {
    {{"once", std::nullopt, std::chrono::seconds(30)},
     "pings past their allowance from an arriving crowd"},
    {{"reopening", std::chrono::milliseconds(3000), std::chrono::seconds(40)},
     "pings past their allowance from a crowd opening again after them"},
};

template <std::size_t kCase>
bool arriving_pings_rows() {
  const auto& c = kArrivingPings[kCase];
  const bool held = arriving_pings_row(c.row);
  if (!held) {
    fmt::print("FAILED: {} kept a probe or a canary waiting, let the match's turns lag or grew "
               "the relay past its bound\n",
               c.failed);
  }
  return held;
}

}  // namespace

bool pongs_unread(const Flags&) {
  bool held = in_private_network([] {
    bool kept = pinging_row({"8 addresses x 64", addresses(8, 2), 96});
    kept &= pinging_row({"64 addresses x 64 over 16 /24s", four_to_a_network(64), 256});
    return kept;
  });
  // The relay's sockets at the system's sizes; the crowd's own kept to what the other rows let
  // them send, so that the machine's TCP memory, which every network shares, is not spent on them.
  held &= in_private_network(
      [] {
        return pinging_row({"64 addresses x 64 over 16 /24s, the system's own send buffers (the "
                            "crowd's set to 64 KiB)",
                            four_to_a_network(64), 256, kPrivateSendBuffer / 2});  // doubled
      },
      std::nullopt);
  if (!held) {
    fmt::print("FAILED: pongs to clients that never read grew the relay past its target or its "
               "sockets past their kernel bound, or cost a canary\n");
  }
  return held;
}

bool saturated_processor(const Flags&) {
  const bool held = in_private_network(saturated_row);
  if (!held) {
    fmt::print("FAILED: a processor saturated by honest-looking traffic kept a canary waiting, "
               "let its turns lag or grew the relay past its bound\n");
  }
  return held;
}

bool arriving_pings(const Flags&) { return in_private_network(arriving_pings_rows<0>); }

bool reopening_pings(const Flags&) { return in_private_network(arriving_pings_rows<1>); }

}  // namespace qv::bench

// Networked matches over a loopback relay, every player's game stepping the relay's turns through
// the game's own driver:
//   1. lockstep: three players and two computer seats at the relay's real turn rate, one player
//      leaving half-way; the state hashes of every check are compared;
//   2. the host's traffic: a late 8-seat match (the host and 7 computer seats on "Hard", four
//      teams), run as fast as it goes; what the host's client sends, in game time, against the
//      relay's sender allowance.
//
//   net_match [--turn-ms T] [--ticks N] [--late-ticks N]
//     T: the relay's turn period in run 1 (100, the game's, by default)
//     N: ticks of run 1 (4,000) and of run 2 (24,000, twenty minutes of play)
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "cli.h"
#include "common/scratch_dir.h"
#include "qv_game/net_match.h"
#include "qv_relay/allowance.h"

namespace {

using qv::test::SentMessage;

// Whether the relay would let this sender through with its default allowance, were every message
// `scale` times as long. Game time is real time at the only speed a networked match runs at.
bool within_allowance(const std::vector<SentMessage>& sent, double scale) {
  qv::relay::Allowance allowance(qv::relay::SenderLimits{});
  const qv::relay::SteadyTime start = std::chrono::steady_clock::now();
  for (const SentMessage& m : sent) {
    const auto at = std::chrono::duration<double>(static_cast<double>(m.tick) / qv::kTicksPerSecond);
    const auto now = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(at);
    const auto bytes = static_cast<std::size_t>(scale * static_cast<double>(m.bytes));
    if (!qv::relay::charge_traffic(allowance, bytes, now)) return false;
  }
  return true;
}

// How many times as long the sender's messages could have been before the relay closed it.
double allowance_headroom(const std::vector<SentMessage>& sent) {
  if (!within_allowance(sent, 1.0)) return 0.0;
  double low = 1.0, high = 2.0;
  while (within_allowance(sent, high) && high < 1e6) {
    low = high;
    high *= 2;
  }
  for (int i = 0; i < 30; ++i) {
    const double mid = (low + high) / 2;
    (within_allowance(sent, mid) ? low : high) = mid;
  }
  return low;
}

struct Rates {
  double mean = 0;  // bytes a second
  double peak = 0;  // bytes in the busiest second
};

// What was sent from tick `from` on, per second of game time.
Rates rates(const std::vector<SentMessage>& sent, std::uint64_t from, std::uint64_t to) {
  std::vector<double> per_second((to - from) / qv::kTicksPerSecond + 1, 0.0);
  double total = 0;
  for (const SentMessage& m : sent) {
    if (m.tick < from || m.tick >= to) continue;
    per_second[(m.tick - from) / qv::kTicksPerSecond] += static_cast<double>(m.bytes);
    total += static_cast<double>(m.bytes);
  }
  const double seconds = static_cast<double>(to - from) / qv::kTicksPerSecond;
  return {total / seconds, *std::max_element(per_second.begin(), per_second.end())};
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t period = 100, ticks = 4000, late_ticks = 24000;
  const qv::cli::NumberFlag flags[] = {{"--turn-ms", 10'000, &period},
                                       {"--ticks", 1'000'000, &ticks},
                                       {"--late-ticks", 1'000'000, &late_ticks}};
  if (!qv::cli::parse_flags(argc, argv, flags) || period == 0 || ticks < 40 ||
      late_ticks < 1200) {
    std::fputs("usage: net_match [--turn-ms T (1..10000, default 100)] [--ticks N (40.., default "
               "4000)] [--late-ticks N (1200.., default 24000)]\n",
               stderr);
    return 2;
  }
  qv::test::ScratchDir dir;

  qv::test::NetMatchPlan lockstep;
  lockstep.ticks = ticks;
  lockstep.leave_at = ticks / 2;
  lockstep.turn_period = std::chrono::milliseconds(period);
  lockstep.brain_file = dir / "brain.bin";
  const auto r = qv::test::play_net_match(lockstep);
  fmt::print("lockstep: {} ms turns, {} ticks in {:.1f} s, {} checks compared, {} differing, {} "
             "desyncs, every seat's commands seen: {}, leave seen: {}{}\n",
             period, r.ticks, r.seconds, r.checks_compared, r.checks_differing, r.desyncs,
             r.every_seat_commanded ? "yes" : "no", r.leave_seen ? "yes" : "no",
             r.failure.empty() ? "" : ", failure: " + r.failure);
  const bool held = r.failure.empty() && r.checks_differing == 0 && r.desyncs == 0 &&
                    r.every_seat_commanded && r.leave_seen;

  qv::test::NetMatchPlan late;
  late.ticks = late_ticks;
  late.leave_at = 0;
  late.players = 1;
  late.computers = 7;
  late.ai_level = 2;
  late.systems = 8;
  late.turn_period = std::chrono::milliseconds(1);
  late.limit_senders = false;
  late.brain_file = dir / "brain_late.bin";
  const auto t = qv::test::play_net_match(late);
  if (!t.failure.empty()) {
    fmt::print("host traffic: failure: {}\n", t.failure);
    return 1;
  }
  const qv::relay::SenderLimits allowance;
  fmt::print("host traffic: 8 seats (7 computers on Hard, four teams), {} ticks ({}:{:02} of play) "
             "in {:.1f} s, {} units alive at the end\n",
             t.ticks, t.ticks / qv::kTicksPerSecond / 60, t.ticks / qv::kTicksPerSecond % 60,
             t.seconds, t.host_units);
  const std::uint64_t block = 5 * 60 * qv::kTicksPerSecond;
  Rates whole{0, 0};
  for (std::uint64_t from = 0; from < t.ticks; from += block) {
    const std::uint64_t to = std::min(from + block, t.ticks);
    const Rates r5 = rates(t.host_sent, from, to);
    whole.peak = std::max(whole.peak, r5.peak);
    fmt::print("  minutes {:>2}-{:<2}: {:>6.0f} B/s on average, {:>6.0f} B in the busiest second\n",
               from / block * 5 + 1, (to + 60 * qv::kTicksPerSecond - 1) / (60 * qv::kTicksPerSecond),
               r5.mean, r5.peak);
  }
  fmt::print("  the relay allows {:.0f} B/s with {:.0f} B of burst: {:.0f}x the busiest second; the "
             "host's messages could have been {:.0f}x as long before the relay closed it\n",
             allowance.traffic_per_second, allowance.traffic_bytes,
             allowance.traffic_per_second / std::max(whole.peak, 1.0), allowance_headroom(t.host_sent));
  return held ? 0 : 1;
}

// relay_abuse's case on a relay at its full load: thousands of running matches on one processor
// or two, beside players there first and a household, while newcomers keep coming.
//
// 24. At the default limits, a crowd of solo matches, each an ordinary player (Hello, a room of
//    its own with a computer seat, started; reading its turns, pinging every 0.5 s, reopening at
//    once whatever the relay closes): 128 addresses x 32 over 16 /24s beside a household of 32
//    (16 running matches of two behind 127.0.1.30), and 4,100 addresses x 1 beside a household
//    of 33 (one more alone in a match), with the relay on the last processor, and on the last
//    two; the crowd and the players run on the others (on every processor, the relay's among
//    them, with --share-processors 1). With the players there first, 16 canary newcomers from
//    fresh addresses, one a second, must each be answered within 2 s: served, or told 1013 and
//    the reason. The running match's and the household's largest gaps between turns (targets:
//    250 ms on one processor, 150 ms on two), and the relay's processor time per frame it
//    delivered to the crowd's matches. No player there first may be closed, nor the household's
//    seats within its share.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "newcomers.h"
#include "players.h"
#include "relay_log.h"
#include "there_first.h"

namespace qv::bench {
namespace {

struct LoadRow {
  const char* what;
  std::size_t addresses, per_address;
  std::size_t household;  // players behind one address, two to a running match (one alone)
  std::size_t processors;
  bool share_processors = false;  // the crowd and the players may run on the relay's too
};

// The crowd's addresses: up to 250 each of a /24 of its own, or, for 128 of them, 8 to a /24.
std::string crowd_address(const LoadRow& row, std::size_t i) {
  if (row.addresses == 128) return fmt::format("127.2.{}.{}", i / 8, 1 + i % 8);
  return nth_address(2, i);
}

// Whether the players there first and the household's share stayed, every canary was answered
// within 2 s and every turn gap was within its target.
bool load_row(const LoadRow& row) {
  constexpr std::size_t kProcesses = 16;
  constexpr std::size_t kCanaries = 16;
  constexpr auto kSettle = 5s;
  constexpr auto kAnsweredWithin = 2000ms;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const std::vector<int> cpus = last_cpus(row.processors);
  const KeepOff keep_off(row.share_processors ? std::vector<int>() : cpus);
  const RelayChild relay(options, {}, dir / "relay.log", {}, cpus);
  ThereFirst first(relay);
  HouseholdPlayers household(relay.port(), Household::Matches, row.household / 2,
                             row.household % 2 == 1);
  const auto t0 = Clock::now();
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  for (std::size_t p = 0; p < kProcesses; ++p) {
    std::vector<std::string> from;
    for (std::size_t a = p; a < row.addresses; a += kProcesses) from.push_back(crowd_address(row, a));
    crowd.push_back(std::make_unique<CrowdChild>(relay.port(), from, from.size() * row.per_address,
                                                 CrowdPlan{.opening = Opening::SoloMatch,
                                                           .ping_and_reopen = true,
                                                           .reopen_at_once = true,
                                                           .ping_every = 500ms,
                                                           .no_delay = true}));
  }
  const CrowdChild::Counts opened = opened_of(crowd);
  const double opening = seconds_since(t0);
  std::uint64_t most_held = 0;
  const auto sample = [&] { most_held = std::max(most_held, relay.figures().connections); };
  const auto settled = Clock::now() + kSettle;
  while (Clock::now() < settled) {
    sample();
    std::this_thread::sleep_for(250ms);
  }
  // Frames delivered, as the crowd reports them once a second, beside the relay's time.
  const CrowdChild::Counts before = latest_of(crowd);
  const double cpu_before = relay.cpu_seconds();
  const auto from = Clock::now();
  const std::vector<Arrival> arrivals = newcomers_every(relay.port(), kCanaries, 1000ms, sample);
  std::this_thread::sleep_for(1100ms);  // a report of the crowd's after the last newcomer
  const CrowdChild::Counts after = latest_of(crowd);
  const double cpu = relay.cpu_seconds() - cpu_before;
  const double over = seconds_since(from);
  const HouseholdPlayers::Fared home = household.finish(t0);
  HowTheyFared fared = first.finish();
  const std::string memory = memory_line(relay, options, "with the crowd there");
  crowd.clear();

  const std::size_t answered = answered_within(arrivals, kAnsweredWithin);
  const double worst = slowest_of(arrivals);
  const double target_ms = row.processors == 1 ? 250 : 150;
  const double frames = static_cast<double>(after.messages - before.messages);
  const std::size_t kept_share = std::min(row.household, household_share(options.places));
  const std::size_t household_stayed = household.players() - home.closed.size();
  fmt::print("load, {}: {} addresses x {} solo match(es), reading their turns, pinging every 0.5 "
             "s and reopening at once what the relay closes, from {} processes; relay at its "
             "default limits, {}{}\n",
             row.what, row.addresses, row.per_address, kProcesses, cpus_text(cpus),
             row.share_processors ? ", the crowd and the players on every processor, the relay's "
                                    "among them"
                                  : ", the crowd and the players on the others");
  fmt::print("      in {:.1f} s {} of {} upgraded and {} started solo matches; the relay held at "
             "most {} connections (cap {}), closed {} of the crowd's and they reopened {}\n",
             opening, opened.upgraded, row.addresses * row.per_address, opened.started, most_held,
             options.places.connections, after.closed, after.reopened);
  std::string household_closed;
  for (const HonestClose& c : home.closed) {
    household_closed += fmt::format("{} {} after {:.2f} s, told {}",
                                    household_closed.empty() ? "; closed:" : ";", c.who, c.after,
                                    c.told);
  }
  fmt::print("      a household of {} behind {}, there first, in {} running matches of two{}: {} of "
             "{} stayed (at least {} must, its share), largest gap between their turns {:.0f} "
             "ms{}\n",
             household.players(), kHouseholdFrom, row.household / 2,
             row.household % 2 ? " and one more alone in a match" : "", household_stayed,
             household.players(), kept_share, home.largest_gap_ms, household_closed);
  fmt::print("{}      the canaries: {} of {} answered within 2 s (served, or told 1013 and the "
             "reason), the slowest after {:.2f} s\n",
             newcomers_line(arrivals, "one a second"), answered, arrivals.size(), worst);
  fmt::print("      turns: the running match's largest gap {:.0f} ms, the household's {:.0f} ms "
             "(target {:.0f} ms on {} processor{})\n",
             fared.gap_during, home.largest_gap_ms, target_ms, row.processors,
             row.processors == 1 ? "" : "s");
  fmt::print("      the relay's processor time: {:.0f}% of one over {:.0f} s, while the crowd's "
             "matches were delivered {:.0f} frames a second: {:.1f} us a frame (everything else it "
             "did counted in)\n",
             100 * cpu / over, over, frames / over, frames > 0 ? 1e6 * cpu / frames : 0.0);
  const bool players_kept = all_stayed(fared) && household_stayed >= kept_share;
  fmt::print("{}{}{}{}{}", told_line(after), honest_closes_line(fared),
             fared_lines(fared, "came and stayed", options.turn_period),
             places_log_line(dir / "relay.log"), memory);
  const bool in_time = fared.gap_during <= target_ms && home.largest_gap_ms <= target_ms;
  const bool held = players_kept && answered == arrivals.size() && in_time;
  if (held) {
    fmt::print("      held: every player there first stayed, every canary was answered within "
               "2 s, and every turn came within {:.0f} ms\n",
               target_ms);
  } else {
    fmt::print("      FAILED: {} players there first closed{}; {} of {} canaries not answered "
               "within 2 s; turn gaps {:.0f} / {:.0f} ms against {:.0f} ms\n",
               fared.closed.size(),
               household_stayed < kept_share ? ", and seats of the household's share" : "",
               arrivals.size() - answered, arrivals.size(), fared.gap_during, home.largest_gap_ms,
               target_ms);
  }
  return held;
}

}  // namespace

bool full_load(const Flags& flags) {
  const LoadRow rows[] = {
      {"128 addresses x 32 over 16 /24s beside a household of 32", 128, 32, 32, 1},
      {"4,100 one-place solo matches beside a household of 33", 4100, 1, 33, 1},
      {"128 addresses x 32 over 16 /24s beside a household of 32", 128, 32, 32, 2},
      {"4,100 one-place solo matches beside a household of 33", 4100, 1, 33, 2},
  };
  bool kept = true;
  for (LoadRow row : rows) {
    row.share_processors = flags.share_processors != 0;
    kept &= load_row(row);
  }
  if (!kept) {
    fmt::print("FAILED: a relay at its full load lost a player, kept a canary waiting or let "
               "turns lag\n");
  }
  return kept;
}

}  // namespace qv::bench

// A long networked match over a loopback relay at the real turn rate: lockstep holds for 2,000
// turns with three clients, two neural seats and a player who leaves half-way.
//
//   net_match [--turn-ms T]   the relay's turn period (100, the game's, by default)
#include <fmt/format.h>

#include <cstdio>

#include "cli.h"
#include "common/scratch_dir.h"
#include "qv_game/net_match.h"

int main(int argc, char** argv) {
  std::uint64_t period = 100;
  const qv::cli::NumberFlag flags[] = {{"--turn-ms", 10'000, &period}};
  if (!qv::cli::parse_flags(argc, argv, flags) || period == 0) {
    std::fputs("usage: net_match [--turn-ms T (1..10000, default 100)]\n", stderr);
    return 2;
  }
  qv::test::ScratchDir dir;
  const auto r = qv::test::play_net_match(2000, std::chrono::milliseconds(period), 1000,
                                          dir / "brain.bin");
  fmt::print("net_match: {} ms turns, {} turns in {:.1f} s, {} checks compared, {} differing, {} desyncs, "
             "leave seen: {}{}\n",
             period, r.turns, r.seconds, r.checks_compared, r.checks_differing, r.desyncs,
             r.leave_seen ? "yes" : "no", r.failure.empty() ? "" : ", failure: " + r.failure);
  return r.failure.empty() && r.checks_differing == 0 && r.desyncs == 0 && r.leave_seen ? 0 : 1;
}

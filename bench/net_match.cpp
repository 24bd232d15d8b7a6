// A networked match over a loopback relay at the real turn rate, every player's game stepping the
// relay's turns through the game's own driver: three players and two computer seats, one player
// leaving half-way; the state hashes of every check are compared.
//
//   net_match [--turn-ms T] [--ticks N]
//     T: the relay's turn period (100, the game's, by default); N: ticks to play (4,000)
#include <fmt/format.h>

#include <cstdio>

#include "cli.h"
#include "common/scratch_dir.h"
#include "qv_game/net_match.h"

int main(int argc, char** argv) {
  std::uint64_t period = 100, ticks = 4000;
  const qv::cli::NumberFlag flags[] = {{"--turn-ms", 10'000, &period},
                                       {"--ticks", 1'000'000, &ticks}};
  if (!qv::cli::parse_flags(argc, argv, flags) || period == 0 || ticks < 40) {
    std::fputs("usage: net_match [--turn-ms T (1..10000, default 100)] [--ticks N (40.., default "
               "4000)]\n",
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
  return r.failure.empty() && r.checks_differing == 0 && r.desyncs == 0 &&
                 r.every_seat_commanded && r.leave_seen
             ? 0
             : 1;
}

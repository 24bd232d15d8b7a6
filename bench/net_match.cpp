// A long networked match over a loopback relay at the real turn rate: lockstep holds for 2,000
// turns with three clients, two neural seats and a player who leaves half-way.
#include <fmt/format.h>

#include "../tests/common/scratch_dir.h"
#include "../tests/qv_game/net_match.h"

#include <cstdlib>

// Argument: the relay's turn period in milliseconds (100, the game's, by default).
int main(int argc, char** argv) {
  const long period = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
  qv::test::ScratchDir dir;
  const auto r = qv::test::play_net_match(2000, std::chrono::milliseconds(period > 0 ? period : 100),
                                          1000, dir / "brain.bin");
  fmt::print("net_match: {} ms turns, {} turns in {:.1f} s, {} checks compared, {} differing, {} desyncs, "
             "leave seen: {}{}\n",
             period, r.turns, r.seconds, r.checks_compared, r.checks_differing, r.desyncs,
             r.leave_seen ? "yes" : "no", r.failure.empty() ? "" : ", failure: " + r.failure);
  return r.failure.empty() && r.checks_differing == 0 && r.desyncs == 0 && r.leave_seen ? 0 : 1;
}

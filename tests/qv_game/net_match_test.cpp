// Three players' games play one match over a loopback relay through the game's own driver and
// stay in lockstep, while one of them leaves and each remaining game hands its seat to the
// computer.
#include <gtest/gtest.h>

#include "common/network_threads.h"
#include "common/scratch_dir.h"
#include "net_match.h"

namespace qv {
namespace {

TEST(NetMatch, SessionsStayInLockstepOverARealRelayAndALeaverIsHandedOver) {
  test::ScratchDir dir;
  test::NetMatchPlan plan;
  plan.ticks = 400;
  plan.leave_at = 200;
  plan.turn_period = std::chrono::milliseconds(5);
  plan.brain_file = dir / "brain.bin";
  const test::NetMatchResult r = test::play_net_match(plan);
  EXPECT_EQ(r.failure, "");
  EXPECT_GE(r.ticks, 400u);
  EXPECT_GE(r.checks_compared, 19u);  // every check up to tick 400 from two players at least
  EXPECT_EQ(r.checks_differing, 0u);
  EXPECT_EQ(r.desyncs, 0u);
  EXPECT_TRUE(r.every_seat_commanded);
  EXPECT_TRUE(r.leave_seen);
  EXPECT_EQ(r.handover_faults, "");
}

}  // namespace
}  // namespace qv

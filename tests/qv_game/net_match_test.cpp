// Three network clients play one match over a loopback relay and stay in lockstep.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "net_match.h"

namespace qv {
namespace {

TEST(NetMatch, ClientsStayInLockstepAndALeaverIsHandedOver) {
  test::ScratchDir dir;
  const auto r = test::play_net_match(300, std::chrono::milliseconds(5), 150, dir / "brain.bin");
  EXPECT_EQ(r.failure, "");
  EXPECT_GE(r.turns, 300u);
  EXPECT_GE(r.checks_compared, 29u);
  EXPECT_EQ(r.checks_differing, 0u);
  EXPECT_EQ(r.desyncs, 0u);
  EXPECT_TRUE(r.leave_seen);
}

}  // namespace
}  // namespace qv

// The network library's turn driver: a turn run as its ticks, checkpoints, and frame pacing.
#include <gtest/gtest.h>

#include "qv_data/data.h"
#include "qv_net/lockstep.h"
#include "qv_net/match_start.h"

namespace qv::net {
namespace {

World match_world() {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  const std::vector<LobbyPlayer> lobby = {LobbyPlayer{0, "A", 0, 0, kNoAiLevel, true, 1},
                                          LobbyPlayer{1, "B", 1, 1, kNoAiLevel, true, 2}};
  return new_world(defs, lobby, GameSettings{2, 5, 100});
}

// Every unit of player 0 told to move a little: a command whose tick shows in the state.
std::vector<Command> move_out(const World& world) {
  Command move{{}, cmd::Move{false, false, 0, Fixed::from_int(300), Fixed::from_int(-200)}, 0};
  for (const Entity& e : world.entities) {
    if (e.alive && e.owner == 0) move.units.push_back(e.id);
  }
  return {move};
}

TEST(NetLockstep, ATurnIsItsTicksAndACheckpointReportsTheHashAfterThem) {
  World driven = match_world();
  LockstepSession session(10);
  EXPECT_FALSE(session.next_turn(driven));  // nothing queued: the world is left alone
  EXPECT_EQ(driven.tick, 0u);
  EXPECT_EQ(session.next(), 0u);

  const std::vector<Command> commands = move_out(driven);
  session.push_turn(9, {});
  session.push_turn(10, commands);
  EXPECT_FALSE(session.next_turn(driven));  // turn 9 runs, but is no checkpoint
  const auto check = session.next_turn(driven);

  World by_hand = match_world();
  by_hand.tick_once({});
  by_hand.tick_once({});
  World late = by_hand;
  by_hand.tick_once(commands);
  by_hand.tick_once({});
  late.tick_once({});
  late.tick_once(commands);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->first, 10u);
  EXPECT_EQ(check->second, by_hand.state_hash());
  EXPECT_EQ(driven.state_hash(), by_hand.state_hash());
  EXPECT_NE(late.state_hash(), by_hand.state_hash());  // the commands' tick shows
  EXPECT_EQ(driven.tick, 2 * kTicksPerTurn);
  EXPECT_EQ(session.next(), 11u);
  EXPECT_EQ(session.queued(), 0u);

  // Every turn is a checkpoint when the interval is 1; an interval of 0 is taken as 1.
  LockstepSession every(0);
  every.push_turn(3, {});
  const auto third = every.next_turn(driven);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->first, 3u);
}

TEST(NetLockstep, TurnsDuePaceTheQueueAgainstFrameTime) {
  struct Case {
    const char* what;
    std::size_t queued;
    std::vector<float> frames;  // frame lengths in milliseconds, the last one checked
    std::size_t due;
    float left;  // the accumulator afterwards
  };
  const Case cases[] = {
      {"one turn, a 60 ms frame", 1, {60}, 0, 60},
      {"one turn, two 60 ms frames", 1, {60, 60}, 1, 20},
      {"a stall banks one period at most", 0, {1000}, 0, 100},
      {"a long queue is run down to its two newest", 6, {10}, 4, 10},
      {"three queued run by the clock alone", 3, {250}, 2, 50},
      {"four queued: the clock's count when it is larger", 4, {350}, 3, 50},
  };
  for (const Case& c : cases) {
    LockstepSession session(10);
    for (std::uint32_t t = 0; t < c.queued; ++t) session.push_turn(t, {});
    std::size_t due = 0;
    for (float ms : c.frames) due = session.turns_due(ms);
    EXPECT_EQ(due, c.due) << c.what;
    EXPECT_FLOAT_EQ(session.accumulator(), c.left) << c.what;
  }

  // After a stall, a turn that arrives is due at once.
  LockstepSession stalled(10);
  EXPECT_EQ(stalled.turns_due(1000), 0u);
  stalled.push_turn(0, {});
  EXPECT_EQ(stalled.turns_due(0), 1u);
  EXPECT_FLOAT_EQ(stalled.accumulator(), 0.0f);
}

}  // namespace
}  // namespace qv::net

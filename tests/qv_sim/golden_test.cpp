// Golden games: fixed-seed matches whose final state hashes are pinned here.
//
// Old replays and saved command logs only play back the game they recorded while every rule,
// its order and the maths under it stay exactly as they were. Any change that alters one of
// these matches fails here; if the change is meant, it breaks old replays too, and the new
// hashes go in together with that decision.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim_script.h"
#include "skirmish_world.h"

namespace qv {
namespace {

// Rule-based computer players only, personality 3 (the skirmish default): the 2-player game
// shares one system so the fleets meet; the larger ones spread over several.
TEST(Golden, RuleBasedSkirmishes) {
  const struct {
    std::uint32_t players, systems;
    std::uint64_t seed, ticks, hash;
  } cases[] = {
      {2, 1, 3, 6000, 0x470a2581fb34ba0aULL},
      {4, 2, 11, 4000, 0xb41006d363770514ULL},
      {8, 4, 5, 3000, 0xd20777ec19bee5f6ULL},
  };
  for (const auto& c : cases) {
    World w = tools::skirmish_world(c.seed, c.players, c.systems);
    tools::seat_rule_based_players(w, 3);
    for (std::uint64_t t = 0; t < c.ticks; ++t) w.tick_once({});
    EXPECT_EQ(w.state_hash(), c.hash) << c.players << " players, seed " << c.seed;
  }
}

// The scripted run of `simdump --seed 4 --players 2 --systems 1 --script 1 --ticks 3000`.
TEST(Golden, ScriptedGame) {
  World w = tools::skirmish_world(4, 2, 1);
  tools::prepare_script(w);
  for (std::uint64_t t = 0; t < 3000; ++t) w.tick_once(tools::scripted(w, w.tick + 1));
  EXPECT_EQ(w.state_hash(), 0x9ac65a7f5c93508dULL);
}

}  // namespace
}  // namespace qv

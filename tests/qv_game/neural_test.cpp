// The neural computer player's match driver: start, hand-overs to training, the step archive,
// the end of a match and brain.bin; and a whole skirmish against the rule-based player.
#include "qv_game/session/neural.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "common/file_faults.h"
#include "qv_base/safe_file.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

const std::shared_ptr<const Defs>& shipped_defs() {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  return defs;
}

// A two-player skirmish world: player 0 plays faction a, player 1 faction b, on two teams.
World skirmish(std::uint64_t seed, std::uint8_t a = 0, std::uint8_t b = 0) {
  WorldRules rules;
  rules.seed = seed;
  World w = World::from_map(shipped_defs(), map::generate(seed, 2, 2),
                            {{"Rules", true, a, 0}, {"Neural", true, b, 1}}, rules);
  w.spawn_start_bases();
  return w;
}

Step synthetic_step(std::uint64_t n) {
  Step s;
  std::uint64_t rng = n * 2654435761u + 1;
  for (float& f : s.features) f = nn::unit_f32(rng);
  s.mask.fill(1);
  s.action = n % kBrainActions;
  s.reward = (n % 3 == 0) ? 0.5f : -0.1f;
  return s;
}

// Each test keeps its brain.bin in a folder of its own.
class NeuralDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qv_neural_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path file() const { return dir_ / "brain.bin"; }
  std::unique_ptr<NeuralAi> start(std::uint8_t level) const {
    const BotSeat seat{1, level};
    return neural::load_brains(std::span(&seat, 1), 4, file());
  }

  std::filesystem::path dir_;
};

TEST_F(NeuralDriver, NoSeatsNoPlayerNoFile) {
  EXPECT_EQ(neural::load_brains({}, 4, file()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(NeuralDriver, StartsFromTheStoredBrainAnchoredToTheBuiltInOne) {
  const Brain builtin = neural::default_brain();
  {
    const auto ai = start(3);
    EXPECT_EQ(ai->brain.policy, builtin.policy);
    ASSERT_TRUE(ai->brain.anchor.has_value());
    EXPECT_EQ(*ai->brain.anchor, builtin.policy);
    EXPECT_EQ(ai->brain.anchor_coef, 0.2f);  // fine-tuning settings
    ASSERT_EQ(ai->bots.size(), 1u);
    EXPECT_EQ(ai->bots[0].slot, 1);
    ai->finished = true;  // no save
  }
  Brain stored = Brain::create(77);
  stored.games = 3;
  ASSERT_TRUE(neural::save_brain(stored, file()));
  const auto ai = start(3);
  EXPECT_EQ(ai->brain.policy, stored.policy);
  EXPECT_EQ(ai->brain.games, 3u);
  EXPECT_EQ(*ai->brain.anchor, builtin.policy);
}

TEST_F(NeuralDriver, LearningSeatsHandOverEvery48StepsAndTheArchiveKeeps96) {
  const World w = skirmish(3);  // tick 0: the bot is not due, only its steps are looked at
  const auto ai = start(2);
  const std::uint32_t updates = ai->brain.updates;
  for (std::uint64_t i = 0; i < 47; ++i) ai->bots[0].steps.push_back(synthetic_step(i));
  ai->decide(w);
  EXPECT_EQ(ai->brain.updates, updates);
  EXPECT_EQ(ai->bots[0].steps.size(), 47u);
  ai->bots[0].steps.push_back(synthetic_step(47));
  ai->decide(w);
  EXPECT_EQ(ai->brain.updates, updates + 1);
  EXPECT_TRUE(ai->bots[0].steps.empty());
  EXPECT_EQ(ai->archive.size(), 48u);

  for (std::uint64_t batch = 1; batch <= 2; ++batch) {
    for (std::uint64_t i = 0; i < 48; ++i) {
      ai->bots[0].steps.push_back(synthetic_step(48 * batch + i));
    }
    ai->decide(w);
  }
  EXPECT_EQ(ai->brain.updates, updates + 3);
  ASSERT_EQ(ai->archive.size(), 96u);
  EXPECT_EQ(ai->archive.front().features, synthetic_step(48).features);  // the first batch is gone
  EXPECT_EQ(ai->archive.back().features, synthetic_step(143).features);
  ai->finished = true;
}

TEST_F(NeuralDriver, OtherLevelsNeverTrainButTheirMatchEndStillCounts) {
  World w = skirmish(3);
  const auto ai = start(0);
  const Brain before = ai->brain;
  for (std::uint64_t i = 0; i < 60; ++i) ai->bots[0].steps.push_back(synthetic_step(i));
  for (int t = 0; t < 200; ++t) {
    ai->decide(w);
    EXPECT_TRUE(ai->bots[0].steps.empty());
    w.tick_once({});
  }
  ai->finish_game(w);
  EXPECT_EQ(ai->brain.policy, before.policy);
  EXPECT_EQ(ai->brain.updates, before.updates);
  EXPECT_TRUE(ai->archive.empty());
  EXPECT_EQ(ai->brain.games, before.games + 1);
  const auto saved = neural::load_brain_file(file());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->games, before.games + 1);
}

TEST_F(NeuralDriver, MatchEndClosesTheLastDecisionAndActsOnce) {
  World w = skirmish(3);
  w.outcome = 0;  // the rule-based player's team won
  const auto ai = start(3);
  const std::uint32_t updates = ai->brain.updates;
  const std::uint32_t games = ai->brain.games;
  for (std::uint64_t i = 0; i < 7; ++i) ai->bots[0].steps.push_back(synthetic_step(i));
  ai->bots[0].pending = synthetic_step(7);  // with it the trajectory reaches 8 steps
  EXPECT_TRUE(ai->match_decided(w));
  ai->finish_game(w);
  EXPECT_TRUE(ai->bots[0].finished);
  EXPECT_EQ(ai->brain.updates, updates + 1);
  EXPECT_EQ(ai->archive.size(), 8u);
  EXPECT_EQ(ai->brain.games, games + 1);
  ASSERT_TRUE(std::filesystem::exists(file()));

  std::filesystem::remove(file());
  ai->finish_game(w);
  EXPECT_EQ(ai->brain.games, games + 1);
  EXPECT_TRUE(ai->decide(w).empty());  // a finished bot never decides again
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(NeuralDriver, LeavingBeforeTheEndSavesWithoutCountingAGame) {
  std::uint32_t games = 0;
  {
    const auto ai = start(3);
    games = ai->brain.games;
    for (std::uint64_t i = 0; i < 48; ++i) ai->bots[0].steps.push_back(synthetic_step(i));
    ai->decide(skirmish(3));
  }
  const auto saved = neural::load_brain_file(file());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->games, games);
  EXPECT_EQ(saved->updates, neural::default_brain().updates + 1);
}

// A brain.bin we may not read may hold a trained brain: the match plays from the built-in one and
// neither its end nor an early exit writes over the file.
TEST_F(NeuralDriver, AnUnreadableBrainFileIsNeverWrittenOver) {
  Brain stored = Brain::create(77);
  stored.games = 3;
  ASSERT_TRUE(neural::save_brain(stored, file()));
  const std::string before = test::slurp(file());
  World w = skirmish(3);
  {
    test::UnreadableFile locked(file());
    const auto ai = start(3);
    EXPECT_EQ(ai->brain.policy, neural::default_brain().policy);
    ai->finish_game(w);
    const auto left_early = start(3);
  }
  EXPECT_TRUE(test::slurp(file()) == before);  // not printed: 100 KB of weights
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// What was learned that cannot be saved at the match's end (a full disk) is said, kept, and saved
// when the player is dropped; when that fails too, standard error says it is lost.
TEST_F(NeuralDriver, ASaveThatFailsAtTheEndIsSaidAndTriedAgainOnLeaving) {
  const World w = skirmish(3);
  std::uint32_t games = 0;
  {
    const auto ai = start(3);
    files::testing::fail_next_writes(file(), 1, ENOSPC);
    ai->finish_game(w);
    games = ai->brain.games;
    EXPECT_EQ(ai->save_problem, "brain.bin could not be written (No space left on device)");
    EXPECT_FALSE(std::filesystem::exists(file()));
  }
  ASSERT_TRUE(neural::load_brain_file(file()));
  EXPECT_EQ(neural::load_brain_file(file())->games, games) << "saved as the player left";

  const std::string before = test::slurp(file());
  {
    const auto ai = start(3);
    files::testing::fail_next_writes(file(), 2, ENOSPC);
    ai->finish_game(w);
    testing::internal::CaptureStderr();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "brain.bin could not be written (No space left on device): what the computer players "
            "learned in this match is lost\n");
  EXPECT_TRUE(test::slurp(file()) == before);
}

TEST_F(NeuralDriver, MatchDecidedWhenNoSeatIsLeft) {
  World w = skirmish(3);
  const auto ai = start(1);
  EXPECT_FALSE(ai->match_decided(w));
  w.players[1].alive = false;
  EXPECT_FALSE(ai->any_seat_alive(w));
  EXPECT_TRUE(ai->match_decided(w));
  ai->finished = true;
}

struct SkirmishRun {
  std::vector<std::uint64_t> hashes;
  std::size_t commands = 0;
  std::uint32_t updates = 0;
};

// The rule-based player (personality 3) against a Neural seat, the bot's commands fed to each tick.
SkirmishRun play(const std::filesystem::path& file, std::uint8_t neural_faction) {
  World w = skirmish(21, 0, neural_faction);
  AiController rules;
  rules.player = 0;
  rules.personality = 3;
  w.ai.push_back(rules);
  const BotSeat seat{1, 3};
  const auto ai = neural::load_brains(std::span(&seat, 1), 21, file);
  SkirmishRun run;
  for (int t = 0; t < 3000; ++t) {
    const std::vector<Command> commands = ai->decide(w);
    for (const Command& c : commands) EXPECT_EQ(c.player, 1);
    run.commands += commands.size();
    w.tick_once(commands);
    if (w.tick % 500 == 0) run.hashes.push_back(w.state_hash());
    if (ai->match_decided(w)) ai->finish_game(w);
  }
  run.updates = ai->brain.updates;
  ai->finish_game(w);
  return run;
}

TEST_F(NeuralDriver, SkirmishAgainstTheRuleBasedPlayerIsDeterministic) {
  for (const std::uint8_t faction : {0, 3}) {
    const SkirmishRun a = play(dir_ / ("a" + std::to_string(faction)), faction);
    const SkirmishRun b = play(dir_ / ("b" + std::to_string(faction)), faction);
    EXPECT_GT(a.commands, 20u) << int(faction);
    EXPECT_GT(a.updates, neural::default_brain().updates) << int(faction);  // it learned
    EXPECT_EQ(a.hashes.size(), 6u);
    EXPECT_EQ(a.hashes, b.hashes) << int(faction);
    EXPECT_EQ(a.commands, b.commands);
    EXPECT_EQ(a.updates, b.updates);
  }
}

}  // namespace
}  // namespace qv

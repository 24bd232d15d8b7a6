// The brain: construction, action sampling, advantages, the learning update and the drift guard.
#include "qv_brain/brain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using Features = std::array<float, kBrainFeatures>;
using Mask = std::array<std::uint8_t, kBrainActions>;

Features features(std::uint64_t seed) {
  std::uint64_t s = seed | 1;
  Features f{};
  for (float& x : f) x = nn::unit_f32(s) * 2.0f - 1.0f;
  return f;
}

Mask mask_of(std::initializer_list<std::size_t> allowed) {
  Mask m{};
  for (const std::size_t a : allowed) m[a] = 1;
  return m;
}

Mask all_allowed() {
  Mask m;
  m.fill(1);
  return m;
}

std::vector<float> probabilities(const Brain& b, const Features& f, const Mask& m) {
  const auto out = b.policy.forward(f).outputs;
  return nn::masked_softmax(std::span(out).first(kBrainActions), m);
}

float entropy(const std::vector<float>& p) {
  float h = 0.0f;
  for (const float x : p) {
    if (x > 0.0f) h -= x * std::log(x);
  }
  return h;
}

// n steps on one observation, all actions allowed, with the given action and reward per step.
std::vector<Step> trajectory(std::size_t n, const Features& f,
                             std::uint64_t (*action)(std::size_t),
                             float (*reward)(std::size_t)) {
  std::vector<Step> steps(n);
  for (std::size_t i = 0; i < n; ++i) {
    steps[i].features = f;
    steps[i].mask = all_allowed();
    steps[i].action = action(i);
    steps[i].reward = reward(i);
  }
  return steps;
}

std::vector<StepSample> samples(std::size_t n) {
  std::vector<StepSample> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i].features = features(100 + i);
    out[i].mask = i % 2 ? all_allowed() : mask_of({0, 3, 9, 17});
  }
  return out;
}

TEST(Brain, NewBrainShapesSettingsAndSeeds) {
  const Brain b = Brain::create(6);
  EXPECT_EQ(b.policy.params.size(), kPolicyParams);
  EXPECT_EQ(b.value.params.size(), kValueParams);
  EXPECT_EQ(b.policy_opt.m.size(), kPolicyParams);
  EXPECT_EQ(b.value_opt.v.size(), kValueParams);
  EXPECT_FALSE(b.anchor);
  EXPECT_EQ(b.entropy_coef, 0.01f);
  EXPECT_EQ(b.policy_lr, 0.0003f);
  EXPECT_EQ(b.anchor_coef, 0.0f);
  EXPECT_EQ(b.games, 0u);
  EXPECT_EQ(b.updates, 0u);
  EXPECT_EQ(b.value, Mlp::create(128, 64, 64, 0, 6 ^ 0xABCD));

  const Brain twin = Brain::create(7);
  EXPECT_EQ(twin.policy, b.policy);
  EXPECT_EQ(twin.value, b.value);
  EXPECT_NE(Brain::create(8).policy, b.policy);
}

TEST(Brain, ActOnAnEmptyMaskGivesActionZeroAndOneDraw) {
  const Brain b = Brain::create(1);
  std::uint64_t rng = 12345, expected = 12345;
  nn::xorshift64star(expected);
  const BrainChoice c = b.act(features(3), Mask{}, rng);
  EXPECT_EQ(c.action, 0u);
  EXPECT_EQ(c.value, 0.0f);  // a new value network says 0 everywhere
  EXPECT_EQ(rng, expected);
}

TEST(Brain, ActWithOneAllowedActionAlwaysTakesIt) {
  const Brain b = Brain::create(1);
  std::uint64_t rng = 99;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(b.act(features(i), mask_of({13}), rng).action, 13u);
  }
  EXPECT_EQ(b.act(features(1), mask_of({23}), rng).action, 23u);
}

// Sampling follows the masked policy: each allowed action's frequency is near its probability.
TEST(Brain, ActSamplesTheMaskedPolicy) {
  Brain b = Brain::create(4);
  // Sharpen the policy so the probabilities differ clearly.
  for (std::size_t i = b.policy.wout_at(); i < b.policy.bout_at(); ++i) b.policy.params[i] *= 40;
  const Features f = features(8);
  const Mask m = mask_of({2, 5, 11, 19});
  const auto p = probabilities(b, f, m);
  std::array<int, kBrainActions> counts{};
  std::uint64_t rng = 1;
  const int n = 4000;
  for (int i = 0; i < n; ++i) ++counts[b.act(f, m, rng).action];
  for (std::size_t a = 0; a < kBrainActions; ++a) {
    const double sigma = std::sqrt(n * p[a] * (1 - p[a]));
    EXPECT_NEAR(counts[a], n * p[a], 4 * sigma + 1) << "action " << a;
  }
  std::uint64_t r1 = 77, r2 = 77;
  EXPECT_EQ(b.act(f, m, r1).action, b.act(f, m, r2).action);
}

TEST(Brain, AdvantagesAndReturns) {
  Brain b = Brain::create(1);
  b.gamma = 0.5f;
  b.lambda = 1.0f;
  std::vector<Step> steps(3);
  steps[0].reward = 1.0f, steps[0].value = 0.5f;
  steps[1].reward = 0.0f, steps[1].value = 0.0f;
  steps[2].reward = -1.0f, steps[2].value = 1.0f;
  const auto t = b.advantages(steps, 2.0f);
  // Last: 2*0.5 - 1 - 1 = -1. Middle: -1*0.5 + (1*0.5 + 0 - 0) = 0. First: 0 + (0 + 1 - 0.5).
  EXPECT_EQ(t.advantages, (std::vector<float>{0.5f, 0.0f, -1.0f}));
  EXPECT_EQ(t.returns, (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST(Brain, ShortTrajectoriesDoNotTrain) {
  Brain b = Brain::create(2);
  const Brain before = b;
  auto act3 = [](std::size_t) -> std::uint64_t { return 3; };
  auto reward = [](std::size_t i) { return i % 2 ? 1.0f : -1.0f; };
  b.train(trajectory(7, features(1), act3, reward), 0.0f);
  EXPECT_EQ(b.policy, before.policy);
  EXPECT_EQ(b.value, before.value);
  EXPECT_EQ(b.policy_opt, before.policy_opt);
  EXPECT_EQ(b.updates, 0u);

  b.train(trajectory(8, features(1), act3, reward), 0.0f);
  EXPECT_EQ(b.updates, 1u);
  EXPECT_EQ(b.policy_opt.t, 1);
  EXPECT_EQ(b.value_opt.t, 1);
  EXPECT_NE(b.policy, before.policy);
  EXPECT_NE(b.value, before.value);
}

// Rewarded actions become likelier, punished ones rarer, and the value follows the returns.
TEST(Brain, TrainingMovesPolicyAndValueTheRightWay) {
  Brain b = Brain::create(5);
  const Features f = features(21);
  const auto p0 = probabilities(b, f, all_allowed());
  auto alternate = [](std::size_t i) -> std::uint64_t { return i % 2 ? 5 : 3; };
  auto reward = [](std::size_t i) { return i % 2 ? -1.0f : 1.0f; };
  for (int round = 0; round < 20; ++round) {
    std::vector<Step> steps = trajectory(16, f, alternate, reward);
    std::uint64_t rng = 1;
    for (Step& s : steps) s.value = b.act(s.features, s.mask, rng).value;
    b.train(std::move(steps), 0.0f);
  }
  const auto p1 = probabilities(b, f, all_allowed());
  EXPECT_GT(p1[3], p0[3] * 1.2f);
  EXPECT_LT(p1[5], p0[5] / 1.2f);
  EXPECT_EQ(b.updates, 20u);

  Brain v = Brain::create(5);
  auto act0 = [](std::size_t) -> std::uint64_t { return 0; };
  auto plus = [](std::size_t) { return 1.0f; };
  for (int round = 0; round < 20; ++round) v.train(trajectory(8, f, act0, plus), 0.0f);
  std::uint64_t rng = 1;
  EXPECT_GT(v.act(f, all_allowed(), rng).value, 0.5f);
}

// Equal advantages normalise to 0: the policy then moves only through the entropy bonus.
TEST(Brain, EqualAdvantagesLeaveOnlyEntropyAndValueTerms) {
  Brain b = Brain::create(9);
  // Sharpen the policy so that its entropy has room to grow.
  for (std::size_t i = b.policy.wout_at(); i < b.policy.bout_at(); ++i) b.policy.params[i] *= 40;
  b.gamma = 0.0f;  // every advantage is then reward - recorded value = 1
  const Features f = features(4);
  auto act2 = [](std::size_t) -> std::uint64_t { return 2; };
  auto plus = [](std::size_t) { return 1.0f; };

  Brain plain = b;
  plain.entropy_coef = 0.0f;
  plain.train(trajectory(8, f, act2, plus), 0.0f);
  EXPECT_EQ(plain.policy, b.policy);
  EXPECT_NE(plain.value, b.value);

  const float h0 = entropy(probabilities(b, f, all_allowed()));
  b.train(trajectory(8, f, act2, plus), 0.0f);
  EXPECT_GT(entropy(probabilities(b, f, all_allowed())), h0);
}

// With nothing to learn from the advantages and no entropy bonus, the divergence penalty alone
// pulls the policy toward its anchor.
TEST(Brain, DivergencePenaltyPullsTowardTheAnchor) {
  Brain sharp = Brain::create(9);
  for (std::size_t i = sharp.policy.wout_at(); i < sharp.policy.bout_at(); ++i) {
    sharp.policy.params[i] *= 40;
  }
  Brain b = Brain::fine_tune(std::move(sharp), Brain::create(50).policy);
  b.gamma = 0.0f;
  b.entropy_coef = 0.0f;
  b.policy_lr = 0.001f;
  const Features f = features(4);
  auto act2 = [](std::size_t) -> std::uint64_t { return 2; };
  auto plus = [](std::size_t) { return 1.0f; };
  const std::vector<StepSample> at_f = {{f, all_allowed()}};
  const float before = b.anchor_divergence(at_f);
  b.train(trajectory(8, f, act2, plus), 0.0f);
  EXPECT_LT(b.anchor_divergence(at_f), before * 0.9f);
}

// An update that leaves a non-finite parameter is undone; it still counts and the moments stay.
TEST(Brain, NonFiniteUpdateIsUndone) {
  Brain b = Brain::create(3);
  b.policy_lr = std::numeric_limits<float>::infinity();
  const Brain before = b;
  auto alternate = [](std::size_t i) -> std::uint64_t { return i % 3; };
  auto reward = [](std::size_t i) { return static_cast<float>(i % 4); };
  b.train(trajectory(10, features(2), alternate, reward), 0.0f);
  EXPECT_EQ(b.policy, before.policy);
  EXPECT_EQ(b.value, before.value);
  EXPECT_EQ(b.updates, 1u);
  EXPECT_EQ(b.policy_opt.t, 1);
  EXPECT_NE(b.policy_opt, before.policy_opt);
}

TEST(Brain, FineTuneAnchorsAndResetsTheOptimisers) {
  Brain b = Brain::create(3);
  b.games = 4;
  auto act1 = [](std::size_t) -> std::uint64_t { return 1; };
  auto reward = [](std::size_t i) { return i % 2 ? 1.0f : 0.0f; };
  b.train(trajectory(8, features(5), act1, reward), 0.0f);
  const Brain trained = b;

  const Brain t = Brain::fine_tune(std::move(b), trained.policy);
  EXPECT_EQ(t.policy, trained.policy);
  EXPECT_EQ(t.value, trained.value);
  ASSERT_TRUE(t.anchor);
  EXPECT_EQ(*t.anchor, trained.policy);
  EXPECT_EQ(t.policy_opt, Adam::create(kPolicyParams));
  EXPECT_EQ(t.value_opt, Adam::create(kValueParams));
  EXPECT_EQ(t.entropy_coef, 0.005f);
  EXPECT_EQ(t.policy_lr, 0.00002f);
  EXPECT_EQ(t.value_lr, 0.0002f);
  EXPECT_EQ(t.anchor_coef, 0.2f);
  EXPECT_EQ(t.games, 4u);
  EXPECT_EQ(t.updates, 1u);
  EXPECT_EQ(t.anchor_divergence(samples(6)), 0.0f);
}

TEST(Brain, DriftGuard) {
  const auto s = samples(6);
  Brain free = Brain::create(3);
  const Brain untouched = free;
  free.limit_drift(s, -1.0f);  // no anchor: never changes anything
  EXPECT_EQ(free.policy, untouched.policy);
  EXPECT_EQ(free.anchor_divergence(s), 0.0f);

  Brain b = Brain::fine_tune(Brain::create(3), Brain::create(50).policy);
  EXPECT_EQ(b.anchor_divergence({}), 0.0f);
  const float d = b.anchor_divergence(s);
  ASSERT_GT(d, 0.0f);
  const Mlp before = b.policy;
  b.limit_drift(s, d);  // at the threshold: kept
  EXPECT_EQ(b.policy, before);

  b.limit_drift(s, d / 2);  // beyond it: halfway back to the anchor
  for (std::size_t i = 0; i < before.params.size(); ++i) {
    const float a = b.anchor->params[i];
    ASSERT_EQ(b.policy.params[i], a + (before.params[i] - a) * 0.5f) << i;
  }
  EXPECT_LT(b.anchor_divergence(s), d);
}

}  // namespace
}  // namespace qv

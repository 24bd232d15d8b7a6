// The network: generator, layout and initialisation, forward and backward passes, Adam, softmax.
#include "qv_brain/nn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace qv {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> random_vector(std::size_t n, std::uint64_t seed, float scale) {
  std::uint64_t s = seed | 1;
  std::vector<float> v(n);
  for (float& x : v) x = (nn::unit_f32(s) * 2.0f - 1.0f) * scale;
  return v;
}

TEST(NnGenerator, Xorshift64StarFromStateOne) {
  std::uint64_t s = 1;
  EXPECT_EQ(nn::xorshift64star(s), 0x47E4CE4B896CDD1DULL);
  EXPECT_EQ(s, 0x2000001ULL);
  EXPECT_EQ(nn::xorshift64star(s), 0xABCFA6A8E079651DULL);
  s = 1;
  EXPECT_FLOAT_EQ(nn::unit_f32(s), 0.28083503246307373f);
  EXPECT_EQ(nn::unit_f32(s), static_cast<float>(0xABCFA6A8E079651DULL >> 40) / 16777216.0f);
}

TEST(NnInit, ShapesOfThePolicyAndValueNetworks) {
  EXPECT_EQ(Mlp::param_count(128, 64, 64, 24), 14041u);
  EXPECT_EQ(Mlp::param_count(128, 64, 64, 0), 12481u);
  const Mlp policy = Mlp::create(128, 64, 64, 24, 7);
  EXPECT_EQ(policy.params.size(), 14041u);
  EXPECT_EQ(policy.forward(std::vector<float>(128, 0.5f)).outputs.size(), 25u);
  EXPECT_EQ(Mlp::create(128, 64, 64, 0, 7).params.size(), 12481u);
}

TEST(NnInit, SeedsDecideTheNetworkUpToTheirLowestBit) {
  EXPECT_EQ(Mlp::create(128, 64, 64, 24, 42), Mlp::create(128, 64, 64, 24, 42));
  EXPECT_EQ(Mlp::create(128, 64, 64, 24, 0), Mlp::create(128, 64, 64, 24, 1));
  EXPECT_NE(Mlp::create(128, 64, 64, 24, 1), Mlp::create(128, 64, 64, 24, 2));
}

// Hidden weights fill their Xavier range, action weights 0.05 of theirs; biases and the value row
// stay zero. The first weight is the first generator draw.
TEST(NnInit, WeightRangesAndZeroBlocks) {
  const Mlp m = Mlp::create(128, 64, 64, 24, 1);
  auto max_abs = [&](std::size_t from, std::size_t to) {
    float a = 0.0f;
    for (std::size_t i = from; i < to; ++i) a = std::max(a, std::fabs(m.params[i]));
    return a;
  };
  const float l1 = std::sqrt(6.0f / 192.0f), l2 = std::sqrt(6.0f / 128.0f);
  const float l3 = std::sqrt(6.0f / 88.0f) * 0.05f;
  EXPECT_LE(max_abs(0, m.b1_at()), l1);
  EXPECT_GT(max_abs(0, m.b1_at()), 0.95f * l1);
  EXPECT_LE(max_abs(m.w2_at(), m.b2_at()), l2);
  EXPECT_GT(max_abs(m.w2_at(), m.b2_at()), 0.95f * l2);
  EXPECT_LE(max_abs(m.wout_at(), m.wout_at() + 24 * 64), l3);
  EXPECT_GT(max_abs(m.wout_at(), m.wout_at() + 24 * 64), 0.95f * l3);
  EXPECT_EQ(max_abs(m.b1_at(), m.w2_at()), 0.0f);
  EXPECT_EQ(max_abs(m.b2_at(), m.wout_at()), 0.0f);
  EXPECT_EQ(max_abs(m.wout_at() + 24 * 64, m.params.size()), 0.0f);  // value row, all biases

  std::uint64_t s = 1;
  EXPECT_EQ(m.params[0], (nn::unit_f32(s) * 2.0f - 1.0f) * l1);
}

TEST(NnForward, NewNetworkHasZeroValueAndSmallScores) {
  const Mlp policy = Mlp::create(128, 64, 64, 24, 3);
  const Mlp value = Mlp::create(128, 64, 64, 0, 3);
  for (std::uint64_t seed = 1; seed < 20; ++seed) {
    const auto x = random_vector(128, seed, 3.0f);
    EXPECT_EQ(value.forward(x).outputs, std::vector<float>{0.0f});
    const auto f = policy.forward(x);
    EXPECT_EQ(f.outputs[24], 0.0f);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_LT(std::fabs(f.outputs[i]), 0.25f);
  }
}

// 2 inputs, 2 and 1 hidden units, 1 action: every weight distinct, so a transposed index shows.
Mlp tiny() {
  Mlp m{{}, 2, 2, 1, 1};
  m.params = {
      0.5f, -1.0f,   // W1 row of hidden unit 0: from input 0, input 1
      0.25f, 2.0f,   // W1 row of hidden unit 1
      0.1f, -0.2f,   // b1
      1.5f, -0.5f,   // W2 (one unit, from h1[0], h1[1])
      0.3f,          // b2
      2.0f,          // action-score row
      -3.0f,         // value row
      0.7f, 0.05f,   // output biases: action, value
  };
  EXPECT_EQ(m.params.size(), Mlp::param_count(2, 2, 1, 1));
  return m;
}

TEST(NnForward, TinyKnownNetwork) {
  const Mlp m = tiny();
  const auto f = m.forward(std::vector<float>{1.0f, 0.5f});
  const float h10 = std::tanh(0.5f * 1.0f + -1.0f * 0.5f + 0.1f);  // tanh(0.1)
  const float h11 = std::tanh(0.25f * 1.0f + 2.0f * 0.5f + -0.2f);  // tanh(1.05)
  const float h2 = std::tanh(1.5f * h10 + -0.5f * h11 + 0.3f);
  EXPECT_FLOAT_EQ(f.h1[0], h10);
  EXPECT_FLOAT_EQ(f.h1[1], h11);
  EXPECT_FLOAT_EQ(f.h2[0], h2);
  EXPECT_FLOAT_EQ(f.outputs[0], 2.0f * h2 + 0.7f);
  EXPECT_FLOAT_EQ(f.outputs[1], -3.0f * h2 + 0.05f);
  EXPECT_NEAR(f.outputs[0], 0.817064f, 1e-5f);  // computed apart, in double precision
  EXPECT_NEAR(f.outputs[1], -0.125596f, 1e-5f);
}

TEST(NnForward, InputBeyondTheWidthIsIgnoredAndShortInputStops) {
  const Mlp m = tiny();
  EXPECT_EQ(m.forward(std::vector<float>{1.0f, 0.5f, 99.0f}).outputs,
            m.forward(std::vector<float>{1.0f, 0.5f}).outputs);
  EXPECT_EQ(m.forward(std::vector<float>{1.0f}).outputs,
            m.forward(std::vector<float>{1.0f, 0.0f}).outputs);
}

// The analytic gradient of L = sum(c_i * y_i) against central differences, for every parameter.
TEST(NnBackward, MatchesFiniteDifferences) {
  Mlp m{random_vector(Mlp::param_count(5, 4, 3, 2), 11, 0.8f), 5, 4, 3, 2};
  const auto x = random_vector(5, 12, 1.0f);
  const std::vector<float> c = {0.7f, -1.3f, 0.4f};
  auto loss = [&](const Mlp& net) {
    const auto y = net.forward(x).outputs;
    double l = 0;
    for (std::size_t i = 0; i < c.size(); ++i) l += double{c[i]} * y[i];
    return l;
  };
  std::vector<float> g(m.params.size(), 0.0f);
  m.backward(m.forward(x), c, g);
  for (std::size_t i = 0; i < m.params.size(); ++i) {
    const float eps = 1e-2f;
    Mlp up = m, down = m;
    up.params[i] += eps;
    down.params[i] -= eps;
    const double numeric = (loss(up) - loss(down)) / (up.params[i] - down.params[i]);
    EXPECT_NEAR(g[i], numeric, 2e-3 + 1e-2 * std::fabs(numeric)) << "parameter " << i;
  }

  // A second call accumulates.
  std::vector<float> twice = g;
  m.backward(m.forward(x), c, twice);
  for (std::size_t i = 0; i < g.size(); ++i) EXPECT_FLOAT_EQ(twice[i], 2.0f * g[i]);
}

// With NaN activations, an output whose gradient is exactly zero contributes nothing, while a NaN
// gradient is propagated rather than skipped.
TEST(NnBackward, ExactZeroOutputGradientsAreSkipped) {
  const Mlp m = tiny();
  const auto f = m.forward(std::vector<float>{kNaN, 0.0f});
  std::vector<float> g(m.params.size(), 0.0f);
  m.backward(f, std::vector<float>{0.0f, 1.0f}, g);
  EXPECT_EQ(g[m.wout_at()], 0.0f);      // action row: skipped
  EXPECT_EQ(g[m.bout_at()], 0.0f);
  EXPECT_TRUE(std::isnan(g[m.wout_at() + 1]));  // value row: h2 is NaN
  EXPECT_EQ(g[m.bout_at() + 1], 1.0f);

  std::vector<float> h(m.params.size(), 0.0f);
  m.backward(m.forward(std::vector<float>{1.0f, 0.5f}), std::vector<float>{kNaN, 0.0f}, h);
  EXPECT_TRUE(std::isnan(h[m.bout_at()]));
}

TEST(NnAdam, NonFiniteGradientChangesNothing) {
  for (const float bad : {kInf, -kInf, kNaN}) {
    Adam a = Adam::create(3);
    std::vector<float> p = {1.0f, 2.0f, 3.0f};
    a.step(p, std::vector<float>{0.1f, -0.2f, 0.3f}, 0.01f, 0.5f);
    const Adam before = a;
    const auto params_before = p;
    a.step(p, std::vector<float>{0.1f, bad, 0.3f}, 0.01f, 0.5f);
    EXPECT_EQ(a, before);
    EXPECT_EQ(a.t, 1);
    EXPECT_EQ(p, params_before);
  }
}

// Bias correction makes the first step about lr against each gradient's sign, whatever its size.
TEST(NnAdam, FirstStepMovesEachParameterByTheLearningRate) {
  Adam a = Adam::create(5);
  std::vector<float> p(5, 0.0f);
  const std::vector<float> g = {0.3f, -0.001f, 0.0f, -0.2f, 0.05f};
  a.step(p, g, 0.01f, 100.0f);
  EXPECT_EQ(a.t, 1);
  for (std::size_t i = 0; i < g.size(); ++i) {
    const float expected = g[i] > 0 ? -0.01f : g[i] < 0 ? 0.01f : 0.0f;
    EXPECT_NEAR(p[i], expected, 1e-5f) << i;
  }
}

// A gradient of twice the norm limit is halved before the moments see it.
TEST(NnAdam, ClipsTheGradientNorm) {
  const std::vector<float> g = {3.0f, -4.0f};  // norm 5
  Adam clipped = Adam::create(2), plain = Adam::create(2);
  std::vector<float> pc = {1.0f, 1.0f}, pp = pc;
  clipped.step(pc, g, 0.01f, 2.5f);
  plain.step(pp, std::vector<float>{1.5f, -2.0f}, 0.01f, 1000.0f);
  EXPECT_EQ(clipped, plain);
  EXPECT_EQ(pc, pp);
  EXPECT_FLOAT_EQ(clipped.m[0], 1.5f * 0.100000024f);
}

TEST(NnSoftmax, DistributionsAndFallbacks) {
  std::vector<float> scores(24, 0.0f);
  std::vector<std::uint8_t> none(24, 0);
  EXPECT_EQ(nn::masked_softmax(scores, none), std::vector<float>(24, 0.0f));

  // One allowed entry gets everything, whatever its score.
  for (const float s : {0.0f, -1e30f, 1e30f, kInf, -kInf, kNaN}) {
    std::vector<std::uint8_t> one(24, 0);
    one[7] = 1;
    scores[7] = s;
    const auto p = nn::masked_softmax(scores, one);
    ASSERT_EQ(p.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(p[i], i == 7 ? 1.0f : 0.0f) << s;
  }

  // An overflowing score falls back to uniform over the allowed entries.
  std::vector<std::uint8_t> three(24, 0);
  three[1] = three[4] = three[20] = 1;
  scores.assign(24, 0.0f);
  scores[4] = kInf;
  auto p = nn::masked_softmax(scores, three);
  EXPECT_FLOAT_EQ(p[1], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(p[4], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(p[20], 1.0f / 3.0f);
  EXPECT_EQ(p[0], 0.0f);

  // The ordinary case: forbidden entries are 0 however large their scores.
  scores.assign(24, 50.0f);
  scores[1] = 0.0f;
  scores[4] = std::log(3.0f);
  scores[20] = -1000.0f;
  p = nn::masked_softmax(scores, three);
  EXPECT_FLOAT_EQ(p[1], 0.25f);
  EXPECT_FLOAT_EQ(p[4], 0.75f);
  EXPECT_EQ(p[20], 0.0f);
  EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0f), 1.0f, 1e-6f);
  for (std::size_t i = 0; i < 24; ++i) {
    if (three[i] == 0) {
      EXPECT_EQ(p[i], 0.0f) << i;
    }
  }
}

TEST(NnSoftmax, LengthsFollowTheShorterInputOrTheMask) {
  const std::vector<std::uint8_t> mask = {1, 1, 1};
  EXPECT_EQ(nn::masked_softmax(std::vector<float>{0.0f, 0.0f}, mask).size(), 2u);
  EXPECT_EQ(nn::masked_softmax(std::vector<float>{0.0f, 0.0f, 0.0f, 9.0f}, mask).size(), 3u);
  // Nothing allowed among the scores present: uniform over the whole mask.
  EXPECT_EQ(nn::masked_softmax(std::vector<float>{0.0f}, std::vector<std::uint8_t>{0, 1, 1}),
            (std::vector<float>{0.0f, 0.5f, 0.5f}));
  EXPECT_TRUE(nn::masked_softmax({}, {}).empty());
}

}  // namespace
}  // namespace qv

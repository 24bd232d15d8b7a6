// Network initialisation, forward and backward passes, Adam and the masked softmax.
//
// Summation orders and the order of operations are fixed on purpose: the same seeds and inputs
// must give bit-identical networks on every run, so that a stored brain and a test expectation
// mean the same thing everywhere.
#include "qv_brain/nn.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Runs and trains a small tanh network whose weights and biases sit in one flat array. forward()
// keeps the activations that backward() needs to add gradients into a caller's buffer, and
// Adam::step() then moves the parameters with moments it carries from call to call. The offset
// helpers and param_count() describe the same layout, so they must change together. Random numbers
// come from a caller-held state, which makes the order of draws part of the result.
constexpr float kBeta1 = 0.9f;
constexpr float kBeta2 = 0.999f;
// Formed in f32 (0.100000024 and 0.0009999871), not as the decimal constants.
constexpr float kOneMinusBeta1 = 1.0f - kBeta1;
constexpr float kOneMinusBeta2 = 1.0f - kBeta2;
constexpr float kEpsilon = 1e-8f;

}  // namespace

// Each layer has one weight per sender and receiver plus one bias per receiver; the extra output
// row is the value head. For 128, 64, 64, 24 this gives 8192 + 64 + 4096 + 64 + 1600 + 25 = 14041.
std::size_t Mlp::param_count(std::size_t in, std::size_t h1, std::size_t h2, std::size_t out) {
  return in * h1 + h1 + h1 * h2 + h2 + (out + 1) * h2 + (out + 1);
}

Mlp Mlp::create(std::size_t in, std::size_t h1, std::size_t h2, std::size_t out,
                std::uint64_t seed) {
  Mlp m{std::vector<float>(param_count(in, h1, h2, out), 0.0f), in, h1, h2, out};
  // The generator would stay at 0 forever if started there, so the lowest bit is forced on.
  std::uint64_t state = seed | 1;
  // The calls below share one state, so reordering them changes the network for a given seed.
  // Biases and the value row are not filled and draw nothing.
  auto fill = [&](std::size_t from, std::size_t count, float limit) {
    for (std::size_t i = 0; i < count; ++i) {
      const float u = nn::unit_f32(state);
      m.params[from + i] = (u * 2.0f - 1.0f) * limit;
    }
  };
  fill(0, h1 * in, std::sqrt(6.0f / static_cast<float>(in + h1)));
  fill(m.w2_at(), h2 * h1, std::sqrt(6.0f / static_cast<float>(h1 + h2)));
  // Small action scores: a new policy should be close to uniform, not confidently random.
  fill(m.wout_at(), out * h2, std::sqrt(6.0f / static_cast<float>(h2 + out)) * 0.05f);
  return m;
}

ForwardPass Mlp::forward(std::span<const float> input) const {
  assert(params.size() == param_count(inputs, hidden1, hidden2, outputs));
  ForwardPass f;
  f.input.assign(input.begin(), input.end());
  f.h1.resize(hidden1);
  f.h2.resize(hidden2);
  f.outputs.resize(outputs + 1);
  // A short input acts as if padded with zeros, and surplus entries are ignored.
  const std::size_t n = std::min(input.size(), inputs);
  for (std::size_t j = 0; j < hidden1; ++j) {
    const float* w = params.data() + j * inputs;
    float a = 0.0f;
    for (std::size_t k = 0; k < n; ++k) a += w[k] * input[k];
    f.h1[j] = std::tanh(a + params[b1_at() + j]);
  }
  for (std::size_t j = 0; j < hidden2; ++j) {
    const float* w = params.data() + w2_at() + j * hidden1;
    float a = 0.0f;
    for (std::size_t k = 0; k < hidden1; ++k) a += w[k] * f.h1[k];
    f.h2[j] = std::tanh(a + params[b2_at() + j]);
  }
  // The bound is inclusive to reach the value row. Outputs stay linear, unlike the hidden units,
  // so scores and value are not confined to -1..1.
  for (std::size_t i = 0; i <= outputs; ++i) {
    const float* w = params.data() + wout_at() + i * hidden2;
    float a = 0.0f;
    for (std::size_t k = 0; k < hidden2; ++k) a += w[k] * f.h2[k];
    f.outputs[i] = a + params[bout_at() + i];
  }
  return f;
}

// Exact zeros are skipped (a NaN is not): with finite activations that changes nothing, and it
// spares the whole row for the 24 masked-out or untrained outputs of a typical policy step.
void Mlp::backward(const ForwardPass& pass, std::span<const float> dout,
                   std::span<float> grad) const {
  // Gradients are added, never cleared, so the caller zeroes grad once and then sums over many
  // steps.
  assert(grad.size() == params.size());
  assert(pass.h1.size() == hidden1 && pass.h2.size() == hidden2);
  std::vector<float> dh2(hidden2, 0.0f);
  std::vector<float> dh1(hidden1, 0.0f);
  for (std::size_t i = 0; i <= outputs && i < dout.size(); ++i) {
    const float d = dout[i];
    if (d == 0.0f) continue;
    const std::size_t row = wout_at() + i * hidden2;
    for (std::size_t k = 0; k < hidden2; ++k) {
      grad[row + k] += pass.h2[k] * d;
      dh2[k] += params[row + k] * d;
    }
    grad[bout_at() + i] += d;
  }
  for (std::size_t j = 0; j < hidden2; ++j) {
    // The slope of tanh is 1 - h * h, taken from the stored activation: h = 0.5 gives 0.75, and a
    // saturated unit near 1 passes almost nothing back.
    const float z = (1.0f - pass.h2[j] * pass.h2[j]) * dh2[j];
    if (z == 0.0f) continue;
    const std::size_t row = w2_at() + j * hidden1;
    for (std::size_t k = 0; k < hidden1; ++k) {
      grad[row + k] += pass.h1[k] * z;
      dh1[k] += params[row + k] * z;
    }
    grad[b2_at() + j] += z;
  }
  const std::size_t n = std::min(pass.input.size(), inputs);
  for (std::size_t j = 0; j < hidden1; ++j) {
    const float z = (1.0f - pass.h1[j] * pass.h1[j]) * dh1[j];
    if (z == 0.0f) continue;
    const std::size_t row = j * inputs;
    for (std::size_t k = 0; k < n; ++k) grad[row + k] += pass.input[k] * z;
    grad[b1_at() + j] += z;
  }
}

Adam Adam::create(std::size_t n) {
  return Adam{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f), 0};
}

void Adam::step(std::span<float> params, std::span<const float> grad, float lr, float max_norm) {
  float sum = 0.0f;
  // Squares can overflow to infinity even when every entry is finite; such a gradient is dropped
  // below as well.
  for (const float g : grad) sum += g * g;
  const float norm = std::sqrt(sum);
  if (!std::isfinite(norm)) return;
  t += 1;
  // Undoes the pull of the zero-initialised moments. At t = 1, m is about 0.1 * q and c1 about
  // 0.1, so their quotient is about q. Counting t up first keeps both divisors above zero.
  const float c1 = 1.0f - std::pow(kBeta1, static_cast<float>(t));
  const float c2 = 1.0f - std::pow(kBeta2, static_cast<float>(t));
  // A norm of 2 against a limit of 0.5 scales every entry by 0.25, which keeps the direction.
  const float scale = norm > max_norm ? max_norm / norm : 1.0f;
  const std::size_t n = std::min({params.size(), grad.size(), m.size(), v.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const float q = grad[i] * scale;
    m[i] = m[i] * kBeta1 + q * kOneMinusBeta1;
    v[i] = v[i] * kBeta2 + q * kOneMinusBeta2 * q;
    params[i] -= (m[i] / c1) * lr / (std::sqrt(v[i] / c2) + kEpsilon);
  }
}

namespace nn {

std::uint64_t xorshift64star(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

float unit_f32(std::uint64_t& state) {
  // The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and rounding never
  // yields 1.
  return static_cast<float>(xorshift64star(state) >> 40) * 0x1p-24f;
}

std::vector<float> masked_softmax(std::span<const float> scores,
                                  std::span<const std::uint8_t> mask) {
  const std::size_t n = std::min(scores.size(), mask.size());
  float max = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i] != 0 && scores[i] > max) max = scores[i];
  }
  std::vector<float> e(n, 0.0f);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // Subtracting the maximum keeps exp() from overflowing: scores 1000 and 999 become 1 and
    // 0.368, then about 0.731 and 0.269 after division.
    if (mask[i] != 0) e[i] = std::exp(scores[i] - max);
    sum += e[i];
  }
  // A NaN among the allowed scores reaches the sum and fails this test, as does an infinite
  // maximum, where infinity minus itself is NaN.
  if (sum > 0.0f && std::isfinite(sum)) {
    for (float& x : e) x /= sum;
    return e;
  }
  const auto allowed = static_cast<std::size_t>(std::count_if(
      mask.begin(), mask.end(), [](std::uint8_t b) { return b != 0; }));
  const float share = 1.0f / static_cast<float>(std::max<std::size_t>(allowed, 1));
  std::vector<float> uniform(mask.size(), 0.0f);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != 0) uniform[i] = share;
  }
  return uniform;
}

}  // namespace nn
}  // namespace qv

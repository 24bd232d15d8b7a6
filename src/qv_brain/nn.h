// The neural player's numerical core: a two-hidden-layer tanh network in one flat f32 array, its
// forward and backward passes, the Adam optimiser and the masked softmax over allowed actions.
//
// This code runs outside the lockstep simulation, so it may use floating point; it is still fully
// deterministic for given inputs and seeds (fixed summation order, no fused multiply-add, no
// threads), which keeps training runs and tests reproducible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// Everything backward needs from a forward pass.
struct ForwardPass {
  std::vector<float> input;  // as given (only the first `inputs` entries were used)
  std::vector<float> h1;
  std::vector<float> h2;
  std::vector<float> outputs;  // action scores, then the value
};

// Parameter layout of `params`, row-major with one row per receiving unit:
//   W1 (hidden1 x inputs), b1, W2 (hidden2 x hidden1), b2,
//   Wout ((outputs + 1) x hidden2), bout (outputs + 1).
// Output rows 0..outputs-1 are action scores; the last row is the value head. The weights file
// stores `params` verbatim, so this layout is a file format.
struct Mlp {
  std::vector<float> params;
  std::size_t inputs = 0;
  std::size_t hidden1 = 0;
  std::size_t hidden2 = 0;
  std::size_t outputs = 0;  // action scores; the value output comes on top

  static std::size_t param_count(std::size_t in, std::size_t h1, std::size_t h2, std::size_t out);
  // Xavier-uniform hidden weights and action scores at 0.05 of their Xavier range, so a new
  // network starts close to uniform over actions; biases and the value row start at 0. Seeds that
  // differ only in their lowest bit give the same network.
  static Mlp create(std::size_t in, std::size_t h1, std::size_t h2, std::size_t out,
                    std::uint64_t seed);

  // Offsets of the blocks in `params`.
  std::size_t b1_at() const { return hidden1 * inputs; }
  std::size_t w2_at() const { return b1_at() + hidden1; }
  std::size_t b2_at() const { return w2_at() + hidden2 * hidden1; }
  std::size_t wout_at() const { return b2_at() + hidden2; }
  std::size_t bout_at() const { return wout_at() + (outputs + 1) * hidden2; }

  ForwardPass forward(std::span<const float> input) const;
  // Adds d(loss)/d(params) into `grad` (same length as `params`). `dout` holds d(loss)/d(output)
  // for the outputs + 1 outputs; `pass` must come from this network's forward of a full-width
  // input. Missing trailing entries of either are treated as zero.
  void backward(const ForwardPass& pass, std::span<const float> dout,
                std::span<float> grad) const;

  friend bool operator==(const Mlp&, const Mlp&) = default;
};

struct Adam {
  std::vector<float> m;
  std::vector<float> v;
  std::int32_t t = 0;

  static Adam create(std::size_t n);
  // One step with the gradient scaled down to `max_norm` when longer. A gradient whose norm is
  // not finite is dropped whole (state and parameters untouched): one bad trajectory must not
  // poison the moments for every later update.
  void step(std::span<float> params, std::span<const float> grad, float lr, float max_norm);

  friend bool operator==(const Adam&, const Adam&) = default;
};

namespace nn {

// xorshift64*: advances `state` (which must not be 0) and returns the output.
std::uint64_t xorshift64star(std::uint64_t& state);
// A uniform f32 in [0, 1) with 24 random bits, from one generator step.
float unit_f32(std::uint64_t& state);

// Probabilities over the first min(scores, mask) entries, mask byte non-zero = allowed. When no
// proper distribution can be formed (nothing allowed there, overflow, NaN) the result has one
// entry per mask byte, uniform over the allowed ones (all zero when none is allowed).
std::vector<float> masked_softmax(std::span<const float> scores,
                                  std::span<const std::uint8_t> mask);

}  // namespace nn
}  // namespace qv

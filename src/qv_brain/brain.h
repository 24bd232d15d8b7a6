// Brain: the learning policy of the neural computer player. It picks one of the bots' actions from
// an observation and learns from the decisions they record (actor-critic with generalised
// advantage estimates, an entropy bonus and a pull toward a fixed anchor policy).
//
// One brain serves every neural seat of a match, on the main thread only. Only the two parameter
// arrays and the two counters outlive a match (see weights.h); optimiser states, the anchor and
// the learning settings are rebuilt whenever a brain is made or loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qv_brain/nn.h"

namespace qv {

inline constexpr std::size_t kBrainFeatures = 128;
inline constexpr std::size_t kBrainHidden = 64;
inline constexpr std::size_t kBrainActions = 24;
inline constexpr std::size_t kPolicyParams = 14041;
inline constexpr std::size_t kValueParams = 12481;
// Bytes of a weights image: 28 of header and counters, then every parameter as an f32.
inline constexpr std::size_t kBrainImageBytes = 28 + 4 * (kPolicyParams + kValueParams);

// One recorded decision of a bot.
struct Step {
  std::array<float, kBrainFeatures> features{};
  std::array<std::uint8_t, kBrainActions> mask{};  // 1 allowed, 0 forbidden
  std::uint64_t action = 0;  // the action carried out, 0..23
  float reward = 0.0f;
  float value = 0.0f;  // the value estimate act() gave at the time
};

// What the drift guard needs of a step.
struct StepSample {
  std::array<float, kBrainFeatures> features{};
  std::array<std::uint8_t, kBrainActions> mask{};
};

struct BrainChoice {
  std::uint64_t action = 0;
  float value = 0.0f;
};

struct Brain {
  Mlp policy;  // 128-64-64-24; its own value row exists but is never read or trained
  Mlp value;   // 128-64-64-0: the value head is its only output
  Adam policy_opt;
  Adam value_opt;
  std::optional<Mlp> anchor;
  float gamma = 0.995f;
  float lambda = 0.95f;
  float entropy_coef = 0.01f;
  float policy_lr = 0.0003f;
  float value_lr = 0.001f;
  float max_grad_norm = 0.5f;  // the value network's limit is four times this
  float anchor_coef = 0.0f;
  std::uint32_t games = 0;    // matches with neural bots played to their end
  std::uint32_t updates = 0;  // gradient updates applied, undone ones included

  // Trajectories shorter than this do not train: their advantages are too noisy to normalise.
  static constexpr std::size_t kMinSteps = 8;

  // A fresh brain: the value network is seeded with seed ^ 0xABCD so the two nets differ.
  static Brain create(std::uint64_t seed);
  // The brain set up for careful in-match learning: anchored to a copy of `reference`, slower
  // rates, smaller entropy bonus, fresh optimiser states. Networks and counters are kept.
  static Brain fine_tune(Brain brain, const Mlp& reference);

  // Samples an action from the masked policy with one step of the caller's generator (the bot's
  // own), and returns it with the value estimate. A draw that lands on a forbidden action, or a
  // mask that allows nothing, gives action 0.
  BrainChoice act(std::span<const float> features, std::span<const std::uint8_t> mask,
                  std::uint64_t& rng) const;

  // One update from one trajectory in decision order; `bootstrap` is the value of the state after
  // the last step (0 when the match is over for that bot).
  void train(std::vector<Step> steps, float bootstrap);

  // Generalised advantage estimates and returns (advantage + recorded value), per step.
  struct Targets {
    std::vector<float> advantages;
    std::vector<float> returns;
  };
  Targets advantages(std::span<const Step> steps, float bootstrap) const;
  // Gradients of the mean policy loss (advantage, entropy, anchor divergence) and of the mean
  // squared value error, for normalised advantages and returns.
  struct Gradients {
    std::vector<float> policy;
    std::vector<float> value;
  };
  Gradients gradients(std::span<const Step> steps, std::span<const float> advantages,
                      std::span<const float> returns) const;
  // One Adam step of each network; undone whole when any parameter becomes non-finite.
  void apply_gradients(const Gradients& g);

  // Mean KL(policy || anchor) over the samples; 0 without samples or anchor.
  float anchor_divergence(std::span<const StepSample> samples) const;
  // When the policy drifted further than `threshold` from the anchor (or the divergence is NaN),
  // moves it halfway back to the anchor.
  void limit_drift(std::span<const StepSample> samples, float threshold);

  // The weights image (weights.h): header, counters, policy then value parameters.
  std::vector<std::uint8_t> to_bytes() const;
  // A brain with the image's parameters and counters and the settings of create(); none for any
  // image of the wrong size, header or with a non-finite parameter.
  static std::optional<Brain> from_bytes(std::span<const std::uint8_t> bytes);
};

}  // namespace qv

// The brain's decisions and its learning update: sampling, advantages, gradients, the guarded
// optimiser step and the drift guard.
#include "qv_brain/brain.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Samples actions from a masked softmax over the policy network's scores and improves both
// networks from recorded trajectories. During play act() gives an action and the value network's
// estimate; train() turns recorded steps into advantages and returns, gradients() turns those into
// parameter gradients, and apply_gradients() takes one Adam step per network or restores both.
// fine_tune() adds an anchor network, which then enters the policy gradient and lets limit_drift()
// pull parameters back. The counts asserted here must match the shapes create() builds, since it
// sizes the optimisers from them.
static_assert(kPolicyParams ==
              kBrainFeatures * kBrainHidden + kBrainHidden + kBrainHidden * kBrainHidden +
                  kBrainHidden + (kBrainActions + 1) * kBrainHidden + (kBrainActions + 1));
// The value network lacks the 24 action rows of 64 weights and a bias each: 14041 - 24 * 65 =
// 12481.
static_assert(kValueParams == kPolicyParams - kBrainActions * (kBrainHidden + 1));

// Floor under ln q: an anchor that rules an action out must not make the divergence infinite.
constexpr float kMinAnchorProb = 1e-8f;
// Below this spread the advantages are treated as equal rather than blown up.
constexpr float kMinAdvantageSd = 1e-4f;

// Leaves out the value that follows the 24 scores. The result points into f.outputs, so a
// temporary pass must be used up within the same full expression, as act() does.
std::span<const float> action_scores(const ForwardPass& f) {
  return std::span<const float>(f.outputs).first(std::min(kBrainActions, f.outputs.size()));
}

bool all_finite(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// KL(p || q) over the first actions with p > 0, q floored.
float divergence(const std::vector<float>& p, const std::vector<float>& q) {
  float kl = 0.0f;
  for (std::size_t i = 0; i < kBrainActions && i < p.size(); ++i) {
    if (!(p[i] > 0.0f)) continue;
    const float qi = i < q.size() ? q[i] : 0.0f;
    // With p = 1 and q = 0 the floor gives ln 1 - ln 1e-8, about 18.4, instead of infinity.
    kl += p[i] * (std::log(p[i]) - std::log(std::fmax(qi, kMinAnchorProb)));
  }
  return kl;
}

}  // namespace

Brain Brain::create(std::uint64_t seed) {
  Brain b;
  b.policy = Mlp::create(kBrainFeatures, kBrainHidden, kBrainHidden, kBrainActions, seed);
  // The constant flips higher bits too, so the two seeds still differ after Mlp::create sets the
  // lowest bit of each.
  b.value = Mlp::create(kBrainFeatures, kBrainHidden, kBrainHidden, 0, seed ^ 0xABCD);
  b.policy_opt = Adam::create(kPolicyParams);
  b.value_opt = Adam::create(kValueParams);
  return b;
}

Brain Brain::fine_tune(Brain brain, const Mlp& reference) {
  brain.anchor = reference;
  brain.gamma = 0.995f;
  brain.lambda = 0.95f;
  brain.entropy_coef = 0.005f;
  brain.policy_lr = 0.00002f;
  brain.value_lr = 0.0002f;
  brain.max_grad_norm = 0.5f;
  brain.anchor_coef = 0.2f;
  brain.policy_opt = Adam::create(brain.policy.params.size());
  brain.value_opt = Adam::create(brain.value.params.size());
  return brain;
}

BrainChoice Brain::act(std::span<const float> features, std::span<const std::uint8_t> mask,
                       std::uint64_t& rng) const {
  const float v = value.forward(features).outputs[0];
  const auto p = nn::masked_softmax(action_scores(policy.forward(features)), mask);
  const float u = nn::unit_f32(rng);
  // Inverse transform over the positive entries; rounding may leave the total just under u, and
  // then the last positive entry takes the draw.
  std::optional<std::size_t> candidate;
  float total = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!(p[i] > 0.0f)) continue;
    total += p[i];
    candidate = i;
    // For p = {0.2, 0, 0.8} and u = 0.5 the total first exceeds u at index 2, which is taken.
    if (u < total) break;
  }
  std::uint64_t action = candidate.value_or(0);
  if (action >= mask.size() || mask[action] == 0) action = 0;
  return {action, v};
}

Brain::Targets Brain::advantages(std::span<const Step> steps, float bootstrap) const {
  const std::size_t n = steps.size();
  Targets t{std::vector<float>(n), std::vector<float>(n)};
  const float decay = lambda * gamma;
  float a = 0.0f;
  // Runs backwards because each advantage builds on the one after it. With the default gamma and
  // lambda, values 0.5 and 0.5, rewards 0 and 1 and bootstrap 0, the last step gets 0.5 and the
  // first 0.5 * 0.94525 + (0.4975 - 0.5) = 0.470125.
  for (std::size_t i = n; i-- > 0;) {
    const float next = i + 1 < n ? steps[i + 1].value : bootstrap;
    a = a * decay + ((next * gamma + steps[i].reward) - steps[i].value);
    t.advantages[i] = a;
    t.returns[i] = a + steps[i].value;
  }
  return t;
}

void Brain::train(std::vector<Step> steps, float bootstrap) {
  const std::size_t n = steps.size();
  if (n < kMinSteps) return;
  Targets t = advantages(steps, bootstrap);
  const float count = static_cast<float>(n);
  float sum = 0.0f;
  for (const float a : t.advantages) sum += a;
  const float mean = sum / count;
  float sq = 0.0f;
  for (const float a : t.advantages) sq += (a - mean) * (a - mean);
  float sd = std::sqrt(sq / count);
  // The negated test also catches a NaN spread. Only the advantages are normalised; the returns
  // keep the scale of the rewards, which the value network has to predict.
  if (!(sd >= kMinAdvantageSd)) sd = kMinAdvantageSd;
  for (float& a : t.advantages) a = (a - mean) / sd;
  apply_gradients(gradients(steps, t.advantages, t.returns));
}

Brain::Gradients Brain::gradients(std::span<const Step> steps, std::span<const float> advantages,
                                  std::span<const float> returns) const {
  Gradients g{std::vector<float>(policy.params.size(), 0.0f),
              std::vector<float>(value.params.size(), 0.0f)};
  const float w = 1.0f / static_cast<float>(steps.size());
  const bool anchored = anchor_coef > 0.0f && anchor.has_value();
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const Step& step = steps[s];
    const float adv = advantages[s];
    const ForwardPass f = policy.forward(step.features);
    const auto p = nn::masked_softmax(action_scores(f), step.mask);
    float plogp = 0.0f;
    for (const float pi : p) {
      if (pi > 0.0f) plogp += pi * std::log(pi);
    }
    // d(loss)/d(score) for the allowed actions; the policy's own value output stays at 0.
    std::array<float, kBrainActions + 1> d{};
    for (std::size_t j = 0; j < kBrainActions && j < p.size(); ++j) {
      if (step.mask[j] == 0) continue;
      const float taken = j == step.action ? 1.0f : 0.0f;
      // Softmax derivative of -adv * ln p(action). With p = 0.25 for the taken action and adv = 2
      // this is -1.5, so descending the gradient raises that score.
      float dj = (p[j] - taken) * adv;
      // Derivative of entropy_coef * sum(p ln p), the negated entropy: descending it flattens the
      // policy. At p = 0 the logarithm would be infinite, hence the test.
      if (p[j] > 0.0f) dj += (std::log(p[j]) - plogp) * (entropy_coef * p[j]);
      d[j] = dj * w;
    }
    if (anchored) {
      const auto q = nn::masked_softmax(action_scores(anchor->forward(step.features)), step.mask);
      const float kl = divergence(p, q);
      for (std::size_t j = 0; j < kBrainActions && j < p.size(); ++j) {
        if (step.mask[j] == 0 || !(p[j] > 0.0f)) continue;
        const float logq = std::log(std::fmax(j < q.size() ? q[j] : 0.0f, kMinAnchorProb));
        // Derivative of the divergence by score j. Subtracting kl makes the terms cancel over the
        // actions, as shifting all scores equally leaves the softmax unchanged.
        d[j] += (std::log(p[j]) - logq - kl) * (anchor_coef * p[j]) * w;
      }
    }
    policy.backward(f, d, g.policy);

    const ForwardPass fv = value.forward(step.features);
    const float dv = (fv.outputs[0] - returns[s]) * w;
    value.backward(fv, std::span<const float>(&dv, 1), g.value);
  }
  return g;
}

void Brain::apply_gradients(const Gradients& g) {
  const std::vector<float> policy_before = policy.params;
  const std::vector<float> value_before = value.params;
  // Each optimiser drops its own step when its gradient norm is not finite, so one network may
  // move while the other stays.
  policy_opt.step(policy.params, g.policy, policy_lr, max_grad_norm);
  value_opt.step(value.params, g.value, value_lr, 4.0f * max_grad_norm);
  // A finite gradient can still overflow a parameter; one poisoned network would make every later
  // decision NaN, so the update is undone. The moments keep their new values.
  if (!all_finite(policy.params) || !all_finite(value.params)) {
    policy.params = policy_before;
    value.params = value_before;
  }
  ++updates;
}

float Brain::anchor_divergence(std::span<const StepSample> samples) const {
  if (samples.empty() || !anchor) return 0.0f;
  float sum = 0.0f;
  for (const StepSample& s : samples) {
    const auto p = nn::masked_softmax(action_scores(policy.forward(s.features)), s.mask);
    const auto q = nn::masked_softmax(action_scores(anchor->forward(s.features)), s.mask);
    sum += divergence(p, q);
  }
  return sum / static_cast<float>(samples.size());
}

void Brain::limit_drift(std::span<const StepSample> samples, float threshold) {
  if (!anchor) return;
  const float d = anchor_divergence(samples);
  if (d <= threshold) return;  // a NaN divergence falls through: pull back
  const std::size_t n = std::min(policy.params.size(), anchor->params.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float a = anchor->params[i];
    // A parameter at 0.6 with its anchor at 0.2 moves to 0.4. The optimiser moments are left as
    // they are.
    policy.params[i] = a + (policy.params[i] - a) * 0.5f;
  }
}

}  // namespace qv

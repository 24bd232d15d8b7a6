// Trimming, the voice effect chains and loudness.
#include "qv_game/voice/post_process.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::voice_engine {
namespace {

// Shapes a mono line of samples in place, from raw synthesis to its final level. finish_line is
// the full path: trim_silence, then the chain apply_effect picks by name, then normalize_loudness,
// then closing silence. The chains are built from second-order filters, delayed copies and one
// envelope-driven gain stage that serves as both compressor and limiter. Filters and envelopes
// start from zero on every call, so no state passes between lines. Delays and filter frequencies
// are converted with kRate, so samples at another rate would come out wrong.
constexpr float kRate = 24000.0f;
constexpr std::size_t kFrame = 480;  // 20 ms
constexpr float kQ = 0.707f;         // as tuned, not exactly 1/sqrt(2)

// The two terms that the three filter designs below share.
struct Angle {
  float cos_w;
  float alpha;
};

Angle angle(float hz, float q) {
  const float w0 = 2.0f * std::numbers::pi_v<float> * hz / kRate;
  return {std::cos(w0), std::sin(w0) / (2.0f * q)};
}

// Dividing everything by a0 lets run_filter leave that coefficient out.
Biquad normalised(float b0, float b1, float b2, float a0, float a1, float a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Release and attack rates of the envelope that drives the compressor and the limiter.
float envelope_coefficient(float seconds) { return 1.0f - std::exp(-1.0f / (kRate * seconds)); }

// Runs the envelope follower and, once it is above the threshold, scales each sample by
// (env / threshold) ^ exponent.
void dynamics(std::vector<float>& samples, float threshold, float exponent) {
  // The rates apply per sample: 5 ms is 120 samples, giving about 0.0083, and 120 ms is 2880
  // samples, giving about 0.00035.
  const float attack = envelope_coefficient(0.005f);
  const float release = envelope_coefficient(0.120f);
  float env = 0.0f;
  for (float& x : samples) {
    const float level = std::fabs(x);
    env += (level - env) * (level > env ? attack : release);
    // The exponents passed in are negative, so this lowers the level. With the compressor's 0.2
    // and -2/3, an envelope of 0.4 gives 2 ^ -2/3, about 0.63. The envelope was updated from the
    // sample before scaling, so the gain never feeds back into it.
    if (env > threshold) x *= std::pow(env / threshold, exponent);
  }
}

void chorus(std::vector<float>& samples) {
  struct Tap {
    float base, depth, rate, gain;
  };
  constexpr Tap kTaps[] = {{0.041f, 0.002f, 0.30f, 0.45f},
                           {0.053f, 0.002f, 0.45f, 0.38f},
                           {0.067f, 0.002f, 0.22f, 0.30f}};
  // The taps read earlier input, which the loop has already overwritten in samples.
  const std::vector<float> dry = samples;
  const std::size_t n = dry.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float s = dry[i];
    for (const Tap& tap : kTaps) {
      // The delay swings slowly around its base: the first tap moves between 39 and 43 ms, or 936
      // and 1032 samples.
      const float delay =
          (tap.depth * std::sin(2.0f * std::numbers::pi_v<float> * tap.rate * t) + tap.base) * kRate;
      const float p = static_cast<float>(i) - delay;
      // The tap still points before the start of the line and adds nothing.
      if (p < 0.0f) continue;
      const float a = std::floor(p);
      const float f = p - a;
      const auto ia = static_cast<std::size_t>(a);
      const float next = ia + 1 < n ? dry[ia + 1] : 0.0f;
      // Linear interpolation between neighbours, as the delay is rarely a whole number: p = 10.25
      // takes 0.75 of sample 10 and 0.25 of sample 11.
      s += tap.gain * ((1.0f - f) * dry[ia] + f * next);
    }
    samples[i] = 0.6f * s;
  }
}

std::size_t delay_samples(float seconds) {
  const float d = seconds * kRate;
  // Fractions are cut off. Zero and negative delays give 0, since converting a negative float to
  // an unsigned type is undefined.
  return d > 0.0f ? static_cast<std::size_t>(d) : 0;
}

}  // namespace

// Above the threshold the level grows with the cube root of the envelope, which makes the ratio
// 3:1.
void compressor(std::vector<float>& samples) { dynamics(samples, 0.2f, -2.0f / 3.0f); }
// (4 env) ^ -1/2 is (env / 0.25) ^ -1/2.
void limiter(std::vector<float>& samples) { dynamics(samples, 0.25f, -0.5f); }

Biquad high_pass(float hz, float q) {
  const auto [c, alpha] = angle(hz, q);
  // The three b terms add up to zero, so a constant offset is removed entirely.
  return normalised((1.0f + c) / 2.0f, -(1.0f + c), (1.0f + c) / 2.0f, 1.0f + alpha, -2.0f * c,
                    1.0f - alpha);
}

Biquad low_pass(float hz, float q) {
  const auto [c, alpha] = angle(hz, q);
  return normalised((1.0f - c) / 2.0f, 1.0f - c, (1.0f - c) / 2.0f, 1.0f + alpha, -2.0f * c,
                    1.0f - alpha);
}

Biquad peaking(float hz, float q, float gain_db) {
  const auto [c, alpha] = angle(hz, q);
  // Divided by 40, not 20, because a acts in both numerator and denominator and the gain at the
  // centre is its square: 2 dB gives a = 1.122 and a gain of 1.259.
  const float a = std::pow(10.0f, gain_db / 40.0f);
  return normalised(1.0f + alpha * a, -2.0f * c, 1.0f - alpha * a, 1.0f + alpha / a, -2.0f * c,
                    1.0f - alpha / a);
}

void run_filter(std::vector<float>& samples, const Biquad& f) {
  float s1 = 0.0f;
  float s2 = 0.0f;
  for (float& x : samples) {
    const float y = f.b0 * x + s1;
    // s1 needs the s2 of the previous sample, so it must be updated first.
    s1 = f.b1 * x - f.a1 * y + s2;
    s2 = f.b2 * x - f.a2 * y;
    x = y;
  }
}

void trim_silence(std::vector<float>& samples) {
  if (samples.size() < 3 * kFrame) return;
  // A partial frame at the end is not measured, and it is cut off whenever trimming goes ahead.
  const std::size_t frames = samples.size() / kFrame;
  std::vector<float> level(frames);
  float loudest = 0.0f;
  for (std::size_t k = 0; k < frames; ++k) {
    float sum = 0.0f;
    for (std::size_t i = k * kFrame; i < (k + 1) * kFrame; ++i) sum += samples[i] * samples[i];
    level[k] = std::sqrt(sum / static_cast<float>(kFrame));
    loudest = std::max(loudest, level[k]);
  }
  const float threshold = 0.02f * loudest;
  std::size_t first = frames;
  std::size_t last = 0;
  for (std::size_t k = 0; k < frames; ++k) {
    if (level[k] > threshold) {
      first = std::min(first, k);
      last = k;
    }
  }
  // Total silence ends here: the threshold is then 0 and no level is strictly above it.
  if (first == frames) return;
  // With 40 frames, the first loud one 5 and the last 20, this keeps frames 3 to 25, samples 1440
  // up to 12480.
  const std::size_t begin = kFrame * (first >= 2 ? first - 2 : 0);
  const std::size_t end = kFrame * std::min(last + 6, frames);
  // The tail goes first, because erasing the front would shift the position that end refers to.
  samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(end), samples.end());
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(begin));
}

void echo(std::vector<float>& samples, const TapPair& taps) {
  const std::size_t d1 = delay_samples(taps.delay1);
  const std::size_t d2 = delay_samples(taps.delay2);
  samples.resize(samples.size() + 2 * std::max(d1, d2), 0.0f);
  // Copied after lengthening, so every index below is in range, and read in place of samples so
  // that the second tap does not repeat the first.
  const std::vector<float> dry = samples;
  for (std::size_t i = d1; i < samples.size(); ++i) samples[i] += taps.gain1 * dry[i - d1];
  for (std::size_t i = d2; i < samples.size(); ++i) samples[i] += taps.gain2 * dry[i - d2];
}

void apply_effect(std::vector<float>& samples, std::string_view effect) {
  if (effect == "echo") {
    run_filter(samples, high_pass(120.0f, kQ));
    echo(samples, kEchoTaps);
    run_filter(samples, peaking(250.0f, 1.0f, 2.0f));
  } else if (effect == "cold") {
    run_filter(samples, high_pass(160.0f, kQ));
    echo(samples, kColdTaps);
    // Runs after the echo so that it acts on the sum of voice and reflections.
    compressor(samples);
  } else if (effect == "chorus") {
    chorus(samples);
    // Follows the chorus, so the echoes repeat the thickened voice.
    echo(samples, kChorusTaps);
    run_filter(samples, high_pass(120.0f, kQ));
    run_filter(samples, peaking(6000.0f, 1.0f, 3.0f));
  } else if (effect == "radio") {
    run_filter(samples, high_pass(140.0f, kQ));
    run_filter(samples, low_pass(7200.0f, kQ));
    run_filter(samples, peaking(2600.0f, 1.2f, 2.5f));
    compressor(samples);
  } else {
    run_filter(samples, high_pass(90.0f, kQ));
    limiter(samples);
  }
}

void normalize_loudness(std::vector<float>& samples) {
  if (samples.empty()) return;
  float sum = 0.0f;
  float peak = 0.0f;
  for (float x : samples) {
    sum += x * x;
    peak = std::max(peak, std::fabs(x));
  }
  const float rms = std::sqrt(sum / static_cast<float>(samples.size()));
  // The smaller gain wins: a root mean square of 0.05 asks for 2.5, but a peak of 0.5 allows only
  // 1.78. The floors prevent division by zero, and silence stays silent.
  const float gain = std::min(0.125f / std::max(rms, 0.000001f), 0.89f / std::max(peak, 0.000001f));
  for (float& x : samples) x *= gain;
}

void finish_line(std::vector<float>& samples, std::string_view effect) {
  // Trimming comes before the effect so that fading echoes are not cut off as silence.
  trim_silence(samples);
  apply_effect(samples, effect);
  normalize_loudness(samples);
  // Added after levelling, since zeros would lower the measured mean and raise the gain.
  samples.resize(samples.size() + kClosingSilence, 0.0f);
}

}  // namespace qv::voice_engine

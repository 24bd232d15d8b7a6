// Recipes of the twelve effects: oscillators, xorshift noise, a swept two-pole low-pass filter
// and attack/decay envelopes, all in single precision.
#include "qv_game/audio/effects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qv_math/convert.h"

namespace qv::audio {
namespace {

// Computes the game's effect sounds from formulas, with no sound file involved. Each recipe fills
// a vector with mono samples, turning the sample index into seconds and evaluating its
// oscillators, noise and envelope there. synth_effects gathers the vectors in effect id order, and
// make_effect_bank moves each into a clip of its own. The recipes share no state and their noise
// starts from fixed seeds, so building the bank again gives the same sounds.
constexpr float kTwoPi = 6.2831855f;
constexpr float kRate = 44100.0f;
constexpr std::uint32_t kWhiteSeed = 0x12345678u;
constexpr std::size_t kFadeSamples = 441;  // 10 ms at the end of the short effects

float time_of(std::size_t i) { return static_cast<float>(i) / kRate; }

// Linear attack over a seconds, then exponential decay with time constant tau.
float env(float t, float a, float tau) { return t < a ? t / a : std::exp(-(t - a) / tau); }

// 32-bit xorshift white noise in [-1, 1).
struct Noise {
  // Must start non-zero: xorshift maps zero to itself, and next would then return -1 for ever.
  std::uint32_t x;
  float next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
  }
};

// Makes the last samples fall linearly to exactly zero so a short effect never ends on a click.
void fade_tail(std::vector<float>& s) {
  const std::size_t n = s.size();
  // A sound shorter than the fade starts at index 0, since the unsigned subtraction would wrap.
  // Otherwise the factors run from 440/441 down to 0.
  const std::size_t from = n > kFadeSamples ? n - kFadeSamples : 0;
  for (std::size_t i = from; i < n; ++i) {
    s[i] *= static_cast<float>(n - 1 - i) / static_cast<float>(kFadeSamples);
  }
}

// Noise through a two-pole low-pass whose cutoff sweeps linearly from f0 to f1.
std::vector<float> filtered_noise(std::size_t n, std::uint32_t seed, float f0, float f1, float tau,
                                  float gain) {
  std::vector<float> s(n);
  Noise noise{seed};
  const float total = static_cast<float>(n) / kRate;
  float p = 0.0f;
  float q = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = time_of(i);
    const float cutoff = f0 + (f1 - f0) * t / total;
    // The share of the remaining distance each pole covers per sample: 3000 Hz gives about 0.43.
    // Above 1 the filter would overshoot its input, hence the cap.
    const float k = std::min(cutoff * kTwoPi / kRate, 1.0f);
    const float w = noise.next();
    p = p + (w - p) * k;
    // Uses the p just updated, so the second pole smooths the first one's output for the same
    // sample.
    q = q + (p - q) * k;
    s[i] = q * env(t, 0.004f, tau) * gain;
  }
  return s;
}

std::vector<float> blip() {  // 0
  std::vector<float> s(7938);
  Noise noise{kWhiteSeed};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    // Falls from 2100 towards 300, but f multiplies the whole of t in the phase, so the pitch
    // heard drops faster than f itself.
    const float f = 300.0f + 1800.0f * std::exp(-18.0f * t);
    // A zero of either sign counts with its sign bit, as the square wave's edges require.
    const float square = 0.25f * (std::signbit(std::sin(f * kTwoPi * t)) ? -1.0f : 1.0f);
    s[i] = (0.05f * noise.next() + square) * env(t, 0.002f, 0.05f) * 0.5f;
  }
  fade_tail(s);
  return s;
}

std::vector<float> chime() {  // 2
  std::vector<float> s(13230);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    const float w = (220.0f + 400.0f * std::exp(-10.0f * t)) * kTwoPi;
    s[i] = (std::sin(w * t) + 0.5f * std::sin(1.5f * w * t)) * env(t, 0.005f, 0.09f) * 0.35f;
  }
  fade_tail(s);
  return s;
}

std::vector<float> warble() {  // 3
  std::vector<float> s(15435);
  Noise noise{kWhiteSeed};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    // This swings inside a factor of t, so the pitch deviation grows as the sound goes on instead
    // of staying at 60 Hz.
    const float v = std::sin(kTwoPi * 30.0f * t);
    s[i] = (0.08f * noise.next() + 0.3f * std::sin((900.0f + 60.0f * v) * kTwoPi * t)) *
           env(t, 0.01f, 0.12f) * 0.5f;
  }
  fade_tail(s);
  return s;
}

// Filtered noise with a low sine thump under it; e(t) gives the thump's envelope.
template <typename Envelope>
std::vector<float> blast(std::size_t n, std::uint32_t seed, float f0, float f1, float tau,
                         float gain, float thump_amp, float thump_hz, Envelope e) {
  std::vector<float> s = filtered_noise(n, seed, f0, f1, tau, gain);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = time_of(i);
    // Added after the noise has had its own envelope and gain, so tau and gain leave the thump
    // unchanged.
    s[i] += thump_amp * std::sin(kTwoPi * thump_hz * t) * e(t);
  }
  return s;
}

std::vector<float> tick() {  // 7
  std::vector<float> s(2205);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    s[i] = 0.3f * std::sin(kTwoPi * 1400.0f * t) * env(t, 0.001f, 0.012f);
  }
  fade_tail(s);
  return s;
}

std::vector<float> two_tone() {  // 8
  std::vector<float> s(39690);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    const float first = std::sin(kTwoPi * 880.0f * t) * env(t, 0.005f, 0.3f);
    float second = 0.0f;
    if (t > 0.12f) {
      // The second tone runs on its own clock, so its sine and its attack both start from zero
      // while the first tone is still decaying.
      const float u = t - 0.12f;
      second = std::sin(kTwoPi * 1318.5f * u) * env(u, 0.005f, 0.35f);
    }
    s[i] = 0.22f * (first + second);
  }
  fade_tail(s);
  return s;
}

std::vector<float> double_beep() {  // 9
  std::vector<float> s(11025);
  Noise noise{kWhiteSeed};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    float beep = 0.0f;
    // The beeps have no envelope; their limits fall on whole cycles instead (1200 Hz for 0.08 s is
    // 96), so each starts and stops near a zero crossing. Change a pitch and its times together.
    if (t < 0.08f) {
      beep = 0.25f * std::sin(kTwoPi * 1200.0f * t);
    } else if (t > 0.12f && t < 0.2f) {
      beep = 0.2f * std::sin(kTwoPi * 1600.0f * t);
    }
    // The generator advances on every sample, also between the beeps.
    s[i] = beep + 0.04f * noise.next() * env(t, 0.01f, 0.1f);
  }
  fade_tail(s);
  return s;
}

std::vector<float> rise() {  // 10
  std::vector<float> s(44100);
  Noise noise{kWhiteSeed};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = time_of(i);
    // The phase grows with 600 t squared, so the pitch heard climbs by 1200 Hz a second: from 200
    // Hz to 1400 Hz at the end, not 800.
    const float w = (200.0f + 600.0f * t) * kTwoPi;
    s[i] = (0.3f * std::sin(w * t) + 0.15f * std::sin(2.01f * w * t) + 0.05f * noise.next()) *
           env(t, 0.05f, 0.4f);
  }
  fade_tail(s);
  return s;
}

// Four overlapping ten-second chords, eight seconds apart, wrapping around a 32-second loop.
std::vector<float> chord_bed() {  // 11
  constexpr std::size_t kLength = 1411200;
  constexpr std::size_t kChordLength = 441000;
  constexpr float kChords[4][4] = {
      {146.83f, 220.0f, 293.66f, 349.23f},
      {116.54f, 174.61f, 233.08f, 293.66f},
      {130.81f, 196.0f, 261.63f, 329.63f},
      {110.0f, 164.81f, 220.0f, 277.18f},
  };
  constexpr float kDetune[4] = {0.9955f, 0.9985f, 1.0015f, 1.0045f};
  std::vector<float> s(kLength, 0.0f);
  for (std::size_t c = 0; c < 4; ++c) {
    const std::size_t start = c * 8 * 44100;
    const float* notes = kChords[c];
    for (std::size_t m = 0; m < kChordLength; ++m) {
      const float t = time_of(m);
      const float wobble = std::sin(kTwoPi * 0.2f * t);
      float pad = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) {
        const float f = notes[k];
        pad += 0.05f * std::sin(f * kTwoPi * kDetune[k] * t) +
               0.03f * std::sin(f * kTwoPi * 0.5f * t + wobble);
      }
      // Counts quarter seconds to pick the arpeggio note, played an octave up. At t = 2.6 the step
      // is 10, so note 2 sounds, and since is 0.1 s into it.
      const std::uint32_t step = saturate_cast<std::uint32_t>(4.0f * t);
      const float g = notes[step % 4] * 2.0f;
      const float since = (4.0f * t - static_cast<float>(step)) * 0.25f;
      const float pluck = since < 0.01f ? since / 0.01f : std::exp(-(since - 0.01f) / 0.12f);
      const float arp = 0.04f * std::sin(g * kTwoPi * t) * pluck;
      // Fades in over two seconds and out from 8 to 10. The next chord starts at 8, so the two
      // levels add up to 1: at 9 s both are 0.5.
      const float level =
          std::min(t / 2.0f, 1.0f) * (1.0f - std::min(std::max(t - 8.0f, 0.0f) / 2.0f, 1.0f));
      // The last chord starts at 24 s and runs to 34, so its final two seconds wrap onto the first
      // chord's fade-in. That makes the loop seamless, and a tail fade here would break it.
      s[(start + m) % kLength] += (arp + pad) * level;
    }
  }
  return s;
}

}  // namespace

std::vector<std::vector<float>> synth_effects() {
  // The position in this list is the effect id, so the order must not change.
  std::vector<std::vector<float>> bank;
  bank.reserve(kEffectCount);
  bank.push_back(blip());
  bank.push_back(filtered_noise(19845, 7, 3000.0f, 600.0f, 0.18f, 1.6f));
  bank.push_back(chime());
  bank.push_back(warble());
  bank.push_back(filtered_noise(6615, 9, 5000.0f, 1500.0f, 0.04f, 1.2f));
  bank.push_back(blast(52920, 11, 1800.0f, 200.0f, 0.35f, 2.4f, 0.4f, 55.0f, [](float t) {
    return t < 0.005f ? t / 0.005f : std::exp(-4.0f * (t - 0.005f));
  }));
  bank.push_back(blast(105840, 13, 1200.0f, 80.0f, 0.8f, 2.8f, 0.5f, 40.0f,
                       [](float t) { return env(t, 0.01f, 0.6f); }));
  bank.push_back(tick());
  bank.push_back(two_tone());
  bank.push_back(double_beep());
  bank.push_back(rise());
  bank.push_back(chord_bed());
  return bank;
}

EffectBank make_effect_bank() {
  EffectBank bank;
  std::vector<std::vector<float>> samples = synth_effects();
  for (std::size_t id = 0; id < kEffectCount; ++id) {
    auto clip = std::make_shared<SoundClip>();
    clip->samples = std::move(samples[id]);
    // Must equal the rate the recipes were computed at, or pitches and lengths would shift.
    clip->sample_rate = kEffectSampleRate;
    clip->channels = 1;
    bank[id] = std::move(clip);
  }
  return bank;
}

}  // namespace qv::audio

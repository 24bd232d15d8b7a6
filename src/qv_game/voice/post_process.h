// What happens to a synthesised line before it is cached and played: silence trimmed, the
// speaker's radio or room effect, loudness levelled. All of it in f32, in place, at 24,000 Hz.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace qv::voice_engine {

// Silence appended after levelling: a quarter of a second, part of the cached file too.
inline constexpr std::size_t kClosingSilence = 6000;

// Two delayed copies of the dry signal, no feedback.
struct TapPair {
  float delay1 = 0.0f;  // seconds
  float gain1 = 0.0f;
  float delay2 = 0.0f;
  float gain2 = 0.0f;
};

inline constexpr TapPair kEchoTaps{0.18f, 0.35f, 0.36f, 0.18f};
inline constexpr TapPair kColdTaps{0.023f, 0.18f, 0.041f, 0.10f};
inline constexpr TapPair kChorusTaps{0.09f, 0.25f, 0.17f, 0.15f};

// One second-order section, a0 normalised to 1.
struct Biquad {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// Audio EQ Cookbook filters at 24,000 Hz, evaluated in f32.
Biquad high_pass(float hz, float q);
Biquad low_pass(float hz, float q);
Biquad peaking(float hz, float q, float gain_db);
// One pass from fresh state (transposed direct form II).
void run_filter(std::vector<float>& samples, const Biquad& filter);

// 3:1 above an envelope of 0.2 ("cold", "radio") and 2:1 above 0.25 (every plain chain). The
// envelope follows |x| with a 5 ms attack and a 120 ms release, from 0 on every pass.
void compressor(std::vector<float>& samples);
void limiter(std::vector<float>& samples);

// Cuts 20 ms frames quieter than 2 % of the loudest frame from both ends, keeping up to two
// frames before the first loud one and five after the last; lists under three frames, and lists
// with no loud frame, stay as they are.
void trim_silence(std::vector<float>& samples);

// The effect chain of the name ("echo", "cold", "chorus", "radio"; any other name, compared
// case-sensitively, is the plain chain of a gentle high-pass and a limiter).
void apply_effect(std::vector<float>& samples, std::string_view effect);

// Lengthens the list by twice the longer delay and adds both taps of the dry signal.
void echo(std::vector<float>& samples, const TapPair& taps);

// Scales to a root mean square of 0.125, unless that puts the peak above 0.89.
void normalize_loudness(std::vector<float>& samples);

// The whole chain the voice thread runs on a model's output: trim, effect, loudness, silence.
void finish_line(std::vector<float>& samples, std::string_view effect);

}  // namespace qv::voice_engine

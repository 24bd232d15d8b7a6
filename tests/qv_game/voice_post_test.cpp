// Voice post-processing: trimming, the effect chains' filters and lengths, loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qv_game/voice/post_process.h"

namespace {

namespace ve = qv::voice_engine;

TEST(VoicePost, TrimKeepsTwoFramesBeforeAndFiveAfter) {
  std::vector<float> s(40 * 480 + 100, 0.0f);
  for (std::size_t i = 10 * 480; i < 11 * 480; ++i) s[i] = 0.5f;
  s[3840] = 1e-3f;  // marks the first kept sample
  ve::trim_silence(s);
  ASSERT_EQ(s.size(), 7680u - 3840u);
  EXPECT_EQ(s[0], 1e-3f);
  EXPECT_EQ(s[2 * 480], 0.5f);

  std::vector<float> short_list(1439, 0.5f);
  ve::trim_silence(short_list);
  EXPECT_EQ(short_list.size(), 1439u);

  std::vector<float> zeros(5000, 0.0f);  // nothing loud: untouched, partial frame included
  ve::trim_silence(zeros);
  EXPECT_EQ(zeros.size(), 5000u);

  std::vector<float> edges(10 * 480 + 7, 0.0f);  // loud first and last whole frames
  edges[0] = edges[10 * 480 - 1] = 1.0f;
  ve::trim_silence(edges);
  EXPECT_EQ(edges.size(), 10u * 480u);
}

TEST(VoicePost, FilterCoefficients) {
  const ve::Biquad hp = ve::high_pass(120.0f, 0.707f);
  EXPECT_NEAR(hp.b0, 0.97802716f, 1e-6f);
  EXPECT_NEAR(hp.b1, -1.9560543f, 1e-6f);
  EXPECT_NEAR(hp.a1, -1.9555717f, 1e-6f);
  EXPECT_NEAR(hp.a2, 0.9565372f, 1e-6f);
  const ve::Biquad lp = ve::low_pass(7200.0f, 0.707f);
  EXPECT_NEAR(lp.b0, 0.391312f, 1e-6f);
  EXPECT_NEAR(lp.b1, 0.782624f, 1e-6f);
  EXPECT_NEAR(lp.a1, 0.3695049f, 1e-6f);
  EXPECT_NEAR(lp.a2, 0.1957431f, 1e-6f);
  const ve::Biquad pk = ve::peaking(2600.0f, 1.2f, 2.5f);
  EXPECT_NEAR(pk.b0, 1.0617183f, 1e-6f);
  EXPECT_NEAR(pk.b1, -1.2666688f, 1e-6f);
  EXPECT_NEAR(pk.b2, 0.5681799f, 1e-6f);
  EXPECT_NEAR(pk.a2, 0.6298983f, 1e-6f);
}

TEST(VoicePost, EffectLengthsAndTaps) {
  const struct {
    const char* effect;
    std::size_t added;
  } cases[] = {{"echo", 17280}, {"cold", 1968}, {"chorus", 8160}, {"radio", 0},
               {"clean", 0},    {"", 0},        {"Echo", 0}};
  for (const auto& c : cases) {
    std::vector<float> s(3000, 0.1f);
    ve::apply_effect(s, c.effect);
    EXPECT_EQ(s.size(), 3000 + c.added) << c.effect;
    for (float x : s) ASSERT_TRUE(std::isfinite(x)) << c.effect;
  }

  std::vector<float> impulse = {1.0f};
  ve::echo(impulse, ve::kEchoTaps);
  ASSERT_EQ(impulse.size(), 1u + 17280u);
  EXPECT_EQ(impulse[0], 1.0f);
  EXPECT_FLOAT_EQ(impulse[4320], 0.35f);
  EXPECT_FLOAT_EQ(impulse[8640], 0.18f);
  float rest = 0.0f;
  for (float x : impulse) rest += x;
  EXPECT_FLOAT_EQ(rest, 1.53f);  // no feedback: nothing beyond the two taps
}

TEST(VoicePost, LimiterOnlyActsAboveItsThreshold) {
  std::vector<float> quiet(2000, 0.1f);
  ve::limiter(quiet);
  EXPECT_EQ(quiet, std::vector<float>(2000, 0.1f));
  std::vector<float> loud(2000, 1.0f);
  ve::limiter(loud);
  EXPECT_EQ(loud[30], 1.0f);  // the envelope is still below 0.25
  EXPECT_LT(loud[40], 1.0f);
  EXPECT_NEAR(loud[1999], 0.5f, 0.01f);  // 2:1 above 0.25 once the envelope has settled at 1
  std::vector<float> squeezed(2000, 1.0f);
  ve::compressor(squeezed);
  EXPECT_NEAR(squeezed[1999], std::pow(5.0f, -2.0f / 3.0f), 0.01f);
}

TEST(VoicePost, Loudness) {
  // rms 0.05 and peak 0.2: the rms target wins (x2.5); peak 0.5: the peak cap wins (x1.78).
  const struct {
    float peak;
    float gain;
  } cases[] = {{0.2f, 2.5f}, {0.5f, 1.78f}};
  for (const auto& c : cases) {
    // One peak sample and a filler level chosen for an rms of exactly 0.05 over 100 samples.
    std::vector<float> s(100, std::sqrt((0.05f * 0.05f * 100 - c.peak * c.peak) / 99));
    s[0] = c.peak;
    const std::vector<float> before = s;
    ve::normalize_loudness(s);
    EXPECT_NEAR(s[0] / before[0], c.gain, 1e-4f);
  }
  std::vector<float> zeros(10, 0.0f);
  ve::finish_line(zeros, "radio");
  EXPECT_EQ(zeros, std::vector<float>(10 + 6000, 0.0f));
  std::vector<float> none;
  ve::finish_line(none, "echo");
  EXPECT_EQ(none.size(), 17280u + 6000u);
}

}  // namespace

// Effect bank: exact lengths, silent starts, click-free ends, the looping bed, determinism, and
// spot values of two recipes worked out by hand.
#include "qv_game/audio/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using qv::audio::synth_effects;

const std::vector<std::vector<float>>& bank() {
  static const std::vector<std::vector<float>> b = synth_effects();
  return b;
}

TEST(EffectBank, LengthsStartsAndFadedEnds) {
  struct Case {
    std::size_t samples;
    bool faded;
  };
  const Case cases[qv::kEffectCount] = {{7938, true},    {19845, false}, {13230, true},
                                        {15435, true},   {6615, false},  {52920, false},
                                        {105840, false}, {2205, true},   {39690, true},
                                        {11025, true},   {44100, true},  {1411200, false}};
  ASSERT_EQ(bank().size(), qv::kEffectCount);
  for (std::size_t id = 0; id < qv::kEffectCount; ++id) {
    SCOPED_TRACE(id);
    const std::vector<float>& s = bank()[id];
    ASSERT_EQ(s.size(), cases[id].samples);
    if (id != qv::kMusicBedEffect) {
      EXPECT_EQ(s[0], 0.0f);  // every envelope starts at 0
    }
    if (cases[id].faded) {
      EXPECT_EQ(s.back(), 0.0f);
    }
    float peak = 0.0f;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f);  // audible
    EXPECT_LT(peak, 1.5f);   // and no runaway filter or envelope
  }
}

TEST(EffectBank, IsBitIdenticalOnEveryCall) {
  const std::vector<std::vector<float>> again = synth_effects();
  for (std::size_t id = 0; id < qv::kEffectCount; ++id) {
    ASSERT_TRUE(std::equal(again[id].begin(), again[id].end(), bank()[id].begin(),
                           [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        << id;
  }
}

// The bed's fourth chord wraps around into the start, so the loop point has no seam.
TEST(EffectBank, ChordBedLoopsWithoutASeam) {
  const std::vector<float>& bed = bank()[qv::kMusicBedEffect];
  EXPECT_NE(bed[0], 0.0f);
  EXPECT_LT(std::fabs(bed.front() - bed.back()), 0.01f);
}

// Effect 7: 0.3 sin(2 pi 1400 t) under a 1 ms attack and 12 ms decay, faded over the last 441.
TEST(EffectBank, TickRecipeAndTailFade) {
  const std::vector<float>& s = bank()[7];
  const float two_pi = 6.2831855f;
  auto raw = [&](std::size_t i) {
    const float t = static_cast<float>(i) / 44100.0f;
    const float env = t < 0.001f ? t / 0.001f : std::exp(-(t - 0.001f) / 0.012f);
    return 0.3f * std::sin(two_pi * 1400.0f * t) * env;
  };
  EXPECT_FLOAT_EQ(s[20], raw(20));  // in the attack
  EXPECT_FLOAT_EQ(s[300], raw(300));
  const std::size_t n = s.size();
  EXPECT_FLOAT_EQ(s[n - 441], raw(n - 441) * 440.0f / 441.0f);
  EXPECT_FLOAT_EQ(s[n - 2], raw(n - 2) * 1.0f / 441.0f);
}

TEST(EffectBank, ClipsAreMono44k) {
  const qv::EffectBank clips = qv::audio::make_effect_bank();
  for (std::size_t id = 0; id < qv::kEffectCount; ++id) {
    ASSERT_TRUE(clips[id]);
    EXPECT_EQ(clips[id]->channels, 1);
    EXPECT_EQ(clips[id]->sample_rate, qv::kEffectSampleRate);
    EXPECT_EQ(clips[id]->samples, bank()[id]);
  }
  EXPECT_NEAR(clips[qv::kMusicBedEffect]->seconds(), 32.0f, 1e-4f);
}

}  // namespace

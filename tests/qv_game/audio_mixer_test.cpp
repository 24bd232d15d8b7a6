// Mixer maths on a mixer driven directly, without any device: refusal, fades, ducking, channel
// layouts, soft clipping, looping, removal, and the lock under a concurrent mixing thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "qv_game/audio/mixer.h"

namespace {

using qv::Bus;
using qv::Mixer;
using qv::test::constant_clip;

constexpr double kRate = 48000.0;

// Mixes `frames` frames on a stereo 48 kHz device in device-sized buffers.
void run(Mixer& m, std::size_t frames) {
  std::vector<float> buf(2 * 1024);
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, 1024);
    m.mix({buf.data(), 2 * n}, 2, kRate);
    frames -= n;
  }
}

float soft(float x) { return std::tanh(0.85f * x); }

TEST(Mixer, EffectsAreRefusedOnceFiftySevenSoundsAreListed) {
  Mixer m;
  const auto clip = constant_clip(0.1f, 48000);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(m.play(clip, 1.0f, false, Bus::Effects, 0.0f), i + 1u);
  for (int i = 0; i < 7; ++i) m.play(clip, 1.0f, false, Bus::Voices, 0.0f);
  m.fade_out_bus(Bus::Voices, 1.0f);  // fading sounds still count
  EXPECT_EQ(m.play(clip, 1.0f, false, Bus::Effects, 0.0f), 0u);
  EXPECT_EQ(m.play(clip, 1.0f, false, Bus::Voices, 0.0f), 58u);  // the refusal used no id
  EXPECT_EQ(m.play(clip, 1.0f, true, Bus::Music, 0.0f), 59u);
  EXPECT_EQ(m.play(clip, 1.0f, false, Bus::Effects, 0.0f), 0u);
  EXPECT_EQ(m.sounds().size(), 59u);
  // Nothing to play is refused too.
  EXPECT_EQ(m.play(nullptr, 1.0f, false, Bus::Voices, 0.0f), 0u);
  EXPECT_EQ(m.play(constant_clip(0.1f, 0), 1.0f, false, Bus::Voices, 0.0f), 0u);
}

TEST(Mixer, FadeInReachesSixtyThreePercentAfterItsTime) {
  Mixer now;
  now.play(constant_clip(1.0f, 200000), 1.0f, false, Bus::Effects, 0.0f);
  std::vector<float> frame(2);
  now.mix(frame, 2, kRate);
  EXPECT_FLOAT_EQ(frame[0], soft(1.0f));  // full gain from the first frame

  Mixer slow;
  slow.play(constant_clip(1.0f, 200000), 1.0f, false, Bus::Effects, 2.0f);
  run(slow, 96000);
  EXPECT_NEAR(slow.sounds()[0].gain, 1.0f - std::exp(-1.0f), 0.002f);
}

TEST(Mixer, FadeOutStopsPlayingAtOnceAndRemovesWhenQuiet) {
  Mixer m;
  const std::uint32_t id = m.play(constant_clip(0.5f, 480000), 1.0f, true, Bus::Music, 0.0f);
  const std::uint32_t other = m.play(constant_clip(0.5f, 480000), 1.0f, true, Bus::Effects, 0.0f);
  m.fade_out_bus(Bus::Music, 1.0f);
  EXPECT_FALSE(m.is_playing(id));
  EXPECT_TRUE(m.is_playing(other));  // other buses untouched
  EXPECT_EQ(m.sounds().size(), 2u);
  run(m, 48000);  // one second: gain e^-4, still above the threshold
  EXPECT_EQ(m.sounds().size(), 2u);
  run(m, 28000);  // 1.58 s: past the 1.55 x the requested time a fade from 1 takes
  ASSERT_EQ(m.sounds().size(), 1u);
  EXPECT_EQ(m.sounds()[0].id, other);
  EXPECT_FALSE(m.is_playing(0));
}

TEST(Mixer, VoicesDuckMusicUntilTheyAreRemoved) {
  Mixer m;
  m.set_bus_volume(Bus::Music, 1.0f);
  m.play(constant_clip(0.5f, 480000), 1.0f, true, Bus::Music, 0.0f);
  m.play(constant_clip(0.0f, 480000), 1.0f, false, Bus::Voices, 0.0f);
  run(m, 12000);
  const float partly = m.duck_gain();
  EXPECT_LT(partly, 1.0f);
  EXPECT_GT(partly, 0.45f);  // it sinks smoothly, not at once
  run(m, 36000);
  EXPECT_NEAR(m.duck_gain(), 0.45f, 1e-3f);
  std::vector<float> frame(2);
  m.mix(frame, 2, kRate);
  EXPECT_NEAR(frame[0], soft(0.5f * m.duck_gain()), 1e-6f);

  // A voice that fades out still ducks until it is gone; then the music comes back.
  m.fade_out_bus(Bus::Voices, 0.01f);
  m.mix(frame, 2, kRate);
  EXPECT_LE(m.duck_gain(), 0.4501f);
  run(m, 4800);  // the voice is removed during this
  EXPECT_EQ(m.sounds().size(), 1u);
  const float rising = m.duck_gain();
  EXPECT_GT(rising, 0.46f);
  run(m, 48000);
  EXPECT_NEAR(m.duck_gain(), 1.0f, 1e-3f);
}

TEST(Mixer, ChannelLayouts) {
  struct Case {
    const char* what;
    std::vector<float> clip;  // one frame
    std::uint16_t clip_channels;
    unsigned device_channels;
    std::vector<float> expected;
  };
  const float a = 0.5f, b = -0.25f;
  const std::vector<Case> cases = {
      {"mono clip, stereo device", {a}, 1, 2, {soft(a), soft(a)}},
      {"stereo clip, mono device", {a, b}, 2, 1, {(soft(a) + soft(b)) * 0.5f}},
      {"stereo clip, six channels", {a, b}, 2, 6, {soft(a), soft(b), 0, 0, 0, 0}},
      {"third channel ignored", {a, b, 0.9f}, 3, 2, {soft(a), soft(b)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer m;
    auto clip = std::make_shared<qv::SoundClip>();
    clip->samples = c.clip;
    clip->channels = c.clip_channels;
    clip->sample_rate = 48000;
    m.play(clip, 1.0f, false, Bus::Effects, 0.0f);
    std::vector<float> out(c.device_channels, 9.0f);
    m.mix(out, c.device_channels, kRate);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
  }
}

TEST(Mixer, SumsSoftClipAndBusVolumesScale) {
  Mixer m;
  m.play(constant_clip(1.0f, 10), 1.0f, false, Bus::Effects, 0.0f);
  m.play(constant_clip(1.0f, 10), 1.0f, false, Bus::Effects, 0.0f);
  std::vector<float> frame(2);
  m.mix(frame, 2, kRate);
  EXPECT_NEAR(frame[0], std::tanh(1.7f), 1e-6f);  // about 0.935, not a hard clip

  Mixer music;  // the music bus starts at 0.55
  music.play(constant_clip(1.0f, 10), 1.0f, false, Bus::Music, 0.0f);
  music.mix(frame, 2, kRate);
  EXPECT_NEAR(frame[0], soft(0.55f), 1e-6f);
  music.set_bus_volume(Bus::Music, 0.2f);
  music.mix(frame, 2, kRate);
  EXPECT_NEAR(frame[0], soft(0.2f), 1e-6f);
}

// A 44.1 kHz clip on a 48 kHz device repeats frames (nearest lower frame), and a loop restarts
// exactly on frame 0 rather than at the fractional overshoot.
TEST(Mixer, ResamplesByNearestLowerFrameAndLoopsFromZero) {
  Mixer m;
  auto clip = std::make_shared<qv::SoundClip>();
  clip->samples = {0.1f, 0.2f, 0.3f};
  clip->channels = 1;
  clip->sample_rate = 44100;
  m.play(clip, 1.0f, true, Bus::Effects, 0.0f);
  std::vector<float> out(2 * 5);
  m.mix(out, 2, kRate);
  // Positions 0, 0.919, 1.838, 2.756, then past 3 -> exactly 0.
  const float expected[5] = {0.1f, 0.1f, 0.2f, 0.3f, 0.1f};
  for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(out[2 * f], soft(expected[f])) << f;
  EXPECT_DOUBLE_EQ(m.sounds()[0].position, 44100.0 / 48000.0);

  Mixer once;
  once.play(clip, 1.0f, false, Bus::Effects, 0.0f);
  std::vector<float> two(2 * 2);
  once.mix(two, 2, kRate);
  EXPECT_EQ(once.sounds().size(), 1u);
  once.mix(two, 2, kRate);  // the position passes the end in this buffer
  EXPECT_TRUE(once.sounds().empty());
}

TEST(Mixer, BufferShorterThanAFrameIsUntouchedButFinishedSoundsGo) {
  Mixer m;
  m.play(constant_clip(0.5f, 100), 0.0f, false, Bus::Effects, 0.0f);  // silent from the start
  m.fade_out_bus(Bus::Effects, 0.0f);
  float one = 7.0f;
  m.mix({&one, 1}, 2, kRate);
  EXPECT_EQ(one, 7.0f);
  EXPECT_TRUE(m.sounds().empty());
}

TEST(Mixer, AdvanceAgesSoundsExactlyLikeMixing) {
  Mixer heard, unheard;
  for (Mixer* m : {&heard, &unheard}) {
    m->play(constant_clip(0.3f, 30000, 1, 44100), 1.0f, false, Bus::Voices, 0.5f);
    m->play(constant_clip(0.3f, 50000), 0.8f, true, Bus::Music, 0.0f);
    m->fade_out_bus(Bus::Music, 0.3f);
  }
  run(heard, 20000);
  unheard.advance(20000, kRate);
  const auto a = heard.sounds(), b = unheard.sounds();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].gain, b[i].gain);
  }
  EXPECT_EQ(heard.duck_gain(), unheard.duck_gain());
}

// The output thread mixes while the main thread starts, fades and queries sounds.
TEST(Mixer, MainThreadCallsAndMixingShareOneLock) {
  Mixer m;
  std::atomic<bool> stop{false};
  std::thread device([&] {
    std::vector<float> buf(2 * 256);
    while (!stop.load()) m.mix(buf, 2, kRate);
  });
  const auto clip = constant_clip(0.2f, 2000);
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t id = m.play(clip, 0.5f, i % 7 == 0, static_cast<Bus>(i % 3), 0.01f);
    (void)m.is_playing(id);
    if (i % 50 == 0) m.fade_out_bus(static_cast<Bus>(i % 3), 0.01f);
    if (i % 100 == 0) m.set_bus_volume(Bus::Effects, 0.5f);
  }
  stop = true;
  device.join();
  for (const auto& s : m.sounds()) EXPECT_NE(s.id, 0u);
}

}  // namespace

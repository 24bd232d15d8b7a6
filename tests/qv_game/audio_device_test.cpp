// The sound system end to end on the platform library's stand-in devices: the dummy device
// (timed like a sound card, heard by nobody), the fallback to it, and the disk device that
// records the mixed stream so the test can check that something was heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "qv_game/audio/audio.h"
#include "sound_system_fixtures.h"

namespace {

using namespace std::chrono_literals;
using qv::test::TestSound;

// Sets environment variables for one test and restores their absence after it.
class Env {
 public:
  void set(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
    names_.push_back(name);
  }
  ~Env() {
    for (const char* n : names_) ::unsetenv(n);
  }

 private:
  std::vector<const char*> names_;
};

// Runs frames with real time passing until the mixer is empty, and fails once the mixer's own
// clock has run `budget` of sound without getting there. A starved device thread on a busy
// machine only makes this slower, never wrong; the wall clock only ends the wait for a device
// that stopped consuming altogether.
bool play_out(TestSound& t, double budget_seconds) {
  const double start = t->mixer().seconds_run();
  auto last = std::chrono::steady_clock::now();
  const auto give_up = last + 120s;
  while (std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
    const auto now = std::chrono::steady_clock::now();
    t->update(std::chrono::duration<float>(now - last).count());
    last = now;
    if (t->mixer().sounds().empty()) return true;
    if (t->mixer().seconds_run() - start > budget_seconds) return false;
  }
  return false;
}

TEST(AudioDevice, DummyDeviceConsumesSoundsInRealTime) {
  Env env;
  env.set("SDL_AUDIODRIVER", "dummy");
  TestSound t(false, true);
  const auto info = t->output().stream_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->driver, "dummy");
  EXPECT_GT(info->channels, 0u);
  EXPECT_GT(info->sample_rate, 0.0);
  EXPECT_TRUE(t->output().running());
  t->play_effect(7, 1.0f);    // 50 ms
  t->play_music("frontier");  // the bed, looping, on its own thread
  ASSERT_TRUE(t.settle([&] { return !t->music_pending(); }));
  t->stop_music();
  EXPECT_TRUE(play_out(t, 5.0));
}

TEST(AudioDevice, FallsBackToTheDummyDevice) {
  Env env;
  env.set("SDL_AUDIODRIVER", "no_such_driver");
  TestSound t(false, true);
  ASSERT_TRUE(t->output().stream_info());
  EXPECT_EQ(t->output().stream_info()->driver, "dummy");
}

TEST(AudioDevice, DiskRecordingHoldsTheMixedEffect) {
  Env env;
  TestSound probe(false);  // its scratch folder only
  const auto file = probe.dir / "out.raw";
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file.string());
  env.set("SDL_DISKAUDIODELAY", "1");  // no need to wait in real time
  probe.start(false, true);
  ASSERT_TRUE(probe->output().stream_info());
  ASSERT_EQ(probe->output().stream_info()->driver, "disk");
  probe->play_effect(8, 1.0f);  // 0.9 s two-tone chime
  EXPECT_TRUE(play_out(probe, 10.0));
  probe.system.reset();  // closes the device and its file

  const auto bytes = qv::test::read_bytes(file);
  ASSERT_GE(bytes.size(), 4u * 48000u);
  float loudest = 0.0f;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float v;
    std::memcpy(&v, bytes.data() + i, 4);
    ASSERT_TRUE(std::isfinite(v));
    loudest = std::max(loudest, std::fabs(v));
  }
  EXPECT_GT(loudest, 0.1f);
  EXPECT_LT(loudest, 1.0f);  // soft-clipped
}

}  // namespace

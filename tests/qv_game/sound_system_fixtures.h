// A sound system for tests: no audio device (its mixer ages by the time given to update),
// settings and assets in a scratch folder, and a voice engine the test controls.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "qv_game/audio/audio.h"

namespace qv::test {

// Answers with the clips the test has made ready and records every request.
class FakeVoice : public VoiceEngine {
 public:
  ClipRef request(VoiceRequest r) override {
    asked.push_back(r.key);
    const auto it = ready.find(r.key);
    return it == ready.end() ? nullptr : it->second;
  }
  std::optional<std::string> off_reason() const override { return std::nullopt; }

  std::vector<std::string> asked;
  std::map<std::string, ClipRef> ready;
};

struct TestSound {
  ScratchDir dir;
  FakeVoice* voice = nullptr;  // owned by the system; set when the assets hold a speech model
  std::optional<SoundSystem> system;

  // `assets`: give the system an assets folder (dir/assets, with audio/ and a speech model).
  explicit TestSound(bool assets, bool device = false) {
    if (assets) {
      std::filesystem::create_directories(dir / "assets/audio/music");
      write_file(dir / "assets/voice/kokoro.onnx", "model");
    }
    start(assets, device);
  }

  void start(bool assets, bool device) {
    SoundSetup setup;
    setup.open_device = device;
    setup.settings_file = dir / "settings.cfg";
    std::optional<std::filesystem::path> found;
    if (assets) found = dir / "assets";
    setup.find_assets = [found] { return found; };
    setup.start_voice = [this](const std::filesystem::path&) {
      auto engine = std::make_unique<FakeVoice>();
      voice = engine.get();
      return engine;
    };
    system.emplace(SoundSystem::start(std::move(setup)));
  }

  SoundSystem& operator*() { return *system; }
  SoundSystem* operator->() { return &*system; }

  // Updates with no time passing until `done` holds (music arrives on its own thread).
  template <typename Pred>
  bool settle(Pred done) {
    for (int i = 0; i < 4000; ++i) {
      system->update(0.0f);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::vector<ActiveSound> on_bus(Bus bus) {
    std::vector<ActiveSound> out;
    for (const ActiveSound& s : system->mixer().sounds()) {
      if (s.bus == bus) out.push_back(s);
    }
    return out;
  }
};

}  // namespace qv::test

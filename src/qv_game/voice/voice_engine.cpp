// The voice-engine stand-in that is off, and the synthesised lines' cache key.
#include "qv_game/voice/voice_engine.h"

#include <string>

#include "qv_data/cast.h"

namespace qv::voice_engine {
namespace {

class OffEngine final : public VoiceEngine {
 public:
  ClipRef request(VoiceRequest) override { return nullptr; }
  std::optional<std::string> off_reason() const override {
    return std::string("speech synthesis is not part of this build");
  }
};

}  // namespace

std::string clip_key(std::string_view voice, std::string_view effect, std::string_view text) {
  std::string speaker(voice);
  speaker.push_back('|');
  speaker.append(effect);
  return "dyn_" + cast::voice_line_key(speaker, text);
}

std::unique_ptr<VoiceEngine> start(const std::filesystem::path&) {
  return std::make_unique<OffEngine>();
}

}  // namespace qv::voice_engine

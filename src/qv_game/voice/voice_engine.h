// The sound system's handle on speech synthesis.
//
// Synthesis itself (the model thread and its cache) is not built yet: voice_engine::start gives
// an engine that is off and never answers, so every announcer alert falls back to its recorded
// clip. The interface is the one the synthesising engine will implement.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qv_game/audio/clip.h"

namespace qv {

// One line to speak.
struct VoiceRequest {
  std::string key;     // the cache key, voice_engine::clip_key of voice, effect and text
  std::string text;    // the words to speak
  std::string voice;   // one voice name, or several joined by commas
  std::string effect;  // the voice effect's name
  float speed = 1.0f;  // speaking speed, given to the model unchanged
};

// Never blocks: asking for a line returns its clip once it is ready and otherwise only makes
// sure that it is being made, so the caller asks again later and plays a fallback meanwhile.
class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;
  // The finished clip, or nothing yet (the line is then being made, unless speech is off).
  virtual ClipRef request(VoiceRequest request) = 0;
  // Why speech is off, once it is.
  virtual std::optional<std::string> off_reason() const = 0;
  // Has a line made ahead of time.
  void request_only(VoiceRequest r) { (void)request(std::move(r)); }
};

namespace voice_engine {

// "dyn_" + the voiced-line key of speaker "{voice}|{effect}" and the text. Every byte of the
// three counts; the speed does not.
std::string clip_key(std::string_view voice, std::string_view effect, std::string_view text);

// The engine for the speech files under the assets folder. For now always an engine that is off
// and answers nothing.
std::unique_ptr<VoiceEngine> start(const std::filesystem::path& assets_dir);

}  // namespace voice_engine
}  // namespace qv

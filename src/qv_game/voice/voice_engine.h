// The main thread's handle on speech synthesis.
//
// Asking for a line never blocks: it returns the clip once it is ready and otherwise only makes
// sure that the line is being made on the "voice-engine" thread, so the caller asks again next
// frame and plays a recorded fallback meanwhile.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "qv_game/voice/channel.h"
#include "qv_game/voice/sound_clip.h"

namespace qv {

// One line to speak.
struct VoiceRequest {
  std::string key;     // the cache key, voice_engine::clip_key of voice, effect and text
  std::string text;    // the words to speak
  std::string voice;   // one voice name, or several joined by commas
  std::string effect;  // the voice effect's name
  float speed = 1.0f;  // speaking speed, given to the model unchanged
};

// The voice thread's answers: a finished line, a line that cannot be made (now), or speech
// switched off for the rest of the run.
struct VoiceDone {
  std::string key;
  ClipRef clip;  // never null: mono, 24,000 Hz
};
struct VoiceFailed {
  std::string key;
};
struct VoiceOff {
  std::string reason;
};
using VoiceResult = std::variant<VoiceDone, VoiceFailed, VoiceOff>;

// The sound system talks to speech through this; tests give it a scripted stand-in.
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

// The engine over the voice thread's two channels. Each key is sent once while its answer is
// outstanding; a failed key may be sent again; after an off answer nothing is sent any more,
// but finished lines are still handed out.
class SynthEngine final : public VoiceEngine {
 public:
  SynthEngine(voice_engine::Sender<VoiceRequest> requests,
              voice_engine::Receiver<VoiceResult> results);

  ClipRef request(VoiceRequest request) override;
  std::optional<std::string> off_reason() const override { return off_; }
  // Applies every answer that has arrived, without waiting; "voice engine off: {}" goes to
  // standard error when an off answer is applied.
  void drain_results();
  std::size_t pending_count() const { return pending_.size(); }

 private:
  voice_engine::Sender<VoiceRequest> requests_;
  voice_engine::Receiver<VoiceResult> results_;
  std::optional<std::string> off_;
  std::unordered_set<std::string> pending_;
  std::unordered_map<std::string, ClipRef> ready_;  // held for the life of the engine
};

namespace voice_engine {

// "dyn_" + the voiced-line key of speaker "{voice}|{effect}" and the text. Every byte of the
// three counts; the speed does not.
std::string clip_key(std::string_view voice, std::string_view effect, std::string_view text);

// Starts the voice thread for the speech files under the assets folder and returns its engine.
// The thread is detached and ends once the engine is dropped and its queue is worked off.
// A thread that cannot be started stops the program with "voice thread".
std::unique_ptr<SynthEngine> start(const std::filesystem::path& assets_dir);

}  // namespace voice_engine
}  // namespace qv

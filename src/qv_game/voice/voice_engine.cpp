// The voice engine front end: request bookkeeping over the voice thread's channels.
#include "qv_game/voice/voice_engine.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "qv_data/cast.h"
#include "qv_game/voice/voice_thread.h"

namespace qv {

SynthEngine::SynthEngine(voice_engine::Sender<VoiceRequest> requests,
                         voice_engine::Receiver<VoiceResult> results)
    : requests_(std::move(requests)), results_(std::move(results)) {}

ClipRef SynthEngine::request(VoiceRequest request) {
  // Applying answers first lets this call return a line that has just finished, or resend a key
  // whose failure has just arrived.
  drain_results();
  if (const auto it = ready_.find(request.key); it != ready_.end()) return it->second;
  if (off_) return nullptr;
  // The insert both tests and marks the key: a repeat before the answer stops here. It copies the
  // key, since the request is moved away next.
  if (!pending_.insert(request.key).second) return nullptr;
  (void)requests_.send(std::move(request));  // a thread that has ended leaves the key pending
  return nullptr;
}

void SynthEngine::drain_results() {
  while (std::optional<VoiceResult> result = results_.try_receive()) {
    if (auto* done = std::get_if<VoiceDone>(&*result)) {
      // Erase first, because the next line moves the key out.
      pending_.erase(done->key);
      ready_.insert_or_assign(std::move(done->key), std::move(done->clip));
    } else if (auto* failed = std::get_if<VoiceFailed>(&*result)) {
      pending_.erase(failed->key);
    } else {
      auto& off = std::get<VoiceOff>(*result);
      fmt::print(stderr, "voice engine off: {}\n", off.reason);
      off_ = std::move(off.reason);
      // The request that met the failure gets no answer of its own, so its key is dropped here.
      // Requests queued behind it are still answered, and a cached line among them still enters
      // ready_.
      pending_.clear();
    }
  }
}

namespace voice_engine {

std::string clip_key(std::string_view voice, std::string_view effect, std::string_view text) {
  std::string speaker(voice);
  // The separator keeps "ab" with "c" ("ab|c") apart from "a" with "bc" ("a|bc").
  speaker.push_back('|');
  speaker.append(effect);
  return "dyn_" + cast::voice_line_key(speaker, text);
}

std::unique_ptr<SynthEngine> start(const std::filesystem::path& assets_dir) {
  auto [request_tx, request_rx] = make_channel<VoiceRequest>();
  auto [result_tx, result_rx] = make_channel<VoiceResult>();
  try {
    // The folder is captured by copy because the detached thread can outlive the caller's path.
    std::thread thread([assets_dir, rx = std::move(request_rx), tx = std::move(result_tx)]() mutable {
      // Linux allows 15 characters in a thread name; this uses 12.
      pthread_setname_np(pthread_self(), "voice-engine");
      thread_main(std::move(assets_dir), std::move(rx), std::move(tx));
    });
    thread.detach();
  } catch (const std::system_error& e) {
    // Speech is optional, but a process that cannot start a thread is in no state to go on.
    fmt::print(stderr, "voice thread: {}\n", e.what());
    std::fflush(stderr);
    std::exit(101);
  }
  return std::make_unique<SynthEngine>(std::move(request_tx), std::move(result_rx));
}

}  // namespace voice_engine
}  // namespace qv

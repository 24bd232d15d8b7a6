// The speech model run through ONNX Runtime, which is loaded at run time: the game starts and
// plays without it, and only speech synthesis needs the library and the model file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace qv::voice_engine {

class SpeechModel {
 public:
  struct Session;  // the runtime's objects, released with the model

  // Loads the runtime library from `library` and makes its environment "quorvane" (both once
  // per process, kept to its end), then a session of the model file's bytes with `threads`
  // intra-op threads; models on several threads, one after another or at once, share them. The
  // bytes are not needed once this returns. The error text says which step failed and names the
  // library as `library_name`.
  static std::variant<std::unique_ptr<SpeechModel>, std::string> load(
      const std::filesystem::path& library, const std::filesystem::path& library_name,
      std::span<const std::uint8_t> model, int threads);

  ~SpeechModel();
  SpeechModel(const SpeechModel&) = delete;
  SpeechModel& operator=(const SpeechModel&) = delete;

  // Runs the model on "tokens" [1, n], "style" [1, 256] and "speed" [1]; the f32 values of its
  // output "audio" in storage order, whatever its shape. Nothing on any runtime error or when
  // the model has no f32 output of that name.
  std::optional<std::vector<float>> run(std::span<const std::int64_t> tokens,
                                        std::span<const float, 256> style, float speed);

 private:
  explicit SpeechModel(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};

}  // namespace qv::voice_engine

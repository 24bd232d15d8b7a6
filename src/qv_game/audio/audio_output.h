// The audio output: the shared mixer and, where a device opens, the stream that plays it.
//
// This is the only place that knows the platform audio library; everything else talks to the
// Mixer. Without a device the mixer still takes every call and nothing is heard.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qv_game/audio/mixer.h"

namespace qv {

// What the running stream plays at.
struct StreamInfo {
  unsigned channels = 0;
  double sample_rate = 0.0;
  std::string driver;  // the platform library's name for its back end, e.g. "dummy"
};

class AudioStream;  // the open device; defined with the platform code

struct AudioOutput {
  std::shared_ptr<Mixer> mixer;
  std::unique_ptr<AudioStream> stream;  // none when the game runs silent

  AudioOutput();
  AudioOutput(AudioOutput&&) noexcept;
  AudioOutput& operator=(AudioOutput&&) noexcept;
  ~AudioOutput();  // stops the stream first: no callback runs after this

  std::optional<StreamInfo> stream_info() const;
  // Whether a stream is open and still consuming sound. A lost device stops consuming.
  bool running() const;
  // Reports, once, a device that stopped while the game runs. Called once per frame.
  void poll_errors();
};

namespace audio {

// The mixer with a running stream on the default device at its default rate and channel count,
// 32-bit float samples. When the default back end has no device, the platform library's dummy
// back end (timed like a device, heard by nobody) stands in, so sounds still age and end. When
// that fails too the output has no stream. Nothing is printed either way.
AudioOutput open_output();
// The mixer alone, for a game that should not touch the audio device.
AudioOutput silent_output();

// The stream's data callback: mixes one buffer of interleaved f32 values.
void mix_output(Mixer& mixer, std::span<float> buffer, unsigned channels, double sample_rate);
// The stream's error report: prints "audio error: {}" and lets the stream go on.
void on_stream_error(std::string_view error);

}  // namespace audio
}  // namespace qv

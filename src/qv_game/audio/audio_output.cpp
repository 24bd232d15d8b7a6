// The SDL2 audio device behind the mixer: opening, the data callback, device loss.
#include "qv_game/audio/audio_output.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <cstdio>

namespace qv {

class AudioStream {
 public:
  // Opens and starts the default device of whatever back end the library picks; nothing on
  // failure, with the library's state as before.
  static std::unique_ptr<AudioStream> open(std::shared_ptr<Mixer> mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    std::unique_ptr<AudioStream> stream(new AudioStream(std::move(mixer)));
    if (!stream->start()) {
      stream.reset();  // its destructor undoes the subsystem start
      return nullptr;
    }
    return stream;
  }

  ~AudioStream() {
    // Closing waits for the callback thread, so the callback never sees a dead stream.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  StreamInfo info() const {
    const char* driver = SDL_GetCurrentAudioDriver();
    return {target_.channels, target_.sample_rate, driver ? driver : ""};
  }

  bool running() const { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING; }

  void poll_errors() {
    if (reported_ || running()) return;
    reported_ = true;
    audio::on_stream_error("the output device stopped");
  }

 private:
  // What the callback reads; it lives at a fixed address for the device's whole life.
  struct Target {
    std::shared_ptr<Mixer> mixer;
    unsigned channels = 2;
    double sample_rate = 48000.0;
  };

  explicit AudioStream(std::shared_ptr<Mixer> mixer) { target_.mixer = std::move(mixer); }

  static void SDLCALL callback(void* user, Uint8* stream, int len) {
    auto* target = static_cast<Target*>(user);
    const std::size_t count = len > 0 ? static_cast<std::size_t>(len) / sizeof(float) : 0;
    audio::mix_output(*target->mixer, {reinterpret_cast<float*>(stream), count}, target->channels,
                      target->sample_rate);
  }

  bool start() {
    // The device's own rate and channel count where the back end can name them; 48 kHz stereo
    // otherwise, which the library then adapts to what the device takes.
    SDL_AudioSpec preferred{};
    char* name = nullptr;
    const bool known = SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0;
    SDL_free(name);
    SDL_AudioSpec want{};
    want.freq = known && preferred.freq > 0 ? preferred.freq : 48000;
    want.channels = known && preferred.channels > 0 ? preferred.channels : 2;
    want.format = AUDIO_F32SYS;  // always f32, converted by the library if the device differs
    want.samples = 1024;
    want.callback = &AudioStream::callback;
    want.userdata = &target_;
    SDL_AudioSpec got{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &got,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) return false;
    if (got.channels == 0 || got.freq <= 0) return false;
    // The device starts paused, so the callback has not run yet; the lock publishes the layout.
    SDL_LockAudioDevice(device_);
    target_.channels = got.channels;
    target_.sample_rate = static_cast<double>(got.freq);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    return running();
  }

  Target target_;
  SDL_AudioDeviceID device_ = 0;
  bool reported_ = false;
};

AudioOutput::AudioOutput() = default;
AudioOutput::AudioOutput(AudioOutput&&) noexcept = default;
AudioOutput& AudioOutput::operator=(AudioOutput&&) noexcept = default;
AudioOutput::~AudioOutput() = default;

std::optional<StreamInfo> AudioOutput::stream_info() const {
  if (!stream) return std::nullopt;
  return stream->info();
}

bool AudioOutput::running() const { return stream && stream->running(); }

void AudioOutput::poll_errors() {
  if (stream) stream->poll_errors();
}

namespace audio {

AudioOutput open_output() {
  AudioOutput output = silent_output();
  output.stream = AudioStream::open(output.mixer);
  if (!output.stream) {
    // No sound card: the dummy back end still runs the callback in real time, so the game's
    // sounds age and end exactly as they would on a device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    output.stream = AudioStream::open(output.mixer);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
  return output;
}

AudioOutput silent_output() {
  AudioOutput output;
  output.mixer = std::make_shared<Mixer>();
  return output;
}

void mix_output(Mixer& mixer, std::span<float> buffer, unsigned channels, double sample_rate) {
  mixer.mix(buffer, channels, sample_rate);
}

void on_stream_error(std::string_view error) { fmt::print(stderr, "audio error: {}\n", error); }

}  // namespace audio
}  // namespace qv

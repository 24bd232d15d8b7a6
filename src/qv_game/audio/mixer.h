// The software mixer: the playing sounds, three bus volumes, music ducking and soft clipping.
//
// One lock guards everything. The output thread holds it for a whole device buffer; the main
// thread's calls hold it only for their own short work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "qv_game/audio/clip.h"

namespace qv {

// Which volume a sound obeys.
enum class Bus : std::uint8_t { Effects = 0, Voices = 1, Music = 2 };
inline constexpr std::size_t kBusCount = 3;

// One playing sound.
struct ActiveSound {
  double position = 0.0;  // read position in frames of the clip, not of the device
  ClipRef clip;
  float gain = 0.0f;
  float target_gain = 0.0f;  // 0 means the sound is fading out
  float gain_rate = 1.0f;    // share of the remaining distance to target_gain covered per frame
  std::uint32_t id = 0;
  Bus bus = Bus::Effects;
  bool looping = false;
};

class Mixer {
 public:
  // Effects are refused once this many sounds of any bus are listed, so bursts of combat sounds
  // cannot make a buffer arbitrarily expensive. Voices and music are never refused.
  static constexpr std::size_t kEffectLimit = 57;
  // Fades are expressed in frames of a 48 kHz device.
  static constexpr float kFadeInFramesPerSecond = 48000.0f;
  static constexpr float kFadeOutFramesPerSecond = 12000.0f;
  static constexpr float kRemoveBelowGain = 0.002f;

  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts a sound and returns its id; 0 when refused (too many effects, or a clip without one
  // whole frame). With fade_in > 0 the gain rises from 0 with that time constant.
  std::uint32_t play(ClipRef clip, float gain, bool looping, Bus bus, float fade_in);
  // Fades every sound of the bus out; they are removed once quiet.
  void fade_out_bus(Bus bus, float seconds);
  // Listed and not fading out.
  bool is_playing(std::uint32_t id) const;
  // Applies from the next mixed frame on.
  void set_bus_volume(Bus bus, float volume);

  // Mixes one device buffer of interleaved values (all of it whole frames of `channels`
  // values), then drops finished sounds. A buffer shorter than one frame is left untouched.
  void mix(std::span<float> out, unsigned channels, double device_rate);
  // Moves every sound on by `frames` device frames exactly as mixing would, without output: how
  // sounds age when no device consumes them.
  void advance(std::size_t frames, double device_rate);

  // Copies of the state, for the sound system's bookkeeping and for inspection.
  std::vector<ActiveSound> sounds() const;
  // The mixer's own clock: seconds of sound it has run through, mixed or advanced. Unlike the
  // wall clock it moves only as fast as a device (or the silent stand-in) consumes sound.
  double seconds_run() const;
  float duck_gain() const;
  float bus_volume(Bus bus) const;

 private:
  void render(float* out, std::size_t frames, unsigned channels, double device_rate);
  void remove_finished();

  mutable std::mutex lock_;
  std::vector<ActiveSound> sounds_;
  std::array<float, kBusCount> bus_volume_{1.0f, 1.0f, 0.55f};
  float duck_gain_ = 1.0f;
  double seconds_run_ = 0.0;
  std::uint32_t next_id_ = 1;
};

}  // namespace qv

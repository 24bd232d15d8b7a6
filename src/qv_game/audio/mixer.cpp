// Mixing, fades, ducking and removal of finished sounds.
#include "qv_game/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "qv_math/convert.h"

namespace qv {
namespace {

// Keeps the list of playing sounds and turns it into device audio frame by frame. play and
// fade_out_bus only edit that list; gains and read positions move when mix or advance runs render,
// and remove_finished then drops what has ended or faded. Because mix and advance share render,
// sounds age the same way with or without output. The public methods take the lock once and the
// private ones expect it held, since locking it again would deadlock.
constexpr float kDuckedMusic = 0.45f;
constexpr float kDuckStep = 0.0004f;  // per frame: about 52 ms at 48 kHz
constexpr float kSoftClipDrive = 0.85f;
// Room for every sound a busy battle lists, so that playing rarely grows the list.
constexpr std::size_t kReservedSounds = 128;

// A value beyond the last bus lands on index 2, the music volume, so the array is never read out
// of range.
std::size_t bus_index(Bus bus) { return std::min<std::size_t>(static_cast<std::size_t>(bus), 2); }

std::uint64_t frame_index(double position) { return saturate_cast<std::uint64_t>(position); }

// A rate above 1 would overshoot the target and ring; 1 already means "at once".
float fade_rate(float seconds, float frames_per_second) {
  // Written as a negation so that NaN also means "at once". Otherwise a 2.5 s fade-out gives 1 /
  // (2.5 * 12000): each frame covers 1/30000 of the distance left.
  if (!(seconds > 0.0f)) return 1.0f;
  return std::min(1.0f, 1.0f / (seconds * frames_per_second));
}

}  // namespace

Mixer::Mixer() { sounds_.reserve(kReservedSounds); }

std::uint32_t Mixer::play(ClipRef clip, float gain, bool looping, Bus bus, float fade_in) {
  // A looping clip without frames would never end and would stay listed until its bus is faded
  // out.
  if (!clip || clip->frame_count() == 0) return 0;
  std::lock_guard guard(lock_);
  if (bus == Bus::Effects && sounds_.size() >= kEffectLimit) return 0;
  const std::uint32_t id = next_id_;
  // 0 answers a refusal, so the counter skips it when it wraps.
  next_id_ = next_id_ == UINT32_MAX ? 1 : next_id_ + 1;
  ActiveSound sound;
  sound.clip = std::move(clip);
  sound.id = id;
  sound.bus = bus;
  sound.looping = looping;
  sound.target_gain = gain;
  if (fade_in > 0.0f) {
    sound.gain = 0.0f;
    sound.gain_rate = fade_rate(fade_in, kFadeInFramesPerSecond);
  } else {
    sound.gain = gain;
    sound.gain_rate = 1.0f;
  }
  sounds_.push_back(std::move(sound));
  return id;
}

void Mixer::fade_out_bus(Bus bus, float seconds) {
  const float rate = fade_rate(seconds, kFadeOutFramesPerSecond);
  std::lock_guard guard(lock_);
  for (ActiveSound& s : sounds_) {
    // Only sounds already listed are changed, so a track started on the same bus after this call
    // fades in undisturbed.
    if (s.bus != bus) continue;
    s.target_gain = 0.0f;
    s.gain_rate = rate;
  }
}

bool Mixer::is_playing(std::uint32_t id) const {
  if (id == 0) return false;
  std::lock_guard guard(lock_);
  return std::any_of(sounds_.begin(), sounds_.end(),
                     [id](const ActiveSound& s) { return s.id == id && s.target_gain > 0.0f; });
}

void Mixer::set_bus_volume(Bus bus, float volume) {
  std::lock_guard guard(lock_);
  bus_volume_[bus_index(bus)] = volume;
}

void Mixer::mix(std::span<float> out, unsigned channels, double device_rate) {
  std::lock_guard guard(lock_);
  const std::size_t per_frame = std::max(channels, 1u);
  if (out.size() >= per_frame) render(out.data(), out.size() / per_frame, channels, device_rate);
  remove_finished();
}

void Mixer::advance(std::size_t frames, double device_rate) {
  std::lock_guard guard(lock_);
  render(nullptr, frames, 2, device_rate);
  remove_finished();
}

void Mixer::render(float* out, std::size_t frames, unsigned channels, double device_rate) {
  if (!(device_rate > 0.0)) device_rate = 48000.0;
  seconds_run_ += static_cast<double>(frames) / device_rate;
  // Any listed voice ducks the music, also one that is fading out, until it is removed.
  const bool voice_listed = std::any_of(sounds_.begin(), sounds_.end(),
                                        [](const ActiveSound& s) { return s.bus == Bus::Voices; });
  const float duck_target = voice_listed ? kDuckedMusic : 1.0f;
  for (std::size_t f = 0; f < frames; ++f) {
    // From 1 towards 0.45 the first step is 0.55 * 0.0004 = 0.00022; later steps shrink with the
    // distance left.
    duck_gain_ += (duck_target - duck_gain_) * kDuckStep;
    float left = 0.0f;
    float right = 0.0f;
    for (ActiveSound& s : sounds_) {
      const SoundClip& clip = *s.clip;
      const std::size_t ch = std::max<std::size_t>(clip.channels, 1);
      const std::size_t clip_frames = clip.frame_count();
      const std::uint64_t i = frame_index(s.position);
      if (i < clip_frames) {
        s.gain += (s.target_gain - s.gain) * s.gain_rate;
        float g = s.gain * bus_volume_[bus_index(s.bus)];
        // Ducking scales g and not s.gain, so ducked music never looks faded out to
        // remove_finished.
        if (s.bus == Bus::Music) g *= duck_gain_;
        // Samples are interleaved: frame 3 of a stereo clip sits at 6 and 7. A mono sample goes to
        // both sides.
        const float a = clip.samples[i * ch];
        const float b = ch >= 2 ? clip.samples[i * ch + 1] : a;
        left += a * g;
        right += b * g;
      }
      // Nearest-lower-frame resampling: the position moves in clip frames per device frame.
      s.position += static_cast<double>(clip.sample_rate) / device_rate;
      // The overshoot is dropped so that a loop always restarts on its first frame.
      if (s.looping && frame_index(s.position) >= clip_frames) s.position = 0.0;
    }
    if (out == nullptr) continue;
    // tanh keeps each side within -1 to 1 however many sounds add up: a sum of 1 gives about 0.69,
    // a sum of 2 about 0.94.
    const float l = std::tanh(kSoftClipDrive * left);
    const float r = std::tanh(kSoftClipDrive * right);
    float* frame = out + f * std::max(channels, 1u);
    if (channels <= 1) {
      frame[0] = (l + r) * 0.5f;
    } else {
      frame[0] = l;
      frame[1] = r;
      for (unsigned c = 2; c < channels; ++c) frame[c] = 0.0f;
    }
  }
}

void Mixer::remove_finished() {
  std::erase_if(sounds_, [](const ActiveSound& s) {
    // A sound that is fading in also starts near gain 0, so the target is tested too; otherwise it
    // would be removed before it is heard.
    const bool faded = s.target_gain <= 0.0f && s.gain < kRemoveBelowGain;
    // A looping sound has no end of its own and leaves the list only by fading.
    const bool ended = !s.looping && frame_index(s.position) >= s.clip->frame_count();
    return faded || ended;
  });
}

std::vector<ActiveSound> Mixer::sounds() const {
  std::lock_guard guard(lock_);
  return sounds_;
}

double Mixer::seconds_run() const {
  std::lock_guard guard(lock_);
  return seconds_run_;
}

float Mixer::duck_gain() const {
  std::lock_guard guard(lock_);
  return duck_gain_;
}

float Mixer::bus_volume(Bus bus) const {
  std::lock_guard guard(lock_);
  return bus_volume_[bus_index(bus)];
}

}  // namespace qv

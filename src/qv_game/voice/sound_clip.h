// Decoded audio held in memory: what the voice engine hands to the sound system, and what the
// sound system decodes its own files into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

// Decoded audio: interleaved samples, shared by reference count between the clip library, the
// effect bank, the music state, the voice engine and the mixer, and never changed once built.
struct SoundClip {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;  // frames per second
  std::uint16_t channels = 0;

  // Whole frames; a trailing partial frame is never played.
  std::size_t frame_count() const { return samples.size() / (channels > 0 ? channels : 1); }
  // The length every caller means by "length": samples / channels / rate, in f32.
  float seconds() const;
};

using ClipRef = std::shared_ptr<const SoundClip>;

}  // namespace qv

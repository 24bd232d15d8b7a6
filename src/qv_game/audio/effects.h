// The procedural effect bank: every sound effect, and the ambient bed that stands in for a
// missing music track, synthesised at start-up. Nothing of it is stored on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qv_game/audio/clip.h"

namespace qv {

inline constexpr std::size_t kEffectCount = 12;
inline constexpr std::uint32_t kEffectSampleRate = 44100;
// The 32-second chord loop that plays when a music track cannot be.
inline constexpr std::uint8_t kMusicBedEffect = 11;

// The twelve effects as mono 44.1 kHz clips, indexed by effect id.
using EffectBank = std::array<ClipRef, kEffectCount>;

namespace audio {

// The samples of the twelve effects in id order. Deterministic: bit-identical on every call.
std::vector<std::vector<float>> synth_effects();

// synth_effects wrapped as shared clips.
EffectBank make_effect_bank();

}  // namespace audio
}  // namespace qv

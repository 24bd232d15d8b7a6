// The voice cache's WAV files: a canonical 44-byte header and 16-bit mono PCM at 24,000 Hz.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::voice_engine {

inline constexpr std::uint32_t kVoiceSampleRate = 24000;

// The whole file. Each sample is clamped to [-1, 1] and scaled by 32000 (NaN is written as 0),
// which leaves a little headroom below full scale.
std::vector<std::uint8_t> encode_voice_wav(std::span<const float> samples);

// The samples of a cached line, each 16-bit value divided by 32768. "RIFF" at 0, "data" at 36
// and every format field between them must be what encode_voice_wav writes (PCM, one channel,
// 24,000 Hz, 16 bits), and the data length at 40 must fit in the file; that many bytes from
// byte 44 on are samples (an odd last byte and anything after them are ignored). Nothing for a
// shorter or different file, one in another format, one cut short of its data length, or one
// without a single sample: the line is then made again and the file replaced.
std::optional<std::vector<float>> decode_voice_wav(std::span<const std::uint8_t> bytes);

}  // namespace qv::voice_engine

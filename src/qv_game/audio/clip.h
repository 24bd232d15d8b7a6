// Whole-file Ogg Vorbis decoding into clips, and bounded file reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "qv_game/voice/sound_clip.h"

namespace qv::audio {

// Clip files stay well below this; a larger file is treated as unreadable rather than letting a
// stray file exhaust memory.
inline constexpr std::uintmax_t kMaxClipFileBytes = 256u << 20;

// The longest clip decoded: a few minutes of audio (music tracks are the longest). A file that
// decodes to more is refused, not cut: a few hundred kilobytes of Vorbis can claim gigabytes of
// samples. Independently of the claimed rate and channel count, no clip holds more samples than
// ten minutes of 48 kHz stereo.
inline constexpr std::uint64_t kMaxClipSeconds = 600;
inline constexpr std::uint64_t kMaxClipSamples = kMaxClipSeconds * 48000 * 2;

// The whole file, or nothing when it cannot be read, is not a regular file or exceeds max_bytes.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::uintmax_t max_bytes);

// Decodes a whole Ogg Vorbis file held in memory. Samples are the decoder's 16-bit values
// divided by 32768, with the rate and channel count of the first identification header.
// Decoding stops at the first packet that fails (or at a chained stream whose layout differs);
// what was decoded before stays. Nothing when the headers do not open, no sample decodes or the
// audio runs past kMaxClipSeconds or kMaxClipSamples.
// `ov_error`, when given, receives the decoder's code for a failed open (0 otherwise).
// A stop request ends decoding early with what was decoded so far.
std::optional<SoundClip> decode_ogg(std::span<const std::uint8_t> bytes, int* ov_error = nullptr,
                                    std::stop_token stop = {});

}  // namespace qv::audio

// Shared helpers of the audio tests: scratch folders, synthetic clips and Ogg Vorbis fixtures
// made at test time with oggenc.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/scratch_dir.h"
#include "qv_game/audio/clip.h"
#include "qv_math/convert.h"

namespace qv::test {

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  const std::string text = read_text(path);
  return {text.begin(), text.end()};
}

// Every sample `value`, `frames` frames long.
inline ClipRef constant_clip(float value, std::size_t frames, std::uint16_t channels = 1,
                             std::uint32_t rate = 48000) {
  auto clip = std::make_shared<SoundClip>();
  clip->samples.assign(frames * channels, value);
  clip->channels = channels;
  clip->sample_rate = rate;
  return clip;
}

// A clip of the given length in seconds (mono, 48 kHz, quiet constant).
inline ClipRef clip_of_seconds(float seconds) {
  return constant_clip(0.1f, qv::nearest<std::size_t>(seconds * 48000.0));
}

inline bool have_oggenc() { return std::system("command -v oggenc >/dev/null 2>&1") == 0; }

// Encodes a sine of `seconds` at `rate` with `channels` (amplitude 0.5; the right channel at half
// the frequency) into `out` with oggenc. `noise` adds that much white noise, which makes the
// file many pages long. False when oggenc is missing or fails.
inline bool make_ogg(const std::filesystem::path& out, double seconds, int rate = 44100,
                     int channels = 1, double hz = 440.0, double noise = 0.0) {
  std::uint32_t lcg = 1;
  const std::filesystem::path raw = out.string() + ".raw";
  std::vector<std::uint8_t> pcm;
  const long frames = qv::nearest<long>(seconds * rate);
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double f = c == 0 ? hz : hz / 2.0;
      lcg = lcg * 1664525u + 1013904223u;
      const double n = noise * (static_cast<double>(lcg >> 8) / 8388608.0 - 1.0);
      const double x = 0.5 * std::sin(6.283185307179586 * f * i / rate) + n;
      const auto v = qv::nearest<std::int16_t>(32767.0 * std::clamp(x, -1.0, 1.0));
      pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
      pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
  }
  std::filesystem::create_directories(out.parent_path());
  write_file(raw, pcm);
  const std::string cmd = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " +
                          std::to_string(rate) + " -q 2 -o '" + out.string() + "' '" +
                          raw.string() + "' >/dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
  std::filesystem::remove(raw);
  return ok;
}

// A decompression bomb: `seconds` of silence at 8 kHz mono, which Vorbis packs into a few bytes a
// second. Fed to oggenc through a pipe, so the raw audio never touches the disk.
inline bool make_silent_ogg(const std::filesystem::path& out, std::uint64_t seconds) {
  std::filesystem::create_directories(out.parent_path());
  const std::string cmd = "head -c " + std::to_string(seconds * 8000 * 2) +
                          " /dev/zero | oggenc -Q -r -B 16 -C 1 -R 8000 -q -1 -o '" +
                          out.string() + "' - >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
}

}  // namespace qv::test

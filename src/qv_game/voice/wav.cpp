// Writing and reading the voice cache's WAV files.
#include "qv_game/voice/wav.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "qv_math/convert.h"

namespace qv::voice_engine {
namespace {

constexpr std::size_t kHeaderBytes = 44;

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + std::strlen(tag));
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Bytes 8 to 35 of every file the cache writes: the format chunk of 16-bit mono PCM at 24 kHz.
// Samples are read without any conversion, so a file in another format would play as noise.
bool is_cache_format(std::span<const std::uint8_t> bytes) {
  return std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) == 0 && get_u32(bytes, 16) == 16 &&
         get_u16(bytes, 20) == 1 && get_u16(bytes, 22) == 1 &&
         get_u32(bytes, 24) == kVoiceSampleRate && get_u32(bytes, 28) == kVoiceSampleRate * 2 &&
         get_u16(bytes, 32) == 2 && get_u16(bytes, 34) == 16;
}

}  // namespace

std::vector<std::uint8_t> encode_voice_wav(std::span<const float> samples) {
  // The size fields are 32-bit; a line never comes near, but the header must not wrap.
  constexpr std::size_t kMaxSamples = (std::numeric_limits<std::uint32_t>::max() - 36) / 2;
  const std::size_t n = std::min(samples.size(), kMaxSamples);
  const auto data_bytes = static_cast<std::uint32_t>(2 * n);
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + data_bytes);
  put_tag(out, "RIFF");
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVEfmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kVoiceSampleRate);
  put_u32(out, kVoiceSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = std::clamp(samples[i], -1.0f, 1.0f);  // NaN passes through clamp...
    const auto v = saturate_cast<std::int16_t>(static_cast<double>(x) * 32000.0);  // ...and is 0
    put_u16(out, static_cast<std::uint16_t>(v));
  }
  return out;
}

std::optional<std::vector<float>> decode_voice_wav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes + 2) return std::nullopt;
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0 ||
      !is_cache_format(bytes)) {
    return std::nullopt;
  }
  // A write cut short (a full disk, a killed game) leaves fewer bytes than the header promises;
  // played as it is, the line would stop mid-word every time it is asked for.
  const std::uint32_t data_bytes = get_u32(bytes, 40);
  if (data_bytes > bytes.size() - kHeaderBytes) return std::nullopt;
  const std::size_t count = data_bytes / 2;
  if (count == 0) return std::nullopt;
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderBytes + 2 * i;
    const auto v = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
    samples[i] = static_cast<float>(v) / 32768.0f;
  }
  return samples;
}

}  // namespace qv::voice_engine

// Ogg Vorbis from memory through libvorbisfile's callback interface, and bounded file reads.
#include "qv_game/audio/clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "qv_base/safe_file.h"

namespace qv::audio {
namespace {

// A read cursor over the file's bytes, handed to libvorbisfile as its data source.
struct MemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

std::size_t read_cb(void* dst, std::size_t size, std::size_t count, void* user) {
  auto* src = static_cast<MemorySource*>(user);
  if (size == 0 || count == 0) return 0;
  const std::size_t left = src->bytes.size() - src->at;
  const std::size_t items = std::min(count, left / size);
  if (items > 0) std::memcpy(dst, src->bytes.data() + src->at, items * size);
  src->at += items * size;
  return items;
}

int seek_cb(void* user, ogg_int64_t offset, int whence) {
  auto* src = static_cast<MemorySource*>(user);
  const auto size = static_cast<ogg_int64_t>(src->bytes.size());
  ogg_int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<ogg_int64_t>(src->at);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return -1;
  }
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return -1;
  src->at = static_cast<std::size_t>(base + offset);
  return 0;
}

long tell_cb(void* user) { return static_cast<long>(static_cast<MemorySource*>(user)->at); }

}  // namespace

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                         std::uintmax_t max_bytes) {
  files::ReadResult r = files::read_regular(path, max_bytes);
  if (!r) return std::nullopt;
  return std::move(r.bytes);
}

std::optional<SoundClip> decode_ogg(std::span<const std::uint8_t> bytes, int* ov_error,
                                    std::stop_token stop) {
  if (ov_error) *ov_error = 0;
  MemorySource source{bytes, 0};
  OggVorbis_File vf;
  const ov_callbacks callbacks{read_cb, seek_cb, nullptr, tell_cb};
  const int opened = ov_open_callbacks(&source, &vf, nullptr, 0, callbacks);
  if (opened != 0) {
    if (ov_error) *ov_error = opened;
    return std::nullopt;
  }
  // The decoder's state is released however this ends, a failed allocation included.
  struct Closer {
    OggVorbis_File* vf;
    ~Closer() { ov_clear(vf); }
  } closer{&vf};
  SoundClip clip;
  const vorbis_info* info = ov_info(&vf, -1);
  if (info == nullptr || info->channels <= 0 || info->rate <= 0) return std::nullopt;
  clip.sample_rate = static_cast<std::uint32_t>(info->rate);
  clip.channels = static_cast<std::uint16_t>(info->channels);
  const std::uint64_t max_samples =
      std::min(kMaxClipSamples, kMaxClipSeconds * clip.sample_rate * clip.channels);

  // Samples come out in the host's byte order so that memcpy reads them directly.
  const int big_endian = std::endian::native == std::endian::big ? 1 : 0;
  char buffer[8192];
  for (;;) {
    if (stop.stop_requested()) break;
    int link = 0;
    const long got = ov_read(&vf, buffer, sizeof buffer, big_endian, 2, 1, &link);
    if (got <= 0) break;  // end of stream, or the first packet that fails
    // A chained stream may change its layout midway; interleaving would then go wrong.
    const vorbis_info* now = ov_info(&vf, link);
    if (now == nullptr || now->channels != info->channels || now->rate != info->rate) break;
    const std::size_t count = static_cast<std::size_t>(got) / 2;
    if (clip.samples.size() + count > max_samples) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t v;
      std::memcpy(&v, buffer + 2 * i, 2);
      clip.samples.push_back(static_cast<float>(v) * (1.0f / 32768.0f));
    }
  }
  if (clip.samples.empty()) return std::nullopt;
  return clip;
}

}  // namespace qv::audio

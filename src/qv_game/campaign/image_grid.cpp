// JPEG grids to frames with TurboJPEG.
#include "qv_game/campaign/image_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <turbojpeg.h>

namespace qv::art {

namespace {

struct Image {
  std::uint32_t width = 0, height = 0;
  bool grey = false;
  std::vector<std::uint8_t> pixels;  // 3 or 1 byte per pixel
};

struct HandleFree {
  void operator()(void* h) const { tjDestroy(h); }
};

std::optional<Image> decode(std::span<const std::uint8_t> bytes, bool allow_grey,
                            std::uint32_t min_w, std::uint32_t min_h, std::uint64_t max_pixels,
                            std::uint64_t max_bytes) {
  if (bytes.empty() || bytes.size() > max_bytes) return std::nullopt;
  const std::optional<std::size_t> scans = count_scans(bytes);
  if (!scans || *scans > kMaxScans) return std::nullopt;
  std::unique_ptr<void, HandleFree> h(tjInitDecompress());
  if (!h) return std::nullopt;
  int w = 0, ht = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &ht,
                          &subsamp, &colorspace) != 0)
    return std::nullopt;
  if (w <= 0 || ht <= 0) return std::nullopt;
  const auto uw = static_cast<std::uint32_t>(w), uh = static_cast<std::uint32_t>(ht);
  if (uw > kMaxImageSide || uh > kMaxImageSide ||
      static_cast<std::uint64_t>(uw) * uh > max_pixels || uw < min_w || uh < min_h)
    return std::nullopt;
  Image img{uw, uh, colorspace == TJCS_GRAY, {}};
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return std::nullopt;
  if (img.grey && !allow_grey) return std::nullopt;
  const int channels = img.grey ? 1 : 3;
  img.pixels.resize(static_cast<std::size_t>(uw) * uh * static_cast<std::size_t>(channels));
  if (tjDecompress2(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    img.pixels.data(), w, w * channels, ht, img.grey ? TJPF_GRAY : TJPF_RGB,
                    TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0)
    // Corrupt or truncated data, a scan out of order or repeated, or a precision we do not
    // read. A warning refuses the file too, and stopping at the first one keeps the decoder
    // from working through the rest of a file that will be refused anyway.
    return std::nullopt;
  return img;
}

// Cuts the grid into cells of cw x ch, row by row, keeping cells where some sampled pixel (every
// `step`-th in row-major order) has a channel at or above `lit`.
std::vector<Frame> cut(const Image& img, std::uint32_t cw, std::uint32_t ch, std::uint32_t max_cols,
                       std::uint32_t step, std::uint8_t lit) {
  const std::uint32_t cols = std::min(img.width / cw, max_cols), rows = img.height / ch;
  const std::uint32_t ps = img.grey ? 1 : 3;
  std::vector<Frame> frames;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      auto src = [&](std::uint32_t x, std::uint32_t y) {
        return &img.pixels[(static_cast<std::size_t>(r * ch + y) * img.width + c * cw + x) * ps];
      };
      bool painted = false;
      for (std::uint32_t i = 0; i < cw * ch && !painted; i += step) {
        const std::uint8_t* p = src(i % cw, i / cw);
        painted = p[0] >= lit || (ps == 3 && (p[1] >= lit || p[2] >= lit));
      }
      if (!painted) continue;
      Frame f(static_cast<std::size_t>(cw) * ch * 4, 255);
      for (std::uint32_t y = 0; y < ch; ++y)
        for (std::uint32_t x = 0; x < cw; ++x) {
          const std::uint8_t* p = src(x, y);
          std::uint8_t* d = &f[(static_cast<std::size_t>(y) * cw + x) * 4];
          d[0] = p[0];
          d[1] = ps == 3 ? p[1] : p[0];
          d[2] = ps == 3 ? p[2] : p[0];
        }
      frames.push_back(std::move(f));
    }
  }
  return frames;
}

}  // namespace

std::optional<std::size_t> count_scans(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t scans = 0;
  std::size_t i = 2;
  while (i < n) {
    if (bytes[i] != 0xFF) return std::nullopt;  // bytes between segments
    while (i < n && bytes[i] == 0xFF) ++i;     // fill bytes before a marker
    if (i >= n) break;
    const std::uint8_t marker = bytes[i++];
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (n - i < 2) break;
    const std::size_t length = std::size_t{bytes[i]} << 8 | bytes[i + 1];
    if (length < 2 || length > n - i) return std::nullopt;
    i += length;
    if (marker != 0xDA) continue;
    // No need to read further once the file is too many scans long.
    if (++scans > kMaxScans) break;
    // The scan's coded data runs to the next marker: a 0xFF followed by anything but a stuffed
    // zero or a restart marker (a 0xFF after a 0xFF is fill, part of that marker).
    for (;;) {
      const auto* ff = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + i, 0xFF, n - i));
      if (!ff) return scans;  // cut short: the decoder refuses it
      i = static_cast<std::size_t>(ff - bytes.data());
      if (i + 1 >= n) return scans;
      const std::uint8_t next = bytes[i + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        i += 2;
        continue;
      }
      break;
    }
  }
  return scans;
}

std::optional<std::vector<Frame>> decode_portrait(std::span<const std::uint8_t> bytes) {
  const auto img = decode(bytes, true, kPortraitCell, kPortraitCell, kMaxPortraitPixels,
                          kMaxPortraitFileBytes);
  if (!img) return std::nullopt;
  auto frames = cut(*img, kPortraitCell, kPortraitCell, kMaxImageSide, 97, 10);
  if (frames.empty()) return std::nullopt;
  return frames;
}

std::optional<std::vector<Frame>> decode_clip(std::span<const std::uint8_t> bytes) {
  const auto img = decode(bytes, false, kClipWidth, kClipHeight, kMaxClipPixels, kMaxClipFileBytes);
  if (!img) return std::nullopt;
  auto frames = cut(*img, kClipWidth, kClipHeight, kClipColumns, 211, 8);
  if (frames.empty()) return std::nullopt;
  return frames;
}

float clip_length(std::size_t frames) { return static_cast<float>(frames) / kClipFps; }

std::size_t clip_frame_at(float t, std::size_t frames) {
  if (frames == 0) return 0;
  const float f = std::floor(std::max(t, 0.0f) * kClipFps);
  return std::min(static_cast<std::size_t>(f), frames - 1);
}

std::vector<std::uint32_t> portrait_free_tiles(std::uint32_t side) {
  const std::uint32_t n = side / kPortraitCell;
  std::vector<std::uint32_t> tiles;
  for (std::uint32_t i = 0; i < n * n; ++i) {
    const bool reserved = side >= 512 && i % n >= n - 2 && i / n >= n - 2;
    if (!reserved) tiles.push_back(i);
  }
  return tiles;
}

}  // namespace qv::art

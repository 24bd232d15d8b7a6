// JPEG grids made in memory for the portrait and clip tests.
#pragma once

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "jpeg_scans.h"

namespace qv::art {

using Bytes = std::vector<std::uint8_t>;

// A w x h JPEG whose cells of cw x ch are painted in a light colour when `painted(i)` (cells
// numbered row by row) and black otherwise.
inline Bytes make_jpeg(int w, int h, int cw, int ch, const std::function<bool(int)>& painted,
                bool grey = false) {
  const int channels = grey ? 1 : 3;
  Bytes px(static_cast<std::size_t>(w) * h * channels, 0);
  const int cols = std::max(w / cw, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cell = (y / ch) * cols + x / cw;
      if (x / cw >= cols || !painted(cell)) continue;
      for (int c = 0; c < channels; ++c)
        px[(static_cast<std::size_t>(y) * w + x) * channels + c] =
            static_cast<std::uint8_t>(60 + (cell * 13 + c * 40) % 150);
    }
  tjhandle h_ = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(h_, px.data(), w, w * channels, h, grey ? TJPF_GRAY : TJPF_RGB, &out,
                        &size, grey ? TJSAMP_GRAY : TJSAMP_444, 90, 0),
            0);
  Bytes jpeg(out, out + size);
  tjFree(out);
  tjDestroy(h_);
  return jpeg;
}

// A baseline JPEG of any declared size whose every 8 x 8 block is flat mid-grey (128): with
// one-bit Huffman codes a block is two zero bits, so a file of 1.5 MB declares 16384 x 8192
// colour pixels, all of them painted.
inline Bytes make_flat_jpeg(std::uint16_t w, std::uint16_t h, std::uint8_t components) {
  Bytes out = {0xFF, 0xD8};
  const auto segment = [&](std::uint8_t marker, const Bytes& body) {
    const std::size_t size = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(size >> 8),
                           static_cast<std::uint8_t>(size)});
    out.insert(out.end(), body.begin(), body.end());
  };
  Bytes quant = {0x00};  // table 0, 8-bit steps of 1
  quant.resize(65, 1);
  segment(0xDB, quant);
  Bytes frame = {8, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
                 static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), components};
  for (std::uint8_t c = 1; c <= components; ++c) frame.insert(frame.end(), {c, 0x11, 0});
  segment(0xC0, frame);
  // DC table 0 and AC table 0, each a single one-bit code: "no change" and "end of block".
  for (std::uint8_t table_class : {0x00, 0x10}) {
    Bytes huffman = {table_class, 1};
    huffman.resize(17, 0);
    huffman.push_back(0x00);
    segment(0xC4, huffman);
  }
  Bytes scan = {components};
  for (std::uint8_t c = 1; c <= components; ++c) scan.insert(scan.end(), {c, 0x00});
  scan.insert(scan.end(), {0, 63, 0});
  segment(0xDA, scan);
  const std::uint64_t blocks = std::uint64_t{(w + 7u) / 8u} * ((h + 7u) / 8u) * components;
  out.resize(out.size() + static_cast<std::size_t>((2 * blocks + 7) / 8), 0);
  if ((2 * blocks) % 8 != 0) out.back() = static_cast<std::uint8_t>(0xFF >> ((2 * blocks) % 8));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Every cell painted.
inline bool all(int) { return true; }

}  // namespace qv::art

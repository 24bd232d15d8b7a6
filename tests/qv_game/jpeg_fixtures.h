// JPEG grids made in memory for the portrait and clip tests.
#pragma once

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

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

// Every cell painted.
inline bool all(int) { return true; }

}  // namespace qv::art

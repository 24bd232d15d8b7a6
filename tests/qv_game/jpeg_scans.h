// Progressive JPEGs written by hand, scan by scan, for the tests and the measuring program that
// bound the work a portrait or clip file can cause. No test framework here: bench/ uses it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::art {

// A flat mid-grey progressive JPEG of w x h pixels with 1 or 3 components (no subsampling):
// every coefficient but DC is zero. Every scan covers one component: for each component its DC
// scan, then its 63 AC coefficients in `bands` scans of consecutive spectral bands (1 to 63), a
// valid progression; after them the last AC scan is sent `repeats` more times, which the
// decoder only warns about and works through. AC scans are coded as end-of-band runs of up to
// 32,767 blocks, so each is a couple of dozen bytes whatever the image size, yet every one is a
// pass over all the component's blocks.
inline std::vector<std::uint8_t> make_progressive_jpeg(std::uint16_t w, std::uint16_t h,
                                                       std::uint8_t components, int bands,
                                                       std::size_t repeats = 0) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  const auto segment = [&](std::uint8_t marker, const std::vector<std::uint8_t>& body) {
    const std::size_t size = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(size >> 8),
                           static_cast<std::uint8_t>(size)});
    out.insert(out.end(), body.begin(), body.end());
  };
  std::vector<std::uint8_t> quant = {0x00};
  quant.resize(65, 1);
  segment(0xDB, quant);
  std::vector<std::uint8_t> frame = {8, static_cast<std::uint8_t>(h >> 8),
                                     static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(w), components};
  for (std::uint8_t c = 1; c <= components; ++c) frame.insert(frame.end(), {c, 0x11, 0});
  segment(0xC2, frame);
  // DC table 0: one code, "0", for "no change". AC table 0: fifteen 4-bit codes 0000 to 1110
  // for the end-of-band runs EOB0 to EOB14 (symbol r << 4: a run of 2^r plus r extra bits).
  std::vector<std::uint8_t> dc = {0x00, 1};
  dc.resize(18, 0);
  dc[17] = 0x00;
  segment(0xC4, dc);
  std::vector<std::uint8_t> ac = {0x10, 0, 0, 0, 15};
  ac.resize(17, 0);
  for (std::uint8_t r = 0; r < 15; ++r) ac.push_back(static_cast<std::uint8_t>(r << 4));
  segment(0xC4, ac);

  const std::uint64_t blocks = std::uint64_t{(w + 7u) / 8u} * ((h + 7u) / 8u);
  // Coded data, most significant bit first, a 0xFF byte followed by a stuffed zero, padded with
  // one bits.
  struct Bits {
    std::vector<std::uint8_t>& out;
    std::uint32_t acc = 0;
    int count = 0;
    void put(std::uint32_t value, int n) {
      for (int i = n - 1; i >= 0; --i) {
        acc = acc << 1 | ((value >> i) & 1u);
        if (++count == 8) flush_byte();
      }
    }
    void flush_byte() {
      out.push_back(static_cast<std::uint8_t>(acc));
      if (acc == 0xFF) out.push_back(0x00);
      acc = 0;
      count = 0;
    }
    void finish() {
      while (count != 0) put(1, 1);
    }
  };
  const auto scan_header = [&](std::uint8_t component, std::uint8_t ss, std::uint8_t se) {
    segment(0xDA, {1, component, 0x00, ss, se, 0x00});
  };
  const auto dc_scan = [&](std::uint8_t component) {
    scan_header(component, 0, 0);
    Bits bits{out};
    for (std::uint64_t b = 0; b < blocks; ++b) bits.put(0, 1);
    bits.finish();
  };
  const auto ac_scan = [&](std::uint8_t component, std::uint8_t ss, std::uint8_t se) {
    scan_header(component, ss, se);
    Bits bits{out};
    for (std::uint64_t left = blocks; left > 0;) {
      const auto run = static_cast<std::uint32_t>(left < 32767 ? left : 32767);
      int r = 0;
      while ((run >> (r + 1)) != 0) ++r;
      bits.put(static_cast<std::uint32_t>(r), 4);
      bits.put(run - (1u << r), r);
      left -= run;
    }
    bits.finish();
  };
  std::uint8_t last_ss = 1, last_se = 63;
  for (std::uint8_t c = 1; c <= components; ++c) {
    dc_scan(c);
    for (int b = 0; b < bands; ++b) {
      last_ss = static_cast<std::uint8_t>(1 + 63 * b / bands);
      last_se = static_cast<std::uint8_t>(63 * (b + 1) / bands);
      ac_scan(c, last_ss, last_se);
    }
  }
  for (std::size_t i = 0; i < repeats; ++i) ac_scan(components, last_ss, last_se);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace qv::art

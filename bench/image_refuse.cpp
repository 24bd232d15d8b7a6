// image_refuse: the processor time a portrait or clip file can cost a loader thread.
//
// Usage: image_refuse [--mb N (1..64, default 9)]
// 1. A progressive 3072 x 3072 colour grid, the largest a portrait may be, whose last scan is
//    repeated until the file is N MB: each repeat is a couple of dozen bytes and a pass over the
//    whole image. Printed: the processor time until decode_portrait and decode_clip refuse it.
// 2. For scale, what files they accept cost: libjpeg's own progressive script (ten scans) over
//    a noisy grid of that size, and a valid progression of the most scans taken, at that size
//    and at the largest clip grid.
// Times are this thread's processor time, in milliseconds, best of three (of one past a second).
#include <turbojpeg.h>

#include <fmt/core.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "cli.h"
#include "qv_game/campaign/image_grid.h"
#include "qv_game/jpeg_scans.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Best of three runs of `decode` (one when it takes more than a second), and whether it gave
// frames.
std::pair<double, bool> timed(const std::function<bool()>& decode) {
  double best = 1e300;
  bool accepted = false;
  for (int i = 0; i < 3; ++i) {
    const double start = cpu_ms();
    accepted = decode();
    best = std::min(best, cpu_ms() - start);
    if (best > 1000.0) break;
  }
  return {best, accepted};
}

void report(const char* what, const Bytes& jpeg) {
  const auto portrait = timed([&] { return qv::art::decode_portrait(jpeg).has_value(); });
  const auto clip = timed([&] { return qv::art::decode_clip(jpeg).has_value(); });
  const auto scans = qv::art::count_scans(jpeg);
  fmt::print("{}: {:.2f} MB, {}{} scans\n", what, static_cast<double>(jpeg.size()) / 1e6,
             scans && *scans > qv::art::kMaxScans ? "more than " : "",
             scans ? std::min(*scans, qv::art::kMaxScans) : 0);
  fmt::print("  portrait: {} after {:.3f} ms   clip: {} after {:.3f} ms\n",
             portrait.second ? "accepted" : "refused", portrait.first,
             clip.second ? "accepted" : "refused", clip.first);
}

// libjpeg's progressive script over a noisy 3072 x 3072 grid, as a painter's tool would save it.
Bytes encoder_progressive() {
  constexpr int kSide = 3072;
  Bytes rgb(static_cast<std::size_t>(kSide) * kSide * 3);
  std::uint32_t x = 12345;
  for (auto& v : rgb) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(40 + (x >> 24) % 160);
  }
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  Bytes jpeg;
  if (tjCompress2(h, rgb.data(), kSide, kSide * 3, kSide, TJPF_RGB, &out, &size, TJSAMP_444, 95,
                  TJFLAG_PROGRESSIVE) == 0) {
    jpeg.assign(out, out + size);
  }
  tjFree(out);
  tjDestroy(h);
  return jpeg;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 9;
  const qv::cli::NumberFlag flags[] = {{"--mb", 64, &mb}};
  if (!qv::cli::parse_flags(argc, argv, flags) || mb == 0) {
    fmt::print(stderr, "usage: image_refuse [--mb N (1..64, default 9)]\n");
    return 2;
  }
  constexpr std::uint16_t kSide = 3072;
  // One repeat's size, from the difference between two small files.
  const std::size_t base = qv::art::make_progressive_jpeg(kSide, kSide, 3, 1).size();
  const std::size_t per_scan = qv::art::make_progressive_jpeg(kSide, kSide, 3, 1, 1).size() - base;
  const std::size_t target = static_cast<std::size_t>(mb) * 1'000'000;
  const std::size_t repeats = target > base ? (target - base) / per_scan : 1;
  report("repeated scans", qv::art::make_progressive_jpeg(kSide, kSide, 3, 1, repeats));

  report("libjpeg's progressive script, noisy", encoder_progressive());
  // Three components, each a DC scan and its AC bands: the most scans a file may hold.
  const int bands = static_cast<int>(qv::art::kMaxScans / 3) - 1;
  report("valid progression, most scans taken",
         qv::art::make_progressive_jpeg(kSide, kSide, 3, bands));
  report("the same at the largest clip grid, 4096 x 8192",
         qv::art::make_progressive_jpeg(4096, 8192, 3, bands));
  return 0;
}

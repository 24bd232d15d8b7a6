// What the programs that time frames share: the picture and budget they are timed at, their
// flags, and the summary figures of a run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "cli.h"

namespace qv::bench {

constexpr float kW = 1600.0f, kH = 900.0f;
constexpr float kDt = 1.0f / 60.0f;
constexpr double kBudgetMs = 16.0;

struct FrameRun {
  std::uint64_t frames = 600;
  std::uint64_t ticks = 24000;  // how far the sample match is played before the frames
};

// "--frames N" and "--ticks T"; nothing, after the usage line, when they do not parse.
inline std::optional<FrameRun> parse_frame_run(int argc, char** argv, std::string_view program) {
  FrameRun run;
  const cli::NumberFlag flags[] = {{"--frames", 1'000'000, &run.frames},
                                   {"--ticks", 1'000'000, &run.ticks}};
  if (!cli::parse_flags(argc, argv, flags) || run.frames == 0) {
    fmt::print(stderr, "usage: {} [--frames N] [--ticks T]\n", program);
    return std::nullopt;
  }
  return run;
}

struct Timings {
  double mean = 0, median = 0, p95 = 0;  // milliseconds
};

inline Timings summarise(std::vector<double> ms) {
  Timings t;
  if (ms.empty()) return t;
  std::sort(ms.begin(), ms.end());
  for (double x : ms) t.mean += x;
  t.mean /= static_cast<double>(ms.size());
  t.median = ms[ms.size() / 2];
  t.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  return t;
}

}  // namespace qv::bench

// Summary figures of a run of frame timings, for the measuring programs that time frames.
#pragma once

#include <algorithm>
#include <vector>

namespace qv::bench {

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

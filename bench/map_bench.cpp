// Cost of building the largest cluster: 16 systems with their planets, fields, nebulae and lanes.
#include <benchmark/benchmark.h>

#include "qv_sim/map.h"

namespace {

void BM_MapGenerate(benchmark::State& state) {
  for (auto _ : state) {
    qv::Map m = qv::map::generate(1, 8, 16);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MapGenerate);

}  // namespace

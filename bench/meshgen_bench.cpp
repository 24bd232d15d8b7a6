// Start-up cost of the procedural meshes: the planet sphere, the asteroid, the nine busts, and the
// ambient-occlusion bake that every unit mesh ends with.
#include <benchmark/benchmark.h>

#include "qv_gfx/meshgen/meshgen.h"

namespace {

void BM_SphereMesh(benchmark::State& state) {
  const auto detail = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    qv::Mesh m = qv::meshgen::sphere_mesh(detail);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_SphereMesh)->Arg(2);

void BM_AsteroidMesh(benchmark::State& state) {
  for (auto _ : state) {
    qv::Mesh m = qv::meshgen::asteroid_mesh(7);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_AsteroidMesh);

void BM_BustMesh(benchmark::State& state) {
  const auto index = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    qv::Mesh m = qv::meshgen::bust_mesh(index);
    benchmark::DoNotOptimize(m);
  }
  state.counters["vertices"] = static_cast<double>(qv::meshgen::bust_mesh(index).vertices.size());
}
BENCHMARK(BM_BustMesh)->DenseRange(0, 8);

// All nine busts, as the mesh list builds them.
void BM_AllBusts(benchmark::State& state) {
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < 9; ++i) {
      qv::Mesh m = qv::meshgen::bust_mesh(i);
      benchmark::DoNotOptimize(m);
    }
  }
}
BENCHMARK(BM_AllBusts);

// The bake alone, repeated on one finished mesh: its result does not feed back into the next bake.
void BM_BakeAo(benchmark::State& state) {
  qv::Mesh m = qv::meshgen::bust_mesh(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    m.bake_ao();
    benchmark::DoNotOptimize(m.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(m.vertices.size());
  state.counters["triangles"] = static_cast<double>(m.triangle_count());
}
BENCHMARK(BM_BakeAo)->Arg(0)->Arg(3)->Arg(6);

void BM_BakeAoAsteroid(benchmark::State& state) {
  qv::Mesh m = qv::meshgen::asteroid_mesh(7);
  for (auto _ : state) {
    m.bake_ao();
    benchmark::DoNotOptimize(m.vertices.data());
  }
}
BENCHMARK(BM_BakeAoAsteroid);

}  // namespace

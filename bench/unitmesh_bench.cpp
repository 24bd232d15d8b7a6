// Start-up cost of the unit meshes: every ship definition's mesh as the mesh list builds them,
// one capital of each style, and the same capitals without the ambient-occlusion bake.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "qv_data/data.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace {

const qv::Defs& all_defs() {
  static const qv::Defs defs = qv::data::build_defs();
  return defs;
}

std::vector<const qv::UnitDef*> ship_defs() {
  std::vector<const qv::UnitDef*> ships;
  for (const qv::UnitDef& def : all_defs().units) {
    if (!def.is_platform()) ships.push_back(&def);
  }
  return ships;
}

void BM_AllShipMeshes(benchmark::State& state) {
  const std::vector<const qv::UnitDef*> ships = ship_defs();
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (const qv::UnitDef* def : ships) {
      qv::Mesh m = qv::meshgen::unit_mesh(*def);
      vertices += m.vertices.size();
      benchmark::DoNotOptimize(m);
    }
  }
  state.counters["ships"] = static_cast<double>(ships.size());
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_AllShipMeshes)->Unit(benchmark::kMillisecond);

// The capital of each faction, index 0 to 6 in faction order.
const qv::UnitDef& capital(std::int64_t faction) {
  const auto id = all_defs().def_for(static_cast<std::uint8_t>(faction), qv::UnitCategory::Capital);
  return all_defs().unit(id.value());
}

void BM_CapitalMesh(benchmark::State& state) {
  const qv::UnitDef& def = capital(state.range(0));
  for (auto _ : state) {
    qv::Mesh m = qv::meshgen::unit_mesh(def);
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(def.style);
  state.counters["vertices"] = static_cast<double>(qv::meshgen::unit_mesh(def).vertices.size());
}
BENCHMARK(BM_CapitalMesh)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The plan alone: what the bake adds is the difference to BM_CapitalMesh.
void BM_CapitalPlanOnly(benchmark::State& state) {
  const qv::UnitDef& def = capital(state.range(0));
  for (auto _ : state) {
    qv::BodyContext ctx = qv::meshgen::body_context(def);
    qv::Mesh m;
    qv::meshgen::ship_body(m, ctx);
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(def.style);
}
BENCHMARK(BM_CapitalPlanOnly)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace

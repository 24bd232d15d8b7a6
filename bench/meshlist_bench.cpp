// Start-up cost of the whole mesh list (unit meshes, busts and ring pieces, ambient occlusion
// included), with its three parts timed on their own to show where the time goes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <fmt/core.h>

#include "qv_data/data.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace {

const qv::Defs& all_defs() {
  static const qv::Defs defs = qv::data::build_defs();
  return defs;
}

// FNV-1a over every mesh's vertex and index bytes in list order. Work on the mesh generator must
// leave it unchanged: the same hash means the same pictures, and a lighter list cannot pass for
// the one measured. A change to the meshes that is meant pins the new hash here.
constexpr std::uint64_t kListBytes = 0xbe49785b6800f447;

std::uint64_t list_hash(const std::vector<qv::Mesh>& list) {
  std::uint64_t h = 14695981039346656037ull;
  const auto eat = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  for (const qv::Mesh& m : list) {
    const std::uint64_t sizes[2] = {m.vertices.size(), m.indices.size()};
    eat(sizes, sizeof sizes);
    eat(m.vertices.data(), m.vertices.size() * sizeof(qv::MeshVertex));
    eat(m.indices.data(), m.indices.size() * sizeof(std::uint32_t));
  }
  return h;
}

void BM_MeshList(benchmark::State& state) {
  std::size_t vertices = 0, meshes = 0;
  for (auto _ : state) {
    const std::vector<qv::Mesh> list = qv::meshgen::mesh_list(all_defs());
    meshes = list.size();
    vertices = 0;
    for (const qv::Mesh& m : list) vertices += m.vertices.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["meshes"] = static_cast<double>(meshes);
  state.counters["vertices"] = static_cast<double>(vertices);
  const std::uint64_t bytes = list_hash(qv::meshgen::mesh_list(all_defs()));
  if (bytes != kListBytes) {
    state.SkipWithError(fmt::format("the list's bytes are {:016x}, not the pinned {:016x}: if the "
                                    "change is meant, pin the new hash as kListBytes",
                                    bytes, kListBytes).c_str());
    return;
  }
  state.SetLabel(fmt::format("bytes {:016x}", bytes));
}
// The list is built on every core: the CPU column is the whole process's processor time.
BENCHMARK(BM_MeshList)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The platform definitions alone: the part of the unit meshes the platform bodies build.
void BM_PlatformMeshes(benchmark::State& state) {
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (const qv::UnitDef& def : all_defs().units) {
      if (!def.is_platform()) continue;
      qv::Mesh m = qv::meshgen::unit_mesh(def);
      vertices += m.vertices.size();
      benchmark::DoNotOptimize(m);
    }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PlatformMeshes)->Unit(benchmark::kMillisecond);

void BM_RingPieces(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view style : qv::meshgen::kRingStyles) {
      for (std::uint32_t v = 0; v < qv::meshgen::kRingVariants; ++v) {
        qv::Mesh m = qv::meshgen::style_mesh(style, v);
        benchmark::DoNotOptimize(m);
      }
    }
  }
}
BENCHMARK(BM_RingPieces)->Unit(benchmark::kMillisecond);

}  // namespace

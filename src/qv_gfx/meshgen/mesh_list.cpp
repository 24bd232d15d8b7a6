// The start-up mesh list: unit meshes in definition order, the busts, then the ring pieces.
//
// Every mesh depends only on its own inputs, so the list is built on all cores: each worker takes
// the next index and writes its slot. The result is the same bytes whatever the thread count.
#include "qv_gfx/meshgen/mesh_list.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

std::vector<Mesh> mesh_list(const Defs& defs) {
  std::vector<std::function<Mesh()>> jobs;
  jobs.reserve(defs.units.size() + kBustCount + std::size(kRingStyles) * kRingVariants);
  for (const UnitDef& def : defs.units) jobs.emplace_back([&def] { return unit_mesh(def); });
  for (std::uint32_t i = 0; i < kBustCount; ++i) jobs.emplace_back([i] { return bust_mesh(i); });
  for (std::string_view style : kRingStyles) {
    for (std::uint32_t variant = 0; variant < kRingVariants; ++variant) {
      jobs.emplace_back([style, variant] { return style_mesh(style, variant); });
    }
  }

  std::vector<Mesh> list(jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) list[i] = jobs[i]();
  };
  const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u) - 1;
  std::vector<std::jthread> threads;
  threads.reserve(helpers);
  for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  threads.clear();  // join every worker before the list leaves this function
  return list;
}

}  // namespace qv::meshgen

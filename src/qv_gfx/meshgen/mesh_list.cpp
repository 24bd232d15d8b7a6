// The start-up mesh list: unit meshes in definition order, the busts, then the ring pieces.
//
// Every mesh depends only on its own inputs, so the list is built on all cores: each worker takes
// the next index and writes its slot. The result is the same bytes whatever the thread count.
#include "qv_gfx/meshgen/mesh_list.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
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
  on_cores(jobs.size(), [&](std::size_t i) { list[i] = jobs[i](); }, 16);
  return list;
}

void on_cores(std::size_t count, const std::function<void(std::size_t)>& job,
              unsigned most_threads) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  const unsigned helpers =
      std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most_threads, 1u)) - 1;
  std::vector<std::jthread> threads;
  try {
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: this one does what is left.
  }
  work();
  threads.clear();  // join every helper before the results are read
}

}  // namespace qv::meshgen

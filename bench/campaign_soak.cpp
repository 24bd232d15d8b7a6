// campaign_soak: plays every mission of every campaign variant headless, at each difficulty,
// twice, and reports what did not hold together.
//
// Usage: campaign_soak [--ticks T (default 18000)] [--jobs J (default 1)] [--difficulty D]
//                      [--variant V (1..159; default all)]
// Every mission of the variant list (159) runs at 55, 80 and 100 percent (or at D alone) for T
// ticks without commands; both runs of a mission must end on the same state hash, and every
// plain timed trigger must fire at its second unless the mission was decided before. Prints one
// line per fault and the totals with the wall time; exit code 1 on any fault.
#include <fmt/core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli.h"
#include "qv_data/campaign/campaign.h"
#include "qv_data/campaign/soak.h"
#include "qv_data/data.h"

namespace {

constexpr const char* kUsage =
    "usage: campaign_soak [--ticks T] [--jobs J (1..64)] [--difficulty D (1..100)] "
    "[--variant V (1..159)]\n";

struct Job {
  std::size_t variant = 0;
  std::uint32_t difficulty = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t ticks = 18000;
  std::uint64_t jobs = 1;
  std::uint64_t difficulty = 0;
  std::uint64_t only = 0;  // 1-based variant number; 0 = all
  const qv::cli::NumberFlag flags[] = {{"--ticks", 10'000'000, &ticks},
                                       {"--jobs", 64, &jobs},
                                       {"--difficulty", 100, &difficulty},
                                       {"--variant", qv::campaign::kVariantCount, &only}};
  if (!qv::cli::parse_flags(argc, argv, flags) || jobs == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  const std::vector<qv::Mission> variants = qv::campaign::all_mission_variants();
  std::vector<Job> work;
  const std::vector<std::uint32_t> levels =
      difficulty != 0 ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(difficulty)}
                      : std::vector<std::uint32_t>{55, 80, 100};
  for (std::size_t v = 0; v < variants.size(); ++v) {
    if (only != 0 && v + 1 != only) continue;
    for (std::uint32_t d : levels) work.push_back({v, d});
  }

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> faults{0};
  std::mutex print;
  const auto start = std::chrono::steady_clock::now();
  const auto worker = [&] {
    for (std::size_t i = next++; i < work.size(); i = next++) {
      const Job& job = work[i];
      const qv::Mission& m = variants[job.variant];
      const qv::campaign::SoakReport a = qv::campaign::soak_mission(defs, m, job.difficulty, ticks);
      const qv::campaign::SoakReport b = qv::campaign::soak_mission(defs, m, job.difficulty, ticks);
      std::vector<std::string> lines = a.faults;
      if (a.hash != b.hash)
        lines.push_back(fmt::format("hashes differ: {:016x} {:016x}", a.hash, b.hash));
      if (lines.empty()) continue;
      faults += lines.size();
      const std::lock_guard<std::mutex> lock(print);
      for (const std::string& line : lines) {
        fmt::print("variant {} (mission {}) at {}%: {}\n", job.variant, m.index, job.difficulty,
                   line);
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::uint64_t j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  fmt::print(
      "{} missions x {} difficulties x 2 runs of {} ticks on {} threads: {:.1f} s, {} faults\n",
      work.size() / levels.size(), levels.size(), ticks, jobs, seconds, faults.load());
  return faults == 0 ? 0 : 1;
}

// simdump: runs a headless skirmish and prints the state hash every few ticks.
//
// Two runs, and the normal and sanitizer builds, must print identical lines; a difference is a
// desynchronisation that a multiplayer game or a replay would hit.
#include <algorithm>
#include <array>
#include <variant>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli.h"
#include "sim_script.h"
#include "skirmish_world.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: simdump [--seed N] [--players P (1..8, default 2)] [--systems S (0..255, default 1)] "
    "[--ticks T (default 2000)] [--every K (1.., default 20)] [--script 0|1]\n";

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 4;
  std::uint64_t players = 2;
  std::uint64_t systems = 1;
  std::uint64_t ticks = 2000;
  std::uint64_t every = 20;
  std::uint64_t script = 0;
  const qv::cli::NumberFlag flags[] = {
      {"--seed", UINT64_MAX, &seed},   {"--players", qv::kMaxPlayers, &players},
      {"--systems", 255, &systems},    {"--ticks", 10'000'000, &ticks},
      {"--every", 10'000'000, &every}, {"--script", 1, &script},
  };
  // The flag table carries just an upper limit for each number, so the zeros are turned away here;
  // a zero `every` would make `t % every` below divide by zero.
  if (!qv::cli::parse_flags(argc, argv, flags) || players == 0 || every == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  qv::World world = qv::tools::skirmish_world(seed, static_cast<std::uint32_t>(players),
                                              static_cast<std::uint32_t>(systems));
  // Has to come before the first tick, since the plan's strike order at tick 900 uses the power
  // this loadout gives player 0.
  if (script != 0) qv::tools::prepare_script(world);

  fmt::print("tick {} hash {:016x} entities {}\n", world.tick, world.state_hash(),
             world.entities.size());
  // One counter per alternative of the event variant, indexed by `index()`, so the printed columns
  // follow the order the variant lists its types.
  std::array<std::uint64_t, std::variant_size_v<qv::Event>> event_counts{};
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    // The plan is asked for the tick about to run, one past the current one, and picks its units
    // and targets from the state before it.
    world.tick_once(script != 0 ? qv::tools::scripted(world, world.tick + 1)
                                : std::vector<qv::Command>{});
    for (const qv::Event& e : world.events) ++event_counts[e.index()];
    // With `--ticks 50 --every 20` this prints at 20 and 40; the last ten ticks still run and
    // count events, but no hash covers them.
    if (t % every == 0) {
      const auto alive = std::count_if(world.entities.begin(), world.entities.end(),
                                       [](const qv::Entity& e) { return e.alive; });
      fmt::print("tick {} hash {:016x} alive {}\n", world.tick, world.state_hash(), alive);
    }
  }
  fmt::print("events by kind {}\n", fmt::join(event_counts, " "));
  // A decided match does not end the loop, so the outcome is reported after all the ticks have
  // run.
  if (world.outcome) fmt::print("outcome team {}\n", *world.outcome);
  return 0;
}

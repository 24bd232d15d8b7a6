// simdump: runs a headless skirmish and prints the state hash every few ticks.
//
// Two runs, and the normal and sanitizer builds, must print identical lines; a difference is a
// desynchronisation that a multiplayer game or a replay would hit.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "cli.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: simdump [--seed N] [--players P (1..8, default 2)] [--systems S (0..255, default 1)] "
    "[--ticks T (default 2000)] [--every K (1.., default 20)]\n";

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 4;
  std::uint64_t players = 2;
  std::uint64_t systems = 1;
  std::uint64_t ticks = 2000;
  std::uint64_t every = 20;
  const qv::cli::NumberFlag flags[] = {
      {"--seed", UINT64_MAX, &seed},   {"--players", qv::kMaxPlayers, &players},
      {"--systems", 255, &systems},    {"--ticks", 10'000'000, &ticks},
      {"--every", 10'000'000, &every},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || players == 0 || every == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::PlayerSetup> setup;
  for (std::uint64_t i = 0; i < players; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    setup.push_back({"Player " + std::to_string(i + 1), true, static_cast<std::uint8_t>(n % 7), n});
  }
  qv::WorldRules rules;
  rules.seed = seed;
  const qv::Map map = qv::map::generate(seed, static_cast<std::uint32_t>(players),
                                        static_cast<std::uint32_t>(systems));
  qv::World world = qv::World::from_map(defs, map, setup, rules);
  world.spawn_start_bases();

  fmt::print("tick {} hash {:016x} entities {}\n", world.tick, world.state_hash(),
             world.entities.size());
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    world.tick_once({});
    if (t % every == 0) fmt::print("tick {} hash {:016x}\n", world.tick, world.state_hash());
  }
  if (world.outcome) fmt::print("outcome team {}\n", *world.outcome);
  return 0;
}

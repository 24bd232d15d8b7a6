// skirmish: a headless game of rule-based computer players only, for speed and stability figures.
//
// Usage: skirmish --players P --systems S --seed N --ticks T [--hash-every K] [--personality C]
// With --hash-every K it prints "hash <tick> <16 hex digits>" every K ticks; two runs with the same
// arguments print the same hash lines. At the end it prints the outcome and its tick (or
// "no outcome"), the entity count and the ticks per second, each on its own line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "cli.h"
#include "skirmish_world.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: skirmish --players P (2..8) --systems S (1..16) --seed N --ticks T [--hash-every K] "
    "[--personality C (0..4, default 3)]\n";

qv::World build_world(std::uint64_t seed, std::uint32_t players, std::uint32_t systems,
                      std::uint8_t personality) {
  qv::World w = qv::tools::skirmish_world(seed, players, systems);
  for (std::uint32_t i = 0; i < players; ++i) {
    qv::AiController c;
    c.personality = personality;
    c.player = static_cast<std::uint8_t>(i);
    w.ai.push_back(c);
  }
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t players = 2;
  std::uint64_t systems = 2;
  std::uint64_t seed = 1;
  std::uint64_t ticks = 36000;
  std::uint64_t hash_every = 0;
  std::uint64_t personality = 3;
  const qv::cli::NumberFlag flags[] = {
      {"--players", qv::kMaxPlayers, &players},   {"--systems", 16, &systems},
      {"--seed", UINT64_MAX, &seed},              {"--ticks", 100'000'000, &ticks},
      {"--hash-every", 100'000'000, &hash_every}, {"--personality", 4, &personality},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || players < 2 || systems < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  qv::World world = build_world(seed, static_cast<std::uint32_t>(players),
                                static_cast<std::uint32_t>(systems),
                                static_cast<std::uint8_t>(personality));
  std::optional<std::uint64_t> decided_at;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    world.tick_once({});
    if (hash_every != 0 && t % hash_every == 0) {
      fmt::print("hash {} {:016x}\n", world.tick, world.state_hash());
    }
    if (world.outcome && !decided_at) decided_at = world.tick;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (decided_at) {
    fmt::print("outcome team {} at tick {}\n", *world.outcome, *decided_at);
  } else {
    fmt::print("no outcome\n");
  }
  const auto alive = std::count_if(world.entities.begin(), world.entities.end(),
                                   [](const qv::Entity& e) { return e.alive; });
  fmt::print("entities {}\n", alive);
  fmt::print("ticks per second {:.0f}\n", seconds > 0 ? static_cast<double>(ticks) / seconds : 0.0);
  return 0;
}

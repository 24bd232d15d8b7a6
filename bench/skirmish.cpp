// skirmish: a headless game of computer players, for speed and stability figures.
//
// Usage: skirmish --players P --systems S --seed N --ticks T [--hash-every K] [--personality C]
//                 [--neural LEVEL]
// Every seat is a rule-based computer player, or with --neural every seat after the first is a
// neural one of that level, learning into brain.bin in the working directory as in a game.
// With --hash-every K it prints "hash <tick> <16 hex digits>" every K ticks; two runs with the same
// arguments (and the same brain.bin, or none) print the same hash lines. At the end it prints the
// outcome and its tick (or "no outcome"), the entity count and the ticks per second, each on its
// own line, and with --neural the brain's "games N" and "updates N" after brain.bin is written.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "cli.h"
#include "skirmish_world.h"
#include "qv_data/data.h"
#include "qv_game/session/neural.h"
#include "qv_sim/world.h"

namespace {

constexpr std::uint64_t kNoNeural = UINT64_MAX;

constexpr const char* kUsage =
    "usage: skirmish --players P (2..8) --systems S (1..16) --seed N --ticks T [--hash-every K] "
    "[--personality C (0..4, default 3)] [--neural LEVEL (0..4)]\n";

// Rule-based seats: all of them, or only the first when `rule_based` is 1.
qv::World build_world(std::uint64_t seed, std::uint32_t players, std::uint32_t systems,
                      std::uint8_t personality, std::uint32_t rule_based) {
  qv::World w = qv::tools::skirmish_world(seed, players, systems);
  for (std::uint32_t i = 0; i < rule_based; ++i) {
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
  std::uint64_t neural_level = kNoNeural;
  const qv::cli::NumberFlag flags[] = {
      {"--players", qv::kMaxPlayers, &players},   {"--systems", 16, &systems},
      {"--seed", UINT64_MAX, &seed},              {"--ticks", 100'000'000, &ticks},
      {"--hash-every", 100'000'000, &hash_every}, {"--personality", 4, &personality},
      {"--neural", 4, &neural_level},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || players < 2 || systems < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const bool with_neural = neural_level != kNoNeural;
  const auto seats = static_cast<std::uint32_t>(players);
  qv::World world = build_world(seed, seats, static_cast<std::uint32_t>(systems),
                                static_cast<std::uint8_t>(personality), with_neural ? 1 : seats);
  std::unique_ptr<qv::NeuralAi> neural;
  if (with_neural) {
    std::vector<qv::BotSeat> bots;
    for (std::uint32_t i = 1; i < seats; ++i) {
      bots.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(neural_level)});
    }
    neural = qv::neural::load_brains(bots, seed);
  }

  std::optional<std::uint64_t> decided_at;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    // In the order a local game keeps: the bots decide, their orders join the tick, and the
    // match's end is looked for after it. Once it has ended the neural seats rest, so the brain
    // reported below is the one saved.
    const bool bots_play = neural && !neural->finished;
    world.tick_once(bots_play ? neural->decide(world) : std::vector<qv::Command>{});
    if (bots_play && neural->match_decided(world)) neural->finish_game(world);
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
  if (neural) {
    // An undecided match is left, as a player would leave it: the brain is saved as it stands,
    // without counting a game.
    const std::uint32_t games = neural->brain.games;
    const std::uint32_t updates = neural->brain.updates;
    neural.reset();
    fmt::print("games {}\nupdates {}\n", games, updates);
  }
  return 0;
}

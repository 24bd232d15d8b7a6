// Headless matches between neural and rule-based seats, shared by the brain trainer and the
// brain match benchmark: the world of a chosen line-up, and one bot group per brain.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qv_brain/bot.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace qv::tools {

// One seat of a line-up. A rule-based seat plays a personality; a neural seat plays through the
// brain at `brain` in the caller's list of brains, at a level.
struct LineupSeat {
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  bool neural = false;
  std::uint8_t personality = 3;  // rule-based seats
  std::uint8_t brain = 0;        // neural seats
  std::uint8_t level = 3;        // neural seats: Neural
};

struct Lineup {
  std::uint64_t seed = 1;
  std::uint32_t systems = 2;
  std::vector<LineupSeat> seats;  // seat i plays player i
};

// The match world of a line-up, its rule-based seats already seated.
inline World lineup_world(const Lineup& l) {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  std::vector<PlayerSetup> setup;
  for (std::size_t i = 0; i < l.seats.size(); ++i) {
    setup.push_back({"Computer " + std::to_string(i + 1), true, l.seats[i].faction, l.seats[i].team});
  }
  WorldRules rules;
  rules.seed = l.seed;
  World w = World::from_map(defs, map::generate(l.seed, static_cast<std::uint32_t>(l.seats.size()),
                                                l.systems),
                            setup, rules);
  w.spawn_start_bases();
  for (std::size_t i = 0; i < l.seats.size(); ++i) {
    if (l.seats[i].neural) continue;
    AiController c;
    c.personality = l.seats[i].personality;
    c.player = static_cast<std::uint8_t>(i);
    w.ai.push_back(c);
  }
  return w;
}

// The neural seats of a line-up that play through brain `brain`.
inline std::vector<BotSeat> lineup_bot_seats(const Lineup& l, std::uint8_t brain) {
  std::vector<BotSeat> out;
  for (std::size_t i = 0; i < l.seats.size(); ++i) {
    if (l.seats[i].neural && l.seats[i].brain == brain) {
      out.push_back({static_cast<std::uint8_t>(i), l.seats[i].level});
    }
  }
  return out;
}

// Whether the player's team won the decided match.
inline bool won(const World& w, std::uint8_t player) {
  return w.outcome && player < w.players.size() && w.players[player].team == *w.outcome;
}

// Calls play(i) for every i below count over `jobs` threads (the caller's among them), each index
// once; the caller keeps results by index, so they do not depend on the thread count.
template <class Play>
void for_each_match(std::size_t count, std::uint64_t jobs, Play play) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) play(i);
  };
  std::vector<std::thread> threads;
  for (std::uint64_t j = 1; j < jobs; ++j) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

}  // namespace qv::tools

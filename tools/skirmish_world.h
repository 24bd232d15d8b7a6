// The headless skirmish the developer tools and measuring programs share: a generated cluster,
// every seat a computer player of its own team, start bases placed; and its rule-based players.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace qv::tools {

inline World skirmish_world(std::uint64_t seed, std::uint32_t players, std::uint32_t systems) {
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  std::vector<PlayerSetup> setup;
  for (std::uint32_t i = 0; i < players; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    setup.push_back({"Computer " + std::to_string(i + 1), true, static_cast<std::uint8_t>(i % 7), n});
  }
  WorldRules rules;
  rules.seed = seed;
  World w = World::from_map(defs, map::generate(seed, players, systems), setup, rules);
  w.spawn_start_bases();
  return w;
}

// Seats every player of the world with a rule-based computer player of that personality (no
// neural network: the match is a pure function of the world).
inline void seat_rule_based_players(World& w, std::uint8_t personality) {
  for (const Player& p : w.players) {
    AiController c;
    c.personality = personality;
    c.player = p.index;
    w.ai.push_back(c);
  }
}

}  // namespace qv::tools

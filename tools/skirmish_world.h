// The headless skirmish the developer tools and measuring programs share: a generated cluster,
// every seat a computer player of its own team, start bases placed.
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

}  // namespace qv::tools

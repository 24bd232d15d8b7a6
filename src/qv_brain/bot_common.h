// Small helpers the bot modules share: guarded definition lookups, Fixed to f32, distances.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "qv_math/convert.h"
#include "qv_math/fixed.h"
#include "qv_sim/defs.h"
#include "qv_sim/world.h"

namespace qv::bot {

// A category no definition has: what an entity with an unknown definition counts as.
inline constexpr std::uint8_t kNoCategory = 255;

using Units = std::vector<const Entity*>;

// The definition with that id, or null. The world's ids are trusted, but a bot never aborts
// the game over one.
inline const UnitDef* def_by_id(const World& w, std::uint16_t id) {
  return w.defs && id < w.defs->units.size() ? &w.defs->units[id] : nullptr;
}
inline const UnitDef* def_of(const World& w, const Entity& e) { return def_by_id(w, e.def); }

inline std::uint8_t category_of(const World& w, const Entity& e) {
  const UnitDef* d = def_of(w, e);
  return d != nullptr ? d->category : kNoCategory;
}

inline const Player* player_of(const World& w, std::uint8_t player) {
  return player < w.players.size() ? &w.players[player] : nullptr;
}

// The player's faction's definition of the category, or null.
inline const UnitDef* faction_def(const World& w, std::uint8_t player, std::uint8_t category) {
  const Player* p = player_of(w, player);
  if (p == nullptr || !w.defs) return nullptr;
  const auto id = w.defs->def_for(p->faction, category);
  return id ? def_by_id(w, *id) : nullptr;
}

inline bool owned(const Entity& e, std::uint8_t player) { return e.alive && e.owner == player; }

// Whether a Fixed amount covers a whole-number cost (cost x 65536), without overflow.
inline bool covers_cost(Fixed have, std::uint64_t cost) {
  return static_cast<I128>(have.raw) >= (static_cast<I128>(cost) << Fixed::kFracBits);
}

// The total order of f32 (negative NaN < -inf < ... < -0 < +0 < ... < +inf < NaN) as integers,
// so that strength comparisons never depend on how NaN compares.
inline std::int32_t total_order_key(float f) {
  const auto i = std::bit_cast<std::int32_t>(f);
  return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}

inline bool contains_id(const std::vector<std::uint16_t>& list, std::uint16_t v) {
  for (const std::uint16_t x : list) {
    if (x == v) return true;
  }
  return false;
}

}  // namespace qv::bot

// The scripted game plan of `simdump --script 1`, shared with the golden determinism test: a
// short plan for player 0 and harvesting for everyone, exercising moves, attacks, orbit builds,
// harvest orders, research and an orbital strike in one deterministic run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qv_sim/world.h"

namespace qv::tools {

inline std::vector<EntityId> own_units(const World& w, std::uint8_t player, UnitCategory c) {
  std::vector<EntityId> ids;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == player && w.def_of(e).category == c) ids.push_back(e.id);
  }
  return ids;
}

inline const Entity* first_enemy(const World& w, std::uint8_t player) {
  for (const Entity& e : w.entities) {
    if (e.alive && !w.allied(player, e.owner)) return &e;
  }
  return nullptr;
}

// A build order for the player's first builder: `category` in the first free run of orbit slots
// of the body nearest its hub.
inline std::optional<Command> build_near_hub(const World& w, std::uint8_t player,
                                             UnitCategory category) {
  const auto builders = own_units(w, player, UnitCategory::Builder);
  const auto hq = w.hq_position(player);
  const auto def = w.defs->def_for(w.players[player].faction, category);
  if (builders.empty() || !hq || !def) return std::nullopt;
  const auto body = w.nearest_body(hq->system, hq->x, hq->y);
  if (!body) return std::nullopt;
  const auto slot = w.find_free_orbit_slot(hq->system, *body, w.defs->slot_width(*def));
  if (!slot) return std::nullopt;
  const Vec2 at = w.orbit_slot_position(hq->system, *body, *slot, w.defs->slot_width(*def));
  return Command{{builders.front()},
                 cmd::Build{true, *body, *slot, false, *def, hq->system, at.x, at.y},
                 player};
}

// The commands of the plan for `tick`.
inline std::vector<Command> scripted(const World& w, std::uint64_t tick) {
  std::vector<Command> out;
  const auto warships = own_units(w, 0, UnitCategory::Light);
  switch (tick) {
    case 1:
      for (const Player& p : w.players) {
        for (const EntityId h : own_units(w, p.index, UnitCategory::Harvester)) {
          if (const auto t = w.choose_harvest_body(h)) {
            out.push_back({{h}, cmd::Harvest{t->system, t->field, t->index}, p.index});
          }
        }
      }
      break;
    case 2:
      if (auto c = build_near_hub(w, 0, UnitCategory::Refinery)) out.push_back(*c);
      break;
    case 800:
      if (auto c = build_near_hub(w, 0, UnitCategory::TechLab)) out.push_back(*c);
      break;
    case 300:
      if (const Entity* enemy = first_enemy(w, 0)) {
        out.push_back(
            {warships, cmd::Move{true, false, enemy->system, enemy->pos.x, enemy->pos.y}, 0});
      }
      break;
    case 900:
      if (const Entity* enemy = first_enemy(w, 0)) {
        out.push_back({warships, cmd::Attack{false, enemy->id}, 0});
        out.push_back({{}, cmd::Power{0, enemy->system, enemy->pos.x, enemy->pos.y}, 0});
      }
      break;
    case 2400:
      out.push_back({own_units(w, 0, UnitCategory::TechLab), cmd::Research{0}, 0});
      break;
    default:
      break;
  }
  return out;
}

// Gives player 0 the orbital strike the plan calls.
inline void prepare_script(World& w) { w.apply_loadout(0, {}, {{0, 0}}, {}); }

}  // namespace qv::tools

// Commander powers: when a call is allowed, and which ships an emergency warp takes.
#include "qv_sim/powers.h"

namespace qv::powers {
namespace {

// The strike and the pulse land on a point of a system, so they need one that exists; the warp
// and the reinforcements aim at the player's own HQ.
bool needs_system(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(PowerKind::OrbitalStrike) ||
         kind == static_cast<std::uint8_t>(PowerKind::EmpPulse);
}

// The effects of the four powers and the cooldown they start. Not built yet: until they are, an
// allowed call changes nothing, so the power stays ready.
void start(World&, std::uint8_t /*player*/, std::uint8_t /*slot*/, std::uint16_t /*system*/,
           Fixed /*x*/, Fixed /*y*/, const std::vector<EntityId>& /*units*/) {}

}  // namespace

void call(World& world, std::uint8_t player, std::uint8_t slot, std::uint16_t system, Fixed x,
          Fixed y, const std::vector<EntityId>& units) {
  if (player >= world.players.size()) return;
  const Player& p = world.players[player];
  if (!p.alive || slot >= p.powers.size()) return;
  const PowerSlot& power = p.powers[slot];
  if (world.tick < power.ready) return;
  if (needs_system(power.kind) && system >= world.map.systems.size()) return;
  start(world, player, slot, system, x, y, units);
}

std::vector<EntityId> warp_candidates(const World& world, std::uint8_t player, std::uint8_t level,
                                      const std::vector<EntityId>& units) {
  const std::size_t limit = 12 + 6 * static_cast<std::size_t>(level);
  std::vector<EntityId> out;
  for (const EntityId id : units) {
    if (out.size() >= limit) break;
    const Entity* e = world.entity(id);
    if (e == nullptr || e->owner != player || e->parent.has_value() ||
        world.def_of(*e).is_platform()) {
      continue;
    }
    out.push_back(id);
  }
  return out;
}

void run_due_strikes(World&) {}

}  // namespace qv::powers

// Presence: what searches and target checks read of every slot, packed side by side.
//
// A unit's neighbours and its combat target lie anywhere among the slots; reading them from the
// entity records costs a whole cache line of a 384-byte record each, which a big world keeps
// missing. A phase that reads other units many times fills this view once as it begins and
// writes back every change it makes to these fields, so each read touches 32 bytes of a dense
// array instead.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/entity.h"

namespace qv {

struct World;

struct Presence {
  Vec2 pos;
  std::uint32_t generation = 0;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
  std::uint16_t jump_timer = 0;
  bool alive = false;

  // Whether this is the live entity `id` names: World::entity's test.
  bool is(EntityId id) const { return alive && generation == id.generation; }
};
static_assert(sizeof(Presence) == 32);

using Presences = std::vector<Presence>;

// The entry of the live entity `id` names, or null: World::entity through the view.
inline const Presence* presence_of(const Presences& view, EntityId id) {
  return id.index < view.size() && view[id.index].is(id) ? &view[id.index] : nullptr;
}

// Fills `out` with every slot of the world as it stands.
void gather_presences(const World& world, Presences& out);

// How many units ahead a pass asks for what a later unit will read, so that the fetch overlaps
// the work on the units in between.
inline constexpr std::uint32_t kFetchAhead = 4;

// Asks the memory system for the line holding `p` ahead of its use; changes nothing else.
inline void fetch_early(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Asks for the entry of `target`, if any, in `slots` (the view or the entity records).
template <typename Slots>
void fetch_early(const Slots& slots, const std::optional<EntityId>& target) {
  if (target && target->index < slots.size()) fetch_early(&slots[target->index]);
}

}  // namespace qv

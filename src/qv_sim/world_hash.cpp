// The state hash that lockstep peers compare to detect a desynchronisation.
//
// FNV-1a over little-endian u64 words: the tick, the generator's next output (peeked, not drawn),
// every live entity's identity, place and condition, every player's research and resources, and
// the number of shots in flight. Velocities, orders, timers and the rest are left out on purpose:
// any divergence there reaches a hashed value within a few ticks.
#include "qv_math/fnv1a.h"
#include "qv_sim/world.h"

namespace qv {

namespace {
void add_fixed(Fnv1a& f, Fixed v) { f.word(static_cast<std::uint64_t>(v.raw)); }
}  // namespace

std::uint64_t World::state_hash() const {
  Fnv1a f;
  f.word(tick);
  Pcg32 peek = rng;
  f.word(peek.next_u32());
  for (const Entity& e : entities) {
    if (!e.alive) continue;
    f.word(e.id.index);
    f.word(e.def);
    add_fixed(f, e.pos.x);
    add_fixed(f, e.pos.y);
    add_fixed(f, e.hull);
    add_fixed(f, e.supply);
    f.word(e.facing);
    f.word(e.owner);
  }
  for (const Player& p : players) {
    for (const std::uint8_t level : p.research) f.word(level);
    add_fixed(f, p.ore);
    add_fixed(f, p.gas);
    add_fixed(f, p.crew);
  }
  f.word(projectiles.size());
  return f.hash;
}

}  // namespace qv

// The state hash that lockstep peers compare to detect a desynchronisation.
//
// FNV-1a over little-endian u64 words: the tick, the generator's next output (peeked, not drawn),
// every live entity's identity, place and condition, every player's research and resources, and
// the number of shots in flight. Velocities, orders, timers and the rest are left out on purpose:
// any divergence there reaches a hashed value within a few ticks.
#include "qv_sim/world.h"

namespace qv {

namespace {
struct Fnv1a {
  std::uint64_t h = 0xcbf29ce484222325ULL;

  void word(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ULL;
    }
  }
  void fixed(Fixed v) { word(static_cast<std::uint64_t>(v.raw)); }
};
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
    f.fixed(e.pos.x);
    f.fixed(e.pos.y);
    f.fixed(e.hull);
    f.fixed(e.supply);
    f.word(e.facing);
    f.word(e.owner);
  }
  for (const Player& p : players) {
    for (const std::uint8_t level : p.research) f.word(level);
    f.fixed(p.ore);
    f.fixed(p.gas);
    f.fixed(p.crew);
  }
  f.word(projectiles.size());
  return f.h;
}

}  // namespace qv

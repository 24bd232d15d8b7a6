/*
 * Copies every entity slot, dead ones included, to the same index of the view, replacing its old
 * contents.
 */
#include "qv_sim/presence.h"

#include "qv_sim/world.h"

namespace qv {

void gather_presences(const World& w, Presences& out) {
  out.resize(w.entities.size());
  for (std::size_t slot = 0; slot < w.entities.size(); ++slot) {
    const Entity& e = w.entities[slot];
    out[slot] = {e.pos, e.id.generation, e.def, e.system, e.jump_timer, e.alive};
  }
}

}  // namespace qv

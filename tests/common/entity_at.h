// The entity in the slot an id names, for tests that set a unit up or read it back directly.
#pragma once

#include "qv_sim/world.h"

namespace qv::test {

// No check of the id's generation: a test holds only ids of entities it made and keeps alive.
inline Entity& at(World& w, EntityId id) { return w.entities[id.index]; }

}  // namespace qv::test

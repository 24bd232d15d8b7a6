// What the world overlays and the hover tooltips both say about planets and moons: their kind's
// name, and whether the player has surveyed them.
#pragma once

#include <cstdint>
#include <string_view>

#include "qv_game/session/session.h"

namespace qv::hud {

// "Terra-class", "Marsh world", "Rock moon", "Gas giant", "Ice world", "Ember world" for kinds 0
// to 5; "" beyond, which the map generator never makes.
std::string_view body_kind_name(std::uint8_t kind);

// Whether the local player has explored any part of the body of the viewed system: its centre or
// a point of its rim. Until then its resources and holders are unknown.
bool body_surveyed(const Session& session, const Body& body);

}  // namespace qv::hud

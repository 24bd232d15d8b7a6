// The display names of the kinds of planets and moons, shared by the world overlays and the hover
// tooltips.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::hud {

// "Terra-class", "Marsh world", "Rock moon", "Gas giant", "Ice world", "Ember world" for kinds 0
// to 5; "" beyond, which the map generator never makes.
std::string_view body_kind_name(std::uint8_t kind);

}  // namespace qv::hud

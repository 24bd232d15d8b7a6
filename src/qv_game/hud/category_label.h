// The display names of the unit categories, shared by the HUD panels and the hover tooltips.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::hud {

// "Builder", "Harvester", "Supply tender" ... "Carrier drone" for categories 0 to 22 (both
// shipyards read "Shipyard", both defence categories "Defense platform"); "" beyond 22, which only
// a corrupt definition could carry.
std::string_view category_label(std::uint8_t category);

}  // namespace qv::hud

// Unit category display names.
#include "qv_game/hud/category_label.h"

#include <array>

#include "qv_sim/defs.h"

namespace qv::hud {
namespace {

// A category's number is its index here, so the entries must stay in the order of the category
// values; moving one would rename every category it passes.
constexpr std::array<std::string_view, kUnitCategoryCount> kLabels = {
    "Builder",          "Harvester",        "Supply tender",    "Scout",
    "Light warship",    "Line warship",     "Boarding ship",    "Heavy warship",
    "Capital ship",     "Special warship",  "Command platform", "Refinery",
    "Habitat",          "Shipyard",         "Shipyard",         "Research platform",
    "Sensor platform",  "Supply platform",  "Defense platform", "Defense platform",
    "Jump gate",        "Shroud generator", "Carrier drone",
};

}  // namespace

// The bound is tested before indexing, so category 23 yields an empty view.
std::string_view category_label(std::uint8_t category) {
  return category < kLabels.size() ? kLabels[category] : std::string_view{};
}

}  // namespace qv::hud

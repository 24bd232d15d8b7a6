// What one player sees: its sight circles and, per entity slot, whether it sees that entity.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_sim/world.h"

namespace qv {

struct Eye {
  Fixed x, y;
  std::uint16_t system = 0;
  Fixed radius;
  friend bool operator==(const Eye&, const Eye&) = default;
};

struct Visibility {
  std::vector<std::uint8_t> visible;  // per slot: 1 seen, 0 not (dead slots 0)
  std::vector<Eye> eyes;              // the player's and its allies' sight circles, slot order
};

namespace vision {
// Pure function of the world; a viewer of 8 or more is a caller bug.
Visibility compute(const World& world, std::uint8_t viewer);
// True when some eye of that system reaches the point (boundary included).
bool covers(const std::vector<Eye>& eyes, std::uint16_t system, Fixed x, Fixed y);
}  // namespace vision

}  // namespace qv

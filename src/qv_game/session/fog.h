// Fog of war as the local player sees it: a 48 x 48 grid per star system of cells seen now and
// cells ever seen, and the memory of enemy platforms last seen under the fog.
//
// The grids are presentation only (drawing, minimap, tooltips); what the player may target is
// decided by the simulation's own vision. They are rebuilt by Session::refresh_fog.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/entity.h"

namespace qv {

inline constexpr std::size_t kFogSide = 48;
inline constexpr std::size_t kFogCells = kFogSide * kFogSide;
// The grid reaches a little beyond the play area, so ships at the rim are not cut in half.
inline constexpr float kFogMargin = 1.08f;

// Cell index = row x 48 + column; columns follow simulation x, rows simulation y, and cell
// (0, 0) lies at (-half_extent, -half_extent) around the system's centre.
struct FogGrid {
  std::array<std::uint8_t, kFogCells> explored{};  // 1 once the cell has been in sight
  std::array<std::uint8_t, kFogCells> in_sight{};  // 1 while it is in sight now
  float half_extent = 0.0f;                        // metres

  // A fresh grid for a system of that radius.
  static FogGrid for_radius(Fixed radius);
};

// What a fog cell shows at a point.
enum class FogState : std::uint8_t { Unexplored = 0, Remembered = 1, InSight = 2 };

// An enemy platform as it was when last seen.
struct SeenPlatform {
  Fixed x, y;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
  std::uint16_t angle = 0;
  std::uint8_t owner = 0;
  std::uint8_t in_orbit = 0;
  std::uint8_t body = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const SeenPlatform&, const SeenPlatform&) = default;
};

struct EntityIdHash {
  std::size_t operator()(EntityId id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.generation} << 32) | id.index);
  }
};

// A finished enemy shroud generator: it hides what lies near it from distant eyes.
struct ShroudSpot {
  Vec2 pos;
  std::uint16_t system = 0;
};

namespace fog {

inline constexpr std::int64_t kShroudCoverMetres = 5000;
// An eye this close still sees under a shroud.
inline constexpr std::int64_t kShroudPierceMetres = 1200;

// The (column, row) of a point in metres, or none outside the square (and for a grid of no size).
std::optional<std::array<std::size_t, 2>> cell_of(const FogGrid& grid, float x, float y);

// Marks `explored` and `in_sight` of every cell of `system` whose centre lies within the circle.
// An eye (sweep false) does not mark cells within 5000 m of a shroud of that system unless the
// cell is within 1200 m of the eye; a sweep ignores shrouds. A system without a grid is ignored.
void raster_vision(std::span<const ShroudSpot> shrouds, std::vector<FogGrid>& grids,
                   std::uint16_t system, Fixed cx, Fixed cy, Fixed radius, bool sweep);

// The state of the point (metres) in `system`: in sight for a system without a grid, remembered
// for a point outside the square.
FogState state_at(std::span<const FogGrid> grids, std::uint16_t system, Fixed x, Fixed y);

}  // namespace fog
}  // namespace qv

// Fog grids: what the local player sees now, what it has seen, and enemy platforms remembered.
#include "qv_game/session/fog.h"

#include <algorithm>
#include <cmath>

#include "qv_game/session/session.h"
#include "qv_math/convert.h"
#include "qv_sim/vision.h"

namespace qv {
namespace fog {
namespace {

constexpr std::int64_t kLastCell = static_cast<std::int64_t>(kFogSide) - 1;

// A grid of no size (a system of radius 0) covers nothing; without this its cell width would be
// zero and every lookup a division by zero.
bool has_area(const FogGrid& g) { return g.half_extent > 0.0f && std::isfinite(g.half_extent); }

// The cell coordinate of a metre value along one axis, unbounded. Raster bounds, point lookups
// and the forgetting of platforms all go through here, so a point names the same cell in each.
std::int64_t axis_cell(float v, float half_extent) {
  return saturate_cast<std::int64_t>(
      std::floor((v + half_extent) / (2.0f * half_extent) * static_cast<float>(kFogSide)));
}

bool under_enemy_shroud(std::span<const ShroudSpot> shrouds, std::uint16_t system, Vec2 cell) {
  return std::any_of(shrouds.begin(), shrouds.end(), [&](const ShroudSpot& s) {
    return s.system == system && within(cell, s.pos, Fixed::from_int(kShroudCoverMetres));
  });
}

}  // namespace

std::optional<std::array<std::size_t, 2>> cell_of(const FogGrid& grid, float x, float y) {
  if (!has_area(grid)) return std::nullopt;
  const std::int64_t col = axis_cell(x, grid.half_extent);
  const std::int64_t row = axis_cell(y, grid.half_extent);
  if (col < 0 || row < 0 || col > kLastCell || row > kLastCell) return std::nullopt;
  return std::array<std::size_t, 2>{static_cast<std::size_t>(col), static_cast<std::size_t>(row)};
}

void raster_vision(std::span<const ShroudSpot> shrouds, std::vector<FogGrid>& grids,
                   std::uint16_t system, Fixed cx, Fixed cy, Fixed radius, bool sweep) {
  if (system >= grids.size()) return;
  FogGrid& g = grids[system];
  if (!has_area(g)) return;
  const float e = g.half_extent;
  const float m = 2.0f * e / static_cast<float>(kFogSide);
  const float x = float_from_fixed(cx);
  const float y = float_from_fixed(cy);
  const float r = float_from_fixed(radius);

  // Bounds: negatives to 0, lower bounds at most the last cell; an upper bound below its lower
  // bound leaves nothing to mark.
  const auto bounds = [&](float c) -> std::optional<std::array<std::int64_t, 2>> {
    const std::int64_t lo = std::min(std::max<std::int64_t>(axis_cell(c - r, e), 0), kLastCell);
    const std::int64_t hi = std::max<std::int64_t>(axis_cell(c + r, e), 0);
    if (hi < lo) return std::nullopt;
    return std::array<std::int64_t, 2>{lo, std::min(hi, kLastCell)};
  };
  const auto rows = bounds(y);
  const auto cols = bounds(x);
  if (!rows || !cols) return;

  const Vec2 eye{cx, cy};
  for (std::int64_t row = (*rows)[0]; row <= (*rows)[1]; ++row) {
    for (std::int64_t col = (*cols)[0]; col <= (*cols)[1]; ++col) {
      const float px = (static_cast<float>(col) + 0.5f) * m - e;
      const float py = (static_cast<float>(row) + 0.5f) * m - e;
      const float dx = px - x;
      const float dy = py - y;
      if (dx * dx + dy * dy > r * r) continue;
      if (!sweep) {
        const Vec2 cell{fixed_from_float(px), fixed_from_float(py)};
        const bool near_eye = (cell - eye).length() <= Fixed::from_int(kShroudPierceMetres);
        if (!near_eye && under_enemy_shroud(shrouds, system, cell)) continue;
      }
      const std::size_t i =
          static_cast<std::size_t>(row) * kFogSide + static_cast<std::size_t>(col);
      g.explored[i] = 1;
      g.in_sight[i] = 1;
    }
  }
}

FogState state_at(std::span<const FogGrid> grids, std::uint16_t system, Fixed x, Fixed y) {
  if (system >= grids.size()) return FogState::InSight;
  const FogGrid& g = grids[system];
  const auto cell = cell_of(g, float_from_fixed(x), float_from_fixed(y));
  if (!cell) return FogState::Remembered;
  const std::size_t i = (*cell)[1] * kFogSide + (*cell)[0];
  if (g.in_sight[i]) return FogState::InSight;
  return g.explored[i] ? FogState::Remembered : FogState::Unexplored;
}

}  // namespace fog

FogGrid FogGrid::for_radius(Fixed radius) {
  FogGrid g;
  g.half_extent = float_from_fixed(radius) * kFogMargin;
  return g;
}

FogState Session::fog_cell(std::uint16_t system, Fixed x, Fixed y) const {
  return fog::state_at(fog, system, x, y);
}

void Session::refresh_fog() {
  Visibility vis = vision::compute(world, local_player);
  const auto allied = [&](std::uint8_t owner) { return world.allied(local_player, owner); };

  if (fog_enabled) {
    visible = std::move(vis.visible);
  } else {
    visible.assign(world.entities.size(), 0);
    for (std::size_t i = 0; i < world.entities.size(); ++i) visible[i] = world.entities[i].alive;
  }

  std::vector<ShroudSpot> shrouds;
  for (const Entity& e : world.entities) {
    if (e.alive && e.complete() && !allied(e.owner) &&
        world.def_of(e).category == UnitCategory::Shroud) {
      shrouds.push_back(ShroudSpot{e.pos, e.system});
    }
  }

  const auto& systems = world.map.systems;
  if (fog.size() != systems.size()) {
    fog.clear();
    for (const System& s : systems) fog.push_back(FogGrid::for_radius(s.radius));
  }
  for (FogGrid& g : fog) g.in_sight.fill(0);
  for (const Eye& eye : vis.eyes) {
    fog::raster_vision(shrouds, fog, eye.system, eye.x, eye.y, eye.radius, false);
  }
  for (const AreaEffect& a : world.area_effects) {
    if (allied(a.player)) fog::raster_vision(shrouds, fog, a.system, a.x, a.y, a.radius, true);
  }
  if (!fog_enabled) {
    for (FogGrid& g : fog) {
      g.explored.fill(1);
      g.in_sight.fill(1);
    }
  }

  for (std::size_t i = 0; i < world.entities.size() && i < visible.size(); ++i) {
    const Entity& e = world.entities[i];
    if (!visible[i] || !e.alive || allied(e.owner) || !world.def_of(e).is_platform()) continue;
    seen_platforms[e.id] = SeenPlatform{e.pos.x,
                                        e.pos.y,
                                        e.def,
                                        e.system,
                                        e.facing,
                                        e.owner,
                                        static_cast<std::uint8_t>(e.orbit.has_value()),
                                        e.orbit ? e.orbit->body : std::uint8_t{0},
                                        e.orbit ? e.orbit->slot : std::uint8_t{0}};
  }

  // A remembered platform is forgotten only when its place is in sight again and it is gone or
  // no longer hostile; out of sight, the memory stands.
  std::erase_if(seen_platforms, [&](const auto& entry) {
    const auto& [id, seen] = entry;
    if (seen.system >= fog.size()) return false;
    if (fog_cell(seen.system, seen.x, seen.y) != FogState::InSight) return false;
    const Entity* now = world.entity(id);
    return !now || allied(now->owner);
  });
}

}  // namespace qv

// StandingIndex: every live entity by system and grid cell of where it stands at one moment.
//
// The tick's spatial grids hold where entities stood when the tick began and leave out those in
// transit. A pass that reads current positions and nothing that moves entities can build this
// index once and look around many units cheaply. Within a cell slots come in no particular
// order: callers must not depend on the order they are visited in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qv_sim/world.h"

namespace qv {

class StandingIndex {
 public:
  explicit StandingIndex(const World& w) : w_(w) {
    for (const Entity& e : w.entities) {
      if (!e.alive || !covers(e.system)) continue;
      keys_.push_back(key(e.system, w.grids[e.system].cell_of(e.pos.x, e.pos.y), e.id.index));
    }
    sort_by_place(keys_);
  }

  // Whether entities of `system` are in the index at all; if not, callers scan the slots.
  bool covers(std::uint16_t system) const {
    return system < w_.grids.size() && w_.grids[system].width != 0;
  }

  // Calls visit(slot) for every indexed slot of `system` whose cell overlaps the square of
  // half-side r around `at`, until visit returns false. The caller tests true distances and
  // whether the entity is still alive.
  template <typename Visit>
  void visit(std::uint16_t system, Vec2 at, Fixed r, Visit&& visit) const {
    if (!covers(system)) return;
    const SpatialGrid& g = w_.grids[system];
    const std::size_t c0 = g.cell_of(at.x - r, at.y - r);
    const std::size_t c1 = g.cell_of(at.x + r, at.y + r);
    const std::size_t cols = c1 % g.width - c0 % g.width;
    for (std::size_t row_start = c0; row_start <= c1; row_start += g.width) {
      const auto lo = std::lower_bound(keys_.begin(), keys_.end(), key(system, row_start, 0));
      const auto hi = std::upper_bound(lo, keys_.end(), key(system, row_start + cols, 0xFFFFFFFFu));
      for (auto k = lo; k != hi; ++k) {
        if (!visit(static_cast<std::uint32_t>(*k))) return;
      }
    }
  }

  // As `visit` where the index covers `system`; elsewhere every slot of the world, ascending.
  template <typename Visit>
  void visit_near(std::uint16_t system, Vec2 at, Fixed r, Visit&& visit) const {
    if (covers(system)) {
      this->visit(system, at, r, visit);
      return;
    }
    for (std::uint32_t slot = 0; slot < w_.entities.size(); ++slot) {
      if (!visit(slot)) return;
    }
  }

 private:
  // Sorts keys filed in ascending slot order: a stable radix sort on the system and cell bits
  // gives what a full sort would, in time linear in the number of entities.
  static void sort_by_place(std::vector<std::uint64_t>& keys) {
    static thread_local std::vector<std::uint64_t> spare;
    spare.resize(keys.size());
    for (int shift = 32; shift < 64 && !keys.empty(); shift += 8) {
      std::array<std::uint32_t, 256> start{};
      for (const std::uint64_t k : keys) ++start[(k >> shift) & 0xFF];
      if (start[(keys[0] >> shift) & 0xFF] == keys.size()) continue;  // one digit for all
      std::uint32_t sum = 0;
      for (std::uint32_t& s : start) sum += std::exchange(s, sum);
      for (const std::uint64_t k : keys) spare[start[(k >> shift) & 0xFF]++] = k;
      keys.swap(spare);
    }
  }

  static std::uint64_t key(std::uint16_t system, std::size_t cell, std::uint32_t slot) {
    return (std::uint64_t{system} << 48) | (static_cast<std::uint64_t>(cell) << 32) | slot;
  }

  const World& w_;
  std::vector<std::uint64_t> keys_;
};

}  // namespace qv

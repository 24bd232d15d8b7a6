// Entity slots, orders, messages and the per-system spatial grid of a World.
#include <algorithm>
#include <array>
#include <utility>

#include "qv_sim/world.h"

namespace qv {

namespace research_kind {
std::string_view name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, kResearchKinds> kNames = {
      "Weapons", "Hull Plating", "Shields", "Engines", "Supply Efficiency", "Sensors", "Boarding"};
  return kind < kNames.size() ? kNames[kind] : std::string_view{};
}
}  // namespace research_kind

namespace power_kind {
std::string_view name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 4> kNames = {"Orbital Strike", "EMP Pulse",
                                                              "Emergency Warp", "Reinforcements"};
  return kind < kNames.size() ? kNames[kind] : std::string_view{};
}
}  // namespace power_kind

void Entity::next_order() {
  auto_order = false;
  target.reset();
  route.clear();
  if (order_queue.empty()) {
    order = order::Idle{};
  } else {
    order = std::move(order_queue.front());
    order_queue.erase(order_queue.begin());
  }
}

void Entity::replace_order(Order o) {
  auto_order = false;
  order_queue.clear();
  route.clear();
  target.reset();
  order = std::move(o);
}

Entity* World::entity_mut(EntityId id) {
  return const_cast<Entity*>(std::as_const(*this).entity(id));
}

EntityId World::spawn(std::uint16_t def, std::uint8_t owner, std::uint16_t system, Fixed x,
                      Fixed y) {
  std::uint32_t index;
  if (!free_slots.empty()) {
    index = free_slots.back();
    free_slots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(entities.size());
    entities.emplace_back();
  }
  const UnitDef& d = defs->unit(def);
  Entity& slot = entities[index];
  const std::uint32_t generation = slot.id.generation + 1;

  Entity e;
  e.cooldowns.assign(d.weapons.size(), 0);
  e.id = {index, generation};
  e.pos = {x, y};
  e.hull = d.hull;
  e.supply = d.supply_store;
  e.progress = Fixed::one();
  e.def = def;
  e.system = system;
  e.owner = owner;
  e.facing = fixed::atan2(-x, -y);  // toward the system's centre
  e.alive = true;
  // Keep the dead slot's vector capacity: a steady game then allocates almost nothing here.
  e.order_queue.swap(slot.order_queue);
  e.order_queue.clear();
  e.route.swap(slot.route);
  e.route.clear();
  e.production.swap(slot.production);
  e.production.clear();
  slot = std::move(e);
  const auto listed = std::lower_bound(live_slots.begin(), live_slots.end(), index);
  if (listed == live_slots.end() || *listed != index) live_slots.insert(listed, index);
  note_depot(index);
  note_role(index);
  return slot.id;
}

void World::enter_system(std::uint32_t slot, std::uint16_t system) {
  entities[slot].system = system;
  note_depot(slot);
}

namespace {
// Inserts `slot` into an ascending list unless it is there already.
void insert_sorted(std::vector<std::uint32_t>& list, std::uint32_t slot) {
  const auto at = std::lower_bound(list.begin(), list.end(), slot);
  if (at == list.end() || *at != slot) list.insert(at, slot);
}
}  // namespace

void World::note_depot(std::uint32_t slot) {
  const Entity& e = entities[slot];
  const std::uint8_t c = def_of(e).category;
  if (c != UnitCategory::Hub && c != UnitCategory::Refinery) return;
  if (depot_rosters.size() <= e.system) depot_rosters.resize(std::size_t{e.system} + 1);
  insert_sorted(depot_rosters[e.system], slot);
}

void World::note_role(std::uint32_t slot) {
  const UnitDef& d = def_of(entities[slot]);
  if (!d.buildable.empty() || d.category == UnitCategory::TechLab) insert_sorted(workshops, slot);
  if (d.category == UnitCategory::Capture) insert_sorted(boarders, slot);
}

void World::clear_entities() {
  free_slots.clear();
  live_slots.clear();
  for (std::uint32_t i = 0; i < entities.size(); ++i) {
    entities[i].alive = false;
    entities[i].production.clear();
    free_slots.push_back(i);
  }
  std::sort(free_slots.begin(), free_slots.end(), std::greater<>());
}

void World::message(std::uint8_t player, std::string text) {
  events.emplace_back(event::PlayerMessage{player, std::move(text)});
}

void World::appoint_admiral(std::uint32_t slot) {
  entities[slot].admiral = true;
  admiral_roster.push_back(slot);
}

namespace {
constexpr Fixed kGridCell = Fixed::from_int(2000);

// Column or row of coordinate v: floor((v - origin) / cell), clamped into [0, width - 1].
std::int64_t grid_index(Fixed v, Fixed origin, Fixed cell, std::uint64_t width) {
  const std::int64_t i = ((v - origin) / cell).whole();
  const auto last = static_cast<std::int64_t>(width) - 1;
  return std::clamp<std::int64_t>(i, 0, last);
}
}  // namespace

SpatialGrid SpatialGrid::for_radius(Fixed radius) {
  SpatialGrid g;
  g.cell_size = kGridCell;
  const std::int64_t cells = ((radius * 2) / kGridCell).whole() + 3;
  g.width = static_cast<std::uint64_t>(std::max<std::int64_t>(cells, 1));
  g.origin_x = g.origin_y = -(radius + kGridCell);
  g.runs.resize(g.width * g.width);
  return g;
}

std::size_t SpatialGrid::cell_of(Fixed x, Fixed y) const {
  const auto c = static_cast<std::size_t>(grid_index(x, origin_x, cell_size, width));
  const auto r = static_cast<std::size_t>(grid_index(y, origin_y, cell_size, width));
  return r * width + c;
}

void SpatialGrid::clear() {
  for (const std::uint32_t c : occupied) runs[c] = {};
  occupied.clear();
  staged.clear();
  slots.clear();
}

void SpatialGrid::file(std::uint32_t slot, Fixed x, Fixed y) {
  // Only staged here: a world files into every system's grid in turn, and counting into the cells
  // now would jump between all their cell tables; `seal` counts one grid at a time.
  staged.push_back(static_cast<std::uint64_t>(cell_of(x, y)) << 32 | slot);
}

void SpatialGrid::seal() {
  // Counted afresh from every filing since the clear, so sealing again after filing more is sound.
  for (const std::uint32_t c : occupied) runs[c] = {};
  occupied.clear();
  for (const std::uint64_t s : staged) {
    const auto c = static_cast<std::size_t>(s >> 32);
    if (runs[c].count++ == 0) occupied.push_back(static_cast<std::uint32_t>(c));
  }
  // Runs follow each other in the order their cells were first filed into; each run's `first`
  // is used as its end while filling backwards and ends up at its start.
  std::uint32_t end = 0;
  for (const std::uint32_t c : occupied) {
    end += runs[c].count;
    runs[c].first = end;
  }
  slots.resize(end);
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    const auto c = static_cast<std::size_t>(*it >> 32);
    slots[--runs[c].first] = static_cast<std::uint32_t>(*it);
  }
}

SpatialGrid::CellRange SpatialGrid::cell_range(Fixed x, Fixed y, Fixed r) const {
  if (width == 0) return {1, 0, 1, 0};  // no cells: an empty range
  return {static_cast<std::uint64_t>(grid_index(x - r, origin_x, cell_size, width)),
          static_cast<std::uint64_t>(grid_index(x + r, origin_x, cell_size, width)),
          static_cast<std::uint64_t>(grid_index(y - r, origin_y, cell_size, width)),
          static_cast<std::uint64_t>(grid_index(y + r, origin_y, cell_size, width))};
}

void SpatialGrid::query(Fixed x, Fixed y, Fixed r, std::vector<std::uint32_t>& out) const {
  out.clear();
  // Each cell is an ascending run. Appending the runs and merging neighbouring runs pairwise gives
  // the ascending list a sort would, without sorting what is already in order.
  static thread_local std::vector<std::size_t> runs;  // run boundaries in `out`
  static thread_local std::vector<std::uint32_t> merged;
  runs.assign(1, 0);
  const CellRange c = cell_range(x, y, r);
  for (std::uint64_t row = c.r0; row <= c.r1; ++row) {
    for (std::uint64_t col = c.c0; col <= c.c1; ++col) {
      const auto run = cell(row * width + col);
      if (run.empty()) continue;
      out.insert(out.end(), run.begin(), run.end());
      runs.push_back(out.size());
    }
  }
  while (runs.size() > 2) {
    merged.resize(out.size());
    std::size_t kept = 1;
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
      const auto first = out.begin() + static_cast<std::ptrdiff_t>(runs[i]);
      const auto middle = out.begin() + static_cast<std::ptrdiff_t>(runs[i + 1]);
      const std::size_t end = i + 2 < runs.size() ? runs[i + 2] : runs[i + 1];
      const auto last = out.begin() + static_cast<std::ptrdiff_t>(end);
      std::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(runs[i]));
      runs[kept++] = end;
    }
    runs.resize(kept);
    out.swap(merged);
  }
}

std::optional<std::uint32_t> World::nearest_depot(std::uint8_t owner, std::uint16_t system,
                                                  Vec2 from) const {
  std::optional<std::uint32_t> best;
  U128 best_d = 0;
  if (system >= depot_rosters.size()) return best;
  for (const std::uint32_t i : depot_rosters[system]) {
    const Entity& e = entities[i];
    if (!e.alive || !e.complete() || e.owner != owner || e.system != system) continue;
    const std::uint8_t c = def_of(e).category;
    if (c != UnitCategory::Hub && c != UnitCategory::Refinery) continue;
    const U128 d = distance_squared(e.pos, from);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

void World::rebuild_grids() {
  for (SpatialGrid& g : grids) g.clear();
  admiral_roster.clear();
  live_slots.clear();
  for (const Entity& e : entities) {
    if (!e.alive) continue;
    live_slots.push_back(e.id.index);
    if (e.admiral) admiral_roster.push_back(e.id.index);
    if (e.jump_timer != 0 || e.system >= grids.size()) continue;
    SpatialGrid& g = grids[e.system];
    if (!g.runs.empty()) g.file(e.id.index, e.pos.x, e.pos.y);
  }
  for (SpatialGrid& g : grids) g.seal();
}

}  // namespace qv

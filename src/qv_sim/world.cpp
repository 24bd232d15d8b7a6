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

const Entity* World::entity(EntityId id) const {
  if (id.index >= entities.size()) return nullptr;
  const Entity& e = entities[id.index];
  return e.alive && e.id.generation == id.generation ? &e : nullptr;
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
  return slot.id;
}

void World::clear_entities() {
  free_slots.clear();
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

void World::refresh_admiral_roster() {
  admiral_roster.clear();
  for (const Entity& e : entities) {
    if (e.alive && e.admiral) admiral_roster.push_back(e.id.index);
  }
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
  g.cells.resize(g.width * g.width);
  return g;
}

std::size_t SpatialGrid::cell_of(Fixed x, Fixed y) const {
  const auto c = static_cast<std::size_t>(grid_index(x, origin_x, cell_size, width));
  const auto r = static_cast<std::size_t>(grid_index(y, origin_y, cell_size, width));
  return r * width + c;
}

void SpatialGrid::query(Fixed x, Fixed y, Fixed r, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (width == 0) return;
  const std::int64_t c0 = grid_index(x - r, origin_x, cell_size, width);
  const std::int64_t c1 = grid_index(x + r, origin_x, cell_size, width);
  const std::int64_t r0 = grid_index(y - r, origin_y, cell_size, width);
  const std::int64_t r1 = grid_index(y + r, origin_y, cell_size, width);
  for (std::int64_t row = r0; row <= r1; ++row) {
    for (std::int64_t col = c0; col <= c1; ++col) {
      const auto& cell = cells[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col)];
      out.insert(out.end(), cell.begin(), cell.end());
    }
  }
  std::sort(out.begin(), out.end());
}

}  // namespace qv

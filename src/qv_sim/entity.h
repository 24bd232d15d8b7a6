// Entity ids, unit orders and the Entity record: one ship, platform or drone slot of a World.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

#include "qv_math/fixed.h"

namespace qv {

// A slot index and the generation the slot had when this entity filled it. The first entity of a
// slot has generation 1, so a default (0, 0) id never resolves; a stale id resolves to nothing.
struct EntityId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  friend constexpr bool operator==(EntityId, EntityId) = default;
};

// A unit's current or queued order. The alternatives are in tag order: index() is the OrderKind.
namespace order {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Move {
  bool attack_move = false;
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Attack {
  EntityId target;
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct Hold {
  friend bool operator==(const Hold&, const Hold&) = default;
};
struct Build {
  bool in_orbit = false;
  std::uint8_t body = 0;
  std::uint8_t slot = 0;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
  Fixed x, y;  // the site
  friend bool operator==(const Build&, const Build&) = default;
};
struct Construct {
  EntityId target;  // a construction site to work on
  friend bool operator==(const Construct&, const Construct&) = default;
};
struct Harvest {
  bool gas = false;        // mine gas, else ore
  bool returning = false;  // carrying a load home
  std::uint16_t system = 0;
  bool field = false;  // an entry of the system's fields, else a body
  std::uint8_t index = 0;
  friend bool operator==(const Harvest&, const Harvest&) = default;
};
struct Escort {
  EntityId target;
  friend bool operator==(const Escort&, const Escort&) = default;
};
struct Repair {
  EntityId target;
  friend bool operator==(const Repair&, const Repair&) = default;
};
struct Salvage {
  EntityId target;  // an own entity to dismantle
  friend bool operator==(const Salvage&, const Salvage&) = default;
};
}  // namespace order

using Order = std::variant<order::Idle, order::Move, order::Attack, order::Hold, order::Build,
                           order::Construct, order::Harvest, order::Escort, order::Repair,
                           order::Salvage>;

enum class OrderKind : std::uint8_t {
  Idle = 0,
  Move = 1,
  Attack = 2,
  Hold = 3,
  Build = 4,
  Construct = 5,
  Harvest = 6,
  Escort = 7,
  Repair = 8,
  Salvage = 9,
};

inline OrderKind order_kind(const Order& o) { return static_cast<OrderKind>(o.index()); }

// Where a producer sends the units it makes.
struct RallyPoint {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const RallyPoint&, const RallyPoint&) = default;
};

// The research a tech lab is running.
struct ResearchRun {
  std::uint8_t kind = 0;       // ResearchKind
  std::uint32_t progress = 0;  // ticks spent
  friend bool operator==(const ResearchRun&, const ResearchRun&) = default;
};

// A platform's place in orbit: the body of its system and the first slot of its run.
struct OrbitPlace {
  std::uint8_t body = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const OrbitPlace&, const OrbitPlace&) = default;
};

// The most weapons a unit definition carries; every built-in definition stays within it.
inline constexpr std::size_t kMaxWeapons = 4;

// Per weapon of the definition, ticks until it may fire. Held inside the entity record rather
// than in an allocation of its own, so the weapons pass reads no memory beyond the record.
class GunTimers {
 public:
  GunTimers() = default;
  GunTimers(std::initializer_list<std::uint32_t> ticks) {
    for (const std::uint32_t t : ticks) {
      if (size_ < kMaxWeapons) ticks_[size_++] = t;
    }
  }
  // One timer per weapon, up to kMaxWeapons.
  void assign(std::size_t weapons, std::uint32_t ticks) {
    size_ = static_cast<std::uint8_t>(std::min(weapons, kMaxWeapons));
    ticks_.fill(0);
    for (std::size_t i = 0; i < size_; ++i) ticks_[i] = ticks;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t& operator[](std::size_t i) { return ticks_[i]; }
  std::uint32_t operator[](std::size_t i) const { return ticks_[i]; }
  std::uint32_t* begin() { return ticks_.data(); }
  std::uint32_t* end() { return ticks_.data() + size_; }
  const std::uint32_t* begin() const { return ticks_.data(); }
  const std::uint32_t* end() const { return ticks_.data() + size_; }

 private:
  std::array<std::uint32_t, kMaxWeapons> ticks_{};
  std::uint8_t size_ = 0;
};

// One ship, platform or drone. A dead slot keeps its last contents and generation until reused.
//
// The fields are laid out by which passes read them, so that a big world's tick touches as few
// cache lines per entity as it can: the first line holds what searches over other entities look
// at (identity, place, hull, owner, flags) and the ability timers every tick counts down; the
// second what movement and target upkeep read of the entity itself; the third what the weapons
// and production queues read; the rest is read now and then.
struct alignas(64) Entity {
  // --- read by searches over other entities -------------------------------------------------
  EntityId id;
  Vec2 pos;  // metres in its system
  Fixed hull;
  Fixed progress;  // construction, 1.0 = complete
  std::uint32_t ability_cooldown = 0;
  std::uint32_t overcharge = 0;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
  std::uint16_t jump_timer = 0;  // non-zero: in transit, out of the grid, not moving or firing
  Angle16 facing = 0;
  bool alive = false;
  std::uint8_t owner = 0;
  bool cloaked = false;
  bool admiral = false;
  bool auto_order = false;  // the current order came from the automatic support rules
  std::uint8_t load_kind = 0;  // 0 ore, 1 gas
  std::uint8_t stance = 0;  // presentation only
  // --- read by movement and target upkeep -----------------------------------------------------
  Vec2 vel;  // metres per tick
  Order order;
  std::optional<EntityId> target;  // what its weapons fire at; cleared when the order changes
  std::uint32_t stun = 0;
  // --- read every tick by weapons and production -----------------------------------------------
  GunTimers cooldowns;  // per weapon of the definition, ticks until it may fire
  std::vector<std::uint16_t> production; // definition ids waiting, head first; at most 10
  Fixed supply;
  std::uint32_t production_timer = 0;
  std::uint16_t kills = 0;  // saturates at 65535; every volley's damage reads it
  // --- read now and then ----------------------------------------------------------------------
  std::optional<ResearchRun> research;
  std::uint32_t boarding = 0;
  std::optional<OrbitPlace> orbit;
  std::optional<EntityId> parent;  // a drone's carrier; drones take no commands
  std::uint32_t salvage = 0;
  std::uint64_t last_hit = 0;
  Fixed load;  // what a harvester carries
  std::uint64_t next_drone = 0;
  std::optional<RallyPoint> rally;
  std::vector<Order> order_queue;        // orders after the current one, oldest first
  std::vector<std::uint16_t> route;      // systems still to pass; emptied when the order changes

  bool complete() const { return progress >= Fixed::one(); }
  // Makes the first queued order current (Idle when none), dropping auto_order, target and route.
  void next_order();
  // Clears auto_order, the queue, the route and the target, and sets `o`.
  void replace_order(Order o);
};

}  // namespace qv

// The World: the whole state of one game, and the operations that read and change it.
//
// A World is a pure function of (definitions, setup, seed, commands per tick). It changes only
// through `World::tick`, which applies the tick's commands first; there is no clock, no file, no
// thread and no floating point in here. Every per-entity pass visits slots in ascending order,
// players in player order and commands in the order given; ties go to the lowest slot.
//
// Where the operations live:
//   world.cpp        slots, spawn, lookup, orders, spatial grid
//   world_hash.cpp   state_hash
//   orbit.cpp        orbit slots, harvest assignment, jump gates
//   supply.cpp       command points, supply network, removal with refund
//   construction.cpp worlds from a map or a mission, start bases, loadout, hq_position
//   commands.cpp     World::apply (tech.cpp: research effects and abilities; powers.cpp)
//   tick.cpp         World::tick and its bookkeeping phases
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/command.h"
#include "qv_sim/defs.h"
#include "qv_sim/entity.h"
#include "qv_sim/event.h"
#include "qv_sim/gate_geometry.h"
#include "qv_sim/map.h"
#include "qv_sim/mission.h"
#include "qv_sim/pcg32.h"

namespace qv {

inline constexpr std::size_t kMaxPlayers = 8;
inline constexpr std::size_t kResearchKinds = 7;
inline constexpr std::uint8_t kOutcomeMissionLost = 255;
// A body's ring of orbit slots lies this far outside its surface.
inline constexpr Fixed kOrbitRingGap = Fixed::from_int(1250);

enum class ResearchKind : std::uint8_t {
  Weapons = 0,
  HullPlating = 1,
  Shields = 2,
  Engines = 3,
  SupplyEfficiency = 4,
  Sensors = 5,
  Boarding = 6,
};

enum class PowerKind : std::uint8_t {
  OrbitalStrike = 0,
  EmpPulse = 1,
  EmergencyWarp = 2,
  Reinforcements = 3,
};

namespace research_kind {
// "Weapons", "Hull Plating", ... "Boarding"; "" beyond 6.
std::string_view name(std::uint8_t kind);
}  // namespace research_kind

namespace power_kind {
// "Orbital Strike", "EMP Pulse", "Emergency Warp", "Reinforcements"; "" beyond 3.
std::string_view name(std::uint8_t kind);
}  // namespace power_kind

struct PowerSlot {
  std::uint64_t ready = 0;  // first tick the power may be called again
  std::uint8_t level = 0;   // 0 to 2 in the campaign
  std::uint8_t kind = 0;    // PowerKind
};

struct Player {
  std::string name;
  std::vector<bool> supplied;  // per system: in this player's supply network
  std::vector<PowerSlot> powers;
  std::optional<std::vector<std::uint8_t>> allowed;  // categories it may build; none = all
  Fixed ore, gas, crew;
  std::int64_t command_used = 0;
  std::int64_t command_cap = 0;
  std::array<float, 3> colour{};
  bool alive = true;
  // Gave up: everything the player owns dies at the next death pass, whatever repairs or
  // construction gave it back some hull in that tick, and so does anything it gets later.
  bool surrendered = false;
  bool computer = false;
  std::uint8_t index = 0;
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  std::array<std::uint8_t, kResearchKinds> research{};
};

// The start rules a world is built with.
struct WorldRules {
  std::int64_t command_cap = 200;
  Fixed start_ore = Fixed::from_int(600);
  Fixed start_gas = Fixed::from_int(400);
  Fixed start_crew = Fixed::from_int(400);
  std::uint64_t seed = 0;
};

// One entry of the player list of a skirmish or network world.
struct PlayerSetup {
  std::string name;
  bool computer = false;
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
};

// A veteran squad the campaign grants.
struct LoadoutSquad {
  std::uint64_t count = 0;
  std::uint8_t category = 0;
  std::uint16_t kills = 0;
};

// A timed vision circle (sensor sweeps).
struct AreaEffect {
  Fixed x, y, radius;
  std::uint64_t expiry = 0;
  std::uint16_t system = 0;
  std::uint8_t player = 0;
};

// A commander-power effect waiting for its tick.
struct PendingStrike {
  std::vector<EntityId> units;  // the ships of an emergency warp
  std::uint64_t due = 0;
  Fixed x, y;
  std::uint16_t system = 0;
  std::uint8_t power = 0;  // PowerKind
  std::uint8_t player = 0;
  std::uint8_t level = 0;
};

// One shot in flight.
struct Projectile {
  std::array<Fixed, 4> class_modifiers{};
  Fixed x, y;  // target point
  std::uint64_t impact_tick = 0;
  EntityId target;
  Fixed damage;
  Fixed splash_radius;
  EntityId shooter;
  std::uint16_t system = 0;  // the target's
  std::uint8_t owner = 0;    // the shooter's
};

// Square cells of slot indices over one system, rebuilt every tick; narrows range searches.
//
// Filing stages (cell, slot) pairs; `seal` then lays every cell's slots side by side in one array,
// so a search reads a few short runs instead of chasing one allocation per cell. Slots must be
// filed in ascending order, which every cell keeps.
struct SpatialGrid {
  // Where a cell's slots lie in `slots`; zero count for a cell nothing was filed into.
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  std::vector<Run> runs;               // cell (c, r) at r * width + c
  std::vector<std::uint32_t> slots;    // every filed slot, cell by cell
  std::vector<std::uint32_t> occupied; // cells filed into as of the last seal, first filing first
  std::vector<std::uint64_t> staged;   // cell << 32 | slot, every filing since the last clear
  Fixed origin_x, origin_y;            // corner of cell 0
  Fixed cell_size;
  std::uint64_t width = 0;

  // A grid covering a system of radius R with a margin of at least one 2000 m cell.
  static SpatialGrid for_radius(Fixed radius);
  // The cell holding (x, y), clamped into the grid.
  std::size_t cell_of(Fixed x, Fixed y) const;
  // Empties every cell; costs the number of cells filed into, not the size of the grid.
  void clear();
  // Stages a slot for the cell holding (x, y); slots must come in ascending order.
  void file(std::uint32_t slot, Fixed x, Fixed y);
  // Lays out every slot filed since the last clear; searches see the grid as of the last seal.
  void seal();
  // The slots of one cell, ascending.
  std::span<const std::uint32_t> cell(std::size_t c) const {
    const Run r = runs[c];
    return {slots.data() + r.first, r.count};
  }
  // Replaces `out` by the slots of every cell overlapping the square of half-side r around (x, y),
  // ascending. The caller tests true distances.
  void query(Fixed x, Fixed y, Fixed r, std::vector<std::uint32_t>& out) const;
  // Calls visit(slot) for the slots of the same cells as `query`, in no particular order: for
  // callers whose result does not depend on the order.
  template <typename Visit>
  void visit(Fixed x, Fixed y, Fixed r, Visit&& visit) const {
    const CellRange c = cell_range(x, y, r);
    for (std::uint64_t row = c.r0; row <= c.r1; ++row) {
      for (std::uint64_t col = c.c0; col <= c.c1; ++col) {
        for (const std::uint32_t slot : cell(row * width + col)) visit(slot);
      }
    }
  }

 private:
  struct CellRange {
    std::uint64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  };
  // The columns and rows overlapping the square of half-side r around (x, y).
  CellRange cell_range(Fixed x, Fixed y, Fixed r) const;
};

// One guard post of a garrison-minded computer player.
struct AiSquad {
  EntityId ship;
  std::uint16_t system = 0;
  Fixed x, y;
};

// The memory of one rule-based computer player.
struct AiController {
  std::vector<AiSquad> posts;
  std::uint64_t next_attack_tick = 0;
  std::uint32_t waves = 0;
  bool attacking = false;
  std::uint8_t personality = 0;  // 0-4
  std::uint8_t player = 0;
};

// A harvest target: a field (asteroid field or gas cloud) or a body of a system.
struct HarvestTarget {
  std::uint16_t system = 0;
  bool field = false;
  std::uint8_t index = 0;
  friend bool operator==(const HarvestTarget&, const HarvestTarget&) = default;
};

struct HqPosition {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const HqPosition&, const HqPosition&) = default;
};

struct World {
  Map map;
  std::vector<Player> players;  // at most 8, by player number
  std::vector<Entity> entities;  // slots; dead ones stay
  std::vector<std::uint32_t> free_slots;  // a stack: spawn takes the last entry
  std::vector<Projectile> projectiles;
  std::vector<Event> events;  // this tick's; emptied at the start of every tick
  std::vector<SpatialGrid> grids;  // one per system
  std::vector<AiController> ai;
  std::vector<AreaEffect> area_effects;
  std::vector<PendingStrike> strikes;
  std::optional<MissionState> mission;
  std::array<std::array<bool, kMaxPlayers>, kMaxPlayers> alliances{};
  std::shared_ptr<const Defs> defs;
  std::uint64_t tick = 0;
  Pcg32 rng;
  WorldRules rules;
  std::optional<std::uint8_t> outcome;  // the winning team, or kOutcomeMissionLost
  // Slots that may carry an admiral (a superset: entries are re-checked when read). Every shot,
  // step and volley asks whether its unit stands in an admiral's aura; without this list that
  // question would scan every slot. Rebuilt every tick with the grids; derived state only.
  std::vector<std::uint32_t> admiral_roster;
  // Per system, the slots that hold or held a hub or a refinery there, ascending (a superset:
  // entries are re-checked when read). Harvesters look for the nearest depot every tick; this keeps
  // that search off the whole slot list. Kept by `spawn` and `enter_system`, the only places where
  // a slot's definition or system changes; derived state only.
  std::vector<std::vector<std::uint32_t>> depot_rosters;
  // The slots that hold or held a unit with a production queue or a tech lab (`workshops`), and
  // a capture ship (`boarders`), ascending (supersets: entries are re-checked when read). The
  // queue, research and boarding passes run every tick but concern a few slots; these keep them
  // off the whole slot list. Kept by `spawn`, the only place where a slot's definition changes;
  // derived state only.
  std::vector<std::uint32_t> workshops;
  std::vector<std::uint32_t> boarders;
  // Every slot alive when the grids were last rebuilt and every slot spawned since, ascending (a
  // superset: entries are re-checked when read). The passes of a tick walk this list instead of
  // every slot: dead slots then cost them nothing, and no pass has to guess, slot after slot,
  // whether the next one is dead (a guess that is cheap in a small world, where the pattern
  // repeats every tick, and often wrong in a big one). Kept by `rebuild_grids` and `spawn`, the
  // only place where a dead slot comes back; derived state only.
  std::vector<std::uint32_t> live_slots;

  // --- construction -----------------------------------------------------------------------
  // A world on `map` with the listed players and no entities. Players beyond 8 are dropped.
  static World from_map(std::shared_ptr<const Defs> defs, Map map,
                        const std::vector<PlayerSetup>& players, const WorldRules& rules);
  // Every player's hub, builder, harvesters and light ships at its start position.
  void spawn_start_bases();
  // A campaign world built from a mission at an enemy strength in percent.
  static World from_mission(std::shared_ptr<const Defs> defs, const Mission& mission,
                            std::uint32_t strength);
  static World from_mission_full_strength(std::shared_ptr<const Defs> defs,
                                          const Mission& mission) {
    return from_mission(std::move(defs), mission, 100);
  }
  // Research levels, powers and veteran squads the campaign grants one player.
  void apply_loadout(std::uint8_t player, const std::vector<std::uint8_t>& levels,
                     const std::vector<std::pair<std::uint8_t, std::uint8_t>>& powers,
                     const std::vector<LoadoutSquad>& squads);
  // Where the player's first completed Command Hub stands.
  std::optional<HqPosition> hq_position(std::uint8_t player) const;

  // --- slots --------------------------------------------------------------------------------
  const Entity* entity(EntityId id) const {
    if (id.index >= entities.size()) return nullptr;
    const Entity& e = entities[id.index];
    return e.alive && e.id.generation == id.generation ? &e : nullptr;
  }
  Entity* entity_mut(EntityId id);
  EntityId spawn(std::uint16_t def, std::uint8_t owner, std::uint16_t system, Fixed x, Fixed y);
  // Puts the entity in `slot` into another system; every change of system goes through here.
  void enter_system(std::uint32_t slot, std::uint16_t system);
  void clear_entities();
  const UnitDef& def_of(const Entity& e) const { return defs->unit(e.def); }
  bool allied(std::uint8_t a, std::uint8_t b) const {
    return a < kMaxPlayers && b < kMaxPlayers && alliances[a][b];
  }
  void message(std::uint8_t player, std::string text);
  // Gives the entity in `slot` an admiral; the game sets the flag only through here.
  void appoint_admiral(std::uint32_t slot);
  // Files every live entity out of transit into its system's grid, as each tick does first, and
  // lists the live slots and the live admirals afresh.
  void rebuild_grids();
  // Calls visit(slot, ahead) for every slot of `live_slots` in ascending order, `ahead` being the
  // slot listed `lookahead` places later (kNoSlot if none), for a pass that wants to ask for its
  // memory early. Slots spawned during the walk are visited when they lie above the current one:
  // the walk meets every slot an ascending walk over all slots would find alive. `visit` checks
  // that its slot is alive.
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
  template <typename Visit>
  void for_each_live_slot(std::size_t lookahead, Visit&& visit) {
    for (std::size_t i = 0; i < live_slots.size();) {
      const std::uint32_t slot = live_slots[i];
      const std::size_t listed = live_slots.size();
      visit(slot, i + lookahead < listed ? live_slots[i + lookahead] : kNoSlot);
      if (live_slots.size() == listed) {
        ++i;
      } else {  // a spawn inserted slots, perhaps below this one: carry on above it
        i = static_cast<std::size_t>(
            std::upper_bound(live_slots.begin(), live_slots.end(), slot) - live_slots.begin());
      }
    }
  }
  // The owner's nearest complete hub or refinery in `system` (ties: the lowest slot).
  std::optional<std::uint32_t> nearest_depot(std::uint8_t owner, std::uint16_t system, Vec2 from) const;

  // --- orbit slots, harvest assignment, jump gates -------------------------------------------
  Vec2 orbit_slot_position(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                           std::uint8_t width) const;
  Vec2 orbit_slot_position_single(std::uint16_t system, std::uint8_t body,
                                  std::uint8_t slot) const {
    return orbit_slot_position(system, body, slot, 1);
  }
  Angle16 orbit_slot_facing(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                            std::uint8_t width) const;
  bool orbit_slots_free(std::uint16_t system, std::uint8_t body, std::uint8_t first_slot,
                        std::uint8_t width) const;
  bool orbit_slot_free(std::uint16_t system, std::uint8_t body, std::uint8_t slot) const {
    return orbit_slots_free(system, body, slot, 1);
  }
  std::optional<std::uint8_t> find_free_orbit_slot(std::uint16_t system, std::uint8_t body,
                                                   std::uint8_t width) const;
  std::optional<std::uint8_t> find_free_orbit_slot_single(std::uint16_t system,
                                                          std::uint8_t body) const {
    return find_free_orbit_slot(system, body, 1);
  }
  std::optional<std::uint8_t> nearest_body(std::uint16_t system, Fixed x, Fixed y) const;
  bool harvest_gas(std::uint8_t player, std::uint16_t system, bool field,
                   std::uint8_t index) const;
  std::optional<HarvestTarget> choose_harvest_body(EntityId harvester) const;
  void assign_harvester(EntityId harvester);
  std::optional<std::uint32_t> twin_gate(std::uint32_t gate_slot) const;
  void open_twin_gate(EntityId platform);
  // Whether the shooter, standing near a lane mouth, may fire on `target` as a gate guarding
  // the lane's far mouth (hostility is the caller's to judge).
  bool gate_across_lane(std::uint32_t shooter_slot, const Entity& target) const;
  // The first hostile gate, by lane and then slot, that the shooter may fire on across a lane.
  std::optional<EntityId> gate_across(std::uint32_t shooter_slot) const;

  // --- command points, supply, removal --------------------------------------------------------
  void update_command_points();
  void update_supply();
  void remove_with_refund(std::uint32_t slot, Fixed fraction);
  bool player_may_build(std::uint8_t player, std::uint8_t category) const;
  // Whether the system lies in the player's supply network; false for an unknown player or system.
  bool supplied(std::uint8_t player, std::uint16_t system) const {
    return player < players.size() && system < players[player].supplied.size() &&
           players[player].supplied[system];
  }

  // --- commands and the tick -------------------------------------------------------------------
  void apply(const Command& command);
  void tick_once(const std::vector<Command>& commands);
  std::uint64_t state_hash() const;

 private:
  // Adds the slot to its system's depot roster when it holds a hub or a refinery.
  void note_depot(std::uint32_t slot);
  // Adds the slot to `workshops` or `boarders` when its unit belongs there.
  void note_role(std::uint32_t slot);
};

}  // namespace qv

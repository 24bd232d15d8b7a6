// Building worlds: skirmish worlds from a generated map, start bases, campaign mission worlds,
// campaign loadouts and where a player's headquarters stands.
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "qv_sim/mission_ring.h"
#include "qv_sim/world.h"

namespace qv {

namespace {

// Presentation colours by player number; the only floating point construction touches, and it
// never feeds back into a rule.
constexpr std::array<std::array<float, 3>, kMaxPlayers> kPlayerColours = {{
    {0.25F, 0.6F, 1.0F},
    {1.0F, 0.3F, 0.25F},
    {0.3F, 0.95F, 0.45F},
    {1.0F, 0.8F, 0.2F},
    {0.75F, 0.4F, 1.0F},
    {0.2F, 0.95F, 0.95F},
    {1.0F, 0.5F, 0.8F},
    {0.95F, 0.95F, 0.95F},
}};

constexpr Fixed kStartRingSpacing = Fixed::from_int(500);
constexpr Fixed kMobileHubClearance = Fixed::from_int(1500);
constexpr Fixed kMissionSideStep = Fixed::from_int(3000);
constexpr Fixed kMissionShipSpacing = Fixed::from_int(450);
constexpr Fixed kLoadoutSpacing = Fixed::from_int(500);
constexpr std::uint32_t kFirstLoadoutRingSlot = 6;  // start units hold slots 1-5

void put_in_orbit(World& w, EntityId id, std::uint16_t system, std::uint8_t body,
                  std::uint8_t slot, std::uint8_t width) {
  Entity* e = w.entity_mut(id);
  e->orbit = OrbitPlace{body, slot};
  e->facing = w.orbit_slot_facing(system, body, slot, width);
}

EntityId spawn_in_orbit(World& w, std::uint16_t def, std::uint8_t owner, std::uint16_t system,
                        std::uint8_t body, std::uint8_t slot) {
  const std::uint8_t width = w.defs->slot_width(def);
  const Vec2 at = w.orbit_slot_position(system, body, slot, width);
  const EntityId id = w.spawn(def, owner, system, at.x, at.y);
  put_in_orbit(w, id, system, body, slot, width);
  return id;
}

// The free run of `width` slots round the body whose centre lies nearest `to`; the lower first
// slot on ties.
std::optional<std::uint8_t> nearest_free_run(const World& w, std::uint16_t system,
                                             std::uint8_t body, std::uint8_t width, Vec2 to) {
  std::optional<std::uint8_t> best;
  U128 best_d = 0;
  for (std::uint8_t i = 0; i < w.map.systems[system].bodies[body].slots; ++i) {
    if (!w.orbit_slots_free(system, body, i, width)) continue;
    const U128 d = distance_squared(w.orbit_slot_position(system, body, i, width), to);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// A skirmish base: the hub at the start body, the rest on the small rings around the start point.
// Players who share the start system (and so the planet) each put their hub on their own side of
// it, next to their own start point.
void spawn_start_base(World& w, std::uint8_t p, const StartPosition& start, bool shared) {
  const Defs& defs = *w.defs;
  const std::uint8_t faction = w.players[p].faction;
  const System& sys = w.map.systems[start.system];

  if (const auto hub = defs.def_for(faction, UnitCategory::Hub)) {
    const auto body = w.nearest_body(start.system, start.pos.x, start.pos.y);
    if (!body) {
      w.spawn(*hub, p, start.system, start.pos.x, start.pos.y);
    } else if (!defs.unit(*hub).mobile) {
      // Alone on its planet the hub takes slot 0: a new world has nothing in orbit yet.
      const std::uint8_t width = defs.slot_width(*hub);
      const std::optional<std::uint8_t> slot =
          shared ? nearest_free_run(w, start.system, *body, width, start.pos) : 0;
      if (slot) {
        spawn_in_orbit(w, *hub, p, start.system, *body, *slot);
      } else {
        w.spawn(*hub, p, start.system, start.pos.x, start.pos.y);
      }
    } else {
      // A flying hub hovers just beyond the planet's edge, on the side away from the star, or
      // on the side of its own start point when the planet is shared.
      const Body& b = sys.bodies[*body];
      const Vec2 side = shared ? (start.pos - b.pos).normalized() : b.pos.normalized();
      const Vec2 at = b.pos + side * (b.radius + kMobileHubClearance);
      w.spawn(*hub, p, start.system, at.x, at.y);
    }
  }

  static constexpr std::array<UnitCategory, 5> kEscort = {
      UnitCategory::Builder, UnitCategory::Harvester, UnitCategory::Harvester,
      UnitCategory::Light, UnitCategory::Light};
  std::uint32_t ring_slot = 1;
  for (UnitCategory c : kEscort) {
    const auto def = defs.def_for(faction, c);
    if (!def) continue;
    const Vec2 at = start.pos + defs::ring_offset(ring_slot++, kStartRingSpacing);
    w.spawn(*def, p, start.system, at.x, at.y);
  }
}

// The mission's start point in `system`: map::kStartFromPlanet from its first kind-0 planet
// toward the star, stepped 3000 m sideways for every earlier player placed in the same system.
Vec2 mission_start_point(const System& sys, std::int64_t earlier_here) {
  Vec2 planet;
  const auto it = std::find_if(sys.bodies.begin(), sys.bodies.end(),
                               [](const Body& b) { return b.kind == 0; });
  if (it != sys.bodies.end()) planet = it->pos;
  const Vec2 d = (-planet).normalized();
  const Vec2 side{-d.y, d.x};
  return planet + d * map::kStartFromPlanet + side * (kMissionSideStep * earlier_here);
}

void spawn_mission_hub(World& w, std::uint8_t p, const StartPosition& start) {
  const Defs& defs = *w.defs;
  const auto hub = defs.def_for(w.players[p].faction, UnitCategory::Hub);
  if (!hub) return;
  const auto body = w.nearest_body(start.system, start.pos.x, start.pos.y);
  if (body && !defs.unit(*hub).mobile) {
    // Allies may share a planet, so the hub takes the first free run rather than slot 0.
    if (const auto slot = w.find_free_orbit_slot(start.system, *body, defs.slot_width(*hub))) {
      spawn_in_orbit(w, *hub, p, start.system, *body, *slot);
      return;
    }
  }
  w.spawn(*hub, p, start.system, start.pos.x, start.pos.y);
}

// Bodies of the system nearest first by whole metres from `from`, body order on ties.
std::vector<std::uint8_t> bodies_by_distance(const System& sys, Vec2 from) {
  std::vector<std::uint8_t> order(std::min<std::size_t>(sys.bodies.size(), 256));
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) {
    return (sys.bodies[a].pos - from).length().whole() <
           (sys.bodies[b].pos - from).length().whole();
  });
  return order;
}

// Which turns of the ring round a seat's start point a platform of the seat holds; turns k and
// k + kRingTurns are one spot.
using RingTurns = std::array<bool, mission::kRingTurns>;

// The turns the seat's ring platforms hold as their own: a platform's own turn is its place among
// the seat's ring platforms in list order, held when the rules allow it there.
RingTurns own_open_turns(const World& w, std::uint8_t p, const StartPosition& start,
                         const std::vector<CategoryCount>& platforms) {
  RingTurns held{};
  std::uint64_t k = 0;
  for (const CategoryCount& entry : platforms) {
    const auto def = w.defs->def_for(w.players[p].faction, entry.category);
    if (!def) continue;
    const UnitDef& d = w.defs->unit(*def);
    if (!mission::stands_on_ring(d)) continue;
    for (std::uint64_t n = 0; n < entry.count; ++n, ++k) {
      if (mission::ring_spot_allowed(w, start.system, d, mission::ring_spot(start.pos, k))) {
        held[k % mission::kRingTurns] = true;
      }
    }
  }
  return held;
}

// Where ring platform k stands: on its own turn when the rules allow it there. One whose own turn
// they refuse (on the star, on a body, beyond the edge, where a player's could never stand
// either) takes the next turn the rules allow that no other platform of the seat holds, its own
// or taken; none when every turn is refused or held.
std::optional<Vec2> ring_place(const World& w, const StartPosition& start, const UnitDef& d,
                               std::uint64_t k, RingTurns& held) {
  const Vec2 own = mission::ring_spot(start.pos, k);
  if (mission::ring_spot_allowed(w, start.system, d, own)) return own;
  for (std::uint64_t t = k + 1; t < k + mission::kRingTurns; ++t) {
    if (held[t % mission::kRingTurns]) continue;
    const Vec2 at = mission::ring_spot(start.pos, t);
    if (!mission::ring_spot_allowed(w, start.system, d, at)) continue;
    held[t % mission::kRingTurns] = true;
    return at;
  }
  return std::nullopt;
}

void spawn_mission_platforms(World& w, std::uint8_t p, const StartPosition& start,
                             const std::vector<CategoryCount>& platforms) {
  const Defs& defs = *w.defs;
  const System& sys = w.map.systems[start.system];
  const auto bodies = bodies_by_distance(sys, start.pos);
  // Every open own turn is held before any platform moves, so a moved one never takes the turn
  // of a platform later in the list.
  RingTurns held = own_open_turns(w, p, start, platforms);
  std::uint64_t ring_k = 0;
  for (const CategoryCount& entry : platforms) {
    const auto def = defs.def_for(w.players[p].faction, entry.category);
    if (!def) continue;
    const UnitDef& d = defs.unit(*def);
    for (std::uint64_t n = 0; n < entry.count; ++n) {
      if (mission::stands_on_ring(d)) {
        if (const auto at = ring_place(w, start, d, ring_k++, held)) {
          w.spawn(*def, p, start.system, at->x, at->y);
        }
        continue;
      }
      const std::uint8_t width = defs.slot_width(*def);
      for (std::uint8_t b : bodies) {
        const std::uint8_t slots = sys.bodies[b].slots;
        if (slots == 0 || slots < d.slot_width) continue;
        if (const auto slot = w.find_free_orbit_slot(start.system, b, width)) {
          spawn_in_orbit(w, *def, p, start.system, b, *slot);
          break;
        }
      }
    }
  }
}

void spawn_mission_ships(World& w, std::uint8_t p, const StartPosition& start,
                         const std::vector<CategoryCount>& ships, bool enemy,
                         std::uint32_t strength) {
  const Defs& defs = *w.defs;
  std::uint32_t ring_k = 1;
  for (const CategoryCount& entry : ships) {
    const auto def = defs.def_for(w.players[p].faction, entry.category);
    if (!def) continue;
    const std::uint64_t count =
        enemy ? mission::difficulty_count(entry.category, entry.count, strength) : entry.count;
    for (std::uint64_t n = 0; n < count; ++n) {
      const Vec2 at = start.pos + defs::ring_offset(ring_k++, kMissionShipSpacing);
      const EntityId id = w.spawn(*def, p, start.system, at.x, at.y);
      if (entry.category != UnitCategory::Harvester) continue;
      // Harvesters start the mission already at work.
      if (const auto target = w.choose_harvest_body(id)) {
        const bool gas = w.harvest_gas(p, target->system, target->field, target->index);
        w.entity_mut(id)->order =
            order::Harvest{gas, false, target->system, target->field, target->index};
      }
    }
  }
}

}  // namespace

World World::from_map(std::shared_ptr<const Defs> defs, Map map,
                      const std::vector<PlayerSetup>& players, const WorldRules& rules) {
  World w;
  w.defs = std::move(defs);
  w.map = std::move(map);
  w.grids.reserve(w.map.systems.size());
  for (const System& s : w.map.systems) w.grids.push_back(SpatialGrid::for_radius(s.radius));
  w.rng = Pcg32::from_seed(rules.seed);
  w.rules = rules;

  // The alliance table and every per-player array hold 8 players; more would read past them.
  const std::size_t n = std::min(players.size(), kMaxPlayers);
  w.players.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const PlayerSetup& s = players[i];
    Player p;
    p.name = s.name;
    p.supplied.assign(w.map.systems.size(), false);
    p.ore = rules.start_ore;
    p.gas = rules.start_gas;
    p.crew = rules.start_crew;
    p.colour = kPlayerColours[i % kMaxPlayers];
    p.alive = true;
    p.computer = s.computer;
    p.index = static_cast<std::uint8_t>(i);
    p.faction = s.faction;
    p.team = s.team;
    w.players.push_back(std::move(p));
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      w.alliances[i][j] = i == j || w.players[i].team == w.players[j].team;
    }
  }
  return w;
}

void World::spawn_start_bases() {
  const std::size_t n = std::min(map.starts.size(), players.size());
  for (std::size_t i = 0; i < n; ++i) {
    const StartPosition start = map.starts[i];
    if (start.system >= map.systems.size()) continue;
    const auto here =
        std::count_if(map.starts.begin(), map.starts.begin() + static_cast<std::ptrdiff_t>(n),
                      [&](const StartPosition& s) { return s.system == start.system; });
    spawn_start_base(*this, static_cast<std::uint8_t>(i), start, here > 1);
  }
  update_command_points();
  update_supply();
}

World World::from_mission(std::shared_ptr<const Defs> defs, const Mission& mission,
                          std::uint32_t strength) {
  const std::size_t n = std::min(mission.players.size(), kMaxPlayers);
  std::vector<PlayerSetup> setups;
  setups.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const MissionPlayer& mp = mission.players[i];
    setups.push_back({mp.name, mp.personality != kHumanPersonality, mp.faction, mp.team});
  }

  const auto system_count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(mission.system_count, UINT32_MAX));
  Map map = map::generate(mission.map_seed, static_cast<std::uint32_t>(n), system_count);

  // Start systems beyond the kept players, or naming no system, leave the generated start.
  const std::size_t placed = std::min({mission.start_systems.size(), n, map.starts.size()});
  for (std::size_t i = 0; i < placed; ++i) {
    const std::uint16_t sys = mission.start_systems[i];
    if (sys >= map.systems.size()) continue;
    const auto earlier = std::count(mission.start_systems.begin(),
                                    mission.start_systems.begin() + static_cast<std::ptrdiff_t>(i),
                                    sys);
    map.starts[i] = {sys, mission_start_point(map.systems[sys], earlier)};
  }

  WorldRules rules;
  rules.command_cap = 200;
  rules.start_ore = mission.start_ore;
  rules.start_gas = mission.start_gas;
  rules.start_crew = mission.start_crew;
  rules.seed = mission.map_seed;
  World w = from_map(std::move(defs), std::move(map), setups, rules);

  const std::uint8_t first_team = n > 0 ? mission.players[0].team : 0;
  for (std::size_t i = 0; i < n && i < w.map.starts.size(); ++i) {
    const MissionPlayer& mp = mission.players[i];
    const auto p = static_cast<std::uint8_t>(i);
    const StartPosition start = w.map.starts[i];
    if (mp.starts_with_hub) spawn_mission_hub(w, p, start);
    spawn_mission_platforms(w, p, start, mp.platforms);
    spawn_mission_ships(w, p, start, mp.ships, mp.team != first_team, strength);
    if (mp.personality != kHumanPersonality) {
      AiController ai;
      ai.personality = mp.personality;
      ai.player = p;
      w.ai.push_back(std::move(ai));
    }
  }
  if (n > 0 && mission.players[0].personality == kHumanPersonality && !mission.allowed.empty()) {
    w.players[0].allowed = mission.allowed;
  }

  MissionState state;
  state.objectives = mission.objectives;
  state.triggers = mission.triggers;
  state.difficulty = strength;
  state.result = static_cast<std::uint8_t>(MissionResult::Running);
  w.mission = std::move(state);

  w.update_command_points();
  w.update_supply();
  return w;
}

void World::apply_loadout(std::uint8_t player, const std::vector<std::uint8_t>& levels,
                          const std::vector<std::pair<std::uint8_t, std::uint8_t>>& powers,
                          const std::vector<LoadoutSquad>& squads) {
  if (player >= players.size()) return;
  Player& pl = players[player];

  // A faction without a record has no research lines to raise.
  const std::uint8_t max_level =
      pl.faction < defs->factions.size() ? defs->factions[pl.faction].max_research : 0;
  const std::size_t n = std::min(kResearchKinds, levels.size());
  for (std::size_t k = 0; k < n; ++k) {
    pl.research[k] = std::max(pl.research[k], std::min(levels[k], max_level));
  }

  pl.powers.clear();
  for (const auto& [kind, level] : powers) pl.powers.push_back(PowerSlot{0, level, kind});

  HqPosition anchor;
  if (const auto hq = hq_position(player)) {
    anchor = *hq;
  } else if (player < map.starts.size()) {
    anchor = {map.starts[player].system, map.starts[player].pos.x, map.starts[player].pos.y};
  }
  std::uint32_t ring_k = kFirstLoadoutRingSlot;
  for (const LoadoutSquad& squad : squads) {
    if (squad.count == 0) continue;
    const auto def = defs->def_for(pl.faction, squad.category);
    if (!def) continue;
    for (std::uint64_t i = 0; i < squad.count; ++i) {
      const Vec2 at = Vec2{anchor.x, anchor.y} + defs::ring_offset(ring_k++, kLoadoutSpacing);
      const EntityId id = spawn(*def, player, anchor.system, at.x, at.y);
      entity_mut(id)->kills = squad.kills;
    }
  }
  update_command_points();
}

std::optional<HqPosition> World::hq_position(std::uint8_t player) const {
  for (const Entity& e : entities) {
    if (e.alive && e.owner == player && e.complete() && def_of(e).category == UnitCategory::Hub) {
      return HqPosition{e.system, e.pos.x, e.pos.y};
    }
  }
  return std::nullopt;
}

}  // namespace qv

// The rule-based computer player's think: schedule, survey, and the economy (harvesters, what to
// build and where, ship production, research and admirals). Military steps: ai_military.cpp.
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <variant>

#include "qv_sim/ai_internal.h"
#include "qv_sim/drift.h"
#include "qv_sim/tech.h"

namespace qv::ai {

namespace {

//                                period threshold cooldown turrets science shroud bonus
constexpr std::array<Personality, kPersonalityCount> kPersonalities = {{
    {40, 2500, 3000, false, false, false, false},
    {20, 1600, 1800, true, true, false, false},
    {10, 1200, 1000, true, true, true, true},
    {10, 1200, 1000, true, true, false, false},
    {20, 1600, 1800, false, false, false, false},  // garrison: thinks, never attacks
}};

// A periodic step must fall on some think of every seat that uses it: its period must be a
// multiple of that personality's think period.
constexpr bool periodic_steps_fall_on_thinks() {
  for (std::size_t q = 0; q < kGarrisonPersonality; ++q) {
    const Personality& r = kPersonalities[q];
    if (kHomeDefencePeriod % r.think_period != 0) return false;
    if (r.science && kResearchPeriod % r.think_period != 0) return false;
    if (r.resource_bonus && kResourceBonusPeriod % r.think_period != 0) return false;
  }
  return true;
}
static_assert(periodic_steps_fall_on_thinks());

// A queue this long is busy enough; the Queue command itself would take up to 10.
constexpr std::size_t kQueueDepth = 2;
// Mobile platforms are produced by whoever can make them and has room for one more.
constexpr std::size_t kPlatformProducerDepth = 1;

constexpr std::uint32_t kMaxHarvesters = 12;

// Build-list timings, in ticks (20 per second).
constexpr std::uint64_t kSecondRefineryTick = 2400;
constexpr std::uint64_t kDepotTick = 2400;
constexpr std::uint64_t kHeavyYardTick = 4800;
constexpr std::uint64_t kTurretTick = 3600;
constexpr std::uint64_t kTurretStepTicks = 4800;  // one more turret every four minutes
constexpr std::uint64_t kTechLabTick = 6000;
constexpr std::uint64_t kSecondLightYardTick = 8400;
constexpr std::uint64_t kGateTick = 6000;
constexpr std::uint64_t kShroudTick = 10800;

// A seat below this much ore and gas keeps its money for platforms and workers.
const Fixed kRichOre = Fixed::from_int(150);
const Fixed kRichGas = Fixed::from_int(60);
// Research waits for a cushion of ore so that it never starves the build list.
const Fixed kResearchOreReserve = Fixed::from_int(400);
constexpr std::uint32_t kMaxAdmirals = 2;
const Fixed kAdmiralOreReserve = Fixed::from_int(600);

constexpr std::array<ResearchKind, 4> kResearchAfterWeapons = {
    ResearchKind::HullPlating, ResearchKind::SupplyEfficiency, ResearchKind::Shields,
    ResearchKind::Engines};

constexpr std::uint8_t cat(UnitCategory c) { return static_cast<std::uint8_t>(c); }

bool idle(const Entity& e) { return order_kind(e.order) == OrderKind::Idle; }

std::string_view faction_key(const World& w, std::uint8_t faction) {
  return faction < w.defs->factions.size() ? std::string_view(w.defs->factions[faction].key)
                                           : std::string_view{};
}

std::uint32_t lanes_touching(const Map& m, std::uint16_t system) {
  std::uint32_t n = 0;
  for (const Lane& l : m.lanes) {
    if (l.a_system == system || l.b_system == system) ++n;
  }
  return n;
}

// A flying platform is made like a ship: by the first finished entity of the seat that can
// produce it and has room in its queue.
void produce_platform(World& w, std::uint8_t p, const UnitDef& made) {
  for (const Entity& e : w.entities) {
    if (!e.alive || e.owner != p || !e.complete() ||
        e.production.size() > kPlatformProducerDepth) {
      continue;
    }
    const std::vector<std::uint16_t>& can = w.def_of(e).buildable;
    if (std::find(can.begin(), can.end(), made.id) == can.end()) continue;
    if (can_pay(w.players[p], made)) order(w, p, e.id, cmd::Queue{made.id});
    return;
  }
}

void place(World& w, std::uint8_t p, EntityId builder, std::uint8_t category, const Hub& hq) {
  const auto def = w.defs->def_for(w.players[p].faction, category);
  if (!def || !can_pay(w.players[p], w.defs->unit(*def))) return;
  const auto site = choose_build_site(w, p, hq.system, hq.pos.x, hq.pos.y, category);
  if (!site) return;
  order(w, p, builder,
        cmd::Build{site->orbital, site->body, site->slot, false, *def, site->system, site->x,
                   site->y});
}

// The ship a yard makes on its n-th step: mostly light and line ships with a supply ship and a
// scout in every ten; heavies, uniques and a capital in every six at a heavy yard.
std::uint8_t yard_ship(std::uint8_t yard_category, std::uint64_t n, const Survey& own) {
  if (yard_category == UnitCategory::HeavyYard) {
    const std::uint64_t k = n % 6;
    if (k <= 2) return cat(UnitCategory::Heavy);
    if (k <= 4) return cat(UnitCategory::Unique);
    return cat(UnitCategory::Capital);
  }
  const std::uint64_t k = n % 10;
  if (k <= 3) return cat(UnitCategory::Light);
  if (k <= 7) return cat(UnitCategory::Line);
  if (k == 8) {
    return own.supply_ships.size() >= 2 ? cat(UnitCategory::Light) : cat(UnitCategory::Supply);
  }
  return cat(UnitCategory::Scout);
}

void run_yards(World& w, const AiController& c, const Personality& rules, const Survey& own) {
  const Player& pl = w.players[c.player];
  // Judged once for the think: the yards of one think share the decision.
  if (!(pl.ore > kRichOre && pl.gas > kRichGas)) return;
  const std::uint8_t faction = pl.faction;
  for (const Yard& y : own.yards) {
    if (y.queued >= kQueueDepth) continue;
    const std::uint64_t n = w.tick / rules.think_period + y.id.index;
    queue_unit(w, c.player, y.id.index, y.id.generation, faction, yard_ship(y.category, n, own));
  }
}

void research(World& w, std::uint8_t p, const Survey& own) {
  for (const EntityId lab_id : own.labs) {
    const Entity* lab = w.entity(lab_id);
    if (lab == nullptr || lab->research) continue;
    const tech::ResearchPick initial{tech::level(w, p, ResearchKind::Weapons),
                                     ResearchKind::Weapons};
    const tech::ResearchPick pick = tech::weakest_research(w, p, kResearchAfterWeapons, initial);
    const tech::ResearchPrice price =
        tech::research_price(static_cast<std::uint8_t>(pick.kind), pick.level);
    const Player& pl = w.players[p];
    if (pl.ore < whole_units(price.ore) || pl.gas < whole_units(price.gas) ||
        pl.crew < whole_units(price.crew) || !(pl.ore > kResearchOreReserve)) {
      continue;
    }
    order(w, p, lab_id, cmd::Research{static_cast<std::uint8_t>(pick.kind)});
  }
}

void appoint_admiral(World& w, std::uint8_t p, const Survey& own) {
  const Player& pl = w.players[p];
  if (own.admirals >= kMaxAdmirals || !own.admiral_candidate) return;
  if (pl.ore < Fixed::from_int(300) || pl.gas < Fixed::from_int(300) ||
      pl.crew < Fixed::from_int(150) || !(pl.ore > kAdmiralOreReserve)) {
    return;
  }
  order(w, p, *own.admiral_candidate, cmd::Admiral{});
}

}  // namespace

const Personality* personality(std::uint8_t q) {
  return q < kPersonalities.size() ? &kPersonalities[q] : nullptr;
}

Fixed whole_units(std::uint64_t v) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max() >> Fixed::kFracBits;
  return Fixed::from_int(static_cast<std::int64_t>(std::min(v, kMax)));
}

bool can_pay(const Player& player, const UnitDef& def) {
  return player.ore >= whole_units(def.ore_cost) && player.gas >= whole_units(def.gas_cost) &&
         player.crew >= whole_units(def.crew_cost);
}

void build_list(const World& w, const AiController& c, const Survey& own, const Hub& hq,
                std::vector<std::uint8_t>& out) {
  out.clear();
  const Personality* found = personality(c.personality);
  if (found == nullptr || c.player >= w.players.size()) return;
  const Personality& rules = *found;
  const Player& pl = w.players[c.player];
  const std::uint64_t t = w.tick;
  const auto n = [&](UnitCategory k) { return own.count(k); };
  const auto want = [&](bool condition, UnitCategory k) {
    if (condition) out.push_back(cat(k));
  };
  // The Brood and the Synod keep a larger crew in reserve, and more habitats to hold it.
  const std::string_view key = faction_key(w, pl.faction);
  const bool crowded = key == "brood" || key == "synod";
  const Fixed crew_floor = Fixed::from_int(crowded ? 400 : 250);
  const std::uint32_t max_habitats = crowded ? 6 : 4;
  const bool near_cap = static_cast<I128>(pl.command_used) + 8 >= pl.command_cap;
  const std::uint32_t gates_wanted = std::min<std::uint32_t>(2, lanes_touching(w.map, hq.system));

  want(n(UnitCategory::Refinery) == 0, UnitCategory::Refinery);
  want(n(UnitCategory::LightYard) == 0, UnitCategory::LightYard);
  want(near_cap && n(UnitCategory::Sensor) < 8, UnitCategory::Sensor);
  want(pl.crew < crew_floor && n(UnitCategory::Habitat) < max_habitats, UnitCategory::Habitat);
  want(n(UnitCategory::Refinery) < 2 && t >= kSecondRefineryTick, UnitCategory::Refinery);
  want(t >= kDepotTick && n(UnitCategory::Depot) == 0, UnitCategory::Depot);
  want(t >= kHeavyYardTick && n(UnitCategory::HeavyYard) == 0, UnitCategory::HeavyYard);
  want(rules.defences && t >= kTurretTick && n(UnitCategory::Turret) < t / kTurretStepTicks + 2,
       UnitCategory::Turret);
  want(t >= kTechLabTick && n(UnitCategory::TechLab) == 0 && rules.science, UnitCategory::TechLab);
  want(n(UnitCategory::LightYard) < 2 && t >= kSecondLightYardTick, UnitCategory::LightYard);
  want(t >= kGateTick && n(UnitCategory::Gate) < gates_wanted, UnitCategory::Gate);
  want(t >= kShroudTick && n(UnitCategory::Shroud) == 0 && rules.shroud, UnitCategory::Shroud);
}

void order(World& world, std::uint8_t player, std::span<const EntityId> units,
           const CommandKind& kind) {
  // A think applies a few commands; one reused record spares an allocation for each.
  thread_local Command command;
  command.units.assign(units.begin(), units.end());
  command.kind = kind;
  command.player = player;
  world.apply(command);
}

void survey(const World& world, std::uint8_t player, Survey& out) {
  out.builders.clear();
  out.harvesters.clear();
  out.supply_ships.clear();
  out.army.clear();
  out.hubs.clear();
  out.yards.clear();
  out.labs.clear();
  out.counts.fill(0);
  out.admirals = 0;
  out.admiral_candidate.reset();
  const Defs& defs = *world.defs;
  for (const Entity& e : world.entities) {
    if (!e.alive || e.owner != player) continue;
    const std::uint8_t c = defs.unit(e.def).category;
    if (c < kUnitCategoryCount) ++out.counts[c];
    // A builder on its way counts as the platform it will build, so nobody else starts one.
    if (const auto* b = std::get_if<order::Build>(&e.order); b && b->def < defs.units.size()) {
      const std::uint8_t bc = defs.units[b->def].category;
      if (bc < kUnitCategoryCount) ++out.counts[bc];
    }
    if (e.admiral) {
      ++out.admirals;
    } else if (!out.admiral_candidate &&
               (c == UnitCategory::Heavy || c == UnitCategory::Capital)) {
      out.admiral_candidate = e.id;
    }
    if (c == UnitCategory::Builder) {
      out.builders.push_back({e.id, idle(e)});
    } else if (c == UnitCategory::Harvester) {
      out.harvesters.push_back({e.id, idle(e)});
    } else if (c == UnitCategory::Supply) {
      out.supply_ships.push_back({e.id, idle(e)});
    } else if (is_army(c)) {
      out.army.push_back({e.id, e.pos, e.system, idle(e)});
    } else if (!e.complete()) {
      continue;
    } else if (c == UnitCategory::Hub) {
      out.hubs.push_back({e.id, e.pos, e.system});
    } else if (c == UnitCategory::LightYard || c == UnitCategory::HeavyYard) {
      out.yards.push_back({e.id, c, e.production.size()});
    } else if (c == UnitCategory::TechLab) {
      out.labs.push_back(e.id);
    }
  }
}

void queue_unit(World& world, std::uint8_t player, std::uint32_t producer_slot,
                std::uint32_t producer_generation, std::uint8_t faction, std::uint8_t category) {
  if (player >= world.players.size()) return;
  const auto def = world.defs->def_for(faction, category);
  if (!def) return;
  const Entity* producer = world.entity(EntityId{producer_slot, producer_generation});
  if (producer == nullptr || producer->production.size() >= kQueueDepth) return;
  if (!can_pay(world.players[player], world.defs->unit(*def))) return;
  order(world, player, producer->id, cmd::Queue{*def});
}

void think(World& world, AiController& controller) {
  const std::uint8_t p = controller.player;
  if (p >= world.players.size() || !world.players[p].alive) return;
  const Personality* rules = personality(controller.personality);
  if (rules == nullptr || !due(p, world.tick, rules->think_period)) return;
  if (controller.personality == kGarrisonPersonality) {
    garrison_step(world, controller);
    return;
  }

  // Rebuilt on every think; kept only so that its lists keep their memory.
  thread_local Survey own;
  thread_local std::vector<std::uint8_t> wanted, placing;
  survey(world, p, own);
  if (own.hubs.empty()) return;  // a seat without a finished hub waits, workers included
  const Hub hq = own.hubs.front();

  if (rules->resource_bonus && due(p, world.tick, kResourceBonusPeriod)) {
    Player& pl = world.players[p];
    pl.ore += Fixed::from_int(25);
    pl.gas += Fixed::from_int(15);
    pl.crew += Fixed::from_int(10);
  }

  for (const OwnUnit& h : own.harvesters) {
    if (h.idle) world.assign_harvester(h.id);
  }
  const std::uint8_t faction = world.players[p].faction;
  const std::uint32_t harvesters_wanted =
      std::min(3 + 3 * own.count(UnitCategory::Refinery), kMaxHarvesters);
  if (own.harvesters.size() < harvesters_wanted) {
    queue_unit(world, p, hq.id.index, hq.id.generation, faction, cat(UnitCategory::Harvester));
  }
  if (own.builders.size() <= 1) {
    queue_unit(world, p, hq.id.index, hq.id.generation, faction, cat(UnitCategory::Builder));
  }

  build_list(world, controller, own, hq, wanted);
  placing.clear();
  for (const std::uint8_t c : wanted) {
    const auto def = world.defs->def_for(faction, c);
    if (!def) continue;
    const UnitDef& d = world.defs->unit(*def);
    if (d.mobile) {
      produce_platform(world, p, d);
    } else {
      placing.push_back(c);
    }
  }

  move_mobile_bases(world, p, hq.system);

  // Idle builders take the wanted platforms in turn, whether or not they can start theirs now:
  // the next builder must not duplicate a platform the previous one could not afford.
  std::size_t next = 0;
  for (const OwnUnit& b : own.builders) {
    if (!b.idle) continue;
    if (next >= placing.size()) break;
    place(world, p, b.id, placing[next++], hq);
  }

  run_yards(world, controller, *rules, own);

  if (rules->science && due(p, world.tick, kResearchPeriod)) {
    research(world, p, own);
    appoint_admiral(world, p, own);
  }

  army_step(world, controller, own, hq);
}

}  // namespace qv::ai

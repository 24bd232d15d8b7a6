// Production queues of hubs and yards, research in tech labs, the builders' Build, Construct and
// Salvage orders, and the abilities computer players' units use by themselves.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "qv_sim/production.h"
#include "qv_sim/placement.h"
#include "qv_sim/standing_index.h"
#include "qv_sim/tech.h"

namespace qv::production {

namespace {

// New units appear on a circle this far from their producer.
constexpr Fixed kProductionCircle = Fixed::from_int(700);
// A queue held up by the command cap reminds its owner this often.
constexpr std::uint64_t kCapReminderTicks = 100;

// Builders put a site down from this close; the movement phase brings them to 700 m.
constexpr Fixed kPlaceReach = Fixed::from_int(900);
// A new site starts just under 2 % built, at a tenth of its hull.
constexpr Fixed kSiteProgress = Fixed::from_raw(1310);
constexpr std::int64_t kSiteHullDivisor = 10;

// A salvager works from this far outside the target's radius.
constexpr Fixed kSalvageMargin = Fixed::from_int(650);
constexpr std::uint32_t kSalvageMinTicks = 80;
constexpr std::uint32_t kSalvageMaxTicks = 400;
constexpr Fixed kSalvageShare = Fixed::from_raw(39321);  // 0.6

constexpr Fixed kRepairReach = Fixed::from_int(2000);
constexpr Fixed kThreatReach = Fixed::from_int(1600);
constexpr int kDamagedForRepair = 2;
constexpr int kThreatsForAttack = 3;

// Producers and labs only work inside their owner's supply network.
bool in_supply(const World& w, const Entity& e) {
  if (e.owner >= w.players.size()) return false;
  const std::vector<bool>& supplied = w.players[e.owner].supplied;
  return e.system < supplied.size() && supplied[e.system];
}

// Brings the new unit out: a harvester goes to work at once, anything else to the rally point.
void send_off(World& w, EntityId id, const std::optional<RallyPoint>& rally) {
  Entity& made = w.entities[id.index];
  if (rally) made.order = order::Move{false, rally->system, rally->x, rally->y};
  if (w.def_of(made).category == UnitCategory::Harvester) w.assign_harvester(id);
}

void advance_queue(World& w, std::uint32_t slot) {
  Entity& producer = w.entities[slot];
  const std::uint16_t head = producer.production.front();
  if (head >= w.defs->units.size()) {
    // Not a unit anyone can make; drop it rather than let it block the queue for ever.
    producer.production.erase(producer.production.begin());
    producer.production_timer = 0;
    return;
  }
  const std::uint32_t build_ticks = w.defs->units[head].build_ticks;
  ++producer.production_timer;
  if (producer.production_timer < build_ticks) return;

  const Player& owner = w.players[producer.owner];
  if (owner.command_used > owner.command_cap) {
    producer.production_timer = build_ticks;
    if (w.tick % kCapReminderTicks == 0) {
      w.message(producer.owner, "Command points full: build more sensor arrays");
    }
    return;
  }

  producer.production.erase(producer.production.begin());
  producer.production_timer = 0;
  const Angle16 a = static_cast<Angle16>(w.rng.next_u32() >> 16);
  const Vec2 at = producer.pos + fixed::polar(a, kProductionCircle);
  const std::optional<RallyPoint> rally = producer.rally;
  const std::uint8_t player = producer.owner;
  const std::uint16_t system = producer.system;
  // `producer` may dangle from here on: spawning can grow the slot list.
  const EntityId id = w.spawn(head, player, system, at.x, at.y);
  send_off(w, id, rally);
  w.events.emplace_back(event::UnitProduced{id});
}

void advance_research(World& w, Entity& lab) {
  const std::uint8_t kind = lab.research->kind;
  if (kind >= kResearchKinds) {
    lab.research.reset();
    return;
  }
  Player& owner = w.players[lab.owner];
  const std::uint32_t level = owner.research[kind];
  const std::uint32_t needed = tech::research_ticks(level);
  if (lab.research->progress + 1 < needed) {
    ++lab.research->progress;
    return;
  }
  lab.research.reset();
  if (owner.research[kind] < 255) ++owner.research[kind];
  w.message(lab.owner, "Research complete: " + std::string(research_kind::name(kind)) +
                           " level " + std::to_string(owner.research[kind]));
}

// A whole-unit price in Fixed; a corrupt table saturates instead of wrapping negative.
Fixed whole_units(std::uint64_t v) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max() >> Fixed::kFracBits;
  return Fixed::from_int(static_cast<std::int64_t>(std::min(v, kMax)));
}

// Whether the order names a place and a definition that exist. Orders come from commands and
// computer players, and a site in a system that does not exist could never be reached.
bool build_order_sound(const World& w, const Entity& builder, const order::Build& b) {
  if (b.system >= w.map.systems.size() || b.def >= w.defs->units.size()) return false;
  if (b.in_orbit && b.body >= w.map.systems[b.system].bodies.size()) return false;
  return builder.owner < w.players.size();
}

// The direction a platform in a run of orbit slots faces: along the ring.
Angle16 orbit_facing(std::uint8_t first_slot, std::uint8_t width, std::uint8_t body_slots) {
  const std::uint32_t slots = body_slots == 0 ? 1U : body_slots;
  const std::uint32_t centre = ((2U * first_slot + width - 1U) * 65536U) / (2U * slots);
  return static_cast<Angle16>(centre + 16384U);
}

bool badly_damaged(const World& w, const Entity& e) {
  return static_cast<I128>(e.hull.raw) * 2 < w.def_of(e).hull.raw;
}

// Whether at least `wanted` entities within r of the caster pass `test`. The abilities these
// reflexes trigger change hulls, stuns and supply, never where anything is or whose it is, so one
// index serves the whole pass; a count does not depend on the order entities are seen in.
template <typename Test>
bool at_least(const World& w, const StandingIndex& index, const Entity& caster, Fixed r,
              int wanted, Test&& test) {
  int found = 0;
  index.visit_near(caster.system, caster.pos, r, [&](std::uint32_t slot) {
    const Entity& e = w.entities[slot];
    if (within(e.pos, caster.pos, r) && test(e)) ++found;
    return found < wanted;
  });
  return found >= wanted;
}

// Own units around the caster (itself included) below half hull.
bool damaged_friends(const World& w, const Entity& caster, const StandingIndex& index) {
  return at_least(w, index, caster, kRepairReach, kDamagedForRepair, [&](const Entity& e) {
    return e.alive && e.owner == caster.owner && e.system == caster.system && badly_damaged(w, e);
  });
}

// Armed units of players not allied with the caster's owner close around it.
bool armed_threats(const World& w, const Entity& caster, const StandingIndex& index) {
  return at_least(w, index, caster, kThreatReach, kThreatsForAttack, [&](const Entity& e) {
    return e.alive && e.system == caster.system && !w.allied(caster.owner, e.owner) &&
           !w.def_of(e).weapons.empty();
  });
}

}  // namespace

// Only workshops queue units or research. A unit made here has an empty queue and no research, so
// the slots listed at the start are the ones that can take part.
void run_queues(World& world) {
  const std::vector<std::uint32_t> workshops = world.workshops;
  for (const std::uint32_t slot : workshops) {
    const Entity& e = world.entities[slot];
    if (!e.alive || e.production.empty() || !e.complete() || !in_supply(world, e)) continue;
    advance_queue(world, slot);
  }
}

void run_research(World& world) {
  const std::vector<std::uint32_t> workshops = world.workshops;
  for (const std::uint32_t slot : workshops) {
    Entity& e = world.entities[slot];
    if (!e.alive || !e.research || !in_supply(world, e)) continue;
    advance_research(world, e);
  }
}

void auto_abilities(World& world) {
  std::optional<StandingIndex> index;  // built on the first caller that needs it
  for (std::uint32_t slot = 0; slot < world.entities.size(); ++slot) {
    const Entity& e = world.entities[slot];
    if (!e.alive || e.ability_cooldown != 0 || e.owner >= world.players.size() ||
        !world.players[e.owner].computer) {
      continue;
    }
    bool use = false;
    switch (static_cast<AbilityKind>(world.def_of(e).ability)) {
      case AbilityKind::FieldRepair:
        if (!index) index.emplace(world);
        use = damaged_friends(world, e, *index);
        break;
      case AbilityKind::NovaBurst:
      case AbilityKind::Overcharge:
      case AbilityKind::StasisField:
        if (!index) index.emplace(world);
        use = armed_threats(world, e, *index);
        break;
      default:  // no ability, or Cloak: hiding is a decision, not a reflex
        break;
    }
    if (use) tech::use_ability(world, e.owner, slot, e.id.generation, &*index);
  }
}

void upkeep_build(World& world, std::uint32_t slot) {
  Entity& builder = world.entities[slot];
  const auto* current = std::get_if<order::Build>(&builder.order);
  if (current == nullptr) return;
  const order::Build b = *current;
  if (!build_order_sound(world, builder, b)) {
    builder.next_order();
    return;
  }
  if (builder.system != b.system || !within(builder.pos, {b.x, b.y}, kPlaceReach)) return;

  const std::uint8_t width = world.defs->slot_width(b.def);
  if (b.in_orbit && !world.orbit_slots_free(b.system, b.body, b.slot, width)) {
    world.message(builder.owner, "That orbit slot is taken");
    builder.next_order();
    return;
  }
  // A site in the open is held to the placement rules again: a gate may have gone up beside the
  // spot since the order was given (a twin opening, another builder), and a second gate there
  // would stand where the rules let none stand.
  if (!b.in_orbit &&
      !placement::allows(world, cmd::Build{false, 0, 0, false, b.def, b.system, b.x, b.y})) {
    world.message(builder.owner, "That site is taken");
    builder.next_order();
    return;
  }
  const UnitDef& def = world.defs->units[b.def];
  const Fixed ore = whole_units(def.ore_cost);
  const Fixed gas = whole_units(def.gas_cost);
  const Fixed crew = whole_units(def.crew_cost);
  Player& owner = world.players[builder.owner];
  if (owner.ore < ore || owner.gas < gas || owner.crew < crew) {
    world.message(builder.owner, "Not enough resources to build");
    builder.next_order();
    return;
  }
  owner.ore -= ore;
  owner.gas -= gas;
  owner.crew -= crew;

  const EntityId id = world.spawn(b.def, builder.owner, b.system, b.x, b.y);
  // `builder` may dangle from here on: spawning can grow the slot list.
  Entity& site = world.entities[id.index];
  site.progress = kSiteProgress;
  site.hull = Fixed::from_raw(def.hull.raw / kSiteHullDivisor);
  if (b.in_orbit) {
    site.orbit = OrbitPlace{b.body, b.slot};
    site.facing = orbit_facing(b.slot, width, world.map.systems[b.system].bodies[b.body].slots);
  }
  world.entities[slot].order = order::Construct{id};
}

void upkeep_construct(World& world, std::uint32_t slot) {
  Entity& builder = world.entities[slot];
  const auto* current = std::get_if<order::Construct>(&builder.order);
  if (current == nullptr) return;
  Entity* site = world.entity_mut(current->target);
  if (site == nullptr || site->complete()) {
    builder.next_order();
    return;
  }
  // Each builder on the site adds its own step, so helpers shorten the work.
  const UnitDef& def = world.def_of(*site);
  const std::int64_t ticks = std::max<std::uint32_t>(def.build_ticks, 1);
  const Fixed step = Fixed::from_raw(std::max<std::int64_t>(Fixed::kOne / ticks, 1));
  site->progress = std::min(site->progress + step, Fixed::one());
  // In 128 bits: a scripted hull near the top of the range must not wrap.
  const I128 hull = static_cast<I128>(site->hull.raw) + (def.hull * step).raw;
  site->hull = Fixed::from_raw(low64(std::min<I128>(hull, def.hull.raw)));
  if (!site->complete()) return;

  const EntityId id = site->id;
  world.events.emplace_back(event::ConstructionComplete{id});
  world.open_twin_gate(id);
  world.update_command_points();
  world.update_supply();
}

void upkeep_salvage(World& world, std::uint32_t slot) {
  Entity& salvager = world.entities[slot];
  const auto* current = std::get_if<order::Salvage>(&salvager.order);
  if (current == nullptr) return;
  const Entity* target = world.entity(current->target);
  if (target == nullptr || target->owner != salvager.owner) {
    salvager.salvage = 0;
    salvager.next_order();
    return;
  }
  const UnitDef& def = world.def_of(*target);
  if (target->system != salvager.system ||
      !within(salvager.pos, target->pos, def.radius + kSalvageMargin)) {
    return;  // the count waits for the salvager to come back
  }
  ++salvager.salvage;
  const std::uint32_t needed = std::clamp(def.build_ticks / 3, kSalvageMinTicks, kSalvageMaxTicks);
  if (salvager.salvage < needed) return;

  salvager.salvage = 0;
  // Damage and unfinished work are not refunded.
  const Fixed hull_share = std::clamp(target->hull / def.hull, Fixed::zero(), Fixed::one());
  const Fixed refund = kSalvageShare * hull_share * std::min(target->progress, Fixed::one());
  world.remove_with_refund(target->id.index, refund);
  salvager.next_order();
}

}  // namespace qv::production

// Commander powers: when a call is allowed, what each power does, its cooldown and its text.
#include "qv_sim/powers.h"

#include <algorithm>

namespace qv::powers {
namespace {

// Both delays are in ticks, 20 to the second. The texts in describe spell them out as 3 s and 2 s,
// so a change here needs one there.
constexpr std::uint64_t kStrikeDelay = 60;
constexpr std::uint64_t kWarpDelay = 40;
constexpr std::uint16_t kArrivalTransit = 20;  // ticks warped ships and reinforcements sit frozen
const Fixed kWarpChargeRadius = Fixed::from_int(300);
const Fixed kWarpArrivalRadius = Fixed::from_int(1200);
const Fixed kWarpSpacing = Fixed::from_int(450);
const Fixed kReinforcementSpacing = Fixed::from_int(500);
const Fixed kReinforcementRadius = Fixed::from_int(1500);
constexpr std::uint32_t kFirstReinforcementSlot = 3;
constexpr std::uint32_t kFirstWarpSlot = 4;
// Raw values have 16 fraction bits: 49152 / 65536 is 0.75 and 16384 / 65536 is 0.25. The two add
// up to one, which is what brings the strike's fall-off down to a quarter at the rim.
const Fixed kThreeQuarters = Fixed::from_raw(49152);
const Fixed kQuarter = Fixed::from_raw(16384);

constexpr std::uint8_t kind_of(PowerKind k) { return static_cast<std::uint8_t>(k); }

// The strike and the pulse land on a point of a system, so they need one that exists; the warp
// and the reinforcements aim at the player's own HQ.
bool needs_system(std::uint8_t kind) {
  return kind == kind_of(PowerKind::OrbitalStrike) || kind == kind_of(PowerKind::EmpPulse);
}

Fixed strike_radius(std::uint8_t level) { return Fixed::from_int(strike_radius_m(level)); }
std::int64_t strike_damage(std::uint8_t level) { return 400 + 120 * std::int64_t{level}; }
// Level 1 gives 160 ticks, or 8 s. The text in describe works out the same time separately as 6 +
// 2 x level seconds, so the two formulas must change together.
std::uint32_t emp_ticks(std::uint8_t level) { return 120 + 40 * std::uint32_t{level}; }
std::int64_t warp_limit(std::uint8_t level) { return 12 + 6 * std::int64_t{level}; }
std::int64_t reinforcement_pairs(std::uint8_t level) { return 2 + std::int64_t{level}; }

// Phase 0 marks a power that is still charging, phase 1 one that takes effect. This only records
// an event; the caller makes the actual change.
void effect(World& w, std::uint8_t player, std::uint8_t kind, std::uint8_t phase,
            std::uint16_t system, Vec2 at, Fixed radius) {
  w.events.emplace_back(event::PowerEffect{player, kind, phase, system, radius, at.x, at.y});
}

// Works at once within the call and leaves nothing in World::strikes, so it sends phase 1 without
// a phase 0.
void emp_pulse(World& w, std::uint8_t player, std::uint8_t level, std::uint16_t system, Vec2 at) {
  const Fixed r = Fixed::from_int(emp_radius_m(level));
  const std::uint32_t stun = emp_ticks(level);
  for (Entity& e : w.entities) {
    if (!e.alive || e.system != system || w.allied(player, e.owner) || !within(e.pos, at, r)) {
      continue;
    }
    const UnitDef& d = w.def_of(e);
    // Unarmed units are spared unless they are warships, so harvesters and the like keep working
    // while armed platforms are stunned.
    if (d.weapons.empty() && !unit_category::is_warship(d.category)) continue;
    // Stuns do not add up, and a short one never cuts a longer one: with 100 ticks left, a level 1
    // pulse makes it 160, not 260.
    e.stun = std::max(e.stun, stun);
  }
  effect(w, player, kind_of(PowerKind::EmpPulse), 1, system, at, r);
}

// Line ships on the first ring slots around the HQ, corvettes on the slots after them; both
// arrive in transit so they cannot act on the tick they appear.
bool reinforcements(World& w, std::uint8_t player, std::uint8_t level) {
  const auto hq = w.hq_position(player);
  if (!hq) return false;
  const Vec2 centre{hq->x, hq->y};
  const std::uint8_t faction = w.players[player].faction;
  const std::int64_t count = reinforcement_pairs(level);
  std::uint32_t slot = kFirstReinforcementSlot;
  // The slot counter is shared by both calls, which keeps the groups apart: at level 1 the line
  // ships take slots 3 to 5 and the corvettes 6 to 8. A faction without line ships has its
  // corvettes start at 3.
  auto bring = [&](std::uint16_t def) {
    for (std::int64_t k = 0; k < count; ++k) {
      const Vec2 at = centre + defs::ring_offset(slot++, kReinforcementSpacing);
      const EntityId id = w.spawn(def, player, hq->system, at.x, at.y);
      // Looked up by id after the spawn, since spawning can grow the slot list and move the
      // entities.
      w.entities[id.index].jump_timer = kArrivalTransit;
    }
  };
  if (const auto line = w.defs->def_for(faction, UnitCategory::Line)) bring(*line);
  if (const auto corvette = w.defs->def_for(faction, UnitCategory::Light)) bring(*corvette);
  effect(w, player, kind_of(PowerKind::Reinforcements), 1, hq->system, centre,
         kReinforcementRadius);
  return true;
}

// Starts the power; false when it did nothing and so stays ready.
bool start(World& w, std::uint8_t player, const PowerSlot& power, std::uint16_t system, Vec2 at,
           const std::vector<EntityId>& units) {
  const std::uint8_t level = power.level;
  switch (power.kind) {
    case kind_of(PowerKind::OrbitalStrike):
      // The level is stored with the strike, so radius and damage are those of the moment of the
      // call.
      w.strikes.push_back(PendingStrike{{}, w.tick + kStrikeDelay, at.x, at.y, system,
                                        power.kind, player, level});
      effect(w, player, power.kind, 0, system, at, strike_radius(level));
      return true;
    case kind_of(PowerKind::EmpPulse):
      emp_pulse(w, player, level, system, at);
      return true;
    case kind_of(PowerKind::EmergencyWarp): {
      std::vector<EntityId> ships = warp_candidates(w, player, level, units);
      // Returning false here keeps the cooldown from starting when none of the selected units can
      // warp.
      if (ships.empty()) return false;
      // The charge is shown at each ship's own place, and this loop must run before the list is
      // moved into the pending strike below.
      for (const EntityId id : ships) {
        const Entity& e = w.entities[id.index];
        effect(w, player, power.kind, 0, e.system, e.pos, kWarpChargeRadius);
      }
      w.strikes.push_back(PendingStrike{std::move(ships), w.tick + kWarpDelay, at.x, at.y, system,
                                        power.kind, player, level});
      return true;
    }
    case kind_of(PowerKind::Reinforcements):
      return reinforcements(w, player, level);
    default:
      return false;  // no such power: nothing happens
  }
}

// Targets are picked when the strike lands, not when it is called: units that left the circle
// escape and those that entered it are hit.
void land_strike(World& w, const PendingStrike& s) {
  const Fixed r = strike_radius(s.level);
  const Fixed third = r / 3;
  const Fixed damage = Fixed::from_int(strike_damage(s.level));
  const Vec2 at{s.x, s.y};
  for (Entity& e : w.entities) {
    if (!e.alive || e.system != s.system || w.allied(s.player, e.owner) || !within(e.pos, at, r)) {
      continue;
    }
    // Full force in the inner third, then falling linearly to a quarter at the rim. The share
    // of the fall-off is taken first so that the rim gets exactly a quarter at every level.
    const Fixed d = (e.pos - at).length();
    Fixed factor = Fixed::one();
    // Multiplying d by three in 128 bits avoids both overflow and the rounding in r / 3.
    if (static_cast<I128>(d.raw) * 3 > r.raw) {
      // At level 0 the radius is 1200, the inner third 400 and the damage 400. At 800 m the share
      // is 400 / 800, the factor 1 - 0.375 = 0.625 and the loss 250; at the rim it is 100.
      factor = Fixed::one() - kThreeQuarters * ((d - third) / (r - third));
      if (factor < kQuarter) factor = kQuarter;
    }
    // Only the hull drops here, possibly below zero; the entity stays marked alive.
    e.hull -= factor * damage;
    e.last_hit = w.tick;
  }
  effect(w, s.player, s.power, 1, s.system, at, r);
}

void land_warp(World& w, const PendingStrike& s) {
  // The HQ is looked up on landing, so the ships go to where it is now; the system and point
  // stored with the call are not read.
  const auto hq = w.hq_position(s.player);
  if (!hq) return;  // the home to jump to is gone: the charge fizzles
  const Vec2 centre{hq->x, hq->y};
  for (std::uint32_t i = 0; i < s.units.size(); ++i) {
    Entity* e = w.entity_mut(s.units[i]);
    // A ship lost while charging leaves its ring slot empty, as slots follow the list index:
    // without the first ship, the second still lands on slot 5.
    if (e == nullptr) continue;
    w.enter_system(e->id.index, hq->system);
    e->pos = centre + defs::ring_offset(i + kFirstWarpSlot, kWarpSpacing);
    // Orders, route, target and speed belong to the place the ship left; any that remained would
    // drive it away from the HQ again.
    e->order = order::Idle{};
    e->order_queue.clear();
    e->route.clear();
    e->target.reset();
    e->vel = Vec2::zero();
    e->jump_timer = kArrivalTransit;
  }
  effect(w, s.player, s.power, 1, hq->system, centre, kWarpArrivalRadius);
}

}  // namespace

void call(World& world, std::uint8_t player, std::uint8_t slot, std::uint16_t system, Fixed x,
          Fixed y, const std::vector<EntityId>& units) {
  if (player >= world.players.size()) return;
  const Player& p = world.players[player];
  if (!p.alive || slot >= p.powers.size()) return;
  // A copy, so the kind and level used for the cooldown below are those the power started with,
  // whatever start changes in the world.
  const PowerSlot power = p.powers[slot];
  if (world.tick < power.ready) return;
  if (needs_system(power.kind) && system >= world.map.systems.size()) return;
  // The cooldown begins only if the power started, and counts from the call rather than the
  // landing. A warp that later fizzles has still used it up.
  if (!start(world, player, power, system, Vec2{x, y}, units)) return;
  world.players[player].powers[slot].ready =
      world.tick + kTicksPerSecond * std::uint64_t{cooldown_secs(power.kind, power.level)};
}

std::vector<EntityId> warp_candidates(const World& world, std::uint8_t player, std::uint8_t level,
                                      const std::vector<EntityId>& units) {
  const std::size_t limit = static_cast<std::size_t>(warp_limit(level));
  std::vector<EntityId> out;
  for (const EntityId id : units) {
    // The limit counts ships taken, not ids read, so skipped ids cost no place. Ships in any
    // system qualify.
    if (out.size() >= limit) break;
    const Entity* e = world.entity(id);
    if (e == nullptr || e->owner != player || e->parent.has_value() ||
        world.def_of(*e).is_platform()) {
      continue;
    }
    out.push_back(id);
  }
  return out;
}

void run_due_strikes(World& world) {
  std::vector<PendingStrike> due;
  std::vector<PendingStrike> waiting;
  for (PendingStrike& s : world.strikes) {
    (s.due <= world.tick ? due : waiting).push_back(std::move(s));
  }
  // The waiting list goes back before anything lands, because the loop above has moved the old
  // entries out. Both lists keep the order of the calls, so strikes due on the same tick land in
  // that order.
  world.strikes = std::move(waiting);
  for (const PendingStrike& s : due) {
    if (s.power == kind_of(PowerKind::OrbitalStrike)) {
      land_strike(world, s);
    } else if (s.power == kind_of(PowerKind::EmergencyWarp)) {
      land_warp(world, s);
    }
  }
}

std::int64_t strike_radius_m(std::uint8_t level) { return 1200 + 200 * std::int64_t{level}; }
std::int64_t emp_radius_m(std::uint8_t level) { return 1500 + 300 * std::int64_t{level}; }

std::uint32_t cooldown_secs(std::uint8_t kind, std::uint8_t level) {
  std::uint32_t base = 180;
  switch (kind) {
    case kind_of(PowerKind::EmpPulse): base = 150; break;
    case kind_of(PowerKind::EmergencyWarp): base = 120; break;
    case kind_of(PowerKind::Reinforcements): base = 240; break;
    default: break;
  }
  // Multiplied before dividing, and each base is a multiple of 6, so nothing is lost: an EMP pulse
  // waits 150, 125 and 100 s at levels 0, 1 and 2, and no less beyond.
  return base - (std::min<std::uint32_t>(level, 2) * base) / 6;
}

std::string describe(std::uint8_t kind, std::uint8_t level) {
  const std::int64_t l = level;
  switch (kind) {
    case kind_of(PowerKind::EmpPulse):
      return "Every enemy ship and turret within " + std::to_string(emp_radius_m(level)) +
             " m is stunned for " + std::to_string(6 + 2 * l) + " s.";
    case kind_of(PowerKind::EmergencyWarp):
      return "Your selected ships (up to " + std::to_string(warp_limit(level)) +
             ") charge for 2 s, then jump home to your HQ.";
    case kind_of(PowerKind::Reinforcements): {
      const std::string n = std::to_string(reinforcement_pairs(level));
      return n + " line ships and " + n + " corvettes arrive at your HQ.";
    }
    default:
      return "Marks a spot; 3 s later a lance from orbit hits everything there: " +
             std::to_string(strike_damage(level)) +
             " damage at the centre, falling off to the edge of a " +
             std::to_string(strike_radius_m(level)) + " m circle.";
  }
}

}  // namespace qv::powers

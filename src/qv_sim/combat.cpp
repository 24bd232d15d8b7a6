// Combat: boarding capture, weapons fire, projectile flight and impacts with splash and bounty.
// The choice of a combat target lives in combat_target.cpp.
#include "qv_sim/combat.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "qv_sim/tech.h"

namespace qv::combat {
namespace {

// Each pass works on the whole world: capture ships count ticks beside a hull until they take it,
// armed units turn supply and cooldown into projectiles, and projectiles that have come due do
// their damage. Firing never touches the victim's hull. It queues a projectile with its impact
// tick, aim point and damage already scaled by the shooter's tech, and the impact pass later
// gathers the victims and damages them one by one. The shooter's bonuses thus count at launch,
// while the victim's shield, armour class and mitigation count at impact.
constexpr Fixed kBoardingReach = Fixed::from_int(450);
constexpr std::uint32_t kBoardingTicks = 100;  // ticks in a row within reach
constexpr std::uint64_t kBoardingHintEvery = 60;
constexpr Fixed kCaptureEffectRadius = Fixed::from_int(500);
constexpr std::int64_t kCrossLaneMetres = 1000;  // how far a shot across a lane counts
constexpr std::uint32_t kStarvedCooldownFactor = 4;
constexpr Fixed kHeavyHit = Fixed::from_int(30);
constexpr Fixed kBounty = Fixed::from_int(40);

Fixed volley_cost(const WeaponDef& w, Fixed supply_factor) { return w.supply_per_shot * supply_factor; }

// A capture ship's boarding party is spent on its current Attack target, if it has a live one.
void board(World& world, std::uint32_t slot) {
  Entity& ship = world.entities[slot];
  const auto* attack = std::get_if<order::Attack>(&ship.order);
  const Entity* target = attack ? world.entity(attack->target) : nullptr;
  // A target that has gone counts as none, so progress made on one hull is not kept once it
  // disappears.
  if (!target) {
    ship.boarding = 0;
    return;
  }
  const std::uint32_t target_slot = target->id.index;
  if (!tech::may_board(world, ship.owner, target_slot)) {
    // The world tick is the clock, so the hint comes at ticks 60, 120 and so on without a timer in
    // the ship.
    if (world.tick % kBoardingHintEvery == 0) {
      world.message(ship.owner, "Research Boarding to capture that hull");
    }
    return;
  }
  // One tick out of reach loses all progress: a ship that has counted 99 starts again from zero.
  if (target->system != ship.system || !within(target->pos, ship.pos, kBoardingReach)) {
    ship.boarding = 0;
    return;
  }
  ++ship.boarding;
  if (ship.boarding < kBoardingTicks) return;

  Entity& prize = world.entities[target_slot];
  prize.owner = ship.owner;
  // The old owner's orders and combat target must go with the change of side, or the prize would
  // carry them on for its new owner.
  prize.order = order::Idle{};
  prize.order_queue.clear();
  prize.target.reset();
  prize.admiral = false;
  ship.hull = Fixed::zero();  // the boarding party does not come back
  const std::uint8_t owner = ship.owner;
  const std::uint16_t system = prize.system;
  const Vec2 at = prize.pos;
  world.message(owner, "Enemy ship captured");
  world.events.emplace_back(event::AbilityEffect{
      owner, static_cast<std::uint8_t>(AbilityKind::FieldRepair), system, at.x, at.y,
      kCaptureEffectRadius});
}

// The distance a shot from `shooter_slot` at the target in `target_slot` counts, or none when it
// cannot be fired: the true length within a system, a fixed 1000 m across a lane at an enemy gate.
std::optional<Fixed> shot_distance(const World& world, std::uint32_t shooter_slot,
                                   std::uint32_t target_slot, const Presence& target,
                                   bool& cross_lane) {
  const Entity& shooter = world.entities[shooter_slot];
  cross_lane = false;
  // A target in the middle of a jump cannot be shot at, whichever system it is listed in.
  if (target.jump_timer != 0) return std::nullopt;
  if (target.system == shooter.system) return (target.pos - shooter.pos).length();
  // Positions in two systems share no frame, so their difference is no distance. The fixed figure
  // stands in for it, and a weapon with a range below 1000 m cannot fire across a lane.
  if (!world.gate_across_lane(shooter_slot, world.entities[target_slot])) return std::nullopt;
  cross_lane = true;
  return Fixed::from_int(kCrossLaneMetres);
}

}  // namespace

bool starved(const WeaponDef& w, Fixed supply, Fixed supply_factor) {
  // The test is strict: supply that exactly covers the volley is enough, so paying for it can
  // bring supply to zero but not below.
  return supply < volley_cost(w, supply_factor);
}

bool out_of_supply(const World& world, std::uint32_t slot) {
  const Entity& e = world.entities[slot];
  const std::vector<WeaponDef>& weapons = world.def_of(e).weapons;
  const Fixed factor = tech::supply_use_multiplier(world, slot);
  // all_of holds for an empty list, hence the separate test for weapons. Each weapon is compared
  // with the full supply on board, not with a share of it.
  return !weapons.empty() && std::all_of(weapons.begin(), weapons.end(), [&](const WeaponDef& w) {
           return starved(w, e.supply, factor);
         });
}

namespace {

void fire_unit(World& world, const Presences& view, std::uint32_t slot) {
  Entity& e = world.entities[slot];
  const UnitDef& def = world.def_of(e);
  // Cooldowns run down before any early return, so a stunned, cloaked or targetless unit still
  // reloads. A cooldown set to 10 at tick 50 reaches zero, and the weapon can fire again, at tick
  // 60.
  for (std::uint32_t& c : e.cooldowns) {
    if (c > 0) --c;
  }
  if (e.stun > 0 || e.cloaked || !e.target) return;
  const EntityId target_id = *e.target;
  const Presence* target = presence_of(view, target_id);
  if (!target) {
    e.target.reset();
    return;
  }
  bool cross_lane = false;
  const std::optional<Fixed> distance =
      shot_distance(world, slot, target_id.index, *target, cross_lane);
  // Unlike a target that has vanished, one that merely cannot be shot at now is kept.
  if (!distance) return;

  const Fixed damage_factor = tech::damage_multiplier(world, slot);
  const Fixed supply_factor = tech::supply_use_multiplier(world, slot);
  const unsigned halve = e.overcharge > 0 ? 1 : 0;
  const std::uint16_t target_system = target->system;
  const Vec2 target_pos = target->pos;
  // The aim point serves only the fired event; the projectile itself carries the target's true
  // position in the target's system.
  Vec2 aim = target_pos;
  if (cross_lane) {
    // The far system has its own frame: draw the shot toward the gate, 1000 m long.
    aim = e.pos + (target_pos - e.pos).normalized() * kCrossLaneMetres;
  }
  // The cooldown list and the definition's weapons are matched by index, and the shorter one sets
  // the limit.
  const std::size_t count = std::min(e.cooldowns.size(), def.weapons.size());
  for (std::size_t i = 0; i < count; ++i) {
    const WeaponDef& w = def.weapons[i];
    if (e.cooldowns[i] != 0 || w.range < *distance) continue;
    // Overcharge halves by shifting, so 5 becomes 2 and 1 would become 0. The floor of 1 matters
    // to a starved weapon: four times zero would still let it fire every tick.
    const std::uint32_t c = std::max<std::uint32_t>(w.cooldown_ticks >> halve, 1);
    // Supply is read afresh for each weapon after earlier ones have paid, so when it runs short
    // the weapons first in the definition are served first.
    if (starved(w, e.supply, supply_factor)) {
      // Out of supply the guns keep firing, four times slower, and take nothing.
      e.cooldowns[i] = c > std::numeric_limits<std::uint32_t>::max() / kStarvedCooldownFactor
                           ? std::numeric_limits<std::uint32_t>::max()
                           : c * kStarvedCooldownFactor;
    } else {
      e.supply -= volley_cost(w, supply_factor);
      e.cooldowns[i] = c;
    }
    const std::uint32_t flight = flight_ticks(w.projectile, distance->whole());
    const std::uint32_t shots = std::max<std::uint32_t>(w.shots, 1);
    // The shots of a volley land on successive ticks: fired at tick 100 with a flight of 3, three
    // shots land at 103, 104 and 105. Supply and cooldown are charged once for them all.
    for (std::uint32_t k = 0; k < shots; ++k) {
      Projectile p;
      p.class_modifiers = w.class_modifiers;
      // The impact point is fixed at launch, so splash is centred there even if the target has
      // moved on.
      p.x = target_pos.x;
      p.y = target_pos.y;
      p.impact_tick = world.tick + flight + k;
      p.target = target_id;
      p.damage = w.damage * damage_factor;
      p.splash_radius = w.splash_radius;
      p.shooter = e.id;
      p.system = target_system;
      p.owner = e.owner;
      world.projectiles.push_back(p);
    }
    world.events.emplace_back(event::WeaponFired{e.owner, w.projectile, e.system, flight, e.pos.x,
                                                 e.pos.y, aim.x, aim.y});
  }
}

// The definition's shield, which an Ion nebula around the victim switches off.
Fixed shield_of(const World& world, const Entity& victim) {
  if (victim.system < world.map.systems.size()) {
    for (const Nebula& n : world.map.systems[victim.system].nebulae) {
      if (n.kind == NebulaKind::Ion && within(victim.pos, n.pos, n.radius)) return Fixed::zero();
    }
  }
  return world.def_of(victim).shield;
}

bool pays_bounty(const World& world, std::uint8_t player) {
  // An owner number with no player behind it earns nothing; this check also covers the indexing
  // done when the bounty is paid.
  if (player >= world.players.size()) return false;
  const std::uint8_t faction = world.players[player].faction;
  return faction < world.defs->factions.size() &&
         world.defs->factions[faction].key == "syndicate";
}

void hit(World& world, const Projectile& p, std::uint32_t slot, bool splashed) {
  Entity& victim = world.entities[slot];
  const UnitDef& def = world.def_of(victim);
  // An armour class beyond the modifier table uses its last entry.
  const std::size_t armour = std::min<std::size_t>(def.armour_class, p.class_modifiers.size() - 1);
  // Modifiers are relative: 0.25 turns 20 damage into 25, and zero leaves it unchanged.
  const Fixed raw = p.damage * (Fixed::one() + p.class_modifiers[armour]);
  Fixed damage = tech::mitigated_damage(world, slot, raw, shield_of(world, victim));
  // Splash is halved after mitigation, so a hit mitigated to 12 does 6.
  if (splashed) damage = Fixed::from_raw(damage.raw / 2);
  victim.hull -= damage;
  victim.last_hit = world.tick;
  world.events.emplace_back(
      event::Hit{damage > kHeavyHit, victim.system, victim.pos.x, victim.pos.y});
  if (victim.hull > Fixed::zero()) return;

  // Every hit that leaves the victim at or below zero counts, even on a wreck not yet removed.
  if (Entity* shooter = world.entity_mut(p.shooter)) {
    // The count stops at its maximum instead of wrapping to zero.
    if (shooter->kills < std::numeric_limits<std::uint16_t>::max()) ++shooter->kills;
  }
  const std::uint8_t category = def.category;
  const bool civilian = category == UnitCategory::Builder || category == UnitCategory::Harvester ||
                        category == UnitCategory::Supply;
  // The bounty goes to the projectile's owner, so it is paid even if the shooter has died during
  // the flight.
  if (civilian && pays_bounty(world, p.owner)) {
    Player& owner = world.players[p.owner];
    owner.ore += kBounty;
    owner.gas += kBounty;
  }
}

void land(World& world, const Projectile& p, std::vector<std::uint32_t>& nearby,
          std::vector<std::uint32_t>& victims) {
  // The target leads the list even when it is gone: splash still lands, and every victim after
  // the first takes half.
  victims.clear();
  // The target must stay at index 0, since the index alone decides below who takes full damage and
  // who takes half.
  victims.push_back(p.target.index);
  if (p.splash_radius > Fixed::zero() && p.system < world.grids.size()) {
    world.grids[p.system].query(p.x, p.y, p.splash_radius, nearby);
    const Vec2 at{p.x, p.y};
    for (const std::uint32_t s : nearby) {
      const Entity& e = world.entities[s];
      // The target is left out here so that it is not hit twice, and allies of the projectile's
      // owner take no splash.
      if (e.alive && e.id != p.target && !world.allied(p.owner, e.owner) &&
          within(e.pos, at, p.splash_radius)) {
        victims.push_back(s);
      }
    }
  }
  for (std::size_t i = 0; i < victims.size(); ++i) {
    const std::uint32_t s = victims[i];
    if (s >= world.entities.size()) continue;
    const Entity& e = world.entities[s];
    // A target that has changed system since launch, or is jumping now, escapes the hit.
    if (!e.alive || e.system != p.system || e.jump_timer != 0) continue;
    if (i == 0 && e.id != p.target) continue;  // the target's slot now holds someone else
    hit(world, p, s, i > 0);
  }
}

}  // namespace

void boarding(World& world) {
  for (const std::uint32_t slot : world.boarders) {
    const Entity& e = world.entities[slot];
    if (e.alive && world.def_of(e).category == UnitCategory::Capture) board(world, slot);
  }
}

void fire(World& world, const Presences& view) {
  world.for_each_live_slot(kFetchAhead, [&](std::uint32_t slot, std::uint32_t ahead) {
    if (ahead != World::kNoSlot) fetch_early(view, world.entities[ahead].target);
    const Entity& e = world.entities[slot];
    if (!e.alive || e.jump_timer != 0) return;
    const UnitDef& def = world.def_of(e);
    // Unfinished platforms return before their cooldowns are touched, so they do not reload
    // either; the same goes for ships in a jump.
    if (def.weapons.empty() || (def.is_platform() && !e.complete())) return;
    fire_unit(world, view, slot);
  });
}

void fire(World& world) {
  // For callers without a view at hand, one is gathered from the world as it stands.
  Presences view;
  gather_presences(world, view);
  fire(world, view);
}

void impacts(World& world) {
  std::vector<Projectile> due;
  std::vector<Projectile> flying;
  flying.reserve(world.projectiles.size());
  for (Projectile& p : world.projectiles) {
    (p.impact_tick > world.tick ? flying : due).push_back(std::move(p));
  }
  // The list is replaced before anything lands, so projectiles still in flight keep their order
  // and those due are dropped from the world whether or not they hit. An impact tick already past
  // counts as due.
  world.projectiles = std::move(flying);
  std::vector<std::uint32_t> nearby;
  std::vector<std::uint32_t> victims;
  for (const Projectile& p : due) land(world, p, nearby, victims);
}

std::uint32_t flight_ticks(std::uint8_t projectile, std::int64_t metres) {
  std::int64_t speed = 0;  // whole metres per tick of flight
  switch (static_cast<ProjectileKind>(projectile)) {
    case ProjectileKind::Bolt: speed = 600; break;
    case ProjectileKind::Missile: speed = 250; break;
    case ProjectileKind::Spit: speed = 350; break;
    case ProjectileKind::Dart: speed = 400; break;
    default: return 1;  // a beam arrives on the next tick
  }
  // Division rounds down: over 1000 m a missile takes 4 ticks and a dart 2, while a bolt gets 1.
  const std::int64_t ticks = metres / speed;
  if (ticks < 2) return 1;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace qv::combat

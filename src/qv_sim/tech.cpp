// Research effects and unit abilities: multipliers, mitigation, detection, boarding, abilities.
#include "qv_sim/tech.h"

#include <algorithm>
#include <array>

#include "qv_sim/programming_error.h"
#include "qv_sim/standing_index.h"

namespace qv::tech {
namespace {

constexpr Fixed kAuraRadius = Fixed::from_int(3500);
constexpr Fixed kDetectRadius = Fixed::from_int(1500);

// Research bonuses per level as raw 16.16 amounts times 100: the level multiplies first and one
// truncating division by 100 follows (Supply Efficiency 3 gives 29491 where three truncated
// steps of 9830 would give 29490).
constexpr std::int64_t kWeaponsPerLevel = 786432;      // 0.12
constexpr std::int64_t kEnginesPerLevel = 524288;      // 0.08
constexpr std::int64_t kSupplyEffPerLevel = 983040;    // 0.15
constexpr std::int64_t kShieldsPerLevel = 262144;      // 0.04
constexpr std::int64_t kHullPlatingPerLevel = 655360;  // 0.10
constexpr std::int64_t kSensorsPerLevel = 655360;      // 0.10
// The admiral values are plain raw 16.16 amounts, not scaled by 100 like the per-level ones: 9830
// is added to a factor, 72089 stands in for the 1.0 base, and 52428 is multiplied in.
constexpr std::int64_t kAdmiralDamage = 9830;          // 0.15
constexpr std::int64_t kAdmiralSpeed = 72089;          // 1.1
constexpr std::int64_t kAdmiralSupplyFactor = 52428;   // 0.8
// Caps shield and Shields research together, so about 0.3 of a hit gets past absorption however
// much is stacked.
constexpr std::int64_t kMaxAbsorption = 45875;         // 0.7

// One area or self ability; row `kind - 1` holds kind `kind`. A cost fraction of 19660 is about
// 0.3, so a store of 100 pays about 30 supply.
struct AbilityRow {
  std::int64_t cost_fraction;  // of supply_store, raw
  std::uint32_t cooldown;
  Fixed radius;
};

// Rows for Nova Burst, Field Repair, Overcharge and Stasis Field (kinds 1 to 4).
constexpr AbilityRow kAbilityRows[4] = {
    {19660, 500, Fixed::from_int(1500)},
    {19660, 600, Fixed::from_int(2000)},
    {16384, 600, Fixed::from_int(400)},
    {22937, 800, Fixed::from_int(1800)},
};
// Durations are in ticks of 0.05 s: 60 is 3 s, 160 is 8 s, 120 is 6 s. Cloak has no row above,
// since toggling it costs no supply and touches no area.
constexpr std::uint32_t kCloakCooldown = 60;
constexpr std::uint32_t kOverchargeTicks = 160;
constexpr std::uint32_t kStasisTicks = 120;
constexpr std::int64_t kNovaDamage = 120;

// The first level's price of each line, in ResearchKind order.
constexpr std::array<ResearchPrice, kResearchKinds> kResearchBasePrice = {{
    {150, 150, 0},    // Weapons
    {150, 150, 0},    // Hull Plating
    {100, 200, 0},    // Shields
    {120, 100, 0},    // Engines
    {100, 150, 0},    // Supply Efficiency
    {120, 100, 0},    // Sensors
    {100, 100, 100},  // Boarding
}};

// Checks the range only: a dead entity's slot is returned like a live one, so callers that care
// must test `alive` themselves.
const Entity& at(const World& world, std::uint32_t slot) {
  if (slot >= world.entities.size()) {
    programming_error("qv::tech: slot %u is beyond the %zu entity slots", slot,
                      world.entities.size());
  }
  return world.entities[slot];
}

std::int64_t level_of(const World& world, std::uint8_t player, ResearchKind kind) {
  return level(world, player, kind);
}

bool is_synod(const World& world, const UnitDef& def) {
  return def.faction < world.defs->factions.size() &&
         world.defs->factions[def.faction].key == "synod";
}

}  // namespace

// The range check lets an owner number without a player entry count as unresearched, which leaves
// the multipliers below at their base values.
std::uint8_t level(const World& world, std::uint8_t player, ResearchKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  if (player >= world.players.size() || k >= kResearchKinds) return 0;
  return world.players[player].research[k];
}

bool in_admiral_aura(const World& world, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  if (e.admiral) return true;
  // The roster is rebuilt once per tick and may be stale by now: a listed ship can have died or
  // its slot been reused, hence the fresh `alive` and `admiral` tests. Only the same owner's
  // admirals count, not an ally's.
  for (const std::uint32_t a : world.admiral_roster) {
    const Entity& other = world.entities[a];
    if (other.alive && other.admiral && other.owner == e.owner && other.system == e.system &&
        within(other.pos, e.pos, kAuraRadius)) {
      return true;
    }
  }
  return false;
}

// Bonuses add up instead of compounding. Weapons 2 with 8 kills near an admiral gives 65536 +
// 15728 + 6553 + 9830 = 97647, about 1.49.
Fixed damage_multiplier(const World& world, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  std::int64_t m =
      Fixed::kOne + level_of(world, e.owner, ResearchKind::Weapons) * kWeaponsPerLevel / 100;
  // Veterancy: 0.05, 0.10 and 0.15 from 3, 8 and 16 kills.
  if (e.kills >= 16) {
    m += 9830;
  } else if (e.kills >= 8) {
    m += 6553;
  } else if (e.kills >= 3) {
    m += 3276;
  }
  if (in_admiral_aura(world, slot)) m += kAdmiralDamage;
  return Fixed::from_raw(m);
}

Fixed speed_multiplier(const World& world, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  const std::int64_t research =
      level_of(world, e.owner, ResearchKind::Engines) * kEnginesPerLevel / 100;
  // The aura swaps the 1.0 base for 1.1 and research is added on top: Engines 2 gives 72089 +
  // 10485 = 82574, about 1.26, not 1.1 times 1.16.
  return Fixed::from_raw(research + (in_admiral_aura(world, slot) ? kAdmiralSpeed : Fixed::kOne));
}

Fixed supply_use_multiplier(const World& world, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  const std::int64_t denominator =
      Fixed::kOne +
      level_of(world, e.owner, ResearchKind::SupplyEfficiency) * kSupplyEffPerLevel / 100;
  // The reciprocal of a 16.16 number, again in 16.16. Supply Efficiency 3 makes the denominator
  // 95027 and the result 45197, about 0.69; the admiral's factor then lowers it to 36157, about
  // 0.55. The denominator is at least 1.0, so the division is never by zero.
  std::int64_t m = (std::int64_t{1} << 32) / denominator;
  if (in_admiral_aura(world, slot)) m = (m * kAdmiralSupplyFactor) >> 16;
  return Fixed::from_raw(m);
}

Fixed mitigated_damage(const World& world, std::uint32_t target_slot, Fixed raw, Fixed shield) {
  const std::uint8_t owner = at(world, target_slot).owner;
  const Fixed research =
      Fixed::from_raw(level_of(world, owner, ResearchKind::Shields) * kShieldsPerLevel / 100);
  const Fixed absorbed = std::min(shield + research, Fixed::from_raw(kMaxAbsorption));
  const Fixed through = raw * (Fixed::one() - absorbed);
  const Fixed plating = Fixed::from_raw(
      Fixed::kOne + level_of(world, owner, ResearchKind::HullPlating) * kHullPlatingPerLevel / 100);
  return through / plating;
}

bool detects(const World& world, std::uint8_t viewer, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  if (!e.cloaked) return true;
  // Walks all slots, but only for a cloaked entity. Anything alive on the viewer's side detects,
  // whatever its type, and a cloaked ship of that side is found by itself at distance zero.
  for (const Entity& other : world.entities) {
    if (other.alive && other.system == e.system && world.allied(viewer, other.owner) &&
        within(other.pos, e.pos, kDetectRadius)) {
      return true;
    }
  }
  return false;
}

Fixed sensor_range(const World& world, std::uint32_t slot) {
  const Entity& e = at(world, slot);
  const Fixed factor = Fixed::from_raw(
      Fixed::kOne + level_of(world, e.owner, ResearchKind::Sensors) * kSensorsPerLevel / 100);
  return world.def_of(e).sensor_range * factor;
}

bool may_board(const World& world, std::uint8_t player, std::uint32_t target_slot) {
  const UnitDef& def = world.def_of(at(world, target_slot));
  if (def.is_platform() || def.category == UnitCategory::Capture) return false;
  const std::uint8_t b = level(world, player, ResearchKind::Boarding);
  // Category is tested before armour, so a capital needs level 3 whatever its armour class. Ships
  // that are neither capital, heavy nor medium can be boarded without research.
  if (def.category == UnitCategory::Capital) return b >= 3;
  if (def.armour_class == ArmourClass::Heavy) return b >= 2;
  if (def.armour_class == ArmourClass::Medium) return b >= 1;
  return true;
}

ResearchPrice research_price(std::uint8_t kind, std::uint8_t level) {
  if (kind >= kResearchBasePrice.size()) return {};
  const ResearchPrice& base = kResearchBasePrice[kind];
  // Widened before adding, so level 255 gives 256 and does not wrap to a free price. Going from
  // Shields 2 to 3 costs 300 ore and 600 gas.
  const std::uint64_t n = std::uint64_t{level} + 1;
  return {base.ore * n, base.gas * n, base.crew * n};
}

std::uint32_t ability_recharge(std::uint8_t kind) {
  if (kind == AbilityKind::Cloak) return kCloakCooldown;
  // Kind 0 must be refused here, as `kind - 1` would otherwise index far outside the table.
  if (kind == 0 || kind > std::size(kAbilityRows)) return 0;
  return kAbilityRows[kind - 1].cooldown;
}

ResearchPick weakest_research(const World& world, std::uint8_t player,
                              std::span<const ResearchKind> candidates, ResearchPick initial) {
  ResearchPick best = initial;
  for (const ResearchKind kind : candidates) {
    const std::uint8_t l = level(world, player, kind);
    // `initial.level` acts as a ceiling: with 2 there, a candidate at level 2 is passed over and
    // one at level 1 is taken. An empty candidate list returns `initial`.
    if (l < best.level) best = {l, kind};
  }
  return best;
}

void use_ability(World& world, std::uint8_t player, std::uint32_t slot, std::uint32_t generation,
                 const StandingIndex* index) {
  if (slot >= world.entities.size()) return;
  Entity& caster = world.entities[slot];
  // The generation test rejects a command meant for an earlier occupant of a reused slot.
  if (!caster.alive || caster.id.generation != generation || caster.owner != player ||
      caster.ability_cooldown != 0 || caster.stun != 0) {
    return;
  }
  const UnitDef& def = world.def_of(caster);
  const std::uint8_t kind = def.ability;
  if (kind == AbilityKind::Cloak) {
    // The same ability cloaks and uncloaks, and both directions start the cooldown and drop the
    // current target.
    caster.cloaked = !caster.cloaked;
    caster.ability_cooldown = kCloakCooldown;
    caster.target.reset();
    return;
  }
  if (kind < 1 || kind > 4) return;
  const AbilityRow& row = kAbilityRows[kind - 1];

  // A synod ship pays half: with a store of 100, Nova Burst costs about 15 instead of 30. Cooldown
  // and supply change only after the check below, so a refused cast costs nothing.
  Fixed cost = def.supply_store * Fixed::from_raw(row.cost_fraction);
  if (is_synod(world, def)) cost = Fixed::from_raw(cost.raw / 2);
  if (caster.supply < cost) {
    world.message(player, "Not enough supply for that ability");
    return;
  }
  caster.supply -= cost;
  caster.ability_cooldown = row.cooldown;

  // Copies: the passes below write into the slot list the caster lives in.
  const std::uint16_t system = caster.system;
  const Vec2 centre = caster.pos;
  const Fixed multiplier = damage_multiplier(world, slot);

  // Every entity in the area is affected on its own, so the order they are found in is free.
  const auto in_area = [&](auto&& affect) {
    const auto consider = [&](std::uint32_t i) {
      Entity& e = world.entities[i];
      if (e.alive && e.system == system && within(e.pos, centre, row.radius)) affect(i, e);
      return true;
    };
    if (index != nullptr) {
      index->visit_near(system, centre, row.radius, consider);
    } else {
      for (std::uint32_t i = 0; i < world.entities.size(); ++i) consider(i);
    }
  };
  switch (static_cast<AbilityKind>(kind)) {
    case AbilityKind::NovaBurst:
      in_area([&](std::uint32_t i, Entity& e) {
        if (world.allied(player, e.owner)) return;
        // Each target's own shield and its owner's research apply. Hull may drop to zero or below
        // here; the entity stays in its slot until the tick's death pass removes it.
        e.hull -= mitigated_damage(world, i, multiplier * kNovaDamage, world.def_of(e).shield);
        e.last_hit = world.tick;
      });
      break;
    case AbilityKind::FieldRepair:
      in_area([&](std::uint32_t, Entity& e) {
        if (!world.allied(player, e.owner)) return;
        // In 128 bits: a scripted hull near the top of the range must not wrap negative.
        const Fixed max = world.def_of(e).hull;
        // Adds a quarter of full hull, capped at full: with a maximum of 400, 100 becomes 200 and
        // 350 becomes 400.
        const I128 repaired = static_cast<I128>(e.hull.raw) + max.raw / 4;
        e.hull = Fixed::from_raw(low64(std::min<I128>(repaired, max.raw)));
      });
      break;
    case AbilityKind::Overcharge:
      // Affects the caster alone; the row's radius only goes into the event below.
      caster.overcharge = kOverchargeTicks;
      break;
    case AbilityKind::StasisField:
      in_area([&](std::uint32_t, Entity& e) {
        if (world.allied(player, e.owner) || world.def_of(e).is_platform()) return;
        // Set, not added, so a second field restarts the 120 ticks instead of stacking. Stun also
        // blocks the target's own abilities.
        e.stun = kStasisTicks;
        e.vel = Vec2::zero();
      });
      break;
    default:
      break;
  }
  world.events.emplace_back(
      event::AbilityEffect{player, kind, system, centre.x, centre.y, row.radius});
}

}  // namespace qv::tech

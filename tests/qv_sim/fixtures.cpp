// The fixture catalogue and the scene builder.
#include "fixtures.h"

#include <string>
#include <utility>

namespace qv::test {
namespace {

using C = UnitCategory;

// Tests a raw category number against a short list, so the rules below can name their categories
// in one condition. An empty list gives false.
bool is(std::uint8_t c, std::initializer_list<C> any) {
  for (const C x : any) {
    if (c == x) return true;
  }
  return false;
}

// Round numbers by category; only the shape matters to the rules (armed or not, what builds
// what, orbit widths), never a tuned value.
UnitDef fixture_unit(std::uint8_t faction, std::uint8_t c) {
  UnitDef d;
  // The id comes from the same function that fills the buildable lists below, so those lists and
  // the definitions agree on it.
  d.id = fixture_def(static_cast<C>(c), faction);
  d.faction = faction;
  d.category = c;
  d.key = (faction == 0 ? "alpha_" : "beta_") + std::string(unit_category::key(static_cast<C>(c)));
  d.name = d.key;
  // The seed depends only on faction and id, so it is the same in each run and differs between the
  // two factions' versions of a category.
  d.seed = faction ^ (d.id * 0x9e3779b1u);
  const bool platform = unit_category::is_platform(c);
  // Ships 60 ore, 30 gas, 10 crew, a line ship 80, 40 and 20, the big ships 200, 150 and 50;
  // platforms 80 ore and 50 gas (three quarters of which is not whole), a hub 400 and 200.
  auto price = [&](std::uint64_t ore, std::uint64_t gas, std::uint64_t crew) {
    d.ore_cost = ore;
    d.gas_cost = gas;
    d.crew_cost = crew;
  };
  // The hub has to be checked before the general platform case, because it is a platform too and
  // would otherwise get the cheaper price.
  if (c == C::Hub) {
    price(400, 200, 0);
  } else if (platform) {
    price(80, 50, 0);
  } else if (c == C::Line) {
    price(80, 40, 20);
  } else if (is(c, {C::Heavy, C::Capital, C::Unique})) {
    price(200, 150, 50);
  } else {
    price(60, 30, 10);
  }
  // The condition groups as (platform or drone), so both cost no command and each other unit costs
  // 2.
  d.command_cost = platform || c == C::Drone ? 0 : 2;
  if (c == C::Hub) d.command_provided = 20;
  if (c == C::Sensor) d.command_provided = 10;
  d.hull = Fixed::from_int(platform ? 2000 : 1000);
  if (is(c, {C::Heavy, C::Capital, C::Unique}) || platform) {
    d.armour_class = static_cast<std::uint8_t>(ArmourClass::Heavy);
  } else if (is(c, {C::Builder, C::Line})) {
    d.armour_class = static_cast<std::uint8_t>(ArmourClass::Medium);
  } else if (is(c, {C::Scout, C::Drone})) {
    d.armour_class = static_cast<std::uint8_t>(ArmourClass::Unarmoured);
  } else {
    d.armour_class = static_cast<std::uint8_t>(ArmourClass::Light);
  }
  // Platforms keep the default movement and supply values from UnitDef; the flying hub gets its
  // movement values further down.
  if (!platform) {
    d.speed = Fixed::from_int(c == C::Drone ? 15 : 10);
    d.acceleration = Fixed::one();
    d.turn_rate = 2000;
    d.supply_store = Fixed::from_int(100);
  }
  d.radius = Fixed::from_int(platform ? 400 : (c == C::Capital ? 300 : 100));
  d.sensor_range = Fixed::from_int(c == C::Sensor || c == C::Scout ? 8000 : 4000);
  if (c == C::Supply || c == C::Depot) {
    d.resupply_rate = Fixed::from_int(2);
    d.resupply_radius = Fixed::from_int(1500);
  }
  if (c == C::Harvester) d.harvest_load = Fixed::from_int(50);
  d.build_ticks = platform ? 400 : 100;
  // Faction 1's hub flies: a platform that moves and takes no orbit slots.
  d.mobile = faction == 1 && c == C::Hub;
  // The hub was skipped by the ship block above as a platform, so its movement has to be set here.
  // It gets no supply store.
  if (d.mobile) {
    d.speed = Fixed::from_int(5);
    d.acceleration = Fixed::one();
    d.turn_rate = 1000;
  }
  // Depends on d.mobile, so it must come after the flag is set.
  d.slot_width = d.mobile ? 0 : unit_category::orbit_width(c);
  if (is(c, {C::Light, C::Line, C::Heavy, C::Capital, C::Unique, C::Turret, C::HeavyDefense,
             C::Drone})) {
    WeaponDef w;
    w.damage = Fixed::from_int(10);
    w.range = Fixed::from_int(2000);
    w.supply_per_shot = Fixed::one();
    w.cooldown_ticks = 20;
    d.weapons.push_back(w);
  }
  // Lists are built with the unit's own faction, so a yard never offers the other side's units.
  auto builds = [&](std::initializer_list<C> made) {
    for (const C m : made) d.buildable.push_back(fixture_def(m, faction));
  };
  if (c == C::Builder) {
    // The range includes both ends, so a builder can make all twelve categories from 10 to 21.
    for (std::uint8_t p = 10; p <= 21; ++p)
      d.buildable.push_back(fixture_def(static_cast<C>(p), faction));
  }
  if (c == C::Hub) builds({C::Builder, C::Harvester});
  if (c == C::LightYard) builds({C::Supply, C::Scout, C::Light, C::Line, C::Capture});
  if (c == C::HeavyYard) builds({C::Heavy, C::Capital, C::Unique});
  return d;
}

}  // namespace

const std::shared_ptr<const Defs>& fixture_defs() {
  // Built on the first call and then shared. Because it is const, a test that wants other values
  // has to copy it.
  static const auto defs = [] {
    Defs d;
    for (std::uint8_t f = 0; f < 2; ++f) {
      FactionDef faction;
      faction.key = f == 0 ? "alpha" : "beta";
      faction.name = faction.key;
      faction.index = f;
      d.factions.push_back(faction);
      // Units are appended by faction, then by category, so a unit's position is faction x
      // kUnitCategoryCount + category. Changing the loop order would move the definitions.
      for (std::uint8_t c = 0; c < kUnitCategoryCount; ++c) d.units.push_back(fixture_unit(f, c));
    }
    return std::make_shared<const Defs>(std::move(d));
  }();
  return defs;
}

System empty_system(std::int64_t radius_metres) {
  System s;
  s.radius = metres(radius_metres);
  return s;
}

std::vector<System> empty_systems(std::size_t n, std::int64_t radius_metres) {
  std::vector<System> out(n, empty_system(radius_metres));
  // The systems start as identical copies, so each gets its own name from its position: S0, S1 and
  // so on.
  for (std::size_t i = 0; i < n; ++i) out[i].name = "S" + std::to_string(i);
  return out;
}

// Sets only place, size and slots; stocks and kind stay at Body's defaults.
Body planet(std::int64_t x, std::int64_t y, std::int64_t radius_metres, std::uint8_t slots) {
  Body b;
  b.pos = Vec2::from_int(x, y);
  b.radius = metres(radius_metres);
  b.slots = slots;
  return b;
}

// The id is left alone because world_of assigns it from the lane's position.
Lane lane(std::uint16_t sa, Vec2 a, std::uint16_t sb, Vec2 b) {
  Lane l;
  l.a_system = sa;
  l.a_end = a;
  l.b_system = sb;
  l.b_end = b;
  return l;
}

std::vector<PlayerSetup> rivals(std::size_t n) {
  std::vector<PlayerSetup> out;
  for (std::size_t i = 0; i < n; ++i) {
    // Each player gets a side of its own and the same faction. The side is stored in 8 bits, so
    // more than 256 players would start to share sides.
    out.push_back({"P" + std::to_string(i), false, 0, static_cast<std::uint8_t>(i)});
  }
  return out;
}

std::vector<PlayerSetup> allies_and_enemy() {
  // The enemy sits between the two allies, so a rule that takes neighbouring player numbers for
  // allies would show up.
  return {{"Ada", false, 0, 0}, {"Bo", false, 0, 1}, {"Cy", false, 0, 0}};
}

World world_of(Scene scene) {
  Map m;
  m.systems = std::move(scene.systems);
  // Ids are overwritten with list positions, so a value set in the scene is ignored and lanes can
  // refer to systems by index.
  for (std::size_t i = 0; i < m.systems.size(); ++i)
    m.systems[i].id = static_cast<std::uint16_t>(i);
  m.lanes = std::move(scene.lanes);
  for (std::size_t i = 0; i < m.lanes.size(); ++i) m.lanes[i].id = static_cast<std::uint16_t>(i);
  m.starts = std::move(scene.starts);
  return World::from_map(std::move(scene.defs), std::move(m), scene.players, scene.rules);
}

EntityId put(World& w, UnitCategory category, std::uint8_t owner, std::int64_t x, std::int64_t y,
             std::uint16_t system) {
  // An owner number past the player list falls back to faction 0 instead of reading beyond the
  // end.
  const std::uint8_t faction = owner < w.players.size() ? w.players[owner].faction : 0;
  return w.spawn(w.defs->def_for(faction, category).value(), owner, system, metres(x), metres(y));
}

}  // namespace qv::test

// defsdump: prints every unit definition and faction, field by field, as plain text.
//
// A diff of two dumps shows exactly which definition a content change touched. Fixed values are
// printed as raw integers so that a change in the last bit shows; the only floats (faction
// colours) are printed with a fixed number of digits. The output must be byte-identical on every
// run and in every build (the tools_deterministic test compares them).
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qv_data/data.h"
#include "qv_sim/defs.h"

namespace {

std::string id_list(const std::vector<std::uint16_t>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) out += fmt::format("{}{}", i ? " " : "", ids[i]);
  return out;
}

void print_weapon(std::size_t index, const qv::WeaponDef& w) {
  fmt::print("  weapon {}\n", index);
  fmt::print("    class_modifiers {} {} {} {}\n", w.class_modifiers[0].raw,
             w.class_modifiers[1].raw, w.class_modifiers[2].raw, w.class_modifiers[3].raw);
  fmt::print("    damage {}\n", w.damage.raw);
  fmt::print("    range {}\n", w.range.raw);
  fmt::print("    supply_per_shot {}\n", w.supply_per_shot.raw);
  fmt::print("    splash_radius {}\n", w.splash_radius.raw);
  fmt::print("    cooldown_ticks {}\n", w.cooldown_ticks);
  fmt::print("    shots {}\n", w.shots);
  fmt::print("    projectile {}\n", w.projectile);
}

void print_unit(const qv::UnitDef& d) {
  fmt::print("unit {}\n", d.id);
  fmt::print("  key {}\n", d.key);
  fmt::print("  name {}\n", d.name);
  fmt::print("  description {}\n", d.description);
  fmt::print("  style {}\n", d.style);
  fmt::print("  faction {}\n", d.faction);
  fmt::print("  category {} ({})\n", d.category,
             qv::unit_category::key(static_cast<qv::UnitCategory>(d.category)));
  fmt::print("  buildable [{}]\n", id_list(d.buildable));
  fmt::print("  ore_cost {}\n", d.ore_cost);
  fmt::print("  gas_cost {}\n", d.gas_cost);
  fmt::print("  crew_cost {}\n", d.crew_cost);
  fmt::print("  command_cost {}\n", d.command_cost);
  fmt::print("  command_provided {}\n", d.command_provided);
  fmt::print("  hull {}\n", d.hull.raw);
  fmt::print("  shield {}\n", d.shield.raw);
  fmt::print("  armour_class {}\n", d.armour_class);
  fmt::print("  speed {}\n", d.speed.raw);
  fmt::print("  acceleration {}\n", d.acceleration.raw);
  fmt::print("  turn_rate {}\n", d.turn_rate);
  fmt::print("  radius {}\n", d.radius.raw);
  fmt::print("  sensor_range {}\n", d.sensor_range.raw);
  fmt::print("  supply_store {}\n", d.supply_store.raw);
  fmt::print("  resupply_rate {}\n", d.resupply_rate.raw);
  fmt::print("  resupply_radius {}\n", d.resupply_radius.raw);
  fmt::print("  harvest_load {}\n", d.harvest_load.raw);
  fmt::print("  build_ticks {}\n", d.build_ticks);
  fmt::print("  seed {}\n", d.seed);
  fmt::print("  mobile {}\n", d.mobile ? 1 : 0);
  fmt::print("  slot_width {}\n", d.slot_width);
  fmt::print("  ability {}\n", d.ability);
  fmt::print("  drone_count {}\n", d.drone_count);
  fmt::print("  weapons {}\n", d.weapons.size());
  for (std::size_t i = 0; i < d.weapons.size(); ++i) print_weapon(i, d.weapons[i]);
}

void print_faction(const qv::FactionDef& f) {
  fmt::print("faction {}\n", f.index);
  fmt::print("  key {}\n", f.key);
  fmt::print("  name {}\n", f.name);
  fmt::print("  style {}\n", f.style);
  fmt::print("  description {}\n", f.description);
  fmt::print("  colour {:.4f} {:.4f} {:.4f}\n", f.colour[0], f.colour[1], f.colour[2]);
  fmt::print("  max_research {}\n", f.max_research);
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {  // no options: anything given is a mistake, "--help" included
    std::fputs("usage: defsdump\n", stderr);
    return 2;
  }
  const qv::Defs defs = qv::data::build_defs();
  fmt::print("units {}\n", defs.units.size());
  for (const qv::UnitDef& d : defs.units) print_unit(d);
  fmt::print("factions {}\n", defs.factions.size());
  for (const qv::FactionDef& f : defs.factions) print_faction(f);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

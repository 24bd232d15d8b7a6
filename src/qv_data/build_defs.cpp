// The definitions builder: every class of every faction, converted, with its production lists.
#include "qv_data/data.h"

namespace qv::data {

namespace {

// Highest research level a faction reaches: the Brood evolve less far, the Lattice further.
std::uint8_t max_research(const Faction& f) {
  if (f.key == "brood") return 3;
  if (f.key == "lattice") return 5;
  return 4;
}

// For each category in order, the first definition of the faction (ids from `first` on) with
// that category; a category the faction does not field is skipped.
std::vector<std::uint16_t> resolve(const std::vector<UnitDef>& units, std::size_t first,
                                   std::span<const std::uint8_t> categories) {
  std::vector<std::uint16_t> ids;
  for (std::uint8_t cat : categories) {
    for (std::size_t i = first; i < units.size(); ++i) {
      if (units[i].category == cat) {
        ids.push_back(units[i].id);
        break;
      }
    }
  }
  return ids;
}

}  // namespace

Defs build_defs() {
  const std::vector<UnitClass> classes = unit_classes();
  const std::vector<Faction> records = factions();
  Defs defs;

  for (std::size_t fi = 0; fi < records.size(); ++fi) {
    const Faction& f = records[fi];
    const auto index = static_cast<std::uint8_t>(fi);
    defs.factions.push_back(
        FactionDef{f.key, f.name, f.style, f.description, f.colour, index, max_research(f)});

    const std::size_t first = defs.units.size();
    for (const UnitClass& base : classes) {
      // Carrier drones are a Kesh unit alone.
      if (base.category == UnitCategory::Drone && f.key != "kesh") continue;
      UnitClass c = base;
      apply_faction_changes(f, c);
      defs.units.push_back(
          convert_class(c, f, index, static_cast<std::uint16_t>(defs.units.size())));
    }

    // Production lists: the class's categories resolved to this faction's ids, or the faction's
    // own list where it replaces the class's.
    for (std::size_t i = first; i < defs.units.size(); ++i) {
      UnitDef& d = defs.units[i];
      std::span<const std::uint8_t> cats = production_override(f, d.category);
      if (cats.empty()) cats = classes[d.category].buildable;
      d.buildable = resolve(defs.units, first, cats);
    }

    // The builder builds every platform of its faction that sits still; the flying arks come
    // from the hub and heavy yard instead.
    for (std::size_t i = first; i < defs.units.size(); ++i) {
      if (defs.units[i].category != UnitCategory::Builder) continue;
      std::vector<std::uint16_t> platforms;
      for (std::size_t j = first; j < defs.units.size(); ++j) {
        if (defs.units[j].is_platform() && !defs.units[j].mobile)
          platforms.push_back(defs.units[j].id);
      }
      defs.units[i].buildable = std::move(platforms);
      break;
    }
  }
  return defs;
}

}  // namespace qv::data

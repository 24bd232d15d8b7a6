// The seven factions: their records and unit names, their changes to the shared classes, the
// abilities of their warships and the Kesh production lists.
#include <algorithm>
#include <string_view>

#include "qv_data/data.h"

namespace qv::data {

namespace {

using Names = std::array<std::string, kNamedCategories>;

// One faction record with the multipliers in the order of the faction table.
Faction faction(const char* key, const char* name, const char* style, double ore, double gas,
                double crew, double hull, double speed, double shield_bonus, double damage,
                double range, double supply, double resupply, std::array<float, 3> colour,
                std::uint8_t projectile_override) {
  // The ten doubles arrive by position, so the compiler cannot notice two that are swapped.
  // Description and unit_names stay empty here; factions() fills them in afterwards.
  Faction f;
  f.key = key;
  f.name = name;
  f.style = style;
  f.ore_multiplier = ore;
  f.gas_multiplier = gas;
  f.crew_multiplier = crew;
  f.hull_multiplier = hull;
  f.speed_multiplier = speed;
  // Unlike its neighbours this is a term to add, not a factor: 0 is neutral, where the multipliers
  // use 1, and it may be negative.
  f.shield_bonus = shield_bonus;
  f.damage_multiplier = damage;
  f.range_multiplier = range;
  f.supply_multiplier = supply;
  f.resupply_multiplier = resupply;
  f.colour = colour;
  f.projectile_override = projectile_override;
  return f;
}

// Unit names by category 0..21 (rows) and faction (columns).
constexpr std::size_t kF = kFactionCount;
// clang-format off
constexpr std::array<std::array<const char*, kF>, kNamedCategories> kUnitNames = {{
    // compact              syndicate          directorate         kesh             brood             lattice            synod
    {"Constructor",           "Rigger",          "Foreman",          "Wright",        "Spinner",        "Shaper",          "Mason"},
    {"Prospector",            "Skimmer",         "Dredger",          "Gleaner",       "Grazer",         "Siphon",          "Reaper"},
    {"Tender",                "Mule",            "Ore Hauler",       "Water Barge",   "Nectar Bearer",  "Charge Mote",     "Vessel"},
    {"Pathfinder",            "Ghostline",       "Surveyor",         "Outrider",      "Feeler",         "Glint",           "Whisper"},
    {"Lancet Corvette",       "Knife Runner",    "Rivet Gunboat",    "Lance Skiff",   "Stinger",        "Prism",           "Acolyte"},
    {"Volley Frigate",        "Wasp Launcher",   "Mortar Barge",     "Swarm Skiff",   "Spitter",        "Refractor",       "Cantor"},
    {"Boarding Cutter",       "Grapple Barge",   "Claim Jumper",     "Clan Boarder",  "Latcher",        "Binder",          "Mesmer"},
    {"Bastion Battleship",    "Black Marquee",   "Bulwark",          "Hive Carrier",  "Carapace",       "Monolith",        "Hierophant"},
    {"Sovereign Dreadnought", "Kingpin",         "Mountain",         "Storm Carrier", "Brood Queen",    "Choir Spire",     "Cathedral"},
    {"Tempest Arc Cruiser",   "Leech Raider",    "Bore Lance",       "Lantern Ship",  "Bile Lancer",    "Resonance Blade", "Echo Blade"},
    {"Meridian Command",      "Den",             "Directorate Hall", "Hearth Ark",    "Mother Node",    "Lattice Heart",   "Sanctum"},
    {"Processing Yard",       "Fence",           "Smelter",          "Gleaning Barge", "Digestor",      "Condenser",       "Tithe House"},
    {"Colony Ring",           "Hideaway",        "Worker Stack",     "Kin Ship",      "Spawning Pool",  "Resonant Hall",   "Cloister"},
    {"Light Drydock",         "Chop Shop",       "Slipway",          "Skiff Mother",  "Nursery",        "Facet Forge",     "Chapel Yard"},
    {"Fleet Drydock",         "Smugglers' Dock", "Great Slipway",    "Keel Ark",      "Deep Nursery",   "Grand Forge",     "Cathedral Yard"},
    {"Admiralty Lab",         "Backroom Lab",    "Assay Office",     "Archive Ship",  "Gene Vat",       "Harmonic Vault",  "Scriptorium"},
    {"Watchtower",            "Lookout",         "Survey Mast",      "Beacon Spire",  "Eye Stalk",      "Seer Pillar",     "Oracle Spire"},
    {"Supply Station",        "Cache",           "Rail Depot",       "Water Depot",   "Nectar Gland",   "Relay Node",      "Reliquary"},
    {"Picket Turret",         "Snare Turret",    "Flak Tower",       "Drone Nest",    "Thorn Pod",      "Shard Ward",      "Ward Stone"},
    {"Longbow Battery",       "Ambush Battery",  "Quarry Cannon",    "Storm Lantern", "Acid Mound",     "Focus Array",     "Doom Choir"},
    {"Bastion Gate",          "Shadow Gate",     "Fortress Gate",    "Wayward Gate",  "Membrane Gate",  "Light Gate",      "Echo Gate"},
    {"Null Veil",             "Ghost Screen",    "Static Mast",      "Dust Shroud",   "Spore Veil",     "Silence Prism",   "Veil of Silence"},
}};
// clang-format on

// Special abilities of the scout, line, heavy and capital of each faction (same columns).
constexpr std::array<std::uint8_t, kF> kScoutAbility = {5, 5, 0, 0, 0, 0, 5};
// In these tables 0 means no special ability. Of the line ships, only those of columns 1
// (syndicate) and 6 (synod) have one.
constexpr std::array<std::uint8_t, kF> kLineAbility = {0, 5, 0, 0, 0, 0, 2};
constexpr std::array<std::uint8_t, kF> kHeavyAbility = {1, 3, 3, 2, 4, 1, 4};
constexpr std::array<std::uint8_t, kF> kCapitalAbility = {2, 1, 3, 2, 4, 4, 1};
// Position in this list is the column number used by the ability tables and by the switch in
// apply_faction_changes. The name table and the rows in factions() follow the same order, so a
// faction must be moved in all of them together.
constexpr std::array<std::string_view, kF> kFactionKeys = {
    "compact", "syndicate", "directorate", "kesh", "brood", "lattice", "synod"};

// What the Kesh hub and heavy yard produce: the other arks come from them, not from the builder.
constexpr std::array<std::uint8_t, 8> kKeshHubProduces = {0, 1, 2, 11, 12, 13, 14, 15};
// By the name table these are the Hive Carrier, Storm Carrier, Lantern Ship and Hearth Ark. The
// hub builds category 14, this yard, and the yard builds category 10, the hub, so either can
// replace the other.
constexpr std::array<std::uint8_t, 4> kKeshHeavyYardProduces = {7, 8, 9, 10};

// Shorthand for the weapons that replace a class's own. Cooldown is in seconds, range and splash
// in metres, and a splash of 0 hits the target alone.
WeaponStats single_weapon(std::array<double, 4> mods, double damage, double cooldown, double range,
                         double supply, double splash, std::uint8_t projectile) {
  // Positional, so it depends on the member order of WeaponStats. The literal 1 is the shots per
  // volley, which makes damage per volley equal to damage per shot.
  return WeaponStats{mods, damage, cooldown, range, supply, splash, 1, projectile};
}

// A Kesh platform that flies: the arks of the Drift.
void make_ark(UnitClass& c, double speed, double turn, double radius, const char* description) {
  // Radius has to be given because a fixed platform takes its size from the slot width, which a
  // flying one does not have. Cost, hull, weapons and the buildable list are left as the class has
  // them.
  c.mobile = true;
  c.speed = speed;
  c.seconds_to_full_speed = 4;
  c.turn = turn;
  c.radius = radius;
  c.description = description;
}

// Like the other change functions, this edits the class in place. The factors apply to whatever
// value is there, so running it twice on one copy would compound them: 1.3 would become 1.69. Each
// faction needs its own fresh copy.
void compact_changes(UnitClass& c) {
  switch (static_cast<UnitCategory>(c.category)) {
    case UnitCategory::Supply:
      // Separate from the resupply multiplier of 1.5 in the faction record, which is not applied
      // here.
      c.resupply_per_second *= 1.3;
      break;
    case UnitCategory::Gate:
      c.hull *= 2;
      break;
    default:
      break;
  }
}

// The scout's factor of 1.2 is kept apart from the record's own speed multiplier of 1.25, so
// tuning either one leaves the other as it is.
void syndicate_changes(UnitClass& c) {
  switch (static_cast<UnitCategory>(c.category)) {
    case UnitCategory::Scout:
      c.speed *= 1.2;
      break;
    case UnitCategory::Unique:
      // Assigning the list drops every weapon the shared class had. The replacement deals 10
      // damage a second before modifiers and multipliers.
      c.weapons = {single_weapon({0, 0, 0, 0}, 10, 1, 2500, 2, 0, 1)};
      c.description = "Fast raider tuned to kill harvesters and tenders.";
      break;
    default:
      break;
  }
}

void directorate_changes(UnitClass& c) {
  switch (static_cast<UnitCategory>(c.category)) {
    case UnitCategory::HeavyDefense:
      // Only the first weapon gains range. The check matters because indexing an empty list is
      // undefined behaviour.
      if (!c.weapons.empty()) c.weapons[0].range *= 1.3;
      break;
    case UnitCategory::Gate:
      c.hull *= 2.5;
      // Replaces the gate's weapon list with a single gun that uses no supply per volley, so its
      // firing does not draw on a store.
      c.weapons = {single_weapon({0, 0, 0, 0}, 25, 1, 3500, 0, 0, 1)};
      break;
    case UnitCategory::Unique:
      // 80 damage every 5 seconds is 16 a second before modifiers, spread over a 700 metre splash.
      c.weapons = {single_weapon({0.3, 0.2, 0.1, -0.1}, 80, 5, 7000, 30, 700, 3)};
      c.description = "Artillery: huge range, slow refire.";
      break;
    default:
      break;
  }
}

// Two sorts of change: the heavy and capital become drone carriers, and six base platforms, from
// hub to tech lab, become ships through make_ark. Other platforms, such as turrets and the gate,
// reach the default and stay fixed as the class has them.
void kesh_changes(UnitClass& c) {
  switch (static_cast<UnitCategory>(c.category)) {
    case UnitCategory::Heavy:
      c.drone_count = 4;
      // Keeps the first weapon and drops the rest. Taking the minimum with the current size stops
      // resize from giving an unarmed class a default weapon with zero damage.
      c.weapons.resize(std::min<std::size_t>(c.weapons.size(), 1));
      c.description =
          "Hive carrier: keeps four Wasp drones patrolling around it; they attack anything that "
          "comes near.";
      break;
    case UnitCategory::Capital:
      // Assigned outright, not scaled, so the result does not depend on whether the shared capital
      // class resupplies at all.
      c.resupply_per_second = 6;
      c.resupply_radius = 3000;
      c.drone_count = 6;
      c.weapons.resize(std::min<std::size_t>(c.weapons.size(), 1));
      c.description =
          "Carrier ark: keeps six Wasp drones in the air and resupplies the fleet around it.";
      break;
    case UnitCategory::Hub:
      // The slowest and widest of the six arks. This call sets movement, size and text only; the
      // list of what the hub builds comes from production_override.
      make_ark(c, 260, 30, 520,
               "The clan's home ship and the heart of the Drift. It flies, builds the other "
               "ark-ships, supplies the system it is in, and gleans ore, gas and crew from a "
               "planet it hovers over (hold it still within reach of one).");
      break;
    case UnitCategory::Refinery:
      make_ark(c, 420, 30, 300,
               "A gleaning barge. It strip-mines the planet it hovers over, half again as fast as "
               "a refinery, until the planet runs dry. Harvesters also unload here (+20%).");
      break;
    case UnitCategory::Habitat:
      make_ark(c, 420, 30, 260,
               "Kin ship. Hover it over a living world to take on crew, half again as fast as a "
               "habitat.");
      break;
    case UnitCategory::LightYard:
      make_ark(c, 360, 30, 320,
               "Skiff mother. A flying shipyard for skiffs, outriders, tenders and boarders.");
      break;
    // As with the hub, the ships named in this text come from production_override, so the text and
    // kKeshHeavyYardProduces must be kept in step.
    case UnitCategory::HeavyYard:
      make_ark(c, 300, 30, 420,
               "Keel ark. A flying dock that builds carriers, the Lantern Ship, and new Hearth "
               "Arks.");
      break;
    case UnitCategory::TechLab:
      make_ark(c, 360, 30, 280,
               "The elders' archive ship. Researches upgrades while it travels with the Drift.");
      break;
    default:
      break;
  }
}

// Light and line ships get a fixed command cost of 1 but keep their build time, while the other
// ships listed build faster. Platforms fall to the default and gain neither.
void brood_changes(UnitClass& c) {
  switch (static_cast<UnitCategory>(c.category)) {
    case UnitCategory::Light:
    case UnitCategory::Line:
      c.command = 1;
      break;
    case UnitCategory::Builder:
    case UnitCategory::Harvester:
    case UnitCategory::Supply:
    case UnitCategory::Scout:
    case UnitCategory::Capture:
    case UnitCategory::Heavy:
    case UnitCategory::Capital:
    case UnitCategory::Unique:
      // A class that takes 40 seconds takes 30 for the Brood.
      c.build_seconds *= 0.75;
      break;
    default:
      break;
  }
}

// The beam is a weapon with a very short cooldown: 30 damage every 0.5 seconds is 60 a second
// before modifiers, at a cost of 12 supply a second.
void lattice_changes(UnitClass& c) {
  if (c.category == UnitCategory::Unique) {
    c.weapons = {single_weapon({0.3, 0.2, 0.1, -0.1}, 30, 0.5, 3000, 6, 0, 0)};
    c.description = "Sustained cutting beam.";
  }
}

// The opposite trade to the Lattice beam: 45 damage every 4 seconds is only 11.25 a second on one
// target, but the splash reaches 1200 metres.
void synod_changes(UnitClass& c) {
  if (c.category == UnitCategory::Unique) {
    c.weapons = {single_weapon({0, 0, 0, 0}, 45, 4, 3500, 30, 1200, 0)};
    c.description = "Psionic echo that hits every enemy around the target.";
  }
}

// The column of a faction key in the name and ability tables, or kF for an unknown key.
std::size_t column(std::string_view key) {
  // A linear search is enough for seven keys. The match is exact, including case.
  for (std::size_t i = 0; i < kF; ++i) {
    if (kFactionKeys[i] == key) return i;
  }
  // One past the last column, so it must never be used as an index. ability_for tests for it, and
  // the switch in apply_faction_changes sends it to the default.
  return kF;
}

}  // namespace

// Builds the records in three passes: numbers and colours, then descriptions, then unit names. The
// later passes address records by index, so they rely on the order of the push_back calls.
std::vector<Faction> factions() {
  std::vector<Faction> out;
  out.reserve(kF);
  // clang-format off
  //                  key            name                  style         ore   gas   crew  hull  speed shield dmg   range supply resup colour               projectile
  out.push_back(faction("compact",     "Meridian Compact",   "naval",      1,    1,    1,    1.05, 1,    0,     1.05, 1,    1,     1.5,  {0.35f, 0.55f, 0.95f}, kNoProjectileOverride));
  // The shield bonus of -0.05 is taken from a fraction: a ship absorbing 0.20 would absorb 0.15.
  out.push_back(faction("syndicate",   "Gloam Syndicate",    "sleek",      0.75, 0.9,  0.8,  0.9,  1.25, -0.05, 1,    1,    0.8,   1,    {0.75f, 0.3f, 0.85f},  2));
  out.push_back(faction("directorate", "Basalt Directorate", "industrial", 1.2,  0.85, 0.9,  1.05, 0.75, 0,     1,    1.1,  1.2,   1.2,  {0.85f, 0.6f, 0.3f},   kNoProjectileOverride));
  out.push_back(faction("kesh",        "Kesh Drift",         "ark",        1,    1,    1,    1.1,  0.95, 0,     1.1,  1.1,  1.1,   1.1,  {0.35f, 0.85f, 0.75f}, 4));
  out.push_back(faction("brood",       "Vrell Brood",        "organic",    0.65, 0.6,  1,    0.9,  1.1,  -0.1,  1,    0.9,  1.3,   1,    {0.55f, 0.85f, 0.25f}, 3));
  // An override of 0 is a real projectile kind, not "none". Keeping each weapon's own projectile
  // takes kNoProjectileOverride, which is 255.
  out.push_back(faction("lattice",     "Halcyon Lattice",    "crystal",    0.9,  1.45, 0.75, 0.82, 1.15, 0.08,  0.95, 1.05, 0.9,   1,    {0.4f, 0.85f, 1.0f},   0));
  out.push_back(faction("synod",       "Synod of Echoes",    "spire",      0.9,  1.1,  1.2,  0.9,  1,    0.05,  1.08, 1,    0.9,   1,    {0.95f, 0.45f, 0.4f},  0));
  // clang-format on

  out[0].description = "A united navy: balanced fleets, the best resupply, hardened gates.";
  out[1].description = "Smugglers. Fast, fragile raiders that strike at supply lines.";
  out[2].description =
      "A mining state: slow and armoured, long-range artillery and fortified gates.";
  out[3].description =
      "Nomads who never set foot on a world. Every base is a ship grazing planets from above "
      "while carriers fill the sky with drones. They strip a system, then move on.";
  out[4].description = "Alien living swarm: cheap, numerous, crew-hungry. Regrows in seeded space.";
  out[5].description =
      "Alien crystalline minds: few expensive hulls, strong shields, beam weapons.";
  out[6].description = "People changed by Lattice contact. Psionic ships, powerful but fragile.";

  // The table is written with a row per category, while each record wants a list per faction, so
  // the indices swap: out[3].unit_names[10] is kUnitNames[10][3], "Hearth Ark". The drone,
  // category 22, lies outside the table and gets no name here.
  for (std::size_t f = 0; f < kF; ++f) {
    for (std::size_t cat = 0; cat < kNamedCategories; ++cat)
      out[f].unit_names[cat] = kUnitNames[cat][f];
  }
  return out;
}

// Dispatches on the key, not on the faction's index, so a record still gets its own changes if it
// is held in a different order. The case numbers are positions in kFactionKeys.
void apply_faction_changes(const Faction& f, UnitClass& c) {
  switch (column(f.key)) {
    case 0:
      compact_changes(c);
      break;
    case 1:
      syndicate_changes(c);
      break;
    case 2:
      directorate_changes(c);
      break;
    case 3:
      kesh_changes(c);
      break;
    case 4:
      brood_changes(c);
      break;
    case 5:
      lattice_changes(c);
      break;
    case 6:
      synod_changes(c);
      break;
    default:
      break;  // a faction of no table: the classes as they are
  }
}

std::uint8_t ability_for(const Faction& f, std::uint8_t category) {
  const std::size_t col = column(f.key);
  // Must come before the lookups: an unknown key gives column 7, one past the end of each
  // seven-entry table.
  if (col >= kF) return 0;
  switch (static_cast<UnitCategory>(category)) {
    case UnitCategory::Scout:
      return kScoutAbility[col];
    case UnitCategory::Line:
      return kLineAbility[col];
    case UnitCategory::Heavy:
      return kHeavyAbility[col];
    case UnitCategory::Capital:
      return kCapitalAbility[col];
    default:
      return 0;
  }
}

// The spans view constant arrays with static lifetime, so they stay valid after the call. Since an
// empty span means "keep the class's list", this function cannot express a unit that produces
// nothing.
std::span<const std::uint8_t> production_override(const Faction& f, std::uint8_t category) {
  if (f.key != "kesh") return {};
  // The list holds the builder, harvester, tender and the five other arks. Categories 3 to 6 are
  // in neither Kesh list; the light yard has no override and keeps its class's list.
  if (category == UnitCategory::Hub) return kKeshHubProduces;
  if (category == UnitCategory::HeavyYard) return kKeshHeavyYardProduces;
  return {};
}

}  // namespace qv::data

// scale: how the cost of a tick grows with the number of entities, spread out and crowded.
//
// Usage: scale [--ticks T] [--repeat R] [--skirmish-ticks S] [--window W] [--only K] [--size N]
//   K: 0 every part (default), 1 spread worlds, 2 dense clusters, 3 the skirmish
//   N: only worlds of N entities (any number; default: the standard sizes)
//
// Spread worlds hold 500 entities in every system (500 entities: one system, 8,000: sixteen), all
// in a disc of the same size whatever the system's own size, so the crowding around each unit stays
// the same as the world grows and the cost per entity should too. A map has at most sixteen
// systems, so past 8,000 the sixteen hold more each and the crowding grows. Dense worlds pack the
// same numbers into 8 clusters, one per system, where two fleets meet head on. Both mix warships
// of every faction with harvesters and platforms. Every case says what it built (the systems in
// use of the map's, the most entities one of them holds) and runs T ticks after a short warm-up,
// R times from the same start, and prints the fastest run as microseconds per tick and per live
// entity per tick. The last part plays a real 8-player, 16-system skirmish and prints the rate of
// every window of W ticks.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "cli.h"
#include "skirmish_world.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr int kPlayers = 8;
constexpr std::uint32_t kPerSpreadSystem = 500;
// Spread entities lie within this many metres of their star: inside the smallest system a map
// draws (16 km, less the 2.5 km its edge keeps clear), so every system holds them equally densely.
constexpr std::int64_t kSpreadDisc = 13500;
constexpr std::uint32_t kClusters = 8;
constexpr std::uint32_t kWarmupTicks = 20;
constexpr std::uint8_t kWarships[] = {4, 5, 7, 4, 5, 8};  // light, line, heavy, capital

using Clock = std::chrono::steady_clock;

qv::Fixed metres(std::int64_t m) { return qv::Fixed::from_int(m); }

qv::World empty_world(std::uint32_t systems) {
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::PlayerSetup> players;
  for (int i = 0; i < kPlayers; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    players.push_back({"P" + std::to_string(i), true, static_cast<std::uint8_t>(i % 7), n});
  }
  qv::WorldRules rules;
  rules.seed = 5;
  return qv::World::from_map(defs, qv::map::generate(5, kPlayers, systems), players, rules);
}

// What the k-th entity of a case is: mostly warships, one in eight a harvester, one in sixteen a
// platform (a hub, a refinery or a turret).
std::uint16_t def_of_kind(const qv::World& w, std::uint8_t owner, std::uint32_t k) {
  const std::uint8_t faction = w.players[owner].faction;
  std::uint8_t category = kWarships[k % std::size(kWarships)];
  switch (k % 16) {
    case 0: category = k % 48 == 0 ? 10 : k % 48 == 16 ? 11 : 18; break;
    case 5:
    case 11: category = 1; break;
    default: break;
  }
  auto def = w.defs->def_for(faction, category);
  if (!def) def = w.defs->def_for(faction, std::uint8_t{4});
  return def.value_or(0);
}

bool is_warship(const qv::World& w, std::uint16_t def) {
  const std::uint8_t c = w.defs->unit(def).category;
  return c >= 4 && c <= 8;
}

qv::EntityId put(qv::World& w, std::uint16_t def, std::uint8_t owner, std::uint16_t system,
                 qv::Vec2 at) {
  const qv::EntityId id = w.spawn(def, owner, system, at.x, at.y);
  if (w.defs->unit(def).category == 1) w.assign_harvester(id);
  return id;
}

// Entities scattered evenly over every system, warships cruising across it.
qv::World spread_world(std::uint32_t entities) {
  const std::uint32_t systems =
      std::clamp<std::uint32_t>(entities / kPerSpreadSystem, 1, qv::map::kMaxSystems);
  qv::World w = empty_world(systems);
  qv::Pcg32 rng = qv::Pcg32::from_seed(entities);
  const auto point_in = [&]() {
    const std::int64_t r = kSpreadDisc;
    for (;;) {
      const qv::Vec2 p{metres(static_cast<std::int64_t>(rng.below(2 * r)) - r),
                       metres(static_cast<std::int64_t>(rng.below(2 * r)) - r)};
      if (p.length() < metres(r) && p.length() > metres(3000)) return p;
    }
  };
  for (std::uint32_t k = 0; k < entities; ++k) {
    const auto owner = static_cast<std::uint8_t>(k % kPlayers);
    const auto system = static_cast<std::uint16_t>((k / kPlayers) % systems);
    // Counted within its system, so every system gets the same mix of kinds.
    const std::uint16_t def = def_of_kind(w, owner, k / (kPlayers * systems));
    const qv::EntityId id = put(w, def, owner, system, point_in());
    if (is_warship(w, def)) {
      const qv::Vec2 to = point_in();
      w.apply({{id}, qv::cmd::Move{false, false, system, to.x, to.y}, owner});
    }
  }
  w.update_command_points();
  w.update_supply();
  return w;
}

// Eight clusters, one per system: two fleets packed 100 m apart meet head on, with their
// harvesters and platforms behind them.
qv::World dense_world(std::uint32_t entities) {
  qv::World w = empty_world(kClusters);
  const std::uint32_t per_cluster = entities / kClusters;
  for (std::uint32_t c = 0; c < kClusters; ++c) {
    const auto system = static_cast<std::uint16_t>(c);
    const qv::Vec2 centre{metres(8000), metres(0)};
    for (int side = 0; side < 2; ++side) {
      const auto owner = static_cast<std::uint8_t>((2 * c + side) % kPlayers);
      const qv::Vec2 camp = centre + qv::Vec2{metres(side == 0 ? -1500 : 1500), metres(0)};
      std::vector<qv::EntityId> fleet;
      for (std::uint32_t k = 0; k < per_cluster / 2; ++k) {
        const std::uint16_t def = def_of_kind(w, owner, k);
        const qv::Vec2 at = camp + qv::defs::ring_offset(k, metres(100));
        const qv::EntityId id = put(w, def, owner, system, at);
        if (is_warship(w, def)) fleet.push_back(id);
      }
      w.apply({fleet, qv::cmd::Move{true, false, system, centre.x, centre.y}, owner});
    }
  }
  w.update_command_points();
  w.update_supply();
  return w;
}

std::size_t live(const qv::World& w) {
  return static_cast<std::size_t>(std::count_if(w.entities.begin(), w.entities.end(),
                                                [](const qv::Entity& e) { return e.alive; }));
}

// What a case built: "in U of M systems, up to P a system", or none when an entity stands in a
// system the map does not have (a world no game could hold measures nothing).
std::optional<std::string> built(const qv::World& w) {
  std::vector<std::size_t> in_system(w.map.systems.size(), 0);
  for (const qv::Entity& e : w.entities) {
    if (!e.alive) continue;
    if (e.system >= in_system.size()) return std::nullopt;
    ++in_system[e.system];
  }
  const auto used = std::count_if(in_system.begin(), in_system.end(), [](std::size_t n) { return n > 0; });
  return fmt::format("in {:>2} of {:>2} systems, up to {:>4} a system", used, in_system.size(),
                     *std::max_element(in_system.begin(), in_system.end()));
}

struct Figures {
  double us_per_tick = 0;
  double us_per_entity = 0;
  double live_at_start = 0;
  double live_at_end = 0;
};

Figures measure(const qv::World& start, std::uint64_t ticks, std::uint64_t repeat) {
  Figures best;
  for (std::uint64_t r = 0; r < repeat; ++r) {
    qv::World w = start;
    for (std::uint32_t t = 0; t < kWarmupTicks; ++t) w.tick_once({});
    double entity_ticks = 0;
    double seconds = 0;
    const std::size_t before = live(w);
    for (std::uint64_t t = 0; t < ticks; ++t) {
      entity_ticks += static_cast<double>(live(w));
      const auto t0 = Clock::now();
      w.tick_once({});
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const Figures f{seconds * 1e6 / static_cast<double>(ticks), seconds * 1e6 / entity_ticks,
                    static_cast<double>(before), static_cast<double>(live(w))};
    if (r == 0 || f.us_per_tick < best.us_per_tick) best = f;
  }
  return best;
}

// False when a world could not be measured (said on stderr).
bool run_cases(const char* name, qv::World (*make)(std::uint32_t),
               std::vector<std::uint32_t> sizes, std::uint64_t only_size, std::uint64_t ticks,
               std::uint64_t repeat) {
  if (only_size != 0) sizes.assign(1, static_cast<std::uint32_t>(only_size));
  for (const std::uint32_t n : sizes) {
    const qv::World start = make(n);
    const std::optional<std::string> what = built(start);
    if (!what) {
      fmt::print(stderr, "scale: the {} world of {} entities puts some in a system its map lacks\n", name, n);
      return false;
    }
    const Figures f = measure(start, ticks, repeat);
    fmt::print("{:<7} {:>5} entities {}  {:>9.1f} us/tick  {:>6.3f} us/entity/tick  live {:.0f} -> {:.0f}\n",
               name, n, *what, f.us_per_tick, f.us_per_entity, f.live_at_start, f.live_at_end);
    std::fflush(stdout);
  }
  return true;
}

void run_skirmish(std::uint64_t ticks, std::uint64_t window) {
  qv::World w = qv::tools::skirmish_world(1, kPlayers, 16);
  for (int i = 0; i < kPlayers; ++i) {
    qv::AiController c;
    c.personality = 3;
    c.player = static_cast<std::uint8_t>(i);
    w.ai.push_back(c);
  }
  double total = 0;
  for (std::uint64_t from = 0; from < ticks; from += window) {
    const std::uint64_t n = std::min(window, ticks - from);
    double entity_ticks = 0;
    double seconds = 0;
    for (std::uint64_t t = 0; t < n; ++t) {
      entity_ticks += static_cast<double>(live(w));
      const auto t0 = Clock::now();
      w.tick_once({});
      seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    total += seconds;
    fmt::print("skirmish ticks {:>6}-{:<6} {:>8.0f} ticks/s  {:>6.1f} live  {:>6.3f} us/entity/tick\n",
               from + 1, from + n, static_cast<double>(n) / seconds, entity_ticks / static_cast<double>(n),
               seconds * 1e6 / entity_ticks);
    std::fflush(stdout);
  }
  fmt::print("skirmish all {} ticks {:.0f} ticks/s\n", ticks, static_cast<double>(ticks) / total);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t ticks = 200;
  std::uint64_t repeat = 3;
  std::uint64_t skirmish_ticks = 36000;
  std::uint64_t window = 3600;
  std::uint64_t only = 0;
  std::uint64_t size = 0;
  const qv::cli::NumberFlag flags[] = {
      {"--ticks", 100'000, &ticks},
      {"--repeat", 100, &repeat},
      {"--skirmish-ticks", 10'000'000, &skirmish_ticks},
      {"--window", 10'000'000, &window},
      {"--only", 3, &only},
      {"--size", 100'000, &size},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || ticks == 0 || repeat == 0 || window == 0) {
    std::fputs("usage: scale [--ticks T] [--repeat R] [--skirmish-ticks S] [--window W] "
               "[--only 0|1 spread|2 dense|3 skirmish] [--size N]\n",
               stderr);
    return 2;
  }
  if ((only == 0 || only == 1) &&
      !run_cases("spread", spread_world, {500, 1000, 2000, 4000, 8000}, size, ticks, repeat)) {
    return 1;
  }
  if ((only == 0 || only == 2) &&
      !run_cases("dense", dense_world, {500, 1000, 2000, 4000, 4400, 8000}, size, ticks, repeat)) {
    return 1;
  }
  if (only == 0 || only == 3) run_skirmish(skirmish_ticks, window);
  return 0;
}

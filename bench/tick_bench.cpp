// The cost of one tick of a busy world: 8 players, 1,000 warships fighting over two systems.
#include <benchmark/benchmark.h>

#include <memory>

#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr int kPlayers = 8;
constexpr int kShipsPerPlayer = 125;

// Every player's fleet starts on a ring around the middle of system 0 or 1 and attack-moves to it;
// each player also keeps a hub and a builder, so nobody is eliminated before the fleets meet.
qv::World busy_world() {
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::PlayerSetup> players;
  for (int i = 0; i < kPlayers; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    players.push_back({"P" + std::to_string(i), true, static_cast<std::uint8_t>(i % 7), n});
  }
  qv::WorldRules rules;
  rules.seed = 11;
  qv::World w = qv::World::from_map(defs, qv::map::generate(11, kPlayers, 2), players, rules);
  w.spawn_start_bases();
  const std::uint8_t warships[] = {4, 5, 7, 4, 5};  // light, line, heavy
  for (int p = 0; p < kPlayers; ++p) {
    const auto owner = static_cast<std::uint8_t>(p);
    const auto system = static_cast<std::uint16_t>(p % 2);
    const qv::Angle16 bearing = qv::fixed::angle_fraction(p / 2, kPlayers / 2);
    const qv::Vec2 centre = qv::fixed::polar(bearing, qv::Fixed::from_int(6000));
    std::vector<qv::EntityId> fleet;
    for (int k = 0; k < kShipsPerPlayer; ++k) {
      const auto def = w.defs->def_for(w.players[owner].faction, warships[k % 5]);
      if (!def) continue;
      const qv::Vec2 at = centre + qv::defs::ring_offset(static_cast<std::uint32_t>(k), qv::Fixed::from_int(120));
      fleet.push_back(w.spawn(*def, owner, system, at.x, at.y));
    }
    w.apply({fleet, qv::cmd::Move{true, false, system, qv::Fixed::zero(), qv::Fixed::zero()}, owner});
  }
  w.update_command_points();
  return w;
}

void BM_BusyTick(benchmark::State& state) {
  const qv::World start = busy_world();
  qv::World w = start;
  std::size_t alive = 0;
  for (auto _ : state) {
    if (w.tick >= 2000) {  // keep measuring a battle, not its aftermath
      state.PauseTiming();
      w = start;
      state.ResumeTiming();
    }
    w.tick_once({});
    benchmark::DoNotOptimize(w.events.data());
  }
  for (const qv::Entity& e : w.entities) alive += e.alive ? 1 : 0;
  const double entities = static_cast<double>(start.entities.size());
  state.counters["entities"] = entities;
  state.counters["alive_at_end"] = static_cast<double>(alive);
  state.counters["us_per_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ns_per_entity"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * entities * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyTick)->Unit(benchmark::kMicrosecond);

}  // namespace

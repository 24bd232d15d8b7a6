// replay_ff: how long loading a long saved game takes, i.e. re-running its command log.
//
// Usage: replay_ff [--players P (2..8, default 8)] [--systems S (default 4)] [--seed N]
//                  [--ticks T (default 36000)]
// Plays a match once while logging the commands of a scripted player 0 (every other seat is a
// rule-based computer player inside the world), then builds the world afresh and re-runs it from
// the log alone, the way a saved game is fast-forwarded on loading. Prints the seconds of the
// re-run and whether both runs ended on the same state hash. Exit code 1 on a mismatch.
#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: replay_ff [--players P (2..8)] [--systems S (1..16)] [--seed N] [--ticks T]\n";

struct Entry {
  std::uint64_t tick = 0;
  std::vector<qv::Command> commands;
};

qv::World build_world(std::uint64_t seed, std::uint32_t players, std::uint32_t systems) {
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::PlayerSetup> setup;
  for (std::uint32_t i = 0; i < players; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    setup.push_back({i == 0 ? "You" : "Computer " + std::to_string(i), i != 0,
                     static_cast<std::uint8_t>(i % 7), n});
  }
  qv::WorldRules rules;
  rules.seed = seed;
  qv::World w = qv::World::from_map(defs, qv::map::generate(seed, players, systems), setup, rules);
  w.spawn_start_bases();
  w.ai.clear();
  for (std::uint32_t i = 1; i < players; ++i) {
    qv::AiController c;
    c.personality = static_cast<std::uint8_t>(i % 5);
    c.player = static_cast<std::uint8_t>(i);
    w.ai.push_back(c);
  }
  return w;
}

std::vector<qv::EntityId> own(const qv::World& w, bool (*pick)(qv::UnitCategory)) {
  std::vector<qv::EntityId> ids;
  for (const qv::Entity& e : w.entities) {
    if (e.alive && e.owner == 0 && pick(static_cast<qv::UnitCategory>(w.def_of(e).category)))
      ids.push_back(e.id);
  }
  return ids;
}

// The fleet the script sends about: the warships and the capture ships with them.
bool fleet_ship(qv::UnitCategory c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return qv::unit_category::is_warship(byte) || c == qv::UnitCategory::Capture;
}
bool is_producer(qv::UnitCategory c) {
  return c == qv::UnitCategory::Hub || c == qv::UnitCategory::LightYard ||
         c == qv::UnitCategory::HeavyYard;
}
bool is_harvester(qv::UnitCategory c) { return c == qv::UnitCategory::Harvester; }

// Player 0's orders at `tick`: about as busy as a player who keeps producing, harvesting and
// sending fleets, with an order list every few seconds.
std::vector<qv::Command> script(const qv::World& w, std::uint64_t tick) {
  std::vector<qv::Command> out;
  if (tick % 400 == 1) {
    for (const qv::EntityId h : own(w, is_harvester)) {
      if (const auto t = w.choose_harvest_body(h))
        out.push_back({{h}, qv::cmd::Harvest{t->system, t->field, t->index}, 0});
    }
  }
  if (tick % 60 == 7) {
    const auto producers = own(w, is_producer);
    const auto def = w.defs->def_for(w.players[0].faction, static_cast<std::uint8_t>(4 + tick % 3));
    if (!producers.empty() && def) out.push_back({producers, qv::cmd::Queue{*def}, 0});
  }
  if (tick % 900 == 450) {
    for (const qv::Entity& e : w.entities) {
      if (!e.alive || w.allied(0, e.owner)) continue;
      out.push_back(
          {own(w, fleet_ship), qv::cmd::Move{true, false, e.system, e.pos.x, e.pos.y}, 0});
      break;
    }
  }
  if (tick % 25 == 3) {
    const auto ships = own(w, fleet_ship);
    if (!ships.empty())
      out.push_back({{ships[tick % ships.size()]},
                     qv::cmd::SetStance{static_cast<std::uint8_t>(tick % 3)},
                     0});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t players = 8;
  std::uint64_t systems = 4;
  std::uint64_t seed = 7;
  std::uint64_t ticks = 36000;
  const qv::cli::NumberFlag flags[] = {
      {"--players", qv::kMaxPlayers, &players},
      {"--systems", 16, &systems},
      {"--seed", UINT64_MAX, &seed},
      {"--ticks", 10'000'000, &ticks},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || players < 2 || systems < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto p = static_cast<std::uint32_t>(players);
  const auto s = static_cast<std::uint32_t>(systems);

  // The match as played: commands are logged before the tick that applies them.
  qv::World played = build_world(seed, p, s);
  std::vector<Entry> log;
  std::size_t commands = 0;
  while (played.tick < ticks) {
    auto list = script(played, played.tick);
    if (!list.empty()) {
      commands += list.size();
      log.push_back({played.tick, list});
    }
    played.tick_once(list);
  }

  // The load: a fresh world and the log alone.
  const auto start = std::chrono::steady_clock::now();
  qv::World loaded = build_world(seed, p, s);
  const std::vector<qv::Command> none;
  std::size_t next = 0;
  while (loaded.tick < ticks) {
    while (next < log.size() && log[next].tick < loaded.tick) ++next;
    const bool due = next < log.size() && log[next].tick == loaded.tick;
    loaded.tick_once(due ? log[next].commands : none);
    loaded.events.clear();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const bool same = loaded.state_hash() == played.state_hash();
  std::size_t alive = 0;
  for (const qv::Entity& e : loaded.entities) alive += e.alive ? 1 : 0;
  fmt::print("log {} entries, {} commands; {} entities alive at the end\n", log.size(), commands,
             alive);
  fmt::print("fast-forward {} ticks: {:.2f} s ({:.0f} ticks per second)\n", ticks, seconds,
             seconds > 0 ? static_cast<double>(ticks) / seconds : 0.0);
  fmt::print("state hash {:016x} {}\n", loaded.state_hash(),
             same ? "matches the played match" : "DIFFERS");
  return same ? 0 : 1;
}

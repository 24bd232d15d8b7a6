// simdump: runs a headless skirmish and prints the state hash every few ticks.
//
// Two runs, and the normal and sanitizer builds, must print identical lines; a difference is a
// desynchronisation that a multiplayer game or a replay would hit.
#include <algorithm>
#include <array>
#include <variant>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli.h"
#include "skirmish_world.h"
#include "qv_data/data.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: simdump [--seed N] [--players P (1..8, default 2)] [--systems S (0..255, default 1)] "
    "[--ticks T (default 2000)] [--every K (1.., default 20)] [--script 0|1]\n";

std::vector<qv::EntityId> own_units(const qv::World& w, std::uint8_t player, qv::UnitCategory c) {
  std::vector<qv::EntityId> ids;
  for (const qv::Entity& e : w.entities) {
    if (e.alive && e.owner == player && w.def_of(e).category == c) ids.push_back(e.id);
  }
  return ids;
}

const qv::Entity* first_enemy(const qv::World& w, std::uint8_t player) {
  for (const qv::Entity& e : w.entities) {
    if (e.alive && !w.allied(player, e.owner)) return &e;
  }
  return nullptr;
}

// A build order for the player's first builder: `category` in the first free run of orbit slots
// of the body nearest its hub.
std::optional<qv::Command> build_near_hub(const qv::World& w, std::uint8_t player,
                                          qv::UnitCategory category) {
  const auto builders = own_units(w, player, qv::UnitCategory::Builder);
  const auto hq = w.hq_position(player);
  const auto def = w.defs->def_for(w.players[player].faction, category);
  if (builders.empty() || !hq || !def) return std::nullopt;
  const auto body = w.nearest_body(hq->system, hq->x, hq->y);
  if (!body) return std::nullopt;
  const auto slot = w.find_free_orbit_slot(hq->system, *body, w.defs->slot_width(*def));
  if (!slot) return std::nullopt;
  const qv::Vec2 at = w.orbit_slot_position(hq->system, *body, *slot, w.defs->slot_width(*def));
  return qv::Command{{builders.front()},
                     qv::cmd::Build{true, *body, *slot, false, *def, hq->system, at.x, at.y},
                     player};
}

// A short game plan for player 0, and harvesting for everyone: exercises moves, attacks, orbit
// builds, harvest orders, research and an orbital strike in one deterministic run.
std::vector<qv::Command> scripted(const qv::World& w, std::uint64_t tick) {
  std::vector<qv::Command> out;
  const auto warships = own_units(w, 0, qv::UnitCategory::Light);
  switch (tick) {
    case 1:
      for (const qv::Player& p : w.players) {
        for (const qv::EntityId h : own_units(w, p.index, qv::UnitCategory::Harvester)) {
          if (const auto t = w.choose_harvest_body(h)) {
            out.push_back({{h}, qv::cmd::Harvest{t->system, t->field, t->index}, p.index});
          }
        }
      }
      break;
    case 2:
      if (auto c = build_near_hub(w, 0, qv::UnitCategory::Refinery)) out.push_back(*c);
      break;
    case 800:
      if (auto c = build_near_hub(w, 0, qv::UnitCategory::TechLab)) out.push_back(*c);
      break;
    case 300:
      if (const qv::Entity* enemy = first_enemy(w, 0)) {
        out.push_back({warships, qv::cmd::Move{true, false, enemy->system, enemy->pos.x, enemy->pos.y}, 0});
      }
      break;
    case 900:
      if (const qv::Entity* enemy = first_enemy(w, 0)) {
        out.push_back({warships, qv::cmd::Attack{false, enemy->id}, 0});
        out.push_back({{}, qv::cmd::Power{0, enemy->system, enemy->pos.x, enemy->pos.y}, 0});
      }
      break;
    case 2400:
      out.push_back({own_units(w, 0, qv::UnitCategory::TechLab), qv::cmd::Research{0}, 0});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 4;
  std::uint64_t players = 2;
  std::uint64_t systems = 1;
  std::uint64_t ticks = 2000;
  std::uint64_t every = 20;
  std::uint64_t script = 0;
  const qv::cli::NumberFlag flags[] = {
      {"--seed", UINT64_MAX, &seed},   {"--players", qv::kMaxPlayers, &players},
      {"--systems", 255, &systems},    {"--ticks", 10'000'000, &ticks},
      {"--every", 10'000'000, &every}, {"--script", 1, &script},
  };
  if (!qv::cli::parse_flags(argc, argv, flags) || players == 0 || every == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  qv::World world = qv::tools::skirmish_world(seed, static_cast<std::uint32_t>(players),
                                              static_cast<std::uint32_t>(systems));
  if (script != 0) world.apply_loadout(0, {}, {{0, 0}}, {});  // an orbital strike to call

  fmt::print("tick {} hash {:016x} entities {}\n", world.tick, world.state_hash(),
             world.entities.size());
  std::array<std::uint64_t, std::variant_size_v<qv::Event>> event_counts{};
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    world.tick_once(script != 0 ? scripted(world, world.tick + 1) : std::vector<qv::Command>{});
    for (const qv::Event& e : world.events) ++event_counts[e.index()];
    if (t % every == 0) {
      const auto alive = std::count_if(world.entities.begin(), world.entities.end(),
                                       [](const qv::Entity& e) { return e.alive; });
      fmt::print("tick {} hash {:016x} alive {}\n", world.tick, world.state_hash(), alive);
    }
  }
  fmt::print("events by kind {}\n", fmt::join(event_counts, " "));
  if (world.outcome) fmt::print("outcome team {}\n", *world.outcome);
  return 0;
}

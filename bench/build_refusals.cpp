// build_refusals: how often computer players ask for platforms where the game will not put them.
//
// Usage: build_refusals [--seeds N (default 24)] [--ticks T (default 24000)] [--jobs J]
//                       [--missions M (default all)]
// Plays N headless skirmishes of rule-based seats, the same N with every seat after the first
// played by the neural player (level Neural, built-in brain, nothing written to disk), and the
// first M missions of the default campaign with nobody at the player's controls, each for T ticks.
// Skirmish n has 2 + n mod 3 players on 2 + n mod 5 systems; seat i plays faction (n + i) mod 7 and
// the rule-based seats personality n mod 4. Prints one line per group of games:
//   - refused: Build commands of computer seats that World::apply turned down ("Can't build
//     there"), the figure that must stay 0;
//   - taken: Build orders given up on arrival because their orbit run had been filled or a gate
//     had gone up beside their gate spot meanwhile;
//   - stacked gates: gates begun within the placement rules' gate spacing of another live gate;
//   - platforms: platforms of computer seats finished, for scale.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "brain_games.h"
#include "cli.h"
#include "qv_brain/weights.h"
#include "qv_data/campaign/campaign.h"
#include "qv_game/session/neural.h"
#include "qv_sim/placement.h"
#include "qv_sim/world.h"

namespace {

constexpr const char* kUsage =
    "usage: build_refusals [--seeds N] [--ticks T] [--jobs J (1..64)] [--missions M]\n";
constexpr std::uint8_t kNeuralLevel = 3;

struct Tally {
  std::uint64_t refused = 0, taken = 0, stacked = 0, platforms = 0;
  void add(const Tally& t) {
    refused += t.refused;
    taken += t.taken;
    stacked += t.stacked;
    platforms += t.platforms;
  }
};

bool computer_seat(const qv::World& w, const std::vector<std::uint8_t>& neural, std::uint8_t p) {
  for (const qv::AiController& c : w.ai) {
    if (c.player == p) return true;
  }
  return std::find(neural.begin(), neural.end(), p) != neural.end();
}

// Counts what the last tick shows: refusals and finished platforms from its events, and gates
// begun next to another gate from the gate sites that appeared.
void count_tick(const qv::World& w, const std::vector<std::uint8_t>& neural,
                std::set<std::uint64_t>& gates_seen, Tally& t) {
  for (const qv::Event& e : w.events) {
    if (const auto* m = std::get_if<qv::event::PlayerMessage>(&e)) {
      if (!computer_seat(w, neural, m->player)) continue;
      if (m->text == "Can't build there") ++t.refused;
      if (m->text == "That orbit slot is taken" || m->text == "That site is taken") ++t.taken;
    } else if (const auto* c = std::get_if<qv::event::ConstructionComplete>(&e)) {
      const qv::Entity* made = w.entity(c->id);
      if (made != nullptr && computer_seat(w, neural, made->owner)) ++t.platforms;
    }
  }
  for (const qv::Entity& g : w.entities) {
    if (!g.alive || w.def_of(g).category != qv::UnitCategory::Gate) continue;
    const std::uint64_t key = (std::uint64_t{g.id.generation} << 32) | g.id.index;
    if (!gates_seen.insert(key).second || g.complete()) continue;  // twins open finished
    for (const qv::Entity& o : w.entities) {
      if (&o != &g && o.alive && o.system == g.system &&
          w.def_of(o).category == qv::UnitCategory::Gate &&
          qv::within(o.pos, g.pos, qv::kGateSpacing)) {
        ++t.stacked;
        break;
      }
    }
  }
}

qv::tools::Lineup skirmish(std::uint64_t n, bool neural) {
  qv::tools::Lineup l;
  l.seed = n;
  l.systems = static_cast<std::uint32_t>(2 + n % 5);
  const std::uint64_t players = 2 + n % 3;
  for (std::uint64_t i = 0; i < players; ++i) {
    qv::tools::LineupSeat s;
    s.faction = static_cast<std::uint8_t>((n + i) % 7);
    s.team = static_cast<std::uint8_t>(i);
    s.personality = static_cast<std::uint8_t>(n % 4);
    s.neural = neural && i > 0;
    s.level = kNeuralLevel;
    l.seats.push_back(s);
  }
  return l;
}

Tally play(const qv::tools::Lineup& l, const qv::Brain& brain, std::uint64_t ticks) {
  qv::World w = qv::tools::lineup_world(l);
  const std::vector<qv::BotSeat> seats = qv::tools::lineup_bot_seats(l, 0);
  std::vector<std::uint8_t> neural_players;
  for (const qv::BotSeat& s : seats) neural_players.push_back(s.slot);
  std::unique_ptr<qv::NeuralAi> ai;
  if (!seats.empty()) {
    ai = std::make_unique<qv::NeuralAi>(qv::bot::new_bots(seats, l.seed),
                                        qv::Brain::fine_tune(brain, brain.policy),
                                        std::filesystem::path{});
    ai->keep_file = true;  // a measurement never touches brain.bin
  }
  Tally t;
  std::set<std::uint64_t> gates_seen;
  while (w.tick < ticks && !w.outcome) {
    const bool bots_play = ai && !ai->finished;
    w.tick_once(bots_play ? ai->decide(w) : std::vector<qv::Command>{});
    if (bots_play && ai->match_decided(w)) ai->finish_game(w);
    count_tick(w, neural_players, gates_seen, t);
  }
  return t;
}

Tally play_mission(const std::shared_ptr<const qv::Defs>& defs, const qv::Mission& m,
                   std::uint64_t ticks) {
  qv::World w = qv::World::from_mission(defs, m, 100);
  Tally t;
  std::set<std::uint64_t> gates_seen;
  while (w.tick < ticks && !w.outcome) {
    w.tick_once({});
    count_tick(w, {}, gates_seen, t);
  }
  return t;
}

void report(std::string_view what, const Tally& t, double seconds) {
  fmt::print("{}: refused {}, taken {}, stacked gates {}, platforms {} ({:.0f} s)\n", what, t.refused,
             t.taken, t.stacked, t.platforms, seconds);
  std::fflush(stdout);
}

template <class Play>
void run(std::string_view what, std::size_t count, std::uint64_t jobs, Play play_one) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Tally> out(count);
  qv::tools::for_each_match(count, jobs, [&](std::size_t i) { out[i] = play_one(i); });
  Tally total;
  for (const Tally& t : out) total.add(t);
  report(what, total,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seeds = 24, ticks = 24000, jobs = 1, missions = UINT32_MAX;
  const qv::cli::NumberFlag flags[] = {{"--seeds", 100'000, &seeds},
                                       {"--ticks", 10'000'000, &ticks},
                                       {"--jobs", 64, &jobs},
                                       {"--missions", UINT32_MAX, &missions}};
  if (!qv::cli::parse_flags(argc, argv, flags) || jobs == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const qv::Brain brain = qv::neural::default_brain();
  for (const bool neural : {false, true}) {
    run(fmt::format("{} skirmishes x {} ticks, {}", seeds, ticks,
                    neural ? "neural seats after the first" : "rule-based seats"),
        seeds, jobs, [&](std::size_t i) { return play(skirmish(i + 1, neural), brain, ticks); });
  }
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::Mission> campaign = qv::campaign::default_campaign();
  if (campaign.size() > missions) campaign.resize(missions);
  run(fmt::format("{} campaign missions x {} ticks", campaign.size(), ticks), campaign.size(), jobs,
      [&](std::size_t i) { return play_mission(defs, campaign[i], ticks); });
  return 0;
}

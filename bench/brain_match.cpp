// brain_match: how well the built-in brain plays, in full-length headless matches.
//
// Usage: brain_match [--seeds N] [--team-seeds N] [--level-seeds N] [--first-seed S] [--ticks T]
//                    [--jobs J] [--brain FILE]
// Match seeds run from S (default 1); another S gives fresh matches, e.g. to choose between images
// without choosing for the seeds they are reported on.
//
// Neural seats play as in a game: through the match's NeuralAi, learning at Hard and Neural,
// anchored to their own starting policy; nothing is written to disk. The brain under test is the
// built-in one, or the image in FILE. It prints, each on its own line:
//   - duels (2 players, 2 systems, factions rotated, seats alternated) at level Neural against the
//     rule-based default personality, for the brain under test and for the untrained brain, with
//     the share of "Nothing" among the neural seat's decisions;
//   - duels of the brain under test against the untrained brain, both at level Neural;
//   - two neural seats against two rule-based ones in teams (4 players);
//   - each level (Easy, Normal, Hard, Neural) of the brain under test against the rule-based player.
// Win rates count decided matches only; undecided ones are listed beside them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "brain_games.h"
#include "cli.h"
#include "qv_brain/weights.h"
#include "qv_game/session/neural.h"
#include "qv_base/safe_file.h"

namespace {

constexpr const char* kUsage =
    "usage: brain_match [--seeds N] [--team-seeds N] [--level-seeds N] [--first-seed S] [--ticks T] "
    "[--jobs J] "
    "[--brain FILE]\n";
constexpr std::uint8_t kDefaultPersonality = 3;
constexpr std::uint8_t kNeural = 3;
constexpr const char* kLevelNames[] = {"Easy", "Normal", "Hard", "Neural"};

struct Outcome {
  bool decided = false;
  bool won = false;  // team 0, where the side under test always plays
  std::uint64_t decisions = 0;  // of brain 0's seats
  std::uint64_t nothing = 0;
};

// Plays a line-up to its end or the tick limit. Neural seats of brain i play through brains[i].
Outcome play(const qv::tools::Lineup& l, const std::vector<const qv::Brain*>& brains,
             std::uint64_t ticks) {
  qv::World w = qv::tools::lineup_world(l);
  std::vector<std::unique_ptr<qv::NeuralAi>> ais;
  for (std::size_t i = 0; i < brains.size(); ++i) {
    const auto seats = qv::tools::lineup_bot_seats(l, static_cast<std::uint8_t>(i));
    if (seats.empty()) {
      ais.push_back(nullptr);
      continue;
    }
    auto ai = std::make_unique<qv::NeuralAi>(qv::bot::new_bots(seats, l.seed),
                                             qv::Brain::fine_tune(*brains[i], brains[i]->policy),
                                             std::filesystem::path{});
    ai->keep_file = true;  // a measurement never touches brain.bin
    ais.push_back(std::move(ai));
  }
  Outcome o;
  std::vector<qv::Command> commands;
  while (w.tick < ticks && !w.outcome) {
    commands.clear();
    for (std::size_t i = 0; i < ais.size(); ++i) {
      qv::NeuralAi* ai = ais[i].get();
      if (ai == nullptr || ai->finished) continue;
      std::vector<std::uint64_t> before;
      for (const qv::Bot& b : ai->bots) before.push_back(b.next_think);
      for (qv::Command& c : ai->decide(w)) commands.push_back(std::move(c));
      if (i != 0) continue;
      for (std::size_t k = 0; k < ai->bots.size(); ++k) {
        if (ai->bots[k].next_think == before[k]) continue;  // no decision this tick
        ++o.decisions;
        o.nothing += ai->bots[k].prev_action == 0 ? 1 : 0;
      }
    }
    w.tick_once(commands);
    for (auto& ai : ais) {
      if (ai && ai->match_decided(w)) ai->finish_game(w);
    }
  }
  o.decided = w.outcome.has_value();
  o.won = w.outcome == std::uint8_t{0};
  return o;
}

struct Tally {
  std::uint64_t won = 0, lost = 0, undecided = 0, decisions = 0, nothing = 0;
  void add(const Outcome& o) {
    if (!o.decided) {
      ++undecided;
    } else if (o.won) {
      ++won;
    } else {
      ++lost;
    }
    decisions += o.decisions;
    nothing += o.nothing;
  }
  double rate() const { return won + lost ? 100.0 * won / static_cast<double>(won + lost) : 0.0; }
  double nothing_share() const { return decisions ? 100.0 * nothing / static_cast<double>(decisions) : 0.0; }
};

// Runs the line-ups over `jobs` threads and adds their outcomes up.
Tally run(const std::vector<qv::tools::Lineup>& lineups, const std::vector<const qv::Brain*>& brains,
          std::uint64_t ticks, std::uint64_t jobs) {
  std::vector<Outcome> out(lineups.size());
  qv::tools::for_each_match(lineups.size(), jobs,
                            [&](std::size_t i) { out[i] = play(lineups[i], brains, ticks); });
  Tally t;
  for (const Outcome& o : out) t.add(o);
  return t;
}

qv::tools::LineupSeat neural_seat(std::uint8_t brain, std::uint8_t level) {
  qv::tools::LineupSeat s;
  s.neural = true;
  s.brain = brain;
  s.level = level;
  return s;
}

// A duel on two systems: the side under test is team 0 and plays player 0 on even seeds and
// player 1 on odd ones; both sides' factions turn with the seed.
qv::tools::Lineup duel(std::uint64_t seed, qv::tools::LineupSeat tested, qv::tools::LineupSeat other) {
  tested.faction = static_cast<std::uint8_t>(seed % 7);
  other.faction = static_cast<std::uint8_t>((seed + 3) % 7);
  tested.team = 0;
  other.team = 1;
  qv::tools::Lineup l;
  l.seed = seed;
  l.systems = 2;
  l.seats = {tested, other};
  if (seed % 2 == 1) std::swap(l.seats[0], l.seats[1]);
  return l;
}

void report(std::string_view what, const Tally& t) {
  if (t.won + t.lost + t.undecided == 0) return;  // a part left out with --...-seeds 0
  fmt::print("{}: won {} lost {} undecided {}, {:.1f}% of decided; \"Nothing\" {:.1f}% of {} decisions\n",
             what, t.won, t.lost, t.undecided, t.rate(), t.nothing_share(), t.decisions);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string brain_path;
  std::vector<char*> numbers{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--brain" && i + 1 < argc) {
      brain_path = argv[++i];
    } else {
      numbers.push_back(argv[i]);
    }
  }
  std::uint64_t seeds = 100, team_seeds = 30, level_seeds = 30, first = 1, ticks = 36000, jobs = 1;
  const qv::cli::NumberFlag flags[] = {
      {"--seeds", 100'000, &seeds},         {"--team-seeds", 100'000, &team_seeds},
      {"--level-seeds", 100'000, &level_seeds}, {"--ticks", 10'000'000, &ticks},
      {"--jobs", 64, &jobs},                {"--first-seed", UINT32_MAX, &first},
  };
  if (!qv::cli::parse_flags(static_cast<int>(numbers.size()), numbers.data(), flags) || jobs == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qv::Brain tested = qv::neural::default_brain();
  if (!brain_path.empty()) {
    auto b = qv::neural::load_brain_file(brain_path);
    if (!b) {
      std::fprintf(stderr, "brain_match: %s is no brain image\n", brain_path.c_str());
      return 1;
    }
    tested = std::move(*b);
  }
  const qv::Brain untrained = qv::Brain::create(1);
  const std::vector<const qv::Brain*> tested_first{&tested, &untrained};
  const std::vector<const qv::Brain*> untrained_first{&untrained, &tested};
  fmt::print("brain: {} ({} games, {} updates); {} ticks per match\n",
             brain_path.empty() ? "built-in" : brain_path, tested.games, tested.updates, ticks);

  qv::tools::LineupSeat rule_based;
  rule_based.personality = kDefaultPersonality;
  std::vector<qv::tools::Lineup> vs_rule, vs_untrained;
  for (std::uint64_t s = first; s < first + seeds; ++s) {
    vs_rule.push_back(duel(s, neural_seat(0, kNeural), rule_based));
    vs_untrained.push_back(duel(s, neural_seat(0, kNeural), neural_seat(1, kNeural)));
  }
  report(fmt::format("trained vs rule-based, {} duels", seeds), run(vs_rule, tested_first, ticks, jobs));
  report(fmt::format("untrained vs rule-based, {} duels", seeds),
         run(vs_rule, untrained_first, ticks, jobs));
  report(fmt::format("trained vs untrained, {} duels", seeds), run(vs_untrained, tested_first, ticks, jobs));

  std::vector<qv::tools::Lineup> teams;
  for (std::uint64_t s = first; s < first + team_seeds; ++s) {
    qv::tools::Lineup l;
    l.seed = s;
    l.systems = 2;
    for (std::uint8_t k = 0; k < 4; ++k) {
      qv::tools::LineupSeat seat = k % 2 == 0 ? neural_seat(0, kNeural) : rule_based;
      seat.team = k % 2;
      seat.faction = static_cast<std::uint8_t>((s + k) % 7);
      l.seats.push_back(seat);
    }
    teams.push_back(l);
  }
  report(fmt::format("2 trained vs 2 rule-based in teams, {} matches", team_seeds),
         run(teams, tested_first, ticks, jobs));

  for (std::uint8_t level = 0; level < 4; ++level) {
    std::vector<qv::tools::Lineup> lineups;
    for (std::uint64_t s = first; s < first + level_seeds; ++s) lineups.push_back(duel(s, neural_seat(0, level), rule_based));
    report(fmt::format("level {} vs rule-based, {} duels", kLevelNames[level], level_seeds),
           run(lineups, tested_first, ticks, jobs));
  }
  return 0;
}

// train_brain: teaches the neural computer player's built-in brain by playing headless matches.
//
// Usage: train_brain --games N --jobs J --out FILE [--seed S] [--ticks T] [--batch B]
//
// Starting from the untrained seed-1 brain with the learning settings of a new brain, it plays
// matches of 2 to 4 players on 1 to 4 systems with every faction: its own seats at level Neural
// against the rule-based personalities and against earlier snapshots of itself. Matches are played
// in batches of B (default 8) over J threads, each batch with the brain as it stood when the batch
// began; the batch's experience is then merged in game order and learned from (advantages per
// trajectory, normalised over the batch, one optimiser step per slice of steps). The result depends
// only on the seed, the batch size and the tick limit, not on the thread count.
//
// FILE is replaced after every batch, FILE.<games> keeps the brain every 1024 games (the same
// image a run of that many games ends with, the batch size dividing it), and FILE.best keeps the
// brain with the best win rate against the rule-based seats over the last 100 such matches. All
// carry the counters the shipped image is labelled with (968 games, 5784 updates); the real
// figures are printed with the progress. FILE must be a regular file or not exist yet; a save
// that fails stops the run with the reason and exit status 1.
//
// These settings learn fast and then, past some thousands of games, can fall apart (see
// src/qv_brain/builtin_brain.txt): measure the kept images with bench/brain_match and pick one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "brain_games.h"
#include "cli.h"
#include "qv_brain/nn.h"
#include "qv_base/safe_file.h"

namespace {

constexpr const char* kUsage =
    "usage: train_brain --games N --jobs J (1..64) --out FILE [--seed S] [--ticks T] "
    "[--batch B (1..256)]\n";

// The counters of the shipped image: the menu's figure for how much the built-in brain has played.
constexpr std::uint32_t kShippedGames = 968;
constexpr std::uint32_t kShippedUpdates = 5784;
// The untrained brain training starts from, and the first of the opponent snapshots.
constexpr std::uint64_t kStartSeed = 1;
// Steps per optimiser step, after the batch's trajectories are merged.
constexpr std::size_t kSliceSteps = 256;
// A snapshot of the learner joins the opponents every this many games; the pool keeps the
// untrained brain and the latest few.
constexpr std::uint64_t kSnapshotEvery = 400;
constexpr std::size_t kMaxSnapshots = 8;
constexpr std::size_t kRecentGames = 100;
constexpr std::uint64_t kKeepEvery = 1024;

constexpr std::uint8_t kLearner = 0;
constexpr std::uint8_t kSnapshot = 1;
constexpr std::uint8_t kNeuralLevel = 3;

// splitmix64: independent per-game streams from the seed and the game's number.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

struct Dice {
  std::uint64_t state;
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(qv::nn::xorshift64star(state) % n);
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
};

struct Game {
  qv::tools::Lineup lineup;
  std::size_t snapshot = 0;  // which snapshot plays the snapshot seats
  bool vs_rule_based = true;  // every opponent is rule-based
};

qv::tools::LineupSeat opponent(Dice& d, bool snapshot_ok) {
  qv::tools::LineupSeat s;
  if (snapshot_ok && d.chance(30)) {
    s.neural = true;
    s.brain = kSnapshot;
    return s;
  }
  // The default personality most, the others for variety, now and then the one that never
  // attacks.
  static constexpr std::uint8_t kPersonalities[] = {3, 3, 3, 3, 0, 0, 1, 1, 2, 2, 4};
  s.personality = kPersonalities[d.below(std::size(kPersonalities))];
  return s;
}

qv::tools::LineupSeat learner() {
  qv::tools::LineupSeat s;
  s.neural = true;
  s.brain = kLearner;
  s.level = kNeuralLevel;
  return s;
}

// The line-up of game `index`: mostly duels on two systems (how the brain is judged), with
// three-way and four-way matches, teams of two among them, on one to four systems.
Game make_game(std::uint64_t seed, std::uint64_t index, std::size_t snapshots) {
  Dice d{mix(seed ^ mix(index)) | 1};
  Game g;
  g.lineup.seed = mix(seed + index * 0x632BE59BD9B4E019ULL);
  const std::uint32_t kind = d.below(100);
  std::vector<qv::tools::LineupSeat> team_a{learner()};
  std::vector<qv::tools::LineupSeat> others;
  if (kind < 55) {
    others.push_back(opponent(d, true));
  } else if (kind < 70) {
    others.push_back(opponent(d, true));
    others.push_back(opponent(d, true));
  } else if (kind < 90) {
    // Two against two: a second learner or a rule-based partner.
    team_a.push_back(d.chance(50) ? learner() : opponent(d, false));
    const bool snap = d.chance(25);
    for (int i = 0; i < 2; ++i) others.push_back(snap ? opponent(d, true) : opponent(d, false));
  } else {
    for (int i = 0; i < 3; ++i) others.push_back(opponent(d, true));
  }
  static constexpr std::uint32_t kSystems[] = {1, 2, 2, 2, 2, 3, 3, 4};
  g.lineup.systems = kSystems[d.below(std::size(kSystems))];
  const bool teams = team_a.size() > 1;
  for (auto& s : team_a) s.team = 0;
  for (std::size_t i = 0; i < others.size(); ++i) {
    others[i].team = static_cast<std::uint8_t>(teams ? 1 : i + 1);
    if (others[i].neural) {
      others[i].level = kNeuralLevel;
      g.vs_rule_based = false;
    }
  }
  std::vector<qv::tools::LineupSeat> seats = team_a;
  seats.insert(seats.end(), others.begin(), others.end());
  // Any seat may be any player: start positions and slot order differ by player.
  for (std::size_t i = seats.size(); i > 1; --i) std::swap(seats[i - 1], seats[d.below(static_cast<std::uint32_t>(i))]);
  for (auto& s : seats) s.faction = static_cast<std::uint8_t>(d.below(7));
  g.lineup.seats = std::move(seats);
  g.snapshot = d.below(static_cast<std::uint32_t>(snapshots));
  return g;
}

struct Trajectory {
  std::vector<qv::Step> steps;
  float bootstrap = 0.0f;
};

struct Result {
  std::vector<Trajectory> trajectories;
  bool decided = false;
  bool won = false;
  std::uint64_t decisions = 0;
  std::uint64_t nothing = 0;
};

// One match: the learner's seats record their decisions, the snapshot's seats only play. The
// match ends at a winner, when no learner seat is left, or at the tick limit.
Result play(const Game& g, const qv::Brain& learner, const qv::Brain& snapshot, std::uint64_t ticks) {
  qv::World w = qv::tools::lineup_world(g.lineup);
  std::vector<qv::Bot> mine = qv::bot::new_bots(qv::tools::lineup_bot_seats(g.lineup, kLearner), g.lineup.seed);
  std::vector<qv::Bot> theirs =
      qv::bot::new_bots(qv::tools::lineup_bot_seats(g.lineup, kSnapshot), g.lineup.seed);
  Result r;
  r.trajectories.resize(mine.size());
  const auto any_alive = [&] {
    return std::any_of(mine.begin(), mine.end(), [&](const qv::Bot& b) { return w.players[b.slot].alive; });
  };
  std::vector<qv::Command> commands;
  while (w.tick < ticks && !w.outcome && any_alive()) {
    commands.clear();
    for (std::size_t i = 0; i < mine.size(); ++i) {
      for (qv::Command& c : qv::bot::think(mine[i], w, learner)) commands.push_back(std::move(c));
      auto& t = r.trajectories[i].steps;
      t.insert(t.end(), mine[i].steps.begin(), mine[i].steps.end());
      mine[i].steps.clear();
    }
    for (qv::Bot& b : theirs) {
      for (qv::Command& c : qv::bot::think(b, w, snapshot)) commands.push_back(std::move(c));
      b.steps.clear();
    }
    w.tick_once(commands);
  }
  r.decided = w.outcome.has_value();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    // The match's end as the game's own driver scores it.
    qv::Bot& b = mine[i];
    std::uint8_t outcome = 0;
    if (w.outcome) {
      outcome = qv::tools::won(w, b.slot) ? 1 : 0;
    } else if (w.players[b.slot].alive) {
      outcome = 2;
      r.trajectories[i].bootstrap = b.last_value;
    }
    b.finish_episode(outcome);
    auto& t = r.trajectories[i].steps;
    t.insert(t.end(), b.steps.begin(), b.steps.end());
    for (const qv::Step& s : t) r.nothing += s.action == 0 ? 1 : 0;
    r.decisions += t.size();
  }
  r.won = !mine.empty() && qv::tools::won(w, mine[0].slot);
  return r;
}

// One batch's learning: advantages per trajectory, normalised over the whole batch, then one
// optimiser step per slice of steps in a shuffled order.
void learn(qv::Brain& brain, std::vector<Trajectory>& trajectories, std::uint64_t shuffle_seed) {
  std::vector<qv::Step> steps;
  std::vector<float> adv;
  std::vector<float> ret;
  for (Trajectory& t : trajectories) {
    if (t.steps.size() < qv::Brain::kMinSteps) continue;
    const qv::Brain::Targets tg = brain.advantages(t.steps, t.bootstrap);
    adv.insert(adv.end(), tg.advantages.begin(), tg.advantages.end());
    ret.insert(ret.end(), tg.returns.begin(), tg.returns.end());
    steps.insert(steps.end(), t.steps.begin(), t.steps.end());
  }
  if (steps.empty()) return;
  double mean = 0.0;
  for (const float a : adv) mean += a;
  mean /= static_cast<double>(adv.size());
  double var = 0.0;
  for (const float a : adv) var += (a - mean) * (a - mean);
  const double sd = std::max(std::sqrt(var / static_cast<double>(adv.size())), 1e-4);
  for (float& a : adv) a = static_cast<float>((a - mean) / sd);

  std::vector<std::size_t> order(steps.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  Dice d{shuffle_seed | 1};
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[d.below(static_cast<std::uint32_t>(i))]);
  std::vector<qv::Step> slice;
  std::vector<float> slice_adv;
  std::vector<float> slice_ret;
  for (std::size_t from = 0; from < order.size(); from += kSliceSteps) {
    const std::size_t to = std::min(order.size(), from + kSliceSteps);
    // A short tail is not worth a step of its own.
    if (to - from < qv::Brain::kMinSteps) break;
    slice.clear();
    slice_adv.clear();
    slice_ret.clear();
    for (std::size_t k = from; k < to; ++k) {
      slice.push_back(steps[order[k]]);
      slice_adv.push_back(adv[order[k]]);
      slice_ret.push_back(ret[order[k]]);
    }
    brain.apply_gradients(brain.gradients(slice, slice_adv, slice_ret));
  }
}

// A brain that cannot be saved ends the run: hours of training nobody can keep are no use.
bool save(const qv::Brain& brain, const std::string& path) {
  qv::Brain shipped = brain;
  shipped.games = kShippedGames;
  shipped.updates = kShippedUpdates;
  const qv::files::WriteResult written = qv::files::write_output(path, shipped.to_bytes());
  if (!written) fmt::print(stderr, "train_brain: cannot save the brain: {}\n", written.error);
  return written.ok();
}

// Runs the batch's games over `jobs` threads; results land in game order.
std::vector<Result> play_batch(const std::vector<Game>& games, const qv::Brain& learner,
                               const std::deque<qv::Brain>& snapshots, std::uint64_t ticks,
                               std::uint64_t jobs) {
  std::vector<Result> results(games.size());
  qv::tools::for_each_match(games.size(), jobs, [&](std::size_t i) {
    results[i] = play(games[i], learner, snapshots[games[i].snapshot], ticks);
  });
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::vector<char*> numbers{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      numbers.push_back(argv[i]);
    }
  }
  std::uint64_t games = 0;
  std::uint64_t jobs = 1;
  std::uint64_t seed = 1;
  std::uint64_t ticks = 36000;
  std::uint64_t batch = 8;
  const qv::cli::NumberFlag flags[] = {
      {"--games", 100'000'000, &games}, {"--jobs", 64, &jobs},    {"--seed", UINT64_MAX, &seed},
      {"--ticks", 1'000'000, &ticks},   {"--batch", 256, &batch},
  };
  if (!qv::cli::parse_flags(static_cast<int>(numbers.size()), numbers.data(), flags) ||
      out.empty() || games == 0 || jobs == 0 || batch == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qv::files::ignore_file_size_signal();
  if (const qv::files::WriteResult refused = qv::files::check_output_target(out); !refused) {
    fmt::print(stderr, "train_brain: {}\n", refused.error);
    return 1;
  }

  qv::Brain brain = qv::Brain::create(kStartSeed);
  std::deque<qv::Brain> snapshots{brain};
  std::deque<bool> recent;       // learner won, last 100 games
  std::deque<bool> recent_rule;  // the same, against rule-based seats only
  std::uint64_t decided = 0;
  std::uint64_t decisions = 0;
  std::uint64_t nothing = 0;
  double best = -1.0;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t done = 0;
  std::uint64_t last_print = 0;
  while (done < games) {
    const std::uint64_t n = std::min(batch, games - done);
    std::vector<Game> batch_games;
    for (std::uint64_t i = 0; i < n; ++i) batch_games.push_back(make_game(seed, done + i, snapshots.size()));
    std::vector<Result> results = play_batch(batch_games, brain, snapshots, ticks, jobs);

    std::vector<Trajectory> experience;
    for (std::size_t i = 0; i < results.size(); ++i) {
      Result& r = results[i];
      for (Trajectory& t : r.trajectories) experience.push_back(std::move(t));
      recent.push_back(r.won);
      if (recent.size() > kRecentGames) recent.pop_front();
      if (batch_games[i].vs_rule_based) {
        recent_rule.push_back(r.won);
        if (recent_rule.size() > kRecentGames) recent_rule.pop_front();
      }
      decided += r.decided ? 1 : 0;
      decisions += r.decisions;
      nothing += r.nothing;
    }
    learn(brain, experience, mix(seed ^ (done * 0xD1B54A32D192ED03ULL)));
    const std::uint64_t before = done;
    done += n;
    brain.games += static_cast<std::uint32_t>(n);

    if (before / kSnapshotEvery != done / kSnapshotEvery) {
      snapshots.push_back(brain);
      // The untrained brain stays; the oldest trained snapshot makes room.
      if (snapshots.size() > kMaxSnapshots + 1) snapshots.erase(snapshots.begin() + 1);
    }
    const auto rate = [](const std::deque<bool>& d) {
      return d.empty() ? 0.0 : 100.0 * static_cast<double>(std::count(d.begin(), d.end(), true)) /
                                   static_cast<double>(d.size());
    };
    if (!save(brain, out)) return 1;
    if (before / kKeepEvery != done / kKeepEvery && !save(brain, out + "." + std::to_string(done))) {
      return 1;
    }
    if (recent_rule.size() == kRecentGames && rate(recent_rule) > best) {
      best = rate(recent_rule);
      if (!save(brain, out + ".best")) return 1;
    }
    if (done - last_print >= 64 || done == games) {
      const std::uint64_t since = done - last_print;
      last_print = done;
      const double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      fmt::print(
          "games {} updates {} win rate {:.0f}% (vs rule-based {:.0f}%, best {:.0f}%) decided {:.0f}% "
          "nothing {:.1f}% games/s {:.2f}\n",
          done, brain.updates, rate(recent), rate(recent_rule), std::max(best, 0.0),
          100.0 * static_cast<double>(decided) / static_cast<double>(since),
          decisions ? 100.0 * static_cast<double>(nothing) / static_cast<double>(decisions) : 0.0,
          secs > 0 ? static_cast<double>(done) / secs : 0.0);
      std::fflush(stdout);
      // Decided and "Nothing" shares are those since the previous line.
      decided = decisions = nothing = 0;
    }
  }
  return 0;
}

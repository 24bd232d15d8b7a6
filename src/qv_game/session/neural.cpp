// The neural computer player's match driver: per-tick decisions and hand-overs to training, the
// end-of-match update and the save of brain.bin.
#include "qv_game/session/neural.h"

#include <cstdio>
#include <utility>

#include "qv_base/safe_file.h"

#include "qv_sim/world.h"

namespace qv {

// Runs a match's bots on one shared brain and feeds their recorded steps back into it. decide()
// collects commands and passes full batches to learn(), which archives the observations and
// trains; finish_game() trains on what is left, limits drift against that archive and saves. The
// destructor covers a match that ended early or a save that failed, with save_problem carrying the
// failure between them.
NeuralAi::NeuralAi(std::vector<Bot> bots_in, Brain brain_in, std::filesystem::path file)
    : bots(std::move(bots_in)), brain(std::move(brain_in)), brain_file(std::move(file)) {}

NeuralAi::~NeuralAi() {
  if (finished && save_problem.empty()) return;
  save();
  if (!save_problem.empty()) {
    std::fprintf(stderr, "%s: what the computer players learned in this match is lost\n",
                 save_problem.c_str());
  }
}

void NeuralAi::save_again() {
  if (finished && !save_problem.empty()) save();
}

void NeuralAi::save() {
  // Returning here leaves save_problem empty, so the destructor of a finished match has nothing to
  // retry.
  if (keep_file) return;
  save_problem = files::why_not_written(brain_file, neural::save_brain(brain, brain_file));
}

void NeuralAi::learn(std::vector<Step> steps, float bootstrap) {
  // The samples are copied before the steps are moved into training. The oldest go first: 80
  // archived plus 48 new make 128, so 32 are erased and 96 stay.
  for (const Step& s : steps) archive.push_back(StepSample{s.features, s.mask});
  if (archive.size() > kArchiveSteps) {
    archive.erase(archive.begin(),
                  archive.begin() + static_cast<std::ptrdiff_t>(archive.size() - kArchiveSteps));
  }
  brain.train(std::move(steps), bootstrap);
}

std::vector<Command> NeuralAi::decide(const World& world) {
  std::vector<Command> out;
  for (Bot& b : bots) {
    std::vector<Command> mine = bot::think(b, world, brain);
    out.insert(out.end(), std::make_move_iterator(mine.begin()),
               std::make_move_iterator(mine.end()));
    // Steps of a seat that does not learn are dropped every tick, or they would pile up for the
    // whole match.
    if (!bot::learns(b)) {
      b.steps.clear();
    } else if (b.steps.size() >= kHandOverSteps) {
      // The match goes on past this batch, so the bot's last value estimate stands in for the
      // rewards still to come.
      learn(std::exchange(b.steps, {}), b.last_value);
    }
  }
  return out;
}

void NeuralAi::finish_game(const World& world) {
  if (finished) return;
  finished = true;
  for (Bot& b : bots) {
    const Player* p = b.slot < world.players.size() ? &world.players[b.slot] : nullptr;
    std::uint8_t outcome = 0;
    float bootstrap = 0.0f;
    // With a winner, a seat gets 1 when its team won and 0 otherwise. Without one, a living player
    // gets 2 and keeps its value estimate as bootstrap; a dead or absent one gets 0.
    if (world.outcome) {
      outcome = p != nullptr && p->team == *world.outcome ? 1 : 0;
    } else if (p != nullptr && p->alive) {
      outcome = 2;
      bootstrap = b.last_value;
    }
    // The episode is closed while the bot still holds its steps; the next line takes them away.
    b.finish_episode(outcome);
    std::vector<Step> steps = std::exchange(b.steps, {});
    if (bot::learns(b)) learn(std::move(steps), bootstrap);
  }
  // The drift limit follows the last training and the save comes last, so the file holds the
  // corrected brain and the new games count.
  brain.limit_drift(archive, kDriftThreshold);
  brain.games += 1;
  save();
}

bool NeuralAi::any_seat_alive(const World& world) const {
  for (const Bot& b : bots) {
    if (b.slot < world.players.size() && world.players[b.slot].alive) return true;
  }
  return false;
}

bool NeuralAi::match_decided(const World& world) const {
  return world.outcome.has_value() || !any_seat_alive(world);
}

namespace neural {

std::unique_ptr<NeuralAi> load_brains(std::span<const BotSeat> seats, std::uint64_t seed,
                                      const BrainFile& brain_file) {
  if (seats.empty()) return nullptr;
  const Brain builtin = default_brain();
  StoredBrain stored = read_brain_file(brain_file.path);
  Brain learning = stored.brain ? std::move(*stored.brain) : builtin;
  // Anchored to the built-in policy even when brain.bin loaded: however far the stored brain has
  // wandered, each match pulls it back toward the shipped play.
  learning = Brain::fine_tune(std::move(learning), builtin.policy);
  auto ai =
      std::make_unique<NeuralAi>(bot::new_bots(seats, seed), std::move(learning), brain_file.path);
  ai->keep_file = !brain_file.write_back || stored.present_but_unreadable;
  return ai;
}

}  // namespace neural
}  // namespace qv

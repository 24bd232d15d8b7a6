// NeuralAi: the match-wide neural computer player. It plays every neural seat of a match with
// one learning brain, hands the learning seats' decisions to the brain as they accumulate, runs
// the end-of-match update and keeps brain.bin.
//
// Main thread only. The session calls decide() once per simulated tick (or once per frame after
// the turns in multiplayer) and finish_game() once the match is decided; a NeuralAi dropped
// before its match ended still saves what it learned so far.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "qv_brain/bot.h"
#include "qv_brain/brain.h"
#include "qv_brain/weights.h"
#include "qv_sim/command.h"

namespace qv {

struct World;

namespace neural {

// Where a match's neural player reads its brain, and whether it writes back what it learned.
// Only a match the player plays keeps its learning: the menu's background battle, a replay and
// a picture play from the file but leave it as it was, or each would write over the matches
// played meanwhile with the brain it read at its start.
struct BrainFile {
  std::filesystem::path path = kBrainFile;
  bool write_back = true;

  BrainFile() = default;
  // A path alone names the file of a played match (tests keep theirs in a scratch folder).
  BrainFile(std::filesystem::path file, bool write = true)  // NOLINT: implicit on purpose
      : path(std::move(file)), write_back(write) {}
};

}  // namespace neural

struct NeuralAi {
  // Learning seats hand over their decisions in batches of this many.
  static constexpr std::size_t kHandOverSteps = 48;
  // Observations kept for the end-of-match drift guard.
  static constexpr std::size_t kArchiveSteps = 96;
  static constexpr float kDriftThreshold = 0.25f;

  std::vector<Bot> bots;            // one per seat, in seat order
  Brain brain;                      // learning, anchored to the built-in policy
  std::vector<StepSample> archive;  // the latest samples handed to training, oldest first
  bool finished = false;            // set by finish_game; then dropping does not save
  std::filesystem::path brain_file = neural::kBrainFile;
  // Never write the file: the match is not one the player plays, or brain.bin is there but could
  // not be read (the match then plays from the built-in brain; the file may hold a trained one).
  bool keep_file = false;
  // Why the last save of the file failed, in the player's words; empty after one that worked.
  // A failed save at the match's end is tried again when the player is dropped.
  std::string save_problem;

  NeuralAi(std::vector<Bot> bots, Brain brain, std::filesystem::path brain_file);
  NeuralAi(const NeuralAi&) = delete;
  NeuralAi& operator=(const NeuralAi&) = delete;
  // Saves the brain unless the match's end has already done so; tries once more when that save
  // failed, and says on standard error when this one fails too.
  ~NeuralAi();

  // Every bot's turn, in seat order; their commands, to be applied after the local player's.
  std::vector<Command> decide(const World& world);
  // The end-of-match update: terminal rewards, the last training, the drift guard, the games
  // counter and the save. Only the first call acts.
  void finish_game(const World& world);
  // Tries the end of the match's save again when it failed; nothing otherwise.
  void save_again();
  // Whether the player of some seat is still in the match.
  bool any_seat_alive(const World& world) const;
  // The session's cue for finish_game: a winner, or no seat's player left.
  bool match_decided(const World& world) const;

 private:
  void learn(std::vector<Step> steps, float bootstrap);
  void save();
};

namespace neural {

// The neural player for these seats (player index and level each), or null without seats, in
// which case the brain file is not even read. The learning brain is the file's, else a copy of
// the built-in one, anchored in both cases to the built-in policy.
std::unique_ptr<NeuralAi> load_brains(std::span<const BotSeat> seats, std::uint64_t seed,
                                      const BrainFile& brain_file = {});

}  // namespace neural
}  // namespace qv

// The neural computer player behind the session's seat interface.
#include <utility>

#include "qv_game/session/neural.h"
#include "qv_game/session/session.h"

namespace qv {
namespace {

class NeuralSeats final : public SeatAi {
 public:
  explicit NeuralSeats(std::unique_ptr<NeuralAi> ai) : ai_(std::move(ai)) {}

  std::vector<Command> decide(const World& world) override { return ai_->decide(world); }
  void finish_game(const World& world) override { ai_->finish_game(world); }
  bool any_seat_alive(const World& world) const override { return ai_->any_seat_alive(world); }
  std::string not_saved() const override { return ai_->save_problem; }
  std::string save_again() override {
    ai_->save_again();
    return ai_->save_problem;
  }

 private:
  std::unique_ptr<NeuralAi> ai_;
};

}  // namespace

std::unique_ptr<SeatAi> make_neural_player(std::span<const BotSeat> seats, std::uint64_t seed,
                                           const neural::BrainFile& brain_file) {
  std::unique_ptr<NeuralAi> ai = neural::load_brains(seats, seed, brain_file);
  if (!ai) return nullptr;
  return std::make_unique<NeuralSeats>(std::move(ai));
}

}  // namespace qv

// The default skirmish and the drawing of random seats.
#include "qv_game/menu/start_setup.h"

#include "qv_sim/pcg32.h"

namespace qv::menu {

StartSetup default_skirmish_setup() { return StartSetup{}; }

ResolvedSeats resolve_random_choices(const StartSetup& setup, std::uint8_t n) {
  Pcg32 rng = Pcg32::from_seed(setup.seed * 31 + setup.faction);
  const auto pick = [&](const std::optional<std::uint8_t>& choice) {
    // A set seat takes no number from the generator, so setting one seat shifts the draws of the
    // unset seats after it.
    return choice ? *choice : static_cast<std::uint8_t>(rng.below(n));
  };
  ResolvedSeats out;
  // Opponents must stay first: swapping these loops would change the seats a seed gives.
  for (const auto& c : setup.opponents) out.opponents.push_back(pick(c));
  for (const auto& c : setup.ally_seats) out.ally_seats.push_back(pick(c));
  return out;
}

}  // namespace qv::menu

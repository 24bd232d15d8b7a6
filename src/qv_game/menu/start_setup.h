// What a new match is started from, and the drawing of the seats left to chance.
//
// The menu's skirmish page edits one of these and hands a copy to the application, which also
// builds its own (a campaign mission, the background battle behind the menu). Seats left on
// "Random" are resolved only when the match starts, from the map seed and the player's faction,
// so the same setup always gives the same match.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::menu {

struct StartSetup {
  std::optional<std::uint64_t> mission;  // a campaign mission; the other fields are then ignored
  std::vector<std::optional<std::uint8_t>> opponents{std::nullopt};  // faction, or none = random
  std::vector<std::optional<std::uint8_t>> ally_seats;               // allied computer players
  std::uint64_t systems = 3;
  std::uint64_t seed = 1;
  bool autoplay = false;  // the local seat is played by a rule-based computer, and not recorded
  std::uint8_t difficulty = 1;  // the opponents' level: 0 Easy, 1 Normal, 2 Hard
  std::uint8_t faction = 0;     // the local player's

  friend bool operator==(const StartSetup&, const StartSetup&) = default;
};

// No mission, one random opponent, no allies, 3 systems, seed 1, Normal, faction 0.
StartSetup default_skirmish_setup();

struct ResolvedSeats {
  std::vector<std::uint8_t> opponents;
  std::vector<std::uint8_t> ally_seats;
  friend bool operator==(const ResolvedSeats&, const ResolvedSeats&) = default;
};

// Every seat's faction below n: a set choice stays; each unset one draws once from a generator
// seeded with seed * 31 + faction, the opponents first, then the allies. No faction is excluded:
// a drawn faction may be the player's own.
ResolvedSeats resolve_random_choices(const StartSetup& setup, std::uint8_t n);

}  // namespace qv::menu

// What the film builders of the three eras share; private to the content tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_data/cinematic.h"
#include "qv_sim/defs.h"

namespace qv::cast::film {

using Cat = UnitCategory;

// A line of a film or a cue.
inline Line say(std::string_view speaker, std::string_view text) {
  return {std::string(speaker), std::string(text)};
}

// A group that stays where it is staged.
inline StagedGroup at(std::uint8_t player, Cat category, std::uint64_t count, std::int64_t x,
                      std::int64_t y) {
  return {std::nullopt, count, x, y, static_cast<std::uint8_t>(category), player};
}

// A group that flies from where it is staged to (to_x, to_y).
inline StagedGroup moving(std::uint8_t player, Cat category, std::uint64_t count, std::int64_t x,
                          std::int64_t y, std::int64_t to_x, std::int64_t to_y) {
  return {std::pair{to_x, to_y}, count, x, y, static_cast<std::uint8_t>(category), player};
}

// Preview rosters: Act 1, Act 2, and everything later.
std::vector<FilmPlayer> first_roster();
std::vector<FilmPlayer> second_roster();
std::vector<FilmPlayer> third_roster();

// The music track of a film.
std::string music(std::uint64_t id);

// ("Quorvane", "Act N: title") for the act the mission belongs to.
std::pair<std::string, std::string> act_card(std::uint64_t id);

// The closing shot every film ends with: the mission title and "Mission " + (id + 1).
CinematicShot title_shot(std::string title, std::uint64_t id);

// The films by id range; cinematic() picks between them.
CinematicScript act1_cinematic(std::uint64_t id);  // ids 0 to 4
CinematicScript act2_cinematic(std::uint64_t id);  // ids 5 to 14
CinematicScript late_cinematic(std::uint64_t id);  // ids 15 and above

}  // namespace qv::cast::film

// The film of a mission id: which builder stages it, its music, act card and closing title shot.
#include "qv_data/cinematic.h"

#include <array>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"
#include "qv_data/film_builders.h"

namespace qv::cast {

namespace film {

namespace {

// Faction indexes of the preview rosters.
constexpr std::uint8_t kCompact = 0, kSyndicate = 1, kDirectorate = 2, kKesh = 3, kBrood = 4,
                       kLattice = 5, kSynod = 6;

// One track per mission id.
constexpr std::array<std::string_view, 55> kMusic = {
    "first_light",       "smugglers_run",     "hard_rock",         "contact",
    "the_light_between", "deep_space",        "hard_rock",         "smugglers_run",
    "contact",           "hard_rock",         "contact",           "requiem",
    "the_light_between", "frontier",          "the_light_between", "smugglers_run",
    "deep_space",        "contact",           "smugglers_run",     "smugglers_run",
    "hard_rock",         "frontier",          "smugglers_run",     "requiem",
    "the_light_between", "deep_space",        "contact",           "requiem",
    "deep_space",        "hard_rock",         "frontier",          "contact",
    "the_light_between", "hard_rock",         "requiem",           "contact",
    "hard_rock",         "smugglers_run",     "frontier",          "requiem",
    "contact",           "hard_rock",         "first_light",       "the_light_between",
    "contact",           "frontier",          "contact",           "deep_space",
    "hard_rock",         "first_light",       "the_light_between", "hard_rock",
    "contact",           "requiem",           "the_light_between",
};

}  // namespace

// A player's position in the list is the number that staged groups refer to, so reordering a
// roster hands a film's ships to other factions. Here players 0, 2 and 4 share team 0, while the
// Syndicate and the Brood each stand alone.
std::vector<FilmPlayer> first_roster() {
  return {{kCompact, 0}, {kSyndicate, 1}, {kDirectorate, 0}, {kBrood, 2}, {kLattice, 0}};
}

// Player numbers do not carry over from the first roster: player 1 is Kesh here, not the
// Syndicate, which has moved to 4 and shares team 1 with the Directorate.
std::vector<FilmPlayer> second_roster() {
  return {{kCompact, 0}, {kKesh, 0}, {kDirectorate, 1}, {kBrood, 2}, {kSyndicate, 1}};
}

// Keeps the second roster's factions at 0 to 4 and adds the Lattice and the Synod as 5 and 6, but
// the Directorate is now on team 0.
std::vector<FilmPlayer> third_roster() {
  return {{kCompact, 0},   {kKesh, 0},    {kDirectorate, 0}, {kBrood, 2},
          {kSyndicate, 1}, {kLattice, 0}, {kSynod, 1}};
}

std::string music(std::uint64_t id) {
  // The memorial after Kestrel Flight's last stand is scored as a requiem, whatever the
  // mission's own track.
  if (id == 4) return "requiem";
  // Ids past the table take a default track; this check has to come before the lookup.
  if (id >= kMusic.size()) return "deep_space";
  return std::string(kMusic[id]);
}

// Id 15, for instance, gives the second line "Act 3: The Gloam Inheritance".
std::pair<std::string, std::string> act_card(std::uint64_t id) {
  const campaign::Act& act = campaign::act_of_mission(id);
  return {"Quorvane", fmt::format("Act {}: {}", act.number, act.title)};
}

// The id is 0-based, so id 12 is shown as "Mission 13". The shot stages no groups, so the camera
// drifts around the stage origin, backing off from distance 300 to 330.
CinematicShot title_shot(std::string title, std::uint64_t id) {
  return {.title_card = std::pair{std::move(title), fmt::format("Mission {}", id + 1)},
          .duration = 3.5f,
          .from = {0, 0, 300, 0.9f, 1.0f},
          .to = {0, 0, 330, 0.95f, 1.1f}};
}

}  // namespace film

// Ids 0 to 4 go to the first builder, 5 to 14 to the second and the rest to the late one. There is
// no upper limit, so late_cinematic must also cope with ids past the campaign.
CinematicScript cinematic(std::uint64_t id) {
  if (id >= 15) return film::late_cinematic(id);
  if (id < 5) return film::act1_cinematic(id);
  return film::act2_cinematic(id);
}

}  // namespace qv::cast

// The campaign: 55 missions in six acts, assembled by code from the player's recorded choices.
//
// Nothing is stored or cached. Every call builds fresh records, and the same choices always give
// equal missions. Four briefings offer a side choice; the card picked there is recorded as
// (key = that mission's index, value = card index) and packed into the choice bits that the
// builders of Acts 2 to 6 read. A choice not yet recorded builds like the first card.
//
// Mission indexes are 0-based everywhere; the player sees index + 1 ("Mission 1").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_sim/mission.h"

namespace qv::campaign {

using Choice = std::pair<std::uint8_t, std::uint8_t>;  // (key, value) as the progression keeps it

// The briefings that offer a side choice, by mission index; key k packs into byte k's position.
inline constexpr std::array<std::uint8_t, 4> kChoiceKeys = {12, 21, 30, 43};

inline constexpr std::uint64_t kMissionCount = 55;
inline constexpr std::size_t kVariantCount = 159;

struct Act {
  std::uint64_t number = 0;         // 1 to 6
  std::uint64_t first_mission = 0;  // index of its first mission
  std::uint64_t missions = 0;
  std::string_view title;
};

inline constexpr std::array<Act, 6> kActs = {{
    {1, 0, 5, "The Frontier Opens"},
    {2, 5, 10, "The Quiet"},
    {3, 15, 10, "The Gloam Inheritance"},
    {4, 25, 10, "The Glass Choir"},
    {5, 35, 10, "The Long Night"},
    {6, 45, 10, "The Last Crisis"},
}};

// Bytes 0..3 hold the values of keys 12, 21, 30 and 43: the first pair of each key counts, later
// ones are ignored, a missing key packs as 0, other keys change nothing.
std::uint32_t choice_bits(std::span<const Choice> choices);

// Act 1, then Acts 2 to 6 built with choice_bits(choices): 55 missions in index order.
std::vector<Mission> build_campaign(std::span<const Choice> choices);
// The campaign with no choice recorded: where only titles, counts and unlock steps matter.
std::vector<Mission> default_campaign();
// The mission at `index` for these choices; none for an index beyond the campaign, which a
// saved game or a command line may well carry.
std::optional<Mission> mission_at(std::span<const Choice> choices, std::uint64_t index);

// Every mission of the default campaign followed by the branch variants whose records differ,
// with repetitions: 159 entries. Lets the voiced lines of every branch be known in advance.
std::vector<Mission> all_mission_variants();

// The act a mission belongs to; an index past the campaign counts as the last act.
const Act& act_of_mission(std::uint64_t index);

// The categories the human player may build at an unlock step (a mission index): the first
// min(step, 4) + 1 groups of the unlock order, in that order.
std::vector<std::uint8_t> categories_up_to_act(std::uint64_t step);
// What step adds to step - 1 (all of step 0's list for step 0); empty from step 5 on.
std::vector<std::uint8_t> categories_new_in_act(std::uint64_t step);

// The act builders. Act 1 reads no choices; the others take the whole choice bits.
std::vector<Mission> act1_missions();
std::vector<Mission> act2_missions(std::uint32_t bits);
std::vector<Mission> act3_missions(std::uint32_t bits);
std::vector<Mission> act4_missions(std::uint32_t bits);
std::vector<Mission> act5_missions(std::uint32_t bits);
std::vector<Mission> act6_missions(std::uint32_t bits);

}  // namespace qv::campaign

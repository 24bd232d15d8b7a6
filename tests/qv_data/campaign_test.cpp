// The campaign's records: labels, seeds, unlock steps, choice packing, the act table, the branch
// variants and the rules every mission record keeps.
#include "qv_data/campaign/campaign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/describe.h"

namespace qv::campaign {
namespace {

// Unpacks one byte per key, lowest byte first, and the cast drops the bytes above it. 0x02000001
// gives the first key 1, the fourth 2 and those between 0. Zero values are listed too, not left
// out.
std::vector<Choice> choices_of(std::uint32_t bits) {
  std::vector<Choice> out;
  for (std::size_t b = 0; b < kChoiceKeys.size(); ++b) {
    out.emplace_back(kChoiceKeys[b], static_cast<std::uint8_t>(bits >> (8 * b)));
  }
  return out;
}

// Missions are compared through their described text, which also gives readable failures and can
// be put in sets.
std::vector<std::string> texts(const std::vector<Mission>& missions) {
  std::vector<std::string> out;
  for (const Mission& m : missions) out.push_back(describe(m));
  return out;
}

// The full campaign for one packed set of choices, as text, with the position in the list equal to
// the mission index.
std::vector<std::string> campaign_text(std::uint32_t bits) {
  return texts(build_campaign(choices_of(bits)));
}

TEST(Campaign, EveryMissionHasItsIndexLabelSeedAndUnlockStep) {
  const std::vector<Mission> missions = default_campaign();
  // Fatal, because missions[54] is read directly further down.
  ASSERT_EQ(missions.size(), kMissionCount);
  for (std::uint64_t i = 0; i < missions.size(); ++i) {
    const Mission& m = missions[i];
    EXPECT_EQ(m.index, i);
    EXPECT_EQ(m.label, "Mission " + std::to_string(i + 1));
    EXPECT_EQ(m.map_seed, 101 * (i + 1));
    // The unlock step passed here is the mission's index, not the number of its act. The lists
    // therefore grow over the first five missions and hold all 22 categories from index 4 on.
    EXPECT_EQ(m.allowed, categories_up_to_act(i)) << m.title;
  }
  EXPECT_EQ(missions[0].title, "First Light");
  EXPECT_EQ(missions[54].title, "Our Own Arithmetic");
  EXPECT_EQ(missions[54].map_seed, 5555u);
}

TEST(Campaign, UnlockOrderGrowsByGroupAndNeverWrapsOnAHugeStep) {
  const std::vector<std::uint8_t> first = categories_up_to_act(0);
  // Must hold before the first three entries are copied by iterator.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + 3),
            (std::vector<std::uint8_t>{hub, builder, harvester}));

  // Adding one to this value wraps to 0, so code that counted step + 1 groups would return an
  // empty list instead of the full one.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  // The groups add 12, 3, 4, 2 and 1 categories, which makes 22 at step 4; later steps stay there.
  const std::vector<std::pair<std::uint64_t, std::size_t>> sizes = {
      {0, 12}, {1, 15}, {2, 19}, {3, 21}, {4, 22}, {20, 22}, {huge, 22}};
  for (const auto& [step, size] : sizes) {
    const std::vector<std::uint8_t> up_to = categories_up_to_act(step);
    EXPECT_EQ(up_to.size(), size) << step;
    // The drone is the one category that is never unlocked, which is why the full list has 22
    // entries and not 23.
    EXPECT_EQ(std::count(up_to.begin(), up_to.end(), drone), 0);
  }
  EXPECT_EQ(categories_up_to_act(4).back(), unique);

  // The new categories of a step are what it adds to the step before: 15 - 12 = 3 at step 1. Step
  // 0 has no predecessor, so both functions agree there.
  EXPECT_EQ(categories_new_in_act(0), categories_up_to_act(0));
  EXPECT_EQ(categories_new_in_act(1), (std::vector<std::uint8_t>{line, supply, capture}));
  EXPECT_EQ(categories_new_in_act(2),
            (std::vector<std::uint8_t>{heavy_yard, heavy, tech_lab, heavy_defense}));
  EXPECT_EQ(categories_new_in_act(3), (std::vector<std::uint8_t>{capital, shroud}));
  EXPECT_EQ(categories_new_in_act(4), (std::vector<std::uint8_t>{unique}));
  // Past the last group nothing is new, even though the cumulative list is still full.
  for (std::uint64_t step : {std::uint64_t{5}, std::uint64_t{30}, huge}) {
    EXPECT_TRUE(categories_new_in_act(step).empty()) << step;
  }
}

TEST(Campaign, ChoiceBitsTakeTheFirstValueOfEachKey) {
  // Keys 12, 21, 30 and 43 fill bytes 0 to 3, whatever their order in the list, and key 7 is
  // ignored. In the second case 43 puts 2 in the top byte and the first 12 puts 1 in the lowest;
  // the later {12, 0} has no effect. The last case shows that a first value of 0 also blocks a
  // later one.
  const std::vector<std::pair<std::vector<Choice>, std::uint32_t>> cases = {
      {{}, 0},
      {{{43, 2}, {12, 1}, {12, 0}}, 0x02000001},
      {{{7, 9}}, 0},
      {{{21, 1}, {30, 255}, {7, 3}}, 0x00FF0100},
      {{{12, 0}, {12, 5}}, 0},
  };
  for (const auto& [choices, bits] : cases) EXPECT_EQ(choice_bits(choices), bits);
}

TEST(Campaign, ActTableNamesTheActOfEveryIndex) {
  // The rows test both sides of an act's edge, such as index 4 in act 1 and 5 in act 2. An index
  // past the campaign falls to the last act here, whereas mission_at refuses it.
  const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string_view>> cases = {
      {0, 1, "The Frontier Opens"},
      {4, 1, "The Frontier Opens"},
      {5, 2, "The Quiet"},
      {14, 2, "The Quiet"},
      {15, 3, "The Gloam Inheritance"},
      {25, 4, "The Glass Choir"},
      {44, 5, "The Long Night"},
      {45, 6, "The Last Crisis"},
      {54, 6, "The Last Crisis"},
      {99, 6, "The Last Crisis"},
      {std::numeric_limits<std::uint64_t>::max(), 6, "The Last Crisis"},
  };
  for (const auto& [index, number, title] : cases) {
    EXPECT_EQ(act_of_mission(index).number, number) << index;
    EXPECT_EQ(act_of_mission(index).title, title) << index;
  }
  // The acts tile the campaign.
  std::uint64_t next = 0;
  // next is where the coming act has to start; a gap or an overlap between two acts breaks the
  // match at the later one.
  for (const Act& a : kActs) {
    EXPECT_EQ(a.first_mission, next);
    next += a.missions;
  }
  EXPECT_EQ(next, kMissionCount);
}

TEST(Campaign, AMissionIndexBeyondTheCampaignIsRefused) {
  // 54 is the last valid index and 55 the first refused, so the pair pins the bound exactly.
  EXPECT_EQ(mission_at({}, 54)->title, "Our Own Arithmetic");
  EXPECT_FALSE(mission_at({}, 55));
  EXPECT_FALSE(mission_at({}, std::numeric_limits<std::uint64_t>::max()));
}

TEST(Campaign, ActOneMatchesItsTables) {
  const std::vector<Mission> act = act1_missions();
  // Keeps the direct reads of act[1] and act[4] within the list.
  ASSERT_EQ(act.size(), 5u);
  struct Row {
    std::uint64_t systems;
    std::int64_t ore, gas, crew;
    std::size_t players, objectives, triggers;
  };
  // The columns follow Row: systems, then ore, gas and crew, then the numbers of players,
  // objectives and triggers.
  const Row rows[] = {{2, 900, 500, 400, 2, 5, 7},
                      {3, 1200, 800, 600, 2, 2, 7},
                      {3, 1500, 1000, 700, 3, 2, 7},
                      {4, 1800, 1200, 900, 3, 2, 9},
                      {4, 3000, 2000, 1500, 4, 2, 11}};
  for (std::size_t i = 0; i < act.size(); ++i) {
    const Mission& m = act[i];
    EXPECT_EQ(m.system_count, rows[i].systems) << i;
    EXPECT_EQ(m.start_ore, Fixed::from_int(rows[i].ore)) << i;
    EXPECT_EQ(m.start_gas, Fixed::from_int(rows[i].gas)) << i;
    EXPECT_EQ(m.start_crew, Fixed::from_int(rows[i].crew)) << i;
    EXPECT_EQ(m.players.size(), rows[i].players) << i;
    EXPECT_EQ(m.objectives.size(), rows[i].objectives) << i;
    EXPECT_EQ(m.triggers.size(), rows[i].triggers) << i;
    EXPECT_EQ(m.players[0].name, "Commander");
    // Only the second objective of the last mission starts hidden; every objective is required.
    for (std::size_t o = 0; o < m.objectives.size(); ++o) {
      EXPECT_TRUE(m.objectives[o].required);
      EXPECT_EQ(m.objectives[o].hidden, i == 4 && o == 1);
    }
  }
  // One start system per player, in player order. The second mission has three systems for two
  // players, so system 1 is nobody's start.
  EXPECT_EQ(act[1].start_systems, (std::vector<std::uint16_t>{0, 2}));
  EXPECT_EQ(act[4].start_systems, (std::vector<std::uint16_t>{0, 1, 2, 3}));
}

TEST(Campaign, DifficultyThinsOnlyWarshipsAndNeverToNothing) {
  // 4 x 55% is 2.2 and gives 2. A single ship at 1% stays 1, so a wave is not thinned away, but a
  // count of 0 stays 0. Supply ships and hubs keep their numbers at any of these percentages.
  EXPECT_EQ(difficulty_count(light, 4, 55), 2u);
  EXPECT_EQ(difficulty_count(light, 4, 80), 3u);
  EXPECT_EQ(difficulty_count(light, 4, 100), 4u);
  EXPECT_EQ(difficulty_count(unique, 1, 1), 1u);
  EXPECT_EQ(difficulty_count(capital, 0, 55), 0u);
  EXPECT_EQ(difficulty_count(supply, 6, 55), 6u);
  EXPECT_EQ(difficulty_count(hub, 1, 55), 1u);
}

TEST(Campaign, BuildersKeepOrderAndStoreWhatTheyAreGiven) {
  // Each entry of seconds and units becomes one timed trigger with one spawn action, in the order
  // given.
  const std::vector<Trigger> waves = wave_triggers(
      {{30, units({{2, light}})}, {90, units({{1, heavy}})}}, 1, start_of(1), start_of(0));
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_TRUE(wave_triggers({}, 1, start_of(1), kNowhere).empty());
  for (std::size_t i = 0; i < waves.size(); ++i) {
    EXPECT_EQ(std::get<cond::Elapsed>(waves[i].condition.kind).seconds, i == 0 ? 30u : 90u);
    // std::get throws if the action is of another kind, so this line checks the type as well as
    // fetching the wave.
    const auto& wave = std::get<action::SpawnWave>(waves[i].actions.at(0).kind);
    EXPECT_EQ(wave.player, 1);
    // No group was passed to the builder, so the wave's optional group stays empty.
    EXPECT_FALSE(wave.group);
    EXPECT_EQ(wave.placement.kind, PlacementKind::StartOf);
    EXPECT_EQ(wave.target.kind, PlacementKind::StartOf);
  }
  // The lists are joined end to end and an empty one adds nothing: 2 + 0 + 2 = 4. Entry 1 is still
  // the second line and entry 3 the wave at second 90.
  const std::vector<Trigger> joined = collect_triggers(
      {{timed_line_trigger(1, "a", "x"), timed_line_trigger(2, "b", "y")}, {}, waves});
  ASSERT_EQ(joined.size(), 4u);
  EXPECT_EQ(std::get<action::Say>(joined[1].actions[0].kind).speaker, "b");
  EXPECT_EQ(std::get<cond::Elapsed>(joined[3].condition.kind).seconds, 90u);

  // Index 9 shows the two derived fields: the label counts from one, and a step past 4 unlocks all
  // 22 categories.
  const Mission m = make_mission(9, "T", {"a", "b", "c"}, 7, 3, {}, {}, {900, 1, 2}, {}, {waves});
  EXPECT_EQ(m.label, "Mission 10");
  EXPECT_EQ(m.allowed.size(), 22u);
  EXPECT_EQ(m.start_ore, Fixed::from_int(900));
  EXPECT_EQ(m.briefing, (std::vector<std::string>{"a", "b", "c"}));
}

// Values the acts tell apart only as zero or not (bytes 0 to 2) or up to 2 (byte 3) build the
// same campaign; one byte changes exactly the missions that read it.
TEST(Campaign, EquivalentChoicesBuildIdenticalMissions) {
  const std::vector<std::string> plain = campaign_text(0);
  // Choices given as zeros have to build the same campaign as no choices at all.
  EXPECT_EQ(plain, texts(default_campaign()));
  // For each of the three bytes, 1 is compared with 255 and with 2, so all that may count is
  // whether the byte is zero.
  for (std::uint32_t shift : {0u, 8u, 16u}) {
    EXPECT_EQ(campaign_text(1u << shift), campaign_text(0xFFu << shift)) << shift;
    EXPECT_EQ(campaign_text(1u << shift), campaign_text(2u << shift)) << shift;
  }
  // From 2 upwards the top byte makes no further difference; 1 is a case of its own, as the next
  // test shows.
  EXPECT_EQ(campaign_text(0x02000000), campaign_text(0x03000000));
  EXPECT_EQ(campaign_text(0x02000000), campaign_text(0xFF000000));
  // These two acts do not react to the byte set here: the fourth ignores the top byte and the
  // sixth ignores byte 2.
  EXPECT_EQ(texts(act4_missions(0x01000000)), texts(act4_missions(0)));
  EXPECT_EQ(texts(act6_missions(0x00010000)), texts(act6_missions(0)));
}

TEST(Campaign, EachChoiceByteChangesExactlyItsMissions) {
  const std::vector<std::string> plain = campaign_text(0);
  // Each set is exact: a listed mission that stays the same fails, and so does a change in one
  // that is not listed. A mission may react to several bytes, as index 54 does to bytes 0, 1 and
  // 3.
  const std::vector<std::pair<std::uint32_t, std::set<std::uint64_t>>> cases = {
      {0x00000001, {12, 13, 14, 32, 38, 41, 45, 46, 52, 54}},
      {0x00000100, {21, 22, 25, 33, 37, 45, 54}},
      {0x00010000, {30, 31, 36, 39}},
      {0x01000000, {43, 46, 54}},
      {0x02000000, {43, 46, 54}},
  };
  for (const auto& [bits, expected] : cases) {
    const std::vector<std::string> flipped = campaign_text(bits);
    // Both lists are read with the same index below, so their lengths must agree first.
    ASSERT_EQ(flipped.size(), plain.size());
    std::set<std::uint64_t> changed;
    for (std::uint64_t i = 0; i < plain.size(); ++i) {
      if (flipped[i] != plain[i]) changed.insert(i);
    }
    EXPECT_EQ(changed, expected) << std::hex << bits;
  }
  // Values 1 and 2 touch the same three missions, so the sets alone could not tell them apart; the
  // text of mission 43 can.
  EXPECT_NE(campaign_text(0x01000000)[43], campaign_text(0x02000000)[43]);
}

TEST(Campaign, VariantListHoldsEveryBranchInItsOrder) {
  const std::vector<Mission> variants = all_mission_variants();
  ASSERT_EQ(variants.size(), kVariantCount);
  // The expected order is the 55 default missions, then 12 and 13 again, then three runs from 21
  // to the end. That is 55 + 2 + 3 x 34 = 159 entries.
  std::vector<std::uint64_t> indexes;
  for (std::uint64_t i = 0; i < kMissionCount; ++i) indexes.push_back(i);
  indexes.push_back(12);
  indexes.push_back(13);
  for (int run = 0; run < 3; ++run) {
    for (std::uint64_t i = 21; i < kMissionCount; ++i) indexes.push_back(i);
  }
  for (std::size_t i = 0; i < variants.size(); ++i) EXPECT_EQ(variants[i].index, indexes[i]) << i;

  // The act functions count from their own first mission: act 2 starts at 5, so entries 7 and 8
  // are missions 12 and 13.
  const std::vector<Mission> ashfall = act2_missions(0x1);
  EXPECT_EQ(describe(variants[55]), describe(ashfall[7]));
  EXPECT_EQ(describe(variants[56]), describe(ashfall[8]));
  EXPECT_EQ(describe(variants[57]), describe(act3_missions(0x101)[6]));  // the Lattice black box
  // The last entry, index 158, is the final mission with all four choice bytes set: act 6 starts
  // at 45, and 45 + 9 = 54.
  EXPECT_EQ(describe(variants[159 - 1]), describe(act6_missions(0x2010101)[9]));
}

TEST(Campaign, StoredQuirksStayAsWritten) {
  const std::vector<Mission> missions = default_campaign();
  // Zero-count entries stay in the lists and spawn nothing.
  const MissionPlayer& probate_commander = missions[15].players[0];
  ASSERT_FALSE(probate_commander.ships.empty());
  EXPECT_EQ(probate_commander.ships.back().category, capital);
  EXPECT_EQ(probate_commander.ships.back().count, 0u);
  const auto& nightfall_wave =
      std::get<action::SpawnWave>(missions[35].triggers[10].actions[0].kind);
  EXPECT_EQ(nightfall_wave.units.back().count, 0u);
  // The blockade variant keeps a do-nothing trigger and one that can never fire.
  const Mission& board = missions[36];
  ASSERT_EQ(board.triggers.size(), 9u);
  EXPECT_TRUE(board.triggers[3].actions.empty());
  // The trigger is identified by its position in the list, so inserting or sorting triggers in
  // this mission breaks the check.
  EXPECT_EQ(std::get<cond::ChoiceMade>(board.triggers[5].condition.kind).choice, 255);
  EXPECT_TRUE(board.triggers[5].actions.empty());
  // Contact stores the second-270 trigger ahead of the second-200 one.
  EXPECT_EQ(std::get<cond::Elapsed>(missions[3].triggers[2].condition.kind).seconds, 270u);
  EXPECT_EQ(std::get<cond::Elapsed>(missions[3].triggers[3].condition.kind).seconds, 200u);
}

// ---- Record invariants over every combination of choices ------------------------------------

struct Checker {
  // Held by reference, so the mission has to outlive the checker.
  const Mission& m;
  std::vector<std::string> faults;

  void fault(const std::string& what) { faults.push_back(m.title + ": " + what); }
  void player(std::uint8_t p) {
    if (p >= m.players.size()) fault("player " + std::to_string(p));
  }
  void system(std::uint16_t s) {
    if (s >= m.system_count) fault("system " + std::to_string(s));
  }
  // any_category is the wildcard and lies outside the normal range, so it is let through
  // separately.
  void category(std::uint8_t c) {
    if (c > drone && c != any_category) fault("category " + std::to_string(c));
  }
  void objective(std::uint64_t o) {
    if (o >= m.objectives.size()) fault("objective " + std::to_string(o));
  }
  // Only the categories are tested, since entries with a count of zero are legal.
  void counts(const std::vector<CategoryCount>& list) {
    for (const CategoryCount& c : list) category(c.category);
  }
  // The kind decides which fields of a placement carry meaning, so only those are tested: byte is
  // a player for StartOf, and a lane mouth needs both of its systems. The others may hold
  // anything.
  void place(const Placement& p) {
    switch (p.kind) {
      case PlacementKind::StartOf:
        player(p.byte);
        break;
      case PlacementKind::LaneMouth:
        system(p.system);
        system(p.system2);
        break;
      case PlacementKind::Point:
      case PlacementKind::Body:
        system(p.system);
        break;
      case PlacementKind::None:
        break;
    }
  }
  void condition(const Condition& c) {
    // The lambda is compiled once for each kind of condition, and if constexpr keeps only the
    // branches whose fields that kind has. Kinds without an index to test, such as Elapsed, pass
    // with no check, so a new kind needs a branch here to be covered.
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, cond::NoBase>) player(k.player);
          if constexpr (std::is_same_v<K, cond::UnitCount>) {
            player(k.player);
            category(k.category);
          }
          if constexpr (std::is_same_v<K, cond::UnitsInSystem>) {
            player(k.player);
            system(k.system);
          }
          if constexpr (std::is_same_v<K, cond::GroupOwnedBy>) player(k.player);
          if constexpr (std::is_same_v<K, cond::GroupInSystem>) system(k.system);
          if constexpr (std::is_same_v<K, cond::UnitsNearGroup>) {
            player(k.player);
            category(k.category);
          }
          if constexpr (std::is_same_v<K, cond::AllOf> || std::is_same_v<K, cond::AnyOf>) {
            // Nested lists are followed to any depth, so a bad index inside an AllOf within an
            // AnyOf is still reported.
            for (const Condition& inner : k.list) condition(inner);
          }
          if constexpr (std::is_same_v<K, cond::Not>) condition(*k.inner);
        },
        c.kind);
  }
  void act(const TriggerAction& a) {
    // Works like condition, by the kind of action: one without a branch passes unchecked.
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, action::SpawnWave>) {
            player(k.player);
            counts(k.units);
            place(k.placement);
            place(k.target);
          }
          if constexpr (std::is_same_v<K, action::SpawnUnit>) {
            player(k.player);
            category(k.category);
            place(k.placement);
            // Factions run from 0 to 6, matching the seven shipped ones.
            if (k.faction > 6) fault("faction");
          }
          if constexpr (std::is_same_v<K, action::SetAlliance>) {
            player(k.a);
            player(k.b);
          }
          if constexpr (std::is_same_v<K, action::CompleteObjective> ||
                        std::is_same_v<K, action::FailObjective> ||
                        std::is_same_v<K, action::RevealObjective>) {
            objective(k.objective);
          }
          if constexpr (std::is_same_v<K, action::Grant>) player(k.player);
          if constexpr (std::is_same_v<K, action::AiTakeover>) {
            player(k.player);
            // Only the levels 0 to 4 are accepted here; the human marker that a player's record
            // may carry is not.
            if (k.personality > 4) fault("takeover level");
          }
          if constexpr (std::is_same_v<K, action::MoveGroup>) place(k.placement);
          if constexpr (std::is_same_v<K, action::Say>) {
            if (k.speaker.empty() || k.text.empty()) fault("empty line");
          }
        },
        a.kind);
  }
  void check() {
    if (m.briefing.size() != 3) fault("briefing paragraphs");
    for (const std::string& p : m.briefing) {
      if (p.empty()) fault("empty briefing paragraph");
    }
    if (m.players.empty() || m.players.size() > 8) fault("player count");
    // Start systems are matched to players by position, so the two lists must have the same
    // length.
    if (m.start_systems.size() != m.players.size()) fault("start systems");
    for (std::uint16_t s : m.start_systems) system(s);
    for (std::size_t i = 0; i < m.players.size(); ++i) {
      const MissionPlayer& p = m.players[i];
      if (p.faction > 6) fault("faction");
      // Either one of the levels 0 to 4 or the special human value, which lies outside that range.
      if (p.personality > 4 && p.personality != kHumanPersonality) fault("personality");
      counts(p.ships);
      counts(p.platforms);
    }
    if (m.players.at(0).personality != kHumanPersonality) fault("player 0 is not human");
    // Objectives and triggers share the same condition type, so both go through the one recursive
    // check.
    for (const Objective& o : m.objectives) condition(o.condition);
    for (const Trigger& t : m.triggers) {
      condition(t.condition);
      for (const TriggerAction& a : t.actions) act(a);
    }
  }
};

TEST(Campaign, EveryChoiceCombinationAssemblesSoundRecords) {
  // Two values are enough for bytes 0 to 2, and three for byte 3, because higher ones build the
  // same campaign. That makes 2 x 2 x 2 x 3 = 24 campaigns of 55 missions, 1320 records.
  for (std::uint32_t b0 = 0; b0 < 2; ++b0) {
    for (std::uint32_t b1 = 0; b1 < 2; ++b1) {
      for (std::uint32_t b2 = 0; b2 < 2; ++b2) {
        for (std::uint32_t b3 = 0; b3 < 3; ++b3) {
          // The shifts bind tighter than the ors, so each value lands in its own byte: b1 = 1 and
          // b3 = 2 give 0x02000100.
          const std::uint32_t bits = b0 | b1 << 8 | b2 << 16 | b3 << 24;
          const std::vector<Mission> missions = build_campaign(choices_of(bits));
          ASSERT_EQ(missions.size(), kMissionCount);
          for (std::uint64_t i = 0; i < missions.size(); ++i) {
            EXPECT_EQ(missions[i].index, i);
            // A new checker for each mission keeps the faults of one from being reported against
            // the next.
            Checker c{missions[i], {}};
            c.check();
            // The choice bits are printed in hex so that each byte can be read off; front() is
            // evaluated only when there is a fault.
            EXPECT_TRUE(c.faults.empty()) << std::hex << bits << ": " << c.faults.front();
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv::campaign

// Tests of the briefing films, the shot staging from compact descriptions, the cues and the
// list of every voiced line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"
#include "qv_data/cast.h"
#include "qv_data/cinematic.h"
#include "qv_sim/defs.h"

namespace qv::cast {
namespace {

// Checks the briefing films, the staging of single shots, the scripted cues and the list of voiced
// lines gathered from them. The film tests call cinematic(id), first for values that hold over a
// range of ids and then for the shape of particular films, while the staging tests call
// shot_from_outline directly to show what the shot index changes. The last tests compare the
// voiced-line list with the films, cues and Say actions it has to cover. Small helpers flatten a
// film into text, so that one table row can describe all its shots.
std::string speakers_of(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += (out.empty() ? "" : ", ") + line.speaker;
  return out;
}

// Joins one number per shot with dashes: shots with 2, 2 and 0 groups give "2-2-0". count is any
// callable taking a shot, so the same helper serves groups and blasts.
std::string per_shot(const CinematicScript& script, auto count) {
  std::string out;
  for (const CinematicShot& shot : script.shots) {
    out += (out.empty() ? "" : "-") + std::to_string(count(shot));
  }
  return out;
}

// Built once: it rebuilds the whole campaign many times over.
const std::vector<VoicedLine>& voiced_lines() {
  // A local static is built on the first call, so a run that filters out the voiced-line tests
  // never pays for it. Callers get a const reference and can't change the list for one another.
  static const std::vector<VoicedLine> lines = all_voiced_lines();
  return lines;
}

TEST(Cinematic, SeedsMusicRostersAndTitleShots) {
  const std::vector<Mission> campaign = campaign::default_campaign();
  // Runs past the last mission, id 54, on purpose: an id without a mission must still give a
  // complete film.
  for (std::uint64_t id = 0; id <= 60; ++id) {
    SCOPED_TRACE(id);
    const CinematicScript script = cinematic(id);
    // The seed depends on the id alone, for example 9000 + 17 x 54 = 9918 for the last mission.
    EXPECT_EQ(script.seed, 9000 + 17 * id);
    // Three rosters: ids 0 to 4, 5 to 14, and from 15 on. The first two are separate but both have
    // five players, hence the two equal branches.
    EXPECT_EQ(script.players.size(), id < 5 ? 5u : id < 15 ? 5u : 7u);
    // The title shot needs at least one shot before it. Ending the test here also keeps back()
    // from being called on an empty list.
    ASSERT_GE(script.shots.size(), 2u);
    const CinematicShot& last = script.shots.back();
    ASSERT_TRUE(last.title_card);
    // The card counts from 1, so id 0 reads "Mission 1".
    EXPECT_EQ(last.title_card->second, fmt::format("Mission {}", id + 1));
    if (id >= 15) {
      // The size check has to come before the indexing, because the loop goes on to id 60 and the
      // campaign ends at 54. Past the end the title is empty, while the mission number is still
      // shown.
      EXPECT_EQ(last.title_card->first, id < campaign.size() ? campaign[id].title : "");
    }
    EXPECT_TRUE(last.groups.empty() && last.lines.empty() && last.blasts.empty());
    EXPECT_EQ(last.caption, "");
    EXPECT_FALSE(last.focus);
    EXPECT_FALSE(last.keep_units);
    EXPECT_EQ(last.duration, 3.5f);
    EXPECT_EQ(last.from.distance, 300.0f);
    EXPECT_EQ(last.to.yaw, 1.1f);
  }
  EXPECT_EQ(cinematic(0).seed, 9000u);
  EXPECT_EQ(cinematic(54).seed, 9918u);
  EXPECT_EQ(cinematic(0).music, "first_light");
  EXPECT_EQ(cinematic(3).music, "contact");
  EXPECT_EQ(cinematic(4).music, "requiem");  // not its table entry
  EXPECT_EQ(cinematic(42).music, "first_light");
  EXPECT_EQ(cinematic(54).music, "the_light_between");
  for (std::uint64_t id : {55u, 56u, 60u, 1000u}) {
    const CinematicScript script = cinematic(id);
    EXPECT_EQ(script.music, "deep_space") << id;
    // Also guards shots[2] below.
    ASSERT_EQ(script.shots.size(), 4u) << id;  // the finale's three shots and the title
    EXPECT_EQ(script.shots.back().title_card->first, "") << id;
    EXPECT_EQ(script.shots[2].caption, "The end of the Long Night") << id;
  }
  EXPECT_EQ(cinematic(0).shots.back().title_card->first, "First Light");
  EXPECT_EQ(cinematic(14).shots.back().title_card->first, "The Hall of Basalt");
  EXPECT_EQ(cinematic(7).players[1].faction, 3);  // kesh in the second roster
  // Player 6 exists only in the seven-player roster, which starts at id 15.
  EXPECT_EQ(cinematic(20).players[6].faction, 6);
  EXPECT_EQ(cinematic(20).players[6].team, 1);
}

TEST(Cinematic, ActCardsOpenTheFirstFilmOfEachAct) {
  // The keys are ids counted from 0, so Act 2 opens with id 5, the film whose closing card reads
  // "Mission 6".
  const std::map<std::uint64_t, std::string> cards = {
      {0, "Act 1: The Frontier Opens"}, {5, "Act 2: The Quiet"},
      {15, "Act 3: The Gloam Inheritance"}, {25, "Act 4: The Glass Choir"},
      {35, "Act 5: The Long Night"},    {45, "Act 6: The Last Crisis"}};
  for (std::uint64_t id = 0; id <= 56; ++id) {
    const CinematicScript script = cinematic(id);
    // Leaves out the last shot, which has the mission's title card in every film. Adding 1 to s,
    // instead of subtracting 1 from the unsigned size, keeps an empty film from wrapping round to
    // a huge bound.
    for (std::size_t s = 0; s + 1 < script.shots.size(); ++s) {
      const auto& card = script.shots[s].title_card;
      const auto it = cards.find(id);
      // An act card may stand only on shot 0 of the six listed ids. Every other shot before the
      // closing one must have no card, also in films past the end of the campaign.
      if (s == 0 && it != cards.end()) {
        ASSERT_TRUE(card) << id;
        // An act card has the game's name first and the act second; the closing card has the
        // mission's title first and its number second.
        EXPECT_EQ(card->first, "Quorvane");
        EXPECT_EQ(card->second, it->second);
      } else {
        EXPECT_FALSE(card) << id << " shot " << s;
      }
    }
  }
}

TEST(Cinematic, HandStagedFilmsHaveTheirShape) {
  struct Case {
    std::string_view groups, blasts, speakers;
  };
  // The row number is the mission id. Both count strings include the closing title shot, which
  // stages nothing, so each ends in 0; "1-0-3-1-0-3-0" is a film of seven shots. Adding a shot to
  // a film changes both strings.
  const Case cases[] = {
      {"1-0-3-1-0-3-0", "0-0-3-0-0-0-0",
       "Professor Kade, Professor Kade, Admiral Okonkwo, Captain Vance, Captain Vance, Admiral "
       "Okonkwo, Captain Vance, Admiral Okonkwo"},
      {"2-3-1-0-0", "0-0-0-0-0",
       "Corwin Dray, Corwin Dray, Admiral Okonkwo, Captain Vance, Admiral Okonkwo, Captain "
       "Vance, Corwin Dray, Admiral Okonkwo"},
      {"4-1-0-1-3-0", "0-0-0-0-0-0",
       "Foreman Vasquez, Captain Vance, Foreman Vasquez, Captain Vance, Director Halvorsen, "
       "Foreman Vasquez, Professor Kade, Admiral Okonkwo, Admiral Okonkwo"},
      {"3-0-1-2-2-0", "0-2-0-0-0-0",
       "The Cantor, The Cantor, Foreman Vasquez, Professor Kade, Admiral Okonkwo, Admiral "
       "Okonkwo, Admiral Okonkwo, Captain Vance, Admiral Okonkwo, Captain Vance, The Cantor"},
      {"4-2-2-1-3-0", "0-2-0-0-0-0",
       "Admiral Okonkwo, Admiral Okonkwo, The Lattice, Director Halvorsen, Admiral Okonkwo, "
       "Corwin Dray, Admiral Okonkwo, The Cantor, Admiral Okonkwo"},
      {"2-2-0-3-0", "2-0-0-0-0",
       "Admiral Okonkwo, The Cantor, Elder Tamsin, Sefa Quietwater, Elder Tamsin, Admiral "
       "Okonkwo"},
      {"4-0-2-0", "0-0-0-0", "Director Halvorsen, Admiral Okonkwo, Sefa Quietwater"},
      {"2-0-3-0", "0-0-0-0", "Elder Tamsin, Sefa Quietwater, Admiral Okonkwo, Admiral Okonkwo"},
      {"3-2-2-0", "0-0-2-0", "Admiral Okonkwo, The Cantor, Sefa Quietwater"},
      {"3-0-1-0", "0-0-0-0", "Foreman Vasquez, Admiral Okonkwo, Sefa Quietwater"},
      {"3-2-0-0", "0-0-0-0", "Elder Tamsin, The Cantor, Sefa Quietwater"},
      {"1-0-3-0", "0-0-0-0", "Elder Tamsin, Admiral Okonkwo, Admiral Okonkwo"},
      {"3-3-0-0", "0-0-0-0", "Orrin Needle, Elder Tamsin, Orrin Needle, Sefa Quietwater"},
      {"2-2-0", "0-0-0", "Sefa Quietwater, Admiral Okonkwo"},
      {"4-2-2-0", "0-0-2-0", "The Cantor, Foreman Vasquez, Elder Tamsin"},
  };
  for (std::uint64_t id = 0; id < std::size(cases); ++id) {
    SCOPED_TRACE(id);
    const CinematicScript script = cinematic(id);
    EXPECT_EQ(per_shot(script, [](const CinematicShot& s) { return s.groups.size(); }),
              cases[id].groups);
    EXPECT_EQ(per_shot(script, [](const CinematicShot& s) { return s.blasts.size(); }),
              cases[id].blasts);
    // The lines of all shots are joined before the comparison, so the row fixes the order of
    // speakers through the film but not which shot a line belongs to.
    std::vector<Line> lines;
    for (const CinematicShot& shot : script.shots) {
      lines.insert(lines.end(), shot.lines.begin(), shot.lines.end());
      for (const StagedGroup& group : shot.groups) {
        // A group names its player by position in the film's roster, so the index must be below
        // the roster's size.
        EXPECT_LT(group.player, script.players.size());
        EXPECT_GT(group.count, 0u);
      }
      // The focus is an index into the same shot's groups. A shot without groups can therefore
      // have no focus, since even 0 would fail.
      if (shot.focus) {
        EXPECT_LT(*shot.focus, shot.groups.size());
      }
    }
    EXPECT_EQ(speakers_of(lines), cases[id].speakers);
  }
}

TEST(Cinematic, FirstFilmStagesTheArrivalAtAsherGate) {
  const CinematicScript script = cinematic(0);
  ASSERT_EQ(script.shots.size(), 7u);
  const CinematicShot& gate = script.shots[2];
  EXPECT_EQ(gate.caption, "Asher Gate");
  ASSERT_EQ(gate.groups.size(), 3u);
  // The category is stored as a plain byte, so the enum value has to be cast before comparing.
  EXPECT_EQ(gate.groups[0].category, static_cast<std::uint8_t>(UnitCategory::Capital));
  EXPECT_EQ(gate.groups[0].x, -11000);
  // The group starts at x = -11000 and moves to -4500, toward the centre but stopping short of it.
  EXPECT_EQ(gate.groups[0].move_to, (std::pair<std::int64_t, std::int64_t>{-4500, 0}));
  EXPECT_EQ(gate.groups[2].count, 3u);
  EXPECT_EQ(gate.blasts[2].time, 0.7f);
  EXPECT_TRUE(gate.blasts[2].big);
  EXPECT_EQ(gate.from.yaw, 2.4f);
  const CinematicShot& far_side = script.shots[5];
  EXPECT_EQ(far_side.from.x, 8000.0f);
  EXPECT_EQ(far_side.to.y, 5100.0f);
  EXPECT_FALSE(far_side.keep_units);
  // Shot 1 stages no groups of its own and has keep_units set, while shot 5 above stages three and
  // has it clear.
  EXPECT_TRUE(script.shots[1].keep_units);
  EXPECT_EQ(script.shots[0].duration, 9.0f);
}

TEST(ShotFromOutline, StagingFollowsTheShotIndex) {
  // Only the index varies between these calls, so a difference in staging can come from nothing
  // else. 15, 16 and 17 leave the remainders 0, 1 and 2 when divided by 3.
  const auto fleet = [](std::uint64_t index) {
    return shot_from_outline(shot_outline::Fleet{4, 9, 1, "Dens"}, index, {});
  };
  EXPECT_EQ(fleet(15).groups[0].x, -3000);  // index mod 3 = 0
  EXPECT_EQ(fleet(16).groups[0].x, 0);
  EXPECT_EQ(fleet(17).groups[1].x, 4200);
  EXPECT_EQ(fleet(15).groups[1].category, static_cast<std::uint8_t>(UnitCategory::Line));
  EXPECT_EQ(fleet(15).groups[1].count, 2u);
  EXPECT_EQ(fleet(15).caption, "Dens");
  EXPECT_EQ(fleet(15).focus, 0u);

  // The parity of the index picks the side of arrival: 2 is even and enters at x = -11000, y =
  // -2000, while 3 below is odd and enters at x = 11000, y = 6000.
  const CinematicShot even = shot_from_outline(shot_outline::Arrival{3, 4, 12, "Choir"}, 2, {});
  EXPECT_EQ(even.groups[0].x, -11000);
  EXPECT_EQ(even.groups[0].y, -2000);
  // Divisions by three truncate toward zero.
  EXPECT_EQ(even.groups[0].move_to, (std::pair<std::int64_t, std::int64_t>{-3666, -666}));
  // The second group's target is the first one's plus 700 on each axis: -3666 + 700 = -2966 and
  // -666 + 700 = 34. The offset comes after the division; dividing an already shifted start,
  // -10300 / 3, would give -3433.
  EXPECT_EQ(even.groups[1].move_to, (std::pair<std::int64_t, std::int64_t>{-2966, 34}));
  // The second blast uses the same step of 700 from the point of entry: -11000 + 700 = -10300.
  EXPECT_EQ(even.blasts[1].x, -10300);
  EXPECT_EQ(even.blasts[1].time, 0.4f);
  const CinematicShot odd = shot_from_outline(shot_outline::Arrival{3, 4, 12, "Choir"}, 3, {});
  EXPECT_EQ(odd.groups[0].x, 11000);
  EXPECT_EQ(odd.groups[0].y, 6000);

  const CinematicShot clash =
      shot_from_outline(shot_outline::Clash{0, 3, 8, 7, 2, 4, "Last"}, 9, {});
  ASSERT_EQ(clash.groups.size(), 2u);
  // The second group takes the second value of each pair in the outline: player 3 of 0 and 3,
  // category 7 of 8 and 7, count 4 of 2 and 4. The values in a pair differ, so a mix-up of the two
  // sides shows.
  EXPECT_EQ(clash.groups[1].player, 3);
  EXPECT_EQ(clash.groups[1].category, 7);
  EXPECT_EQ(clash.groups[1].count, 4u);
  EXPECT_EQ(clash.groups[1].x, 9000);
  EXPECT_EQ(clash.groups[0].move_to, (std::pair<std::int64_t, std::int64_t>{-2600, 0}));
  // Unlike a fleet shot, a clash has no focus, although it does have groups.
  EXPECT_FALSE(clash.focus);
  EXPECT_FALSE(clash.blasts[0].big);
  EXPECT_EQ(clash.duration, 8.0f);

  const CinematicShot wide =
      shot_from_outline(shot_outline::Wide{"Far"}, 0, {{"The Cantor", "Hush."}});
  EXPECT_TRUE(wide.keep_units);
  EXPECT_TRUE(wide.groups.empty());
  ASSERT_EQ(wide.lines.size(), 1u);
  EXPECT_EQ(wide.lines[0].text, "Hush.");
  EXPECT_EQ(wide.from.yaw, 0.6f);  // the start yaw at index 0
  // Compared with a tolerance because the end yaw is the start plus a turn, and 0.6 has no exact
  // float value.
  EXPECT_FLOAT_EQ(wide.to.yaw, 1.0f);

  const CinematicShot vault = shot_from_outline(shot_outline::Vault{}, 4, {});
  EXPECT_EQ(vault.caption, "The Vault, Meridian Archive");
  EXPECT_EQ(vault.groups[0].category, static_cast<std::uint8_t>(UnitCategory::Hub));
  // At index 4 the angle before wrapping is 5.48. Taking 5 away leaves 0.48 with the rounding
  // error of the larger number, hence the tolerance.
  EXPECT_NEAR(vault.from.yaw, 1.08f, 1e-6f);  // fmodf(5.48, 5) + 0.6
  // Exact equality works here because the test repeats the same float addition on the same start
  // value.
  EXPECT_EQ(vault.to.yaw, vault.from.yaw + 0.45f);
  EXPECT_FALSE(vault.title_card);
}

TEST(Cinematic, LateFilmsExpandTheirShotLists) {
  // Staging gets the mission id plus the shot's place in the film as its index. The first shot
  // here has 15 + 0, which leaves remainder 0 and so starts at x = -3000.
  const CinematicScript probate = cinematic(15);
  ASSERT_EQ(probate.shots.size(), 4u);
  EXPECT_EQ(probate.shots[0].groups[0].x, -3000);  // shot index 15
  EXPECT_EQ(probate.shots[1].groups[0].category, static_cast<std::uint8_t>(UnitCategory::Line));
  EXPECT_EQ(probate.shots[1].groups[1].count, 5u);
  EXPECT_EQ(probate.shots[2].caption, "Three dens");
  EXPECT_EQ(speakers_of(probate.shots[0].lines), "Iris Quell");
  const CinematicScript gerald = cinematic(51);
  EXPECT_EQ(speakers_of(gerald.shots[1].lines), "Foreman Vasquez, Sefa Quietwater");
  EXPECT_EQ(gerald.shots[1].caption, "Gerald");
  EXPECT_EQ(gerald.shots[1].groups[0].x, -11000);  // shot index 51 + 1 is even
}

TEST(Cues, FiveScriptedExchanges) {
  struct Case {
    std::uint64_t mission;
    std::uint16_t cue;
    std::string_view speakers;
  };
  const Case cases[] = {
      {1, 1, "Corwin Dray, Corwin Dray"},
      {3, 1, "Captain Vance, Captain Vance, Captain Vance, Admiral Okonkwo, Admiral Okonkwo"},
      {4, 1, "Corwin Dray, The Lattice, Admiral Okonkwo, The Cantor"},
      {4, 2, "The Cantor, Foreman Vasquez, Director Halvorsen, Admiral Okonkwo"},
      {4, 3, "The Lattice, Professor Kade, Admiral Okonkwo, The Lattice, Admiral Okonkwo"},
  };
  for (const Case& c : cases) {
    const auto script = cue_lines(c.mission, c.cue);
    ASSERT_TRUE(script) << c.mission << "/" << c.cue;
    EXPECT_EQ(speakers_of(script->lines), c.speakers);
    // The shooter is set in all five scripts, also in those whose shot flag is false.
    EXPECT_EQ(script->shooter, 3);
  }
  // Cues count from 1, so cue 0 is absent even for mission 3, which has a cue 1. The pair {4, 4}
  // lies just past the last cue of its mission, and the largest 64-bit id must be turned down like
  // any other unknown mission.
  const std::pair<std::uint64_t, std::uint16_t> absent[] = {{1, 2}, {2, 1},  {4, 4},
                                                             {0, 0}, {3, 0},  {54, 1},
                                                             {~0ull, 1}};
  for (auto [mission, cue] : absent) {
    EXPECT_FALSE(cue_lines(mission, cue)) << mission << "/" << cue;
  }

  // Dereferenced without a check, here and below, because the ASSERT in the first loop has already
  // ended the test if one of the five scripts is missing.
  const CueScript last_stand = *cue_lines(3, 1);
  EXPECT_EQ(last_stand.group, 7);
  EXPECT_EQ(last_stand.event_after, 3u);
  EXPECT_FALSE(last_stand.shot);
  EXPECT_EQ(last_stand.focus.kind, PlacementKind::LaneMouth);
  EXPECT_EQ(last_stand.focus.system, 0);
  EXPECT_EQ(last_stand.focus.system2, 3);
  EXPECT_EQ(last_stand.camera_distance, 45.0f);

  const CueScript dray = *cue_lines(4, 1);
  EXPECT_EQ(dray.group, 8);
  EXPECT_EQ(dray.event_after, 1u);
  EXPECT_TRUE(dray.shot);
  // The kind decides which fields hold the place: LaneMouth above uses the two systems, StartOf
  // uses byte.
  EXPECT_EQ(dray.focus.kind, PlacementKind::StartOf);
  EXPECT_EQ(dray.focus.byte, 0);
  EXPECT_EQ(dray.camera_distance, 55.0f);

  const CueScript turn = *cue_lines(4, 2);
  EXPECT_FALSE(turn.group);
  EXPECT_FALSE(turn.shot);
  EXPECT_EQ(turn.focus.byte, 1);
  EXPECT_EQ(turn.camera_distance, 80.0f);
  EXPECT_EQ(cue_lines(1, 1)->camera_distance, 70.0f);
  EXPECT_EQ(cue_lines(4, 3)->camera_distance, 120.0f);
}

TEST(VoicedLines, EveryCampaignLineIsListedOnceInFirstOccurrenceOrder) {
  const std::vector<VoicedLine>& all = voiced_lines();
  // Keyed by speaker and text together, so the same words from two speakers are two entries. The
  // first loop fills it to find duplicates, and the later loops use it to look up what must be
  // listed.
  std::set<std::pair<std::string, std::string>> listed;
  for (const VoicedLine& line : all) {
    EXPECT_TRUE(find_cast(line.speaker)) << line.speaker;
    EXPECT_TRUE(listed.insert({line.speaker, line.text}).second) << "twice: " << line.text;
  }
  // The films come first: the first film's lines open the list, in order.
  std::size_t next = 0;
  // next runs on from shot to shot, so the order is checked across the whole film. A line repeated
  // within this film would be listed only once and throw off every position after it.
  for (const CinematicShot& shot : cinematic(0).shots) {
    for (const Line& line : shot.lines) {
      ASSERT_LT(next, all.size());
      EXPECT_EQ(all[next].speaker, line.speaker);
      EXPECT_EQ(all[next].text, line.text);
      ++next;
    }
  }
  // Every film and cue line, and every Say of every variant by a cast member, is listed; every
  // film and cue speaker is a cast member.
  const std::vector<Mission> campaign = campaign::default_campaign();
  // A shorter campaign would make the coverage loop below pass on fewer films without anyone
  // noticing.
  ASSERT_EQ(campaign.size(), 55u);
  for (std::uint64_t id = 0; id < campaign.size(); ++id) {
    std::vector<Line> lines;
    for (const CinematicShot& shot : cinematic(id).shots) {
      lines.insert(lines.end(), shot.lines.begin(), shot.lines.end());
    }
    // Three is the highest cue number in use, in mission 4. A script with a higher number would
    // not be covered here until this bound is raised.
    for (std::uint16_t cue = 1; cue <= 3; ++cue) {
      if (auto script = cue_lines(id, cue)) {
        lines.insert(lines.end(), script->lines.begin(), script->lines.end());
      }
    }
    for (const Line& line : lines) {
      EXPECT_TRUE(find_cast(line.speaker)) << id << ": " << line.speaker;
      EXPECT_TRUE(listed.count({line.speaker, line.text})) << id << ": " << line.text;
    }
  }
  // Goes through all mission variants, not just the default campaign, so a line spoken in one
  // variant alone has to be listed as well.
  for (const Mission& mission : campaign::all_mission_variants()) {
    for (const Trigger& trigger : mission.triggers) {
      for (const TriggerAction& action : trigger.actions) {
        // get_if gives null for other kinds of action, which the next line skips.
        const auto* say = std::get_if<action::Say>(&action.kind);
        if (!say) continue;
        const bool cast = find_cast(say->speaker).has_value();
        // count is 0 or 1 in a set. A speaker outside the cast must be absent from the list, not
        // merely allowed to be.
        EXPECT_EQ(listed.count({say->speaker, say->text}), cast ? 1u : 0u) << say->text;
      }
    }
  }
}

TEST(VoicedLines, TheMoodPhrasesAreSpokenWhereTheyBelong) {
  struct Case {
    std::string_view speaker, phrase, mood;
  };
  // Films, cues and missions' own lines alike: the phrase is in a line of that speaker, and the
  // line takes the phrase's mood.
  const Case cases[] = {
      {"Admiral Okonkwo", "Forty years since I ran", "determined"},
      {"Captain Vance", "Sir.", "wry"},
      {"Corwin Dray", "Keep the change", "wry"},
      {"Foreman Vasquez", "That's Gerald", "warm"},
      {"Captain Vance", "Tell Pip I didn't run", "grief"},
      {"Admiral Okonkwo", "Mara.", "grief"},
      {"Director Halvorsen", "condolences", "cold"},
      {"Corwin Dray", "Their world is called", "urgent"},
      {"The Cantor", "I can't stop them", "fear"},
      {"Admiral Okonkwo", "We're staying", "determined"},
      {"Captain Vance", "weapons free", "urgent"},
      {"Corwin Dray", "very charming enemy", "wry"},
      {"Foreman Vasquez", "We held!", "warm"},
      {"Captain Vance", "A lot.", "fear"},
      {"Admiral Okonkwo", "You're late, Foreman", "anger"},
      {"Corwin Dray", "I've brought you a gift", "wry"},
  };
  const std::vector<VoicedLine>& all = voiced_lines();
  for (const Case& c : cases) {
    // Takes the first match in list order. With phrases as short as "Sir." or "Mara.", a new line
    // placed earlier can become the one whose mood is checked.
    const auto it = std::find_if(all.begin(), all.end(), [&](const VoicedLine& line) {
      return line.speaker == c.speaker && line.text.find(c.phrase) != std::string::npos;
    });
    ASSERT_NE(it, all.end()) << c.speaker << ": " << c.phrase;
    // The mood is asked for the whole line, not the phrase, so other words in the line can affect
    // the result.
    EXPECT_EQ(line_mood(it->speaker, it->text), c.mood) << it->text;
  }
}

}  // namespace
}  // namespace qv::cast

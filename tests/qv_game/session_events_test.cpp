// World events to presentation: positional sound, feed and announcer replies, value totals,
// voiced mission lines, scripted cues, and what the player's own units report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_data/cast.h"
#include "qv_game/session/session.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::metres;

// Player 0 (local) and 2 are allies; player 1 is the enemy. Two systems; the camera looks at the
// origin of system 0 from 120 render units.
Session event_session() {
  World w = test::small_world({.systems = 2, .players = {{0, 0}, {0, 1}, {0, 0}}});
  w.map.starts[0].pos = Vec2::zero();
  Session s = test::session_on(std::move(w));
  // The tests call process_events() themselves, and it handles events while the session is paused.
  s.paused = true;
  return s;
}

// Processing empties the world's event list, so a second post in the same test does not replay the
// first event. Results such as sounds and feed entries do pile up in the session.
void post(Session& s, Event e) {
  s.world.events.push_back(std::move(e));
  s.process_events();
}

TEST(EventSound, PlacedSoundsFallOffFromTheCameraTargetAndAreSilentElsewhere) {
  struct Case {
    std::int64_t x_m;
    std::uint16_t system;
    float volume;
  };
  // The camera's distance alone scales every placed sound, here by 2/3. A hit at the camera target
  // therefore plays at 2/3 x 0.2, about 0.133.
  const float near = 120.0f / 180.0f;
  // One render unit is 100 m, so 11100 m is 111 units, half of 222, and halves the volume to about
  // 0.067. At the edge and beyond it the volume is 0, never negative. The last case lies at the
  // origin but in the system that is not viewed.
  const Case cases[] = {
      {0, 0, near * 0.2f}, {11100, 0, near * 0.5f * 0.2f},  // halfway to the 222-unit edge
      {22200, 0, 0.0f},    {30000, 0, 0.0f},
      {0, 1, 0.0f},
  };
  for (const Case& c : cases) {
    Session s = event_session();
    post(s, event::Hit{false, c.system, metres(c.x_m), metres(0)});
    // A silent sound is still requested, so the count is 1 in every case and only the volume
    // differs.
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_EQ(s.sounds[0].effect, 4);
    EXPECT_NEAR(s.sounds[0].volume, c.volume, 1e-5f) << c.x_m << " in " << c.system;
  }
}

TEST(EventSound, AShotInAnotherSystemIsRequestedSilentAndDrawsNothing) {
  Session s = event_session();
  post(s, event::WeaponFired{1, 2, 1, 10, metres(0), metres(0), metres(100), metres(0)});
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{1, 0.0f}}));
  EXPECT_TRUE(s.effects.empty());
}

TEST(EventText, MessagesToUsAreShownAndTheirOpeningPicksTheAnnouncement) {
  struct Case {
    std::uint8_t to;
    const char* text;
    bool shown;
    const char* alert;  // nullptr: none
  };
  // The alert needs both a known opening and the local player as addressee: one missing letter, or
  // 255 as addressee, loses it while the text still shows. A message to player 1 is hidden, except
  // that an elimination is shown whoever it is addressed to.
  const Case cases[] = {
      {0, "Research complete: Shields", true, "research_complete"},
      {0, "Not enough resources to build", true, "insufficient"},
      {0, "Command points full", true, "cp_limit"},
      {0, "Command points ful", true, nullptr},
      {255, "Research complete: Shields", true, nullptr},  // for everyone: no alert
      {1, "Research complete: Engines", false, nullptr},
      {1, "P2 has been eliminated", true, nullptr},
  };
  for (const Case& c : cases) {
    Session s = event_session();
    post(s, event::PlayerMessage{c.to, c.text});
    ASSERT_EQ(s.feed.size(), c.shown ? 1u : 0u) << c.text;
    if (c.shown) {
      EXPECT_EQ(s.feed[0].text, c.text);
      EXPECT_EQ(s.feed[0].kind, 3);
      EXPECT_FALSE(s.feed[0].place);
    }
    ASSERT_EQ(s.announcements.size(), c.alert ? 1u : 0u) << c.text;
    if (c.alert) {
      EXPECT_EQ(s.announcements[0].event, c.alert);
    }
  }
  Session s = event_session();
  post(s, event::PlayerMessage{0, "Research complete: Shields"});
  // The spoken text gains a full stop that the feed entry does not have.
  EXPECT_EQ(s.announcements[0].text, "Research complete: Shields.");
}

TEST(EventText, RepeatedMessagesWithinThreeSecondsMakeOneEntry) {
  // The clock is not advanced between the two posts, so both messages fall at the same moment.
  Session s = event_session();
  post(s, event::PlayerMessage{255, "Enemy ship captured"});
  post(s, event::PlayerMessage{255, "Enemy ship captured"});
  EXPECT_EQ(s.feed.size(), 1u);
}

TEST(EventTotals, LossesAreOursKillsAreTheEnemysAndAlliesCountNowhere) {
  Session s = event_session();
  const UnitDef& ship = s.defs->unit(test::kLight);
  const float value = static_cast<float>(ship.ore_cost + ship.gas_cost + ship.crew_cost);
  // One loss of ours, two of the enemy's and one of the ally's, all handled in one pass:
  // value_lost gets one ship's value, value_destroyed two, and the ally's ship adds to neither.
  for (std::uint8_t owner : {0, 1, 1, 2}) {
    s.world.events.push_back(
        event::Destroyed{owner, 1, test::kLight, ship.radius, metres(0), metres(0)});
  }
  s.process_events();
  EXPECT_EQ(s.value_lost, value);
  EXPECT_EQ(s.value_destroyed, 2 * value);
  // Only our own loss reaches the feed, with the system and position where it happened.
  ASSERT_EQ(s.feed.size(), 1u);
  EXPECT_EQ(s.feed[0].text, ship.name + " lost");
  EXPECT_EQ(s.feed[0].place, (FeedPlace{1, metres(0), metres(0)}));
  EXPECT_TRUE(s.announcements.empty());  // ships lost are not announced

  // The same event for a platform does raise an announcement, unlike the ship above.
  post(s, event::Destroyed{0, 0, test::kRefinery, metres(300), metres(0), metres(0)});
  ASSERT_EQ(s.announcements.size(), 1u);
  EXPECT_EQ(s.announcements[0].event, "platform_lost");
}

TEST(EventVoice, MissionLinesAreVoicedOnlyForTheCast) {
  Session s = event_session();
  post(s, event::MissionText{"Objective complete", "Hold the gate"});
  EXPECT_TRUE(s.voice_queue.empty());
  // Until this is set, no speaker is voiced. From here on only Vance is in the cast.
  s.speech.in_cast = [](std::string_view who) { return who == "Vance"; };
  post(s, event::MissionText{"Vance", "Hold the gate"});
  post(s, event::MissionText{"Stranger", "Who goes there?"});
  // The voice key is made from speaker and line together. The stranger's line adds no voice,
  // though it still counts as a transmission and still beeps.
  EXPECT_EQ(
      s.voice_queue,
      (std::vector<std::string>{"voice/" + cast::voice_line_key("Vance", "Hold the gate")}));
  ASSERT_EQ(s.transmissions.size(), 3u);
  EXPECT_EQ(s.transmissions[1].speaker, "Vance");
  EXPECT_EQ(s.sounds.size(), 3u);  // one alert beep per line
}

TEST(EventCue, AScriptedLineStartsACutsceneOnlyInACampaignMissionWithAScript) {
  Session s = event_session();
  // Answers for cue 7 alone and ignores the mission number, so the mission check has to come from
  // the session itself.
  s.speech.cue_script = [](std::uint64_t, std::uint16_t cue) -> std::optional<cast::CueScript> {
    if (cue != 7) return std::nullopt;
    cast::CueScript script;
    script.focus.kind = PlacementKind::Point;
    script.focus.system = 1;
    script.focus.x = 2500;
    script.focus.y = -1000;
    script.group = 4;
    script.lines = {{"Captain Vance", "Hold fire."}};
    return script;
  };
  // Cue 7 has a script, so only the absent mission can hold this one back. The next post turns
  // that round, with a mission but no script.
  post(s, event::ScriptedLine{7});
  EXPECT_FALSE(s.cinematic);  // not a campaign mission
  s.mission = 3;
  post(s, event::ScriptedLine{8});
  EXPECT_FALSE(s.cinematic);  // no script for that cue
  post(s, event::ScriptedLine{7});
  ASSERT_TRUE(s.cinematic);
  EXPECT_EQ(s.cinematic->mission, 3u);
  EXPECT_EQ(s.cinematic->cue, 7);
  EXPECT_EQ(s.cinematic->system, 1);
  // The script's focus is in metres and the cutscene's in render units: 2500 / 100 = 25, and the
  // map's y of -1000 becomes z = -10.
  EXPECT_FLOAT_EQ(s.cinematic->focus_x, 25.0f);
  EXPECT_FLOAT_EQ(s.cinematic->focus_z, -10.0f);
  EXPECT_EQ(s.cinematic->group, 4);
  EXPECT_EQ(s.cinematic->lines.size(), 1u);
  EXPECT_EQ(s.cinematic->elapsed, 0.0f);
}

TEST(EventUnits, OurCompletionsAndNewShipsReport) {
  Session s = event_session();
  World& w = s.world;
  const EntityId yard = w.spawn(test::kRefinery, 0, 1, metres(400), metres(0));
  const EntityId ship = w.spawn(test::kLight, 0, 0, metres(0), metres(0));
  const EntityId theirs = w.spawn(test::kLight, 1, 0, metres(0), metres(0));
  // Only the first two events leave a trace. The enemy's ship is not ours, the yard is a platform
  // and so does not bark as a new ship, and the last id matches no entity and is skipped.
  w.events = {event::ConstructionComplete{yard}, event::UnitProduced{ship},
              event::UnitProduced{theirs}, event::UnitProduced{yard},
              event::ConstructionComplete{EntityId{99, 1}}};
  s.process_events();
  // The yard stands in system 1 while system 0 is viewed, yet the sound is not muted: this report
  // is not placed in space.
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{8, 0.4f}}));
  ASSERT_EQ(s.feed.size(), 1u);
  EXPECT_EQ(s.feed[0].text, w.defs->unit(test::kRefinery).name + " complete");
  EXPECT_EQ(s.feed[0].place, (FeedPlace{1, metres(400), metres(0)}));
  ASSERT_EQ(s.announcements.size(), 1u);
  EXPECT_EQ(s.announcements[0].event, "construction_complete");
  EXPECT_EQ(s.barks, (std::vector<BarkRequest>{{"compact", "ready"}}));
  EXPECT_TRUE(w.events.empty());
}

TEST(EventUnits, TakingAPlatformApartNamesTheRefund) {
  Session s = event_session();
  post(s, event::Removed{0, 0, test::kRefinery, 120, 0, 15, metres(0), metres(0)});
  ASSERT_EQ(s.hints.size(), 1u);
  // The gas refund is 0 and is left out of the text instead of appearing as "+0 gas".
  EXPECT_EQ(s.hints[0].text,
            s.defs->unit(test::kRefinery).name + " taken apart: +120 ore, +15 crew");
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{8, 0.35f}}));
  EXPECT_EQ(s.effects.size(), 1u);  // the removal ring

  post(s, event::Removed{1, 0, test::kRefinery, 120, 0, 0, metres(0), metres(0)});
  EXPECT_EQ(s.hints.size(), 1u);
  EXPECT_EQ(s.effects.size(), 2u);  // anyone's removal rings
}

}  // namespace
}  // namespace qv

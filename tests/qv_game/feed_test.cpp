// Feed, hints, transmissions and announcer alerts: repeat windows, list limits, lifetimes and
// cooldowns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_game/session/feed.h"
#include "qv_game/session/session.h"
#include "session_fixtures.h"

namespace qv {
namespace {

// A paused session ages its notices every frame without stepping the world.
Session quiet_session(std::uint8_t faction = 0) {
  // The given faction goes to player 0, whose announcer the alert tests listen to; the default 0
  // speaks as "compact".
  Session s = test::session_on(test::small_world({.players = {{faction, 0}, {0, 1}}}));
  s.paused = true;
  return s;
}

TEST(Feed, TheSameTextIsRefusedForThreeSecondsThenAcceptedAgain) {
  Session s = quiet_session();
  s.push_message(3, "Contact", std::nullopt);
  s.update(2.9f);
  s.push_message(3, "Contact", std::nullopt);
  s.update(0.2f);
  // This copy comes 3.1 s after the first but only 0.2 s after the refused one. It is accepted, so
  // a refused message must not restart the window.
  s.push_message(3, "Contact", std::nullopt);
  ASSERT_EQ(s.feed.size(), 2u);
  EXPECT_NEAR(s.feed[0].age, 3.1f, 1e-5f);
  EXPECT_EQ(s.feed[1].age, 0.0f);
}

TEST(Feed, ListsKeepTheirNewestEntriesUpToTheirLimits) {
  std::vector<FeedMessage> feed;
  std::vector<Hint> hints;
  std::vector<TransmissionLine> lines;
  for (int i = 0; i < 8; ++i) {
    // Each text is different, so the repeat window refuses none of them and only the limits drop
    // entries. Of m0 to m7 the oldest go first: a limit of 7 leaves m1 at the front, 6 leaves m2
    // and 4 leaves m4.
    const std::string text = "m" + std::to_string(i);
    feed::push_message(feed, 0, text, std::nullopt);
    feed::push_hint(hints, text);
    feed::push_transmission(lines, "Vance", text);
  }
  EXPECT_EQ(feed.size(), 7u);
  EXPECT_EQ(feed.front().text, "m1");
  EXPECT_EQ(hints.size(), 6u);
  EXPECT_EQ(hints.front().text, "m2");
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.front().text, "m4");
  EXPECT_EQ(feed.back().text, "m7");
}

TEST(Feed, TransmissionsRepeatFreely) {
  std::vector<TransmissionLine> lines;
  feed::push_transmission(lines, "Vance", "Hold the line.");
  feed::push_transmission(lines, "Vance", "Hold the line.");
  EXPECT_EQ(lines.size(), 2u);
}

TEST(Feed, AHintPostedEveryFrameShowsAtMostThreeCopies) {
  Session s = quiet_session();
  std::size_t most = 0;
  // 25 s of frames. Copies get in at 0, 2 and 4 s, and the first must be gone before the one at 6
  // s is added, or the list would reach four.
  for (int frame = 0; frame < 200; ++frame) {
    s.hint("That resource is used up");
    // Measured between the post and the update, when the list is at its longest.
    most = std::max(most, s.hints.size());
    s.update(0.125f);  // exact in binary, so the 2 s and 6 s marks fall on frames
  }
  EXPECT_EQ(most, 3u);
}

TEST(Feed, NoticesExpireByRealTimeWhilePaused) {
  Session s = quiet_session();
  s.push_message(0, "feed", std::nullopt);
  s.hint("hint");
  s.add_transmission("Vance", "line");
  // Hints are checked on both sides of their 6 s, at 5.9 and 6.1 s. The feed message has to
  // outlive the transmission: it is still there at 14.1 s and gone by 30.1 s.
  s.update(5.9f);
  EXPECT_EQ(s.hints.size(), 1u);
  s.update(0.2f);
  EXPECT_TRUE(s.hints.empty());
  s.update(8.0f);  // 14.1 s
  EXPECT_TRUE(s.transmissions.empty());
  EXPECT_EQ(s.feed.size(), 1u);
  s.update(16.0f);  // 30.1 s
  EXPECT_TRUE(s.feed.empty());
}

TEST(Alerts, ACooldownSwallowsRepeatsUntilItRunsOut) {
  Session s = quiet_session();
  s.alert("platform_lost", "Refinery", 0, 5.0f);
  s.update(4.0f);
  s.alert("platform_lost", "Refinery", 0, 5.0f);
  s.update(1.1f);
  // 5.1 s after the first alert. The one swallowed at 4 s must not have renewed the cooldown,
  // otherwise 3.9 s would still be left and this one would be lost too.
  s.alert("platform_lost", "Refinery", 0, 5.0f);
  ASSERT_EQ(s.announcements.size(), 2u);
  EXPECT_EQ(s.announcements[0], (Announcement{"compact", "platform_lost", "Refinery lost at S0."}));
  // One entry for the key, back at the full 5 s: the run-out cooldown must not linger beside the
  // new one.
  ASSERT_EQ(s.alert_cooldowns.size(), 1u);
  EXPECT_FLOAT_EQ(s.alert_cooldowns[0].left, 5.0f);
}

TEST(Alerts, TextsFillNameAndSystemAndAnUnknownSystemIsEmpty) {
  Session s = quiet_session();
  s.alert("construction_complete", "Sensor Array", std::nullopt, 3.0f);
  // The world has no system 9, so its name is filled in as empty text, just like the nullopt
  // above.
  s.alert("base_attack", "", 9, 12.0f);
  s.alert("research_complete", "Shields", 0, 2.0f);
  // Neither this key nor the next yields any text, yet both still add an announcement, with an
  // empty string. The keys all differ, so no cooldown swallows one.
  s.alert("supplies_low", "x", 0, 60.0f);
  s.alert("no_such_key", "x", 0, 1.0f);
  std::vector<std::string> texts;
  for (const Announcement& a : s.announcements) texts.push_back(a.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Sensor Array complete at .", "Our base at  is under attack.",
                                      "Research complete: Shields.", "", ""}));
}

TEST(Alerts, TheBroodHaveNoAnnouncerButTheCooldownRunsAndTheFeedIsTheSame) {
  const auto brood = *test::game_defs()->faction_by_key("brood");
  Session s = quiet_session(brood);
  s.alert("fleet_attack", "", 0, 12.0f);
  s.push_message(0, "Corvette under attack in S0", std::nullopt);
  EXPECT_TRUE(s.announcements.empty());
  ASSERT_EQ(s.alert_cooldowns.size(), 1u);
  // No update has run since the alert, so the full 12 s can be compared exactly.
  EXPECT_EQ(s.alert_cooldowns[0].left, 12.0f);
  // The single entry is the pushed message; the alert itself adds nothing to the feed.
  EXPECT_EQ(s.feed.size(), 1u);
}

TEST(Alerts, NothingIsRaisedOrStartedDuringACutscene) {
  Session s = quiet_session();
  // An empty cinematic is enough to count as a running cutscene.
  s.cinematic.emplace();
  s.alert("platform_lost", "Refinery", 0, 5.0f);
  EXPECT_TRUE(s.announcements.empty());
  EXPECT_TRUE(s.alert_cooldowns.empty());
  s.cinematic.reset();
  // The same alert with no time passed. It gets through only because the one during the cutscene
  // started no cooldown.
  s.alert("platform_lost", "Refinery", 0, 5.0f);
  EXPECT_EQ(s.announcements.size(), 1u);
}

}  // namespace
}  // namespace qv

// The session record: building it around a world and for a skirmish, the home view, and the
// orders and acknowledgement barks of the local player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qv_game/session/session.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::metres;

// Builds sessions from small worlds and from skirmish settings and checks the state they start in,
// then drives selection, orders and barks by hand. Orders collect in s.pending and barks in
// s.barks, and tests that read a list twice clear it in between or count what was there before. A
// bark has two sources: update() answers a selection that differs from last_selection, while
// selection_bark() answers repeated clicks using a run record that the caller keeps.
TEST(SessionRecord, OneCameraPerSystemAndOnlyTheStartSystemLooksAtTheStart) {
  World w = test::small_world({.systems = 4, .players = {{0, 0}, {0, 1}}});
  // Moves the local player's start to system 2, so that a session which always opened system 0, or
  // used player 0's start, would fail. In render units of 100 m the point is (30, -15), with the
  // map's y as the camera's z.
  w.map.starts[1] = StartPosition{2, Vec2::from_int(3000, -1500)};
  const Session s = test::session_on(std::move(w), 1);

  ASSERT_EQ(s.cameras.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Camera& c = s.cameras[i];
    EXPECT_FLOAT_EQ(c.yaw, 1.5708f);
    EXPECT_FLOAT_EQ(c.pitch, 0.95f);
    EXPECT_FLOAT_EQ(c.distance, 120.0f);
    EXPECT_FLOAT_EQ(c.fov, 0.75f);
    // The start system's target is checked separately below.
    if (i == 2) continue;
    EXPECT_EQ(c.target_x, 0.0f);
    EXPECT_EQ(c.target_z, 0.0f);
  }
  EXPECT_EQ(s.viewed_system, 2);
  EXPECT_FLOAT_EQ(s.cameras[2].target_x, 30.0f);
  EXPECT_FLOAT_EQ(s.cameras[2].target_z, -15.0f);

  EXPECT_EQ(s.outcome, kOutcomeRunning);
  EXPECT_EQ(s.speed, 1.0f);
  EXPECT_TRUE(s.fog_enabled);
  EXPECT_EQ(s.label, "Test");
  EXPECT_EQ(s.fog.size(), 4u);  // the first fog refresh ran
}

TEST(SessionRecord, ALocalPlayerWithoutAStartKeepsTheDefaultView) {
  // The world has two players, so index 5 has no start position. The session is still built, and
  // no camera is changed from its default.
  const Session s = test::session_on(test::small_world({.systems = 3}), 5);
  EXPECT_EQ(s.viewed_system, 0);
  for (const Camera& c : s.cameras) EXPECT_EQ(c, Camera{});
}

TEST(SessionRecord, FocusHomeViewsTheFirstOwnHubAndNothingWithoutOne) {
  World w = test::small_world({.systems = 2});
  w.spawn(test::kHub, 1, 0, metres(100), metres(100));  // not ours
  // The expected hub: the enemy's hub in the earlier slot is passed over, and our own later one
  // loses although it stands in the system already on view. Slot order decides, not nearness or
  // the current view.
  w.spawn(test::kHub, 0, 1, metres(-2000), metres(500));
  w.spawn(test::kHub, 0, 0, metres(9000), metres(9000));  // a later slot
  Session s = test::session_on(std::move(w));
  s.focus_home();
  EXPECT_EQ(s.viewed_system, 1);
  EXPECT_FLOAT_EQ(s.cameras[1].target_x, -20.0f);
  EXPECT_FLOAT_EQ(s.cameras[1].target_z, 5.0f);

  Session none = test::session_on(test::small_world({.systems = 2}));
  const std::vector<Camera> before = none.cameras;
  none.focus_home();
  EXPECT_EQ(none.viewed_system, 0);
  EXPECT_EQ(none.cameras, before);
}

// Shift-boxes and shift-clicks change the selection in place: units keep the order they were
// picked in and none is listed twice.
TEST(SessionRecord, AddingToTheSelectionSkipsWhatIsInItAndToggleDropsOrAppends) {
  Session s = test::session_on(test::small_world());
  // An id is a slot index and a generation. b_reborn shares b's slot but is a different unit, so
  // it must not be taken for a duplicate.
  const EntityId a{1, 0}, b{2, 0}, c{3, 0}, b_reborn{2, 1};
  s.select({b});
  // b is selected already and a comes twice in the box. Each is listed once, and b keeps its place
  // at the front.
  const std::vector<EntityId> box{a, b, c, a, b_reborn};
  s.add_to_selection(box);
  EXPECT_EQ(s.selection, (std::vector<EntityId>{b, a, c, b_reborn}));

  s.toggle_selected(a);
  EXPECT_EQ(s.selection, (std::vector<EntityId>{b, c, b_reborn}));
  // A unit toggled back in goes to the end, not to its former place between b and c.
  s.toggle_selected(a);
  EXPECT_EQ(s.selection, (std::vector<EntityId>{b, c, b_reborn, a}));

  s.clear_selection();
  s.add_to_selection({});
  EXPECT_TRUE(s.selection.empty());
}

// Where the skirmish's neural player keeps its weights, away from the working directory.
std::filesystem::path scratch_brain() {
  return std::filesystem::path(testing::TempDir()) / "session_test_brain.bin";
}

TEST(SessionRecord, SkirmishSeatsNamesTeamsAndNoRuleBasedController) {
  const auto defs = test::game_defs();
  // Each choice is a faction and a level. Seats are filled as the player, then allies, then
  // opponents, so faction 1 sits in slot 1, ahead of factions 2 and 5.
  const std::vector<SeatChoice> opponents = {{2, 0}, {5, 3}};
  const std::vector<SeatChoice> allies = {{1, 2}};
  auto s = Session::new_skirmish(defs, 0, opponents, allies, 2, 77, false, scratch_brain());
  ASSERT_TRUE(s);
  const auto& players = s->world.players;
  ASSERT_EQ(players.size(), 4u);
  EXPECT_EQ(players[0].name, "You");
  EXPECT_EQ(players[1].name, defs->factions[1].name + " (ally)");
  EXPECT_EQ(players[2].name, defs->factions[2].name);
  EXPECT_EQ(players[3].name, defs->factions[5].name);
  const std::vector<std::uint8_t> teams = {players[0].team, players[1].team, players[2].team,
                                           players[3].team};
  // The ally joins the player's team 0, and both opponents share team 1 rather than getting one
  // each.
  EXPECT_EQ(teams, (std::vector<std::uint8_t>{0, 0, 1, 1}));
  EXPECT_FALSE(players[0].computer);
  EXPECT_TRUE(players[1].computer && players[2].computer && players[3].computer);
  // Computer seats are run by the neural player, so none of them gets an entry among the world's
  // own controllers.
  EXPECT_TRUE(s->world.ai.empty());
  EXPECT_EQ(s->label, "Skirmish");
  EXPECT_EQ(s->world.rules.command_cap, 200);
  EXPECT_EQ(s->world.rules.start_ore, metres(600));
  EXPECT_FALSE(s->world.entities.empty());     // the start bases stand
  EXPECT_EQ(s->world.map.systems.size(), 4u);  // at least one system per player
  EXPECT_TRUE(s->neural);

  // With autoplay the player's own seat becomes a computer seat with a rule-based controller. The
  // opponent's seat still gets none, so the list holds exactly one entry.
  auto autoplay = Session::new_skirmish(defs, 4, {{{0, 2}}}, {}, 1, 4, true, scratch_brain());
  ASSERT_TRUE(autoplay);
  EXPECT_TRUE(autoplay->world.players[0].computer);
  ASSERT_EQ(autoplay->world.ai.size(), 1u);
  EXPECT_EQ(autoplay->world.ai[0].player, 0);
}

TEST(SessionRecord, NeuralSeatsAreTheAlliesThenTheOpponentsAtTheirLevels) {
  const std::vector<SeatChoice> opponents = {{2, 0}, {5, 3}};
  const std::vector<SeatChoice> allies = {{1, 2}};
  const std::vector<BotSeat> seats = skirmish_neural_seats(allies, opponents);
  ASSERT_EQ(seats.size(), 3u);
  // The members are widened to int so that they compare with, and print like, the plain int pairs
  // below. Slot 0 is the player's, so the ally takes slot 1 and the opponents slots 2 and 3.
  const std::pair<int, int> got[] = {{seats[0].slot, seats[0].level},
                                     {seats[1].slot, seats[1].level},
                                     {seats[2].slot, seats[2].level}};
  EXPECT_EQ(got[0], std::make_pair(1, 2));
  EXPECT_EQ(got[1], std::make_pair(2, 0));
  EXPECT_EQ(got[2], std::make_pair(3, 3));

  // Nine opponents are asked for, but slot 0 is taken and seven of the eight remain. The surplus
  // is dropped without an error.
  const std::vector<SeatChoice> crowd(9, SeatChoice{0, 1});
  EXPECT_EQ(skirmish_neural_seats({}, crowd).size(), 7u);  // a world holds eight players
}

TEST(SessionRecord, SkirmishRefusesAFactionOutsideTheTable) {
  const auto defs = test::game_defs();
  // The table's size is the first index past its end. It is tried as the player's, an opponent's
  // and an ally's faction in turn, with the rest of the call valid.
  const auto bad = static_cast<std::uint8_t>(defs->factions.size());
  EXPECT_FALSE(Session::new_skirmish(defs, bad, {}, {}, 1, 1, false));
  EXPECT_FALSE(Session::new_skirmish(defs, 0, {{{bad, 0}}}, {}, 1, 1, false));
  EXPECT_FALSE(Session::new_skirmish(defs, 0, {}, {{{bad, 0}}}, 1, 1, false));
}

// --- orders and barks --------------------------------------------------------------------------

struct BarkWorld {
  Session s;
  EntityId ship, other_ship, platform, enemy;
};

// The two players have different factions, so a bark wrongly taken from the enemy ship would carry
// another voice than "compact" and be noticed.
BarkWorld bark_world() {
  // Player 0 is compact (faction 0), player 1 syndicate (faction 1).
  World w = test::small_world({.players = {{0, 0}, {1, 1}}});
  const EntityId platform = w.spawn(test::kRefinery, 0, 0, metres(0), metres(0));
  const EntityId ship = w.spawn(test::kLight, 0, 0, metres(500), metres(0));
  const std::uint16_t syndicate_light = *w.defs->def_for(1, UnitCategory::Light);
  const EntityId enemy = w.spawn(syndicate_light, 1, 0, metres(900), metres(0));
  const EntityId other = w.spawn(test::kScout, 0, 0, metres(700), metres(0));
  // The world is moved into the session. The ids stay usable because they are plain index and
  // generation values, not pointers into it.
  return BarkWorld{test::session_on(std::move(w)), ship, other, platform, enemy};
}

std::vector<std::string> kinds(const Session& s) {
  std::vector<std::string> out;
  for (const BarkRequest& b : s.barks) out.push_back(b.kind);
  return out;
}

TEST(Orders, BarkKindFollowsTheOrderAndEveryOrderIsQueuedForTheLocalPlayer) {
  struct Case {
    CommandKind kind;
    const char* bark;  // nullptr: none
  };
  // The first flag of Move makes it an attack-move, which changes the bark from "move" to
  // "attack". Stop, hold and ability orders are queued like the others but get no spoken answer.
  const Case cases[] = {
      {cmd::Move{false, false, 0, {}, {}}, "move"},
      {cmd::Move{true, false, 0, {}, {}}, "attack"},
      {cmd::Attack{}, "attack"},
      {cmd::Build{}, "move"},
      {cmd::Harvest{}, "move"},
      {cmd::Escort{}, "move"},
      {cmd::Stop{}, nullptr},
      {cmd::Hold{}, nullptr},
      {cmd::Ability{}, nullptr},
  };
  for (const Case& c : cases) {
    BarkWorld b = bark_world();
    b.s.issue(c.kind, {b.ship});
    ASSERT_EQ(b.s.pending.size(), 1u);
    // The caller passes no player: issue() stamps the order with the local one.
    EXPECT_EQ(b.s.pending[0].player, 0);
    EXPECT_EQ(b.s.pending[0].kind, c.kind);
    EXPECT_EQ(b.s.pending[0].units, std::vector<EntityId>{b.ship});
    if (c.bark) {
      ASSERT_EQ(b.s.barks.size(), 1u) << c.bark;
      EXPECT_EQ(b.s.barks[0], (BarkRequest{"compact", c.bark}));
    } else {
      EXPECT_TRUE(b.s.barks.empty());
    }
  }
}

TEST(Orders, UnitlessOrdersPassOnlyForPlayerWideKindsAndNeverBark) {
  BarkWorld b = bark_world();
  // Move and Stop mean nothing without units and are dropped. The three kinds below concern the
  // player as a whole and pass with an empty list.
  b.s.issue(cmd::Move{}, {});
  b.s.issue(cmd::Stop{}, {});
  EXPECT_TRUE(b.s.pending.empty());
  b.s.issue(cmd::Surrender{}, {});
  b.s.issue(cmd::SetGroupHull{}, {});
  b.s.issue(cmd::Power{}, {});
  EXPECT_EQ(b.s.pending.size(), 3u);
  EXPECT_TRUE(b.s.barks.empty());
}

TEST(Orders, NothingIsQueuedWhileAReplayPlays) {
  BarkWorld b = bark_world();
  // An active playback blocks both sorts of order: the move with a unit, and the surrender that
  // would otherwise pass without one.
  b.s.playback.emplace();
  b.s.issue(cmd::Move{}, {b.ship});
  b.s.issue(cmd::Surrender{}, {});
  EXPECT_TRUE(b.s.pending.empty());
  EXPECT_TRUE(b.s.barks.empty());
}

TEST(Orders, TheVoiceIsTheFirstOwnShipsFactionPassingPlatformsEnemiesAndTheDead) {
  BarkWorld b = bark_world();
  // Same slot but the next generation, so the id no longer names the living ship and stands for a
  // dead unit.
  const EntityId stale{b.ship.index, b.ship.generation + 1};
  // The first three are passed over in turn (dead, a platform, an enemy), and the fourth, our own
  // ship, gives the voice.
  const std::vector<EntityId> mixed = {stale, b.platform, b.enemy, b.other_ship};
  EXPECT_EQ(b.s.find_bark_voice(mixed), "compact");
  const std::vector<EntityId> silent = {b.platform, b.enemy};
  EXPECT_FALSE(b.s.find_bark_voice(silent));
}

TEST(Orders, QuickRepeatClicksBarkSelectThenAnnoyedThenStartOver) {
  BarkWorld b = bark_world();
  Session& s = b.s;
  std::optional<LastClick> run;
  // The first click selects the ship: the selection change answers it.
  s.selection = {b.ship};
  s.update(0.0f);
  // The run is still empty, so this first click only starts it. The one "select" so far comes from
  // update().
  s.selection_bark(b.ship, run);
  EXPECT_EQ(kinds(s), (std::vector<std::string>{"select"}));
  // The gaps of 1.5 s stay under the 1.6 s limit. Clicks 2 and 3 give "select", click 4 gives
  // "annoyed" and ends the run, and click 5 is silent as the first of a new one. That makes three
  // barks here and four with the one from update().
  for (int click = 2; click <= 5; ++click) {
    s.clock += 1.5f;
    s.selection_bark(b.ship, run);
  }
  EXPECT_EQ(kinds(s), (std::vector<std::string>{"select", "select", "select", "annoyed"}));

  // A pause of 1.6 s or more restarts the run: the next click is a first click again.
  s.barks.clear();
  s.clock += 1.5f;
  s.selection_bark(b.ship, run);  // the second click of a new run
  s.clock += 1.625f;
  // 1.625 s is past the limit, so this click starts a run and stays silent. The one "select" in
  // the list comes from the click before it.
  s.selection_bark(b.ship, run);
  EXPECT_EQ(kinds(s), (std::vector<std::string>{"select"}));
  EXPECT_EQ(run->count, 1u);
}

TEST(Orders, SelectionChangesBarkOnceAndPlatformsAlonesStaySilent) {
  BarkWorld b = bark_world();
  Session& s = b.s;
  s.selection = {b.platform};
  s.update(0.0f);
  EXPECT_TRUE(s.barks.empty());
  // Adding a ship to the silent platform changes the selection and gives it a voice.
  s.selection = {b.platform, b.ship};
  s.update(0.0f);
  s.update(0.0f);  // unchanged: no second bark
  ASSERT_EQ(s.barks.size(), 1u);
  EXPECT_EQ(s.barks[0], (BarkRequest{"compact", "select"}));

  s.barks.clear();
  s.cinematic.emplace();
  s.selection = {b.other_ship};
  s.update(0.0f);
  EXPECT_TRUE(s.barks.empty());
  // The selection is recorded even though the cutscene suppressed the bark. Otherwise the change
  // would still look new, and be answered late, once the cutscene is over.
  EXPECT_EQ(s.last_selection, s.selection);
}

}  // namespace
}  // namespace qv

// The fixed-tick driver: ticks per frame, pause and outcome, recording and playback, relay turns
// with catch-up and stalls, checksums, and the under-attack check.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qv_game/session/session.h"
#include "qv_net/messages.h"
#include "qv_relay/allowance.h"
#include "qv_relay/rooms.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::metres;

// Two players of one system; player 0 (local) has two ships, player 1 one.
struct Fleet {
  // The ids are plain values taken while the ships were spawned. They still find the same ships
  // after this world is moved or copied into a session, so the tests go on using them with
  // `s.world`.
  World world;
  EntityId a, b, enemy;
};

// Ship `b` stands 300 m from `a`, while the enemy is 15 km away. The tests change or order these
// ships by id, so each starts from the same three entities.
Fleet fleet() {
  World w = test::small_world();
  const EntityId a = w.spawn(test::kLight, 0, 0, metres(0), metres(0));
  const EntityId b = w.spawn(test::kLight, 0, 0, metres(300), metres(0));
  const EntityId enemy = w.spawn(test::kLight, 1, 0, metres(15000), metres(0));
  return Fleet{std::move(w), a, b, enemy};
}

TEST(LocalDriver, TicksPerFrameFollowTheGameSpeedUpToEight) {
  for (int half_steps = 1; half_steps <= 8; ++half_steps) {
    // Covers speeds 0.5 to 4.0 in steps of 0.5. A tick is 0.05 s, so at the last step 0.1 s x 4.0
    // = 0.4 s, exactly the eight ticks a frame may run.
    const float speed = 0.5f * static_cast<float>(half_steps);
    Session s = test::session_on(fleet().world);
    s.speed = speed;
    const float alpha = s.update(0.1f);
    // dt x speed is a whole number of ticks at every speed step: 0.1 s x 0.5 = one tick.
    EXPECT_EQ(s.world.tick, static_cast<std::uint64_t>(half_steps)) << speed;
    // The remainder is compared with a tolerance because 0.1 and 0.05 have no exact binary form,
    // so the subtraction can leave a tiny rest.
    EXPECT_NEAR(s.accumulator, 0.0f, 1e-6f) << speed;
    EXPECT_NEAR(alpha, 0.0f, 1e-4f) << speed;
  }
}

TEST(LocalDriver, AFrameOfEightTicksDropsWhatItStillOwes) {
  Session s = test::session_on(fleet().world);
  s.speed = 4.0f;
  // The 0.16 s left after eight ticks is more than three ticks. It is dropped, not carried over,
  // so a slow frame cannot make the next ones slower still, and the returned alpha is exactly 0.
  EXPECT_EQ(s.update(0.1f + 0.04f), 0.0f);  // 0.56 s owed, 0.4 s run
  EXPECT_EQ(s.world.tick, 8u);
  EXPECT_EQ(s.accumulator, 0.0f);
}

TEST(LocalDriver, AlphaIsTheShareOfTheNextTickAlreadyOwed) {
  Session s = test::session_on(fleet().world);
  // 0.06 s pays for one tick of 0.05 s and leaves 0.01 s, which is 0.2 of the next tick.
  EXPECT_NEAR(s.update(0.06f), 0.2f, 1e-4f);
  EXPECT_EQ(s.world.tick, 1u);
  EXPECT_EQ(s.poses.size(), s.world.entities.size());
}

TEST(LocalDriver, PausedOrDecidedMatchesDoNotTickButNoticesStillAge) {
  Session s = test::session_on(fleet().world);
  s.paused = true;
  s.hint("Paused");
  // A frame that may not tick returns alpha 1 and leaves the world alone, but the hint still ages
  // by the frame's 0.1 s.
  EXPECT_EQ(s.update(0.1f), 1.0f);
  EXPECT_EQ(s.world.tick, 0u);
  EXPECT_FLOAT_EQ(s.hints[0].age, 0.1f);

  s.paused = false;
  // With the pause lifted, the outcome alone has to stop the ticks.
  s.outcome = kOutcomeVictory;
  EXPECT_EQ(s.update(0.1f), 1.0f);
  EXPECT_EQ(s.world.tick, 0u);
}

TEST(LocalDriver, TheOutcomeIsDecidedAndAnnouncedOnce) {
  Session win = test::session_on(fleet().world);
  // A cooldown still running for this event must not swallow the announcement: the end of the
  // match is announced in spite of it.
  win.alert_cooldowns.push_back({"victory", 30.0f});
  win.world.outcome = 0;  // the local player's team
  win.update(0.05f);
  // The second frame finds the match already decided. It must neither announce again nor move
  // `end_time` on from the 0.05 s of the first frame.
  win.update(0.05f);
  EXPECT_EQ(win.outcome, kOutcomeVictory);
  EXPECT_FLOAT_EQ(win.end_time, 0.05f);
  ASSERT_EQ(win.announcements.size(), 1u);
  EXPECT_EQ(win.announcements[0].event, "victory");

  Session lost = test::session_on(fleet().world);
  // The defeat follows from the local player being dead; the test leaves `world.outcome` alone
  // here.
  lost.world.players[0].alive = false;
  lost.update(0.05f);
  EXPECT_EQ(lost.outcome, kOutcomeDefeat);
  ASSERT_EQ(lost.announcements.size(), 1u);
  EXPECT_EQ(lost.announcements[0].event, "defeat");
}

// The neural player's match ends right after the tick that decided it, not at the end of a frame
// that may run seven more ticks of its decisions.
TEST(LocalDriver, TheNeuralMatchEndsAfterTheDecidingTick) {
  Session s = test::session_on(fleet().world);
  auto ai = std::make_unique<test::ScriptedAi>();
  ai->players = {1};
  // The session takes over the pointer below, so the test keeps a reference to read the counters.
  // It is good only while `s` holds the player.
  test::ScriptedAi& bot = *ai;
  s.neural = std::move(ai);
  s.speed = 4.0f;
  s.world.players[1].alive = false;
  s.update(0.1f);
  // The frame still runs all its eight ticks, yet the neural player had decided just once when it
  // was told to finish.
  EXPECT_EQ(s.world.tick, 8u);
  EXPECT_EQ(bot.decisions_at_finish, 1);
}

TEST(LocalDriver, TheSelectionAndGroupsLoseTheDead) {
  Fleet f = fleet();
  Session s = test::session_on(std::move(f.world));
  s.selection = {f.a, f.b};
  s.groups[3] = {f.b};
  // The ship is killed behind the session's back, so the clean-up has to come from the update
  // looking at the entities and not from an event of the death.
  s.world.entities[f.b.index].alive = false;
  s.update(0.05f);
  EXPECT_EQ(s.selection, std::vector<EntityId>{f.a});
  EXPECT_TRUE(s.groups[3].empty());
}

TEST(Recording, EachNonEmptyTickIsLoggedWithTheNeuralPlayersOrdersAfterOurs) {
  Fleet f = fleet();
  Session s = test::session_on(std::move(f.world));
  s.recording.emplace();
  auto ai = std::make_unique<test::ScriptedAi>();
  test::ScriptedAi& bot = *ai;
  s.neural = std::move(ai);

  // This runs tick 0. The log gets no entry, but the neural player is still asked, which is why
  // `decisions` is 2 at the end.
  s.update(0.05f);  // nothing from anyone: not logged
  s.issue(cmd::Stop{}, {f.a});
  bot.orders = {test::stop_order(f.enemy, 1)};
  s.update(0.05f);
  ASSERT_EQ(s.recording->log.size(), 1u);
  const TickCommands& entry = s.recording->log[0];
  // An entry carries the number the world had before the step: the second update runs tick 1 and
  // leaves the world at 2.
  EXPECT_EQ(entry.tick, 1u);
  ASSERT_EQ(entry.commands.size(), 2u);
  EXPECT_EQ(entry.commands[0].player, 0);
  EXPECT_EQ(entry.commands[1], test::stop_order(f.enemy, 1));
  EXPECT_TRUE(s.pending.empty());
  EXPECT_EQ(bot.decisions, 2);
}

TEST(Playback, LoggedOrdersApplyAtTheirTicksAndNowhereElse) {
  Fleet f = fleet();
  const std::vector<TickCommands> log = {
      {3, {test::move_order(f.a, 0, 5000, 2000)}},
      {7, {test::move_order(f.b, 0, -4000, 1000), test::move_order(f.a, 0, 0, 0)}},
  };
  // The reference is copied before the world is moved into the session below, so both start from
  // the same state.
  World reference = f.world;
  for (std::uint64_t t = 0; t < 12; ++t) {
    // Orders listed for tick t go into the step that starts at t. Playback has to use the same
    // numbering or the hashes part.
    reference.tick_once(t == 3   ? log[0].commands
                        : t == 7 ? log[1].commands
                                 : std::vector<Command>{});
  }

  Session s = test::session_on(std::move(f.world));
  s.playback = Playback{log, 0};
  for (int frame = 0; frame < 12; ++frame) {
    // If these stops got through, they would disturb the logged moves of the same ship and show in
    // the state hash.
    s.pending.push_back(test::stop_order(f.a, 0));  // whatever is pending is ignored
    s.update(0.05f);
  }
  ASSERT_EQ(s.world.tick, 12u);
  EXPECT_EQ(s.world.state_hash(), reference.state_hash());
  EXPECT_EQ(s.playback->cursor, 2u);  // entry 7 was used at tick 7 and passed at tick 8
}

// --- multiplayer -----------------------------------------------------------------------------

TEST(NetDriver, ABacklogIsCaughtUpToFourWithoutWaitingForTheClock) {
  struct Case {
    int turns;
    std::uint64_t ran;
  };
  // One turn queues two ticks. Six turns make 12 ticks: 8 run at once and 4 stay queued. Three
  // turns make 6, too few to hurry, and 0.01 s is not yet a tick. Twenty turns make 40, of which
  // one frame runs 30, leaving 10 for later frames.
  for (const Case c : {Case{6, 8}, Case{3, 0}, Case{20, 30}}) {
    Session s = test::session_on(fleet().world);
    test::FakeLink& link = test::go_online(s);
    for (int i = 0; i < c.turns; ++i) link.turn();
    s.update(0.01f);
    EXPECT_EQ(s.world.tick, c.ran) << c.turns;
    EXPECT_EQ(s.net->turns.size(), 2u * c.turns - c.ran) << c.turns;
  }
}

TEST(NetDriver, AStarvedMatchStallsWithoutRunningUpADebt) {
  Session s = test::session_on(fleet().world);
  test::FakeLink& link = test::go_online(s);
  // Thirty frames without a turn add up to 3.0 s of stall. Alpha must stay within 1 and the
  // accumulator within one tick, or the first turn to arrive would be followed by a burst of owed
  // ticks.
  for (int i = 0; i < 30; ++i) EXPECT_LE(s.update(0.1f), 1.0f);
  EXPECT_NEAR(s.net->stall, 3.0f, 1e-4f);
  EXPECT_LE(s.accumulator, 0.05f);
  link.turn();
  s.update(0.1f);
  // The stall measures the present wait only, so it returns to 0 as soon as ticks run again.
  EXPECT_EQ(s.net->stall, 0.0f);
  EXPECT_EQ(s.world.tick, 2u);
}

TEST(NetDriver, EveryTurnIsTwoTicksWithItsCommandsOnTheFirst) {
  Fleet f = fleet();
  const std::vector<Command> orders = {test::move_order(f.a, 0, 3000, 3000)};
  // Two references are played, with the order on the first or on the second tick. Their hashes
  // must differ, otherwise the final comparison could not tell which tick the driver used.
  World first = f.world;
  first.tick_once(orders);
  first.tick_once({});
  World second = f.world;
  second.tick_once({});
  second.tick_once(orders);
  ASSERT_NE(first.state_hash(), second.state_hash());

  Session s = test::session_on(std::move(f.world));
  test::go_online(s).turn(orders);
  s.update(0.1f);
  EXPECT_EQ(s.world.tick, 2u);
  EXPECT_EQ(s.world.state_hash(), first.state_hash());
}

TEST(NetDriver, ChecksumsAreNumberedByTwentyTicks) {
  Fleet f = fleet();
  World reference = f.world;
  std::vector<std::uint64_t> hashes;
  for (int t = 1; t <= 60; ++t) {
    reference.tick_once({});
    // Hashes are taken after ticks 20, 40 and 60, which the driver has to send as checks 1, 2 and
    // 3.
    if (t % 20 == 0) hashes.push_back(reference.state_hash());
  }

  Session s = test::session_on(std::move(f.world));
  test::FakeLink& link = test::go_online(s);
  for (int i = 0; i < 30; ++i) link.turn();
  // Thirty turns hold just the 60 ticks wanted. The limit of 40 frames makes a driver that stops
  // ticking fail the assertion below instead of looping forever.
  for (int frame = 0; frame < 40 && s.world.tick < 60; ++frame) s.update(0.1f);
  ASSERT_EQ(s.world.tick, 60u);

  std::vector<client_msg::Checksum> sums;
  for (const ClientMsg& m : link.sent) {
    if (const auto* c = std::get_if<client_msg::Checksum>(&m)) sums.push_back(*c);
  }
  ASSERT_EQ(sums.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sums[i].check, i + 1);
    EXPECT_EQ(sums[i].hash, hashes[i]);
  }
}

TEST(NetDriver, OrdersGoOutOncePerFrameAndTheHostsNeuralOrdersFollowNextFrame) {
  Fleet f = fleet();
  Session s = test::session_on(std::move(f.world));
  test::FakeLink& link = test::go_online(s);
  auto ai = std::make_unique<test::ScriptedAi>();
  ai->orders = {test::stop_order(f.enemy, 1)};
  s.neural = std::move(ai);

  s.issue(cmd::Stop{}, {f.a});
  s.issue(cmd::Hold{}, {f.b});
  // Both orders travel in one message, and `pending` is emptied although no tick ran: sending does
  // not wait for turns.
  s.update(0.1f);  // starved: no ticks, no decision
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(std::get<client_msg::Commands>(link.sent[0]).commands.size(), 2u);
  EXPECT_TRUE(s.pending.empty());

  link.turn();
  s.update(0.1f);
  // The neural player decides while the turn's ticks run, after this frame's orders have gone out.
  // Its order therefore waits in `pending` and is sent by the next update.
  EXPECT_EQ(s.pending, std::vector<Command>{test::stop_order(f.enemy, 1)});
  s.update(0.1f);
  EXPECT_EQ(std::get<client_msg::Commands>(link.sent.back()).commands,
            std::vector<Command>{test::stop_order(f.enemy, 1)});
}

TEST(NetDriver, RelayNoticesBecomeChatLinesThatAgeOncePerFrame) {
  Session s = test::session_on(fleet().world);
  test::FakeLink& link = test::go_online(s);
  // The welcome leaves no chat line, so four messages give three lines.
  link.inbox.emplace_back(relay_msg::Welcome{4});
  link.inbox.emplace_back(relay_msg::Chat{"Ana", "gl hf"});
  link.inbox.emplace_back(relay_msg::Error{"Lobby is full"});
  link.inbox.emplace_back(relay_msg::Desync{41});
  s.update(1.0f);
  const auto& chat = s.net->chat;
  ASSERT_EQ(chat.size(), 3u);
  EXPECT_EQ(chat[0].speaker, "Ana");
  EXPECT_EQ(chat[0].text, "gl hf");
  EXPECT_EQ(chat[1].speaker, "Relay");
  EXPECT_EQ(chat[1].text, "Lobby is full");
  EXPECT_EQ(chat[2].speaker, "System");
  EXPECT_EQ(chat[2].text, "Desync detected at turn 41. Please report this.");
  EXPECT_TRUE(s.net->desync);
  EXPECT_FLOAT_EQ(chat[0].age, 1.0f);
  // Lines age from the frame they arrive in: 1.0 + 13.9 = 14.9 s is still shown, and 0.2 s more
  // takes them to 15.1 s and out of the list.
  s.update(13.9f);
  EXPECT_EQ(chat.size(), 3u);
  s.update(0.2f);
  EXPECT_TRUE(chat.empty());
}

TEST(NetDriver, ALinkFailureIsKeptForTheScreen) {
  Session s = test::session_on(fleet().world);
  test::FakeLink& link = test::go_online(s);
  // A connected link leaves `link_error` unset; only the failure below fills it, with the link's
  // own text.
  link.state = {LinkStatus::State::Connected, ""};
  s.update(0.1f);
  EXPECT_FALSE(s.net->link_error);
  link.state = {LinkStatus::State::Failed, "Connection lost: reset"};
  s.update(0.1f);
  EXPECT_EQ(s.net->link_error, "Connection lost: reset");
}

// A relay that ends the link says why twice, in an Error and in its close frame, which the link
// may report in the same frame as the Error or in a later one: the player reads it once, as the
// link's status. Other Error texts stay chat lines.
TEST(NetDriver, TheReasonARelayEndsTheLinkWithIsShownOnceAsTheLinksStatus) {
  const std::string full = "The relay is full. Try again later.";
  const LinkStatus failed{LinkStatus::State::Failed, full};
  for (const bool same_frame : {true, false}) {
    SCOPED_TRACE(same_frame ? "failure in the Error's frame" : "failure a frame later");
    Session s = test::session_on(fleet().world);
    test::FakeLink& link = test::go_online(s);
    link.inbox = {relay_msg::Error{"Lobby is full"}, relay_msg::Error{full}};
    // In the split case the link still looks connected when the Error arrives, so its text cannot
    // yet be recognised as the closing reason by the status alone. The checks therefore come after
    // the second frame.
    link.state = same_frame ? failed : LinkStatus{LinkStatus::State::Connected, ""};
    s.update(0.1f);
    link.state = failed;
    link.inbox = {relay_msg::Error{full}};  // a copy still waiting behind the failure
    s.update(0.1f);
    EXPECT_EQ(s.net->link_error, full);
    ASSERT_EQ(s.net->chat.size(), 1u);
    EXPECT_EQ(s.net->chat[0].text, "Lobby is full");
  }
}

// The chat list's bound is what the relay lets a full room say within one line's life, so a real
// chat never meets it.
TEST(NetDriver, TheChatBoundIsWhatAFullRoomMaySayWhileALineLasts) {
  const relay::SenderLimits allowance;
  // The feed and the relay each have their own constant for the seats. This ties them together, so
  // changing one alone fails here.
  EXPECT_EQ(feed::kChatSeats, relay::kLobbyCapacity);
  // Each seat may send its burst of lines at once and then refill at the per-second rate for as
  // long as a line lives; the bound is that sum times the seats.
  EXPECT_EQ(static_cast<double>(feed::kChatLimit),
            static_cast<double>(relay::kLobbyCapacity) *
                (allowance.chat_lines + allowance.chat_per_second * feed::kChatLife));
}

// A chat flood keeps only the newest lines, however many the relay sends.
TEST(NetDriver, AChatFloodKeepsTheNewestLines) {
  Session s = test::session_on(fleet().world);
  test::FakeLink& link = test::go_online(s);
  // The text is the line's number, counted from 0, so the first line kept shows how many were
  // dropped: the bound subtracted from 1000.
  for (int i = 0; i < 1000; ++i) link.inbox.emplace_back(relay_msg::Chat{"N", std::to_string(i)});
  s.update(0.1f);
  ASSERT_EQ(s.net->chat.size(), feed::kChatLimit);
  EXPECT_EQ(s.net->chat.front().text, std::to_string(1000 - feed::kChatLimit));
  EXPECT_EQ(s.net->chat.back().text, "999");
}

// A minute's backlog of ordinary turns is played; turns that would hold more memory than a match
// can use end the link instead, let go of what waited and leave the world where it stood.
TEST(NetDriver, TurnsBeyondWhatAMatchCanUseEndTheLink) {
  Fleet f = fleet();
  Session s = test::session_on(std::move(f.world));
  test::FakeLink& link = test::go_online(s);
  // 600 turns of two ticks at 0.05 s are the minute of backlog; it must not count as a flood.
  for (int i = 0; i < 600; ++i) link.turn({test::move_order(f.a, 0, i, i)});
  s.update(0.1f);
  EXPECT_TRUE(s.net->link);
  EXPECT_FALSE(s.net->link_error);
  const std::uint64_t stepped = s.world.tick;
  EXPECT_GT(stepped, 0u);
  EXPECT_EQ(s.net->turns.size(), 1200u - stepped);

  // Turns of 100 orders to 4,000 units each: some 3 MiB apiece.
  const Command big{std::vector<EntityId>(4000, f.a), cmd::Stop{}, 0};
  // The division rounds down, so one turn more already passes the limit and the second is margin.
  // With a limit of 10 and turns of 3: 10 / 3 + 2 = 5 turns, which hold 15.
  const std::size_t flood = NetPlay::kTurnMemory / (100 * codec::held_bytes(big)) + 2;
  for (std::size_t i = 0; i < flood; ++i) link.turn(std::vector<Command>(100, big));
  // The waiting backlog alone would be enough to run ticks, so an unchanged tick below shows that
  // the link was ended before any turn was played.
  s.update(0.0f);  // no time passes: only what the backlog catches up
  EXPECT_FALSE(s.net->link);
  EXPECT_EQ(s.net->link_error, net::kFloodedStatus);
  EXPECT_TRUE(s.net->turns.empty());
  // The byte count has to be cleared along with the queue it measures.
  EXPECT_EQ(s.net->turns_held, 0u);
  EXPECT_EQ(s.world.tick, stepped);
  // A later frame without a link must neither fail nor replace the stored reason.
  s.update(0.1f);
  EXPECT_EQ(s.net->link_error, net::kFloodedStatus);
}

// --- checks -------------------------------------------------------------------------------------

TEST(UnderAttack, OneNoticePerSystemAndNoneAgainForFifteenSeconds) {
  World w = test::small_world();
  std::vector<EntityId> ships;
  for (int i = 0; i < 3; ++i)
    ships.push_back(w.spawn(test::kLight, 0, 0, metres(i * 200), metres(0)));
  Session s = test::session_on(std::move(w));
  // Paused, the world does not tick, so hulls change only through `hurt_all`, while the check
  // still runs on frame time.
  s.paused = true;
  const auto hurt_all = [&] {
    for (EntityId id : ships) s.world.entities[id.index].hull -= Fixed::from_int(1);
  };
  const auto notices = [&] {
    std::size_t n = 0;
    for (const FeedMessage& m : s.feed) n += m.kind == 0;
    return n;
  };

  // A loss can only be seen against an earlier hull value, so this first check raises nothing.
  s.update(0.5f);  // remembers the hulls
  hurt_all();
  s.update(0.5f);
  ASSERT_EQ(notices(), 1u);
  const std::string name = s.defs->unit(test::kLight).name;
  EXPECT_EQ(s.feed[0].text, name + " under attack in S0");
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{9, 0.7f}}));
  ASSERT_EQ(s.announcements.size(), 1u);
  EXPECT_EQ(s.announcements[0].event, "fleet_attack");

  s.feed.clear();
  // The ships are hurt before every check, so the silence comes from the waiting time and not from
  // a lack of damage. 29 x 0.5 s = 14.5 s; the next half second completes the 15.
  for (int i = 0; i < 29; ++i) {
    hurt_all();
    s.update(0.5f);
  }
  EXPECT_EQ(notices(), 0u);  // 14.5 s after the first
  hurt_all();
  s.update(0.5f);
  EXPECT_EQ(notices(), 1u);
}

TEST(SupplyCheck, MoreThanTwoShipsLowOnSupplyRaiseTheAlert) {
  World w = test::small_world();
  std::vector<EntityId> ships;
  for (int i = 0; i < 3; ++i)
    ships.push_back(w.spawn(test::kLight, 0, 0, metres(i * 200), metres(0)));
  Session s = test::session_on(std::move(w));
  // The pause keeps the supplies as the test sets them.
  s.paused = true;
  // Two empty ships are still within the limit; the third one, below, raises the alert.
  for (EntityId id : {ships[0], ships[1]}) s.world.entities[id.index].supply = Fixed::zero();
  s.update(0.5f);
  EXPECT_TRUE(s.announcements.empty());
  s.world.entities[ships[2].index].supply = Fixed::zero();
  s.update(0.5f);
  ASSERT_EQ(s.announcements.size(), 1u);
  EXPECT_EQ(s.announcements[0].event, "supplies_low");
  EXPECT_EQ(s.announcements[0].text, "");
}

TEST(NeuralSeats, FinishWhenTheGameIsOverOrItsSeatsAreDead) {
  Session s = test::session_on(fleet().world);
  auto ai = std::make_unique<test::ScriptedAi>();
  test::ScriptedAi& bot = *ai;
  bot.players = {1};
  s.neural = std::move(ai);
  s.update(0.05f);
  EXPECT_EQ(bot.finishes, 0);
  s.world.players[1].alive = false;
  s.update(0.05f);
  // At least one call is asked for, not exactly one, so finishing again for a seat that stays dead
  // is allowed.
  EXPECT_GE(bot.finishes, 1);
}

}  // namespace
}  // namespace qv

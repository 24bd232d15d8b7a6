// The relay against hostile peers on loopback: one address holding many connections, clients that
// never say Hello or idle after it, a member flooding its room, and clients that never read.
#include "qv_relay/refusals.h"
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using test::alone_in_a_match;
using test::held_member;
using test::HeldMember;
using test::expect_told;
using test::greeted;
using test::hold_the_writer;
using test::RawClient;

// What the turn that hold_the_writer holds occupies, as the waiting budget counts it: four
// commands of 4,000 units, about 125 KiB on the wire, in a block encoding grew to 128 KiB.
constexpr std::size_t kHeldTurn = 128 * 1024;
// What of it is beyond the client's fair share, which is all the budget counts.
constexpr std::size_t kHeldBeyond = kHeldTurn - relay::kFairShare;

// One address gets only its share of connections; another address still gets in, and the first
// gets a place back as soon as one of its connections ends.
TEST(RelayHostile, OneAddressCannotTakeEveryPlace) {
  relay::Options o;
  o.places.per_address = 3;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>(server->port(), "127.0.0.2"));
    ASSERT_TRUE(held.back()->upgraded());
    ASSERT_TRUE(held.back()->read_until<relay_msg::Welcome>());
  }
  RawClient refused(server->port(), "127.0.0.2");
  EXPECT_TRUE(refused.closed_within(2000));
  expect_told(refused, relay::too_many_from_one_network());

  RawClient other(server->port(), "127.0.0.3");
  EXPECT_TRUE(other.upgraded());
  EXPECT_TRUE(other.read_until<relay_msg::Welcome>());

  held.pop_back();
  ASSERT_TRUE(test::wait_for([&] { return server->connections() == 3; }));
  RawClient again(server->port(), "127.0.0.2");
  EXPECT_TRUE(again.upgraded());
  EXPECT_TRUE(again.read_until<relay_msg::Welcome>());
}

// A WebSocket client that never says Hello is closed at the deadline; one that did stays.
TEST(RelayHostile, SilentClientsAreClosedAtTheHelloDeadline) {
  relay::Options o;
  o.hello_deadline = std::chrono::milliseconds(200);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  RawClient silent(server->port());
  RawClient polite(server->port());
  ASSERT_TRUE(silent.upgraded() && polite.upgraded());
  polite.send(client_msg::Hello{net::PROTOCOL_VERSION, "Polite"});
  EXPECT_TRUE(silent.closed_within(2000));
  expect_told(silent, relay::no_hello(0.2));
  // Asked after the deadline has passed, the polite one answers.
  polite.send(client_msg::CreateRoom{});
  EXPECT_TRUE(polite.read_until<relay_msg::RoomState>());
}

// A greeted client with no seat that sends nothing is closed after the idle time; one that pings,
// and one seated in a room, stay.
TEST(RelayHostile, IdleClientsWithoutASeatAreClosed) {
  relay::Options o;
  o.idle_timeout = std::chrono::milliseconds(300);
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto idle = greeted(server->port());
  auto pinging = greeted(server->port());
  auto seated = greeted(server->port());
  seated->send(client_msg::CreateRoom{});
  ASSERT_TRUE(seated->read_until<relay_msg::RoomState>());
  const std::string ping("\x89\x80\0\0\0\0", 6);  // an empty masked ping
  // Pinging far more often than the idle time, however slowly this thread runs, until the idle
  // one is closed.
  EXPECT_TRUE(test::wait_for([&] {
    pinging->send_raw(ping);
    return idle->closed_within(20);
  }));
  expect_told(*idle, relay::idle_outside_a_game(0.3));
  EXPECT_TRUE(pinging->answers_ping());
  EXPECT_TRUE(seated->answers_ping());
  // Leaving the room makes the seated one an idler too.
  seated->send(client_msg::LeaveRoom{});
  EXPECT_TRUE(seated->closed_within(2000));
}

// One network (the /24 around an IPv4 address) gets only its share, however many addresses it
// brings, and makes room within itself: a newcomer from a neighbour of an address holding both of
// the network's places takes one of them, which is told why; another newcomer of the network,
// whose addresses now hold one place each, is refused and told; another network still gets in.
TEST(RelayHostile, OneNetworkCannotTakeEveryPlace) {
  relay::Options o;
  o.places.per_neighbourhood = 2;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto first = greeted(server->port(), "127.0.0.2");
  auto second = greeted(server->port(), "127.0.0.2");
  auto neighbour = greeted(server->port(), "127.0.0.3");
  EXPECT_TRUE(second->closed_within(2000));
  expect_told(*second, relay::relay_full());
  RawClient refused(server->port(), "127.0.0.4");
  EXPECT_TRUE(refused.closed_within(2000));
  expect_told(refused, relay::too_many_from_one_network());
  auto elsewhere = greeted(server->port(), "127.0.1.2");  // has its Welcome
  EXPECT_TRUE(first->answers_ping());
  EXPECT_TRUE(neighbour->answers_ping());
}

// With every place taken and every address holding one, nobody gives way: the newcomer is told
// the relay is full, and the match, the socket without a seat and the one after it all stay.
TEST(RelayHostile, AFullRelayOfOnePlaceAddressesRefusesNewcomers) {
  relay::Options o;
  o.places.connections = 3;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto player = alone_in_a_match(server->port(), "127.0.0.2");
  auto quiet = greeted(server->port(), "127.0.0.3");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto later = greeted(server->port(), "127.0.0.4");
  ASSERT_EQ(server->connections(), 3u);

  RawClient newcomer(server->port(), "127.0.0.5");
  EXPECT_TRUE(newcomer.closed_within(2000));
  expect_told(newcomer, relay::relay_full());
  for (RawClient* stays : {quiet.get(), later.get(), player.get()}) {
    EXPECT_TRUE(stays->answers_ping());
  }
}

// A household behind one address, its players in a running match, a solo match and a lobby, in
// a relay full but for them of one-place addresses: a newcomer is refused and told, and none of
// the household's seats is ended for it. Seated only once the relay has seen them sit down, and
// only within the household share: past it, the seat taken last gives way.
TEST(RelayHostile, AHouseholdKeepsItsSeatsInAFullRelay) {
  for (const std::size_t household : {32, 3}) {
    SCOPED_TRACE(household);
    relay::Options o;
    o.places.connections = 5;
    o.places.household = household;
    auto server = test::start_relay(o);
    ASSERT_TRUE(server);
    auto host = greeted(server->port(), "127.0.0.2");
    host->send(client_msg::CreateRoom{});
    const auto room = host->read_until<relay_msg::RoomState>();
    ASSERT_TRUE(room);
    auto guest = greeted(server->port(), "127.0.0.2");
    guest->send(client_msg::JoinRoom{room->code});
    ASSERT_TRUE(guest->read_until<relay_msg::RoomState>());
    host->send(client_msg::StartGame{});
    ASSERT_TRUE(host->read_until<relay_msg::GameStart>());
    ASSERT_TRUE(guest->read_until<relay_msg::GameStart>());
    auto solo = alone_in_a_match(server->port(), "127.0.0.2");
    auto waiting = greeted(server->port(), "127.0.0.2");
    waiting->send(client_msg::CreateRoom{});
    ASSERT_TRUE(waiting->read_until<relay_msg::RoomState>());
    auto elsewhere = greeted(server->port(), "127.0.0.3");
    ASSERT_EQ(server->connections(), 5u);

    RawClient newcomer(server->port(), "127.0.0.5");
    RawClient* gives_way = household < 4 ? waiting.get() : nullptr;  // the last seated
    if (gives_way) {
      EXPECT_TRUE(newcomer.read_until<relay_msg::Welcome>());
      EXPECT_TRUE(gives_way->closed_within(2000));
      expect_told(*gives_way, relay::seat_made_room());
    } else {
      EXPECT_TRUE(newcomer.closed_within(2000));
      expect_told(newcomer, relay::relay_full());
    }
    for (RawClient* c : {host.get(), guest.get(), solo.get(), waiting.get(), elsewhere.get()}) {
      if (c != gives_way) {
        EXPECT_TRUE(c->answers_ping());
      }
    }
  }
}

// Refused again and again, an address is told once and then let go at once, so that the spare
// for telling is not spent on it: a crowd address opening forty sockets that never send their
// request (each would hold its telling for the whole wait) leaves room for a newcomer from a
// fresh address to be told why.
TEST(RelayHostile, RefusalsRepeatedByOneAddressLeaveTheSpareToOthers) {
  relay::Options o;
  o.places.connections = 2;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  auto one = greeted(server->port(), "127.0.0.2");
  auto two = greeted(server->port(), "127.0.0.3");
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) silent.push_back(test::dial(server->port(), "127.0.0.4"));
  std::size_t let_go = 0;
  for (const int fd : silent) {
    char byte;
    let_go += test::readable_within(fd, 200) && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }
  EXPECT_GE(let_go, 40u - relay::Refusals::kMostWaiting / 2);
  RawClient newcomer(server->port(), "127.0.0.9");
  EXPECT_TRUE(newcomer.closed_within(2000));
  expect_told(newcomer, relay::relay_full());
  for (const int fd : silent) ::close(fd);
  EXPECT_TRUE(one->answers_ping());
  EXPECT_TRUE(two->answers_ping());
}

// A player closed to make room for a newcomer is told why, in words for one whose game was
// ended, not the newcomer's: the Error comes first, and the link fails with the same words,
// which the lobby and the match show.
TEST(RelayHostile, APlayerClosedToMakeRoomIsToldWhy) {
  relay::Options o;
  o.places.connections = 2;
  o.places.household = 1;  // the address seats more than its share
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  // Two from one address, which gives way to a newcomer from another; the one seated last goes.
  auto seated_first = greeted(server->port());
  seated_first->send(client_msg::CreateRoom{});
  ASSERT_TRUE(seated_first->read_until<relay_msg::RoomState>());
  test::Peer player(test::url_of(*server));
  player.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Waiting"});
  player.link->send(client_msg::CreateRoom{});
  player.await<relay_msg::RoomState>();

  RawClient newcomer(server->port(), "127.0.0.2");
  EXPECT_TRUE(newcomer.read_until<relay_msg::Welcome>());
  ASSERT_TRUE(test::wait_for([&] { return player.link->status().failed(); }));
  EXPECT_EQ(player.link->status().error, relay::seat_made_room().text);
  const auto errors = player.all<relay_msg::Error>();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, relay::seat_made_room().text);
  EXPECT_TRUE(seated_first->answers_ping());
}

// Many connections made room for at once, none of which answers the close: every newcomer is
// admitted, and every connection closed for one is told why, those asked to hurry included.
TEST(RelayHostile, ManyMadeRoomForAtOnceAreAllToldWhy) {
  constexpr std::size_t kCrowd = 48, kNewcomers = 40;
  relay::Options o;
  o.places.connections = kCrowd;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (std::size_t i = 0; i < kCrowd; ++i) crowd.push_back(greeted(server->port(), "127.0.0.2"));
  std::vector<std::unique_ptr<RawClient>> newcomers;
  for (std::size_t i = 0; i < kNewcomers; ++i) {
    const std::string from = "127.0.1." + std::to_string(1 + i);
    newcomers.push_back(std::make_unique<RawClient>(server->port(), from.c_str()));
  }
  std::size_t welcomed = 0;
  for (const auto& n : newcomers) welcomed += n->read_until<relay_msg::Welcome>(2000).has_value();
  EXPECT_EQ(welcomed, kNewcomers);
  ASSERT_TRUE(test::wait_for([&] { return server->connections() == kCrowd; }));
  // One closed for each newcomer, each told why; the rest stay.
  const auto closed = [&] {
    return std::count_if(crowd.begin(), crowd.end(), [](auto& c) { return c->closed_within(1); });
  };
  EXPECT_TRUE(test::wait_for([&] { return closed() >= static_cast<std::ptrdiff_t>(kNewcomers); }))
      << closed();
  std::size_t told = 0, open = 0;
  for (const auto& c : crowd) {
    if (!c->closed()) {
      ++open;
      EXPECT_TRUE(c->answers_ping());
      continue;
    }
    expect_told(*c, relay::relay_full());
    told += c->close_frame().has_value();
  }
  EXPECT_EQ(told, kNewcomers);
  EXPECT_EQ(open, kCrowd - kNewcomers);
}

// Members that never read, each in a match with a host who does: once the waiting frames reach
// the relay's budget, or an address's share, the one furthest behind is closed, and only that one.
TEST(RelayHostile, TheReaderFurthestBehindIsClosedAtTheWaitingBudget) {
  constexpr std::size_t kKiB = 1024;
  // Lines of 200 four-byte characters: each waits for the member as about 870 bytes of frame
  // (with the host's name and the queue's share).
  std::string line;
  for (int i = 0; i < 200; ++i) line += "\U0001F680";
  const std::size_t line_bytes = test::client_frame(client_msg::Chat{line}).size();
  struct Fill {
    const char* from;
    int lines;
  };
  const struct {
    const char* what;
    std::size_t total, per_address;
    std::vector<Fill> fills;  // in order; the last takes the relay past its budget
    std::size_t closed;       // which one is closed
  } cases[] = {
      // Each holds a turn; 170 KiB and 43 KiB more wait, then 86 KiB more go past what the turns
      // hold beyond the shares and 256 KiB.
      {"relay-wide", 3 * kHeldBeyond + 256 * kKiB, 64 * 1024 * kKiB,
       {{"127.0.0.2", 200}, {"127.0.0.3", 50}, {"127.0.0.4", 100}}, 0},
      // 214 KiB wait for one address and 188 KiB for another, which 86 KiB more take past what
      // its two held turns hold beyond the shares and 256 KiB.
      {"one address", 64 * 1024 * kKiB, 2 * kHeldBeyond + 256 * kKiB,
       {{"127.0.0.3", 250}, {"127.0.0.2", 220}, {"127.0.0.2", 100}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relay::Options o;
    o.senders.enabled = false;
    o.turn_period = std::chrono::milliseconds(20);
    o.waiting.total = c.total;
    o.waiting.per_address = c.per_address;
    auto server = test::start_relay(o);
    ASSERT_TRUE(server);
    std::vector<HeldMember> matches;
    std::vector<std::unique_ptr<RawClient>> members;
    for (const Fill& f : c.fills) {
      const std::size_t held = server->waiting_memory();
      matches.push_back(held_member(*server, f.from));
      // The turn being written is held for a client that does not read as surely as those
      // queued behind it, from when its socket has taken what it had room for.
      EXPECT_TRUE(test::wait_for([&] {
        return server->waiting_memory() >= held + 4 * 4000 * 8;  // eight bytes a unit
      })) << server->waiting_memory();
      members.push_back(std::move(matches.back().member));
    }
    // The last fill goes past the budget.
    test::expect_shed_after_fills(
        [&] { return server->waiting_memory(); }, members,
        [&](std::size_t i) {
          for (int n = 0; n < c.fills[i].lines; ++n) {
            matches[i].host->link->send(client_msg::Chat{line});
          }
          return c.fills[i].lines * line_bytes;
        },
        c.closed, relay::behind_in_reading());
  }
}

// In the waiting budget too, a player who has just started a match and whose frames wait a
// moment, until it reads them, is not the one shed beside clients that stopped reading a little
// before: one of those goes, holding more beyond its share, and the player reads on.
TEST(RelayHostile, APlayerWhoJustJoinedIsNotShedForFramesWaitingAMoment) {
  relay::Options o;
  o.senders.enabled = false;
  o.turn_period = std::chrono::milliseconds(20);
  o.waiting.total = 3 * kHeldBeyond;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::vector<std::unique_ptr<RawClient>> stopped;
  for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
    stopped.push_back(alone_in_a_match(server->port(), from));
    hold_the_writer(*stopped.back());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few turns wait behind them
  auto player = alone_in_a_match(server->port(), "127.0.0.4");
  hold_the_writer(*player);
  ASSERT_TRUE(test::wait_for(
      [&] { return stopped[0]->closed_within(1) || stopped[1]->closed_within(1); }));
  for (auto& c : stopped) {
    if (c->closed()) expect_told(*c, relay::behind_in_reading());
  }
  EXPECT_TRUE(player->read_until<relay_msg::Turn>(2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (player->read(0)) {
  }
  EXPECT_TRUE(player->answers_ping());
}

// A member flooding its room with chat is closed; a member that read nothing meanwhile is not,
// and once it reads it finds the room going on.
TEST(RelayHostile, AChatFlooderIsClosedAndTheRoomStays) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  test::Peer host(test::url_of(*server));
  host.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Host"});
  host.link->send(client_msg::CreateRoom{});
  host.await<relay_msg::RoomState>();
  // A small receive buffer, so that what the relay sends it piles up in the relay.
  RawClient reader(server->port(), "127.0.0.1", 4096);
  RawClient flooder(server->port());
  for (RawClient* c : {&reader, &flooder}) {
    c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Member"});
    c->send(client_msg::JoinRoom{"HOMEZ"});
  }
  ASSERT_EQ(host.await<relay_msg::RoomState>(3).players.size(), 3u);

  // More lines than a member's queue may hold, so that today's relay would close whoever could
  // not take them all at once.
  std::string flood;
  for (int i = 0; i < 8000; ++i) flood += test::client_frame(client_msg::Chat{"spam"});
  flooder.send_raw(flood);
  EXPECT_TRUE(flooder.closed_within(5000));
  expect_told(flooder, relay::sent_too_fast());

  host.link->send(client_msg::Chat{"still here"});
  std::optional<relay_msg::Chat> heard;
  do {
    heard = reader.read_until<relay_msg::Chat>();
  } while (heard && heard->text != "still here");
  ASSERT_TRUE(heard) << "the reader was closed";
  EXPECT_EQ(heard->name, "Host");
  EXPECT_LE(host.all<relay_msg::Chat>().size(), 12u);  // the flood's first lines, then ours
}

}  // namespace
}  // namespace qv

// The relay on a loopback port with real WebSocket clients: the lobby, the start, turns, Leave.
#include "relay_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "qv_relay/limits.h"

namespace qv {
namespace {

using test::Peer;

TEST(RelayLoopback, LobbyStartTurnsDesyncAndLeave) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const std::string url = test::url_of(*server);
  Peer host(url), guest(url);
  const auto host_id = host.await<relay_msg::Welcome>().client_id;
  const auto guest_id = guest.await<relay_msg::Welcome>().client_id;
  EXPECT_NE(host_id, guest_id);
  EXPECT_EQ(host.link->status().state, LinkStatus::State::Connected);

  host.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Host"});
  host.link->send(client_msg::CreateRoom{});
  EXPECT_EQ(host.await<relay_msg::RoomState>().code, "HOMEZ");
  guest.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Guest"});
  guest.link->send(client_msg::JoinRoom{" homez "});
  const auto state = guest.await<relay_msg::RoomState>();
  ASSERT_EQ(state.players.size(), 2u);
  EXPECT_EQ(state.players[1].name, "Guest");
  EXPECT_EQ(state.host, host_id);

  // Only the host may add computer seats and start.
  guest.link->send(client_msg::StartGame{});
  host.link->send(client_msg::SetAiSeat{0, 2, 1, 3});
  EXPECT_EQ(guest.await<relay_msg::RoomState>(2).players.size(), 3u);
  // Commands before the start are dropped; the chat's echo shows the relay has handled them.
  guest.link->send(client_msg::Commands{{Command{{}, cmd::Stop{}, 1}}});
  guest.link->send(client_msg::Chat{"ready"});
  EXPECT_EQ(host.await<relay_msg::Chat>().text, "ready");
  host.link->send(client_msg::StartGame{});
  EXPECT_EQ(host.await<relay_msg::GameStart>().slot, 0);
  const auto start = guest.await<relay_msg::GameStart>();
  EXPECT_EQ(start.slot, 1);
  EXPECT_EQ(start.players.size(), 3u);

  // Turns numbered from 0, one after another, with only what each sender may command. How
  // evenly they come is relay_load's to measure.
  guest.link->send(client_msg::Commands{{Command{{}, cmd::Stop{}, 1}, Command{{}, cmd::Stop{}, 2}}});
  host.link->send(client_msg::Commands{{Command{{}, cmd::Hold{}, 2}}});
  const auto tenth = guest.await<relay_msg::Turn>(11);
  const auto turns = guest.all<relay_msg::Turn>();
  for (std::size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i].turn, i);
  std::vector<Command> carried;
  for (const auto& t : turns) carried.insert(carried.end(), t.commands.begin(), t.commands.end());
  // The two senders' messages may reach the relay in either order.
  std::sort(carried.begin(), carried.end(),
            [](const Command& a, const Command& b) { return a.player < b.player; });
  EXPECT_EQ(carried, (std::vector<Command>{Command{{}, cmd::Stop{}, 1}, Command{{}, cmd::Hold{}, 2}}));
  EXPECT_EQ(tenth.turn, 10u);

  // One Desync for the first disagreement, none for the next.
  host.link->send(client_msg::Checksum{1, 111});
  guest.link->send(client_msg::Checksum{1, 222});
  EXPECT_EQ(guest.await<relay_msg::Desync>().turn, 1u);
  host.link->send(client_msg::Checksum{1, 1});
  guest.link->send(client_msg::Checksum{1, 2});
  guest.link->send(client_msg::Chat{"ping"});
  EXPECT_EQ(host.await<relay_msg::Chat>(2).text, "ping");
  EXPECT_EQ(host.all<relay_msg::Desync>().size(), 1u);

  // A guest who drops its link shows up as Leave for its slot.
  const std::size_t before = host.all<relay_msg::Turn>().size();
  guest.link.reset();
  ASSERT_TRUE(test::wait_for([&] {
    for (const auto& t : host.all<relay_msg::Turn>()) {
      if (t.commands == std::vector{Command{{}, cmd::Leave{}, 1}}) return true;
    }
    return false;
  }));
  EXPECT_GT(host.all<relay_msg::Turn>().size(), before);
}

// Every connection the relay accepts has the kernel buffers the relay sets (which the system
// reports doubled), not the system's own, which grow as the client reads or sends: a player
// greeted and a newcomer whose request head has yet to end alike.
TEST(RelayLoopback, EverySocketHasTheRelaysOwnBuffers) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const auto player = test::greeted(server->port(), "127.0.0.2");
  const int asking = test::dial(server->port(), "127.0.0.3", 0, false);
  test::send_all(asking, "GET / HTTP/1.1\r\n");
  for (const int client : {player->fd(), asking}) {
    int fd = -1;
    ASSERT_TRUE(test::wait_for([&] { return (fd = test::relay_side_of(client)) >= 0; }));
    int receive = 0, send = 0;
    socklen_t size = sizeof receive;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive, &size);
    size = sizeof send;
    ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send, &size);
    EXPECT_EQ(receive, 2 * relay::kReceiveBuffer);
    EXPECT_EQ(send, 2 * relay::kSendBuffer);
  }
  ::close(asking);
}

TEST(RelayLoopback, ErrorsReachThePlayerVerbatim) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  Peer a(test::url_of(*server)), old(test::url_of(*server));
  a.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "A"});
  a.link->send(client_msg::JoinRoom{"nope1"});
  EXPECT_EQ(a.await<relay_msg::Error>().text, "No game with code NOPE1");
  a.link->send(client_msg::CreateRoom{});
  a.link->send(client_msg::StartGame{});
  EXPECT_EQ(a.await<relay_msg::Error>(2).text, "Need at least two players (add an AI)");
  old.link->send(client_msg::Hello{11, "Old"});
  EXPECT_EQ(old.await<relay_msg::Error>().text,
            "Version mismatch: relay 12, game 11. Update the game.");
  EXPECT_TRUE(test::wait_for([&] { return old.link->status().failed(); }));
  // The close says it again: that is what the lobby shows once the link has failed.
  EXPECT_EQ(old.link->status().error, "Version mismatch: relay 12, game 11. Update the game.");
}

TEST(RelayLoopback, ClientStatusTexts) {
  // Connecting returns at once; a refused port may already have failed by the time we look.
  auto bad = net::NetClient::connect("http://127.0.0.1:1/");
  EXPECT_NE(bad->status().state, LinkStatus::State::Connected);
  ASSERT_TRUE(test::wait_for([&] { return bad->status().failed(); }));
  EXPECT_TRUE(bad->status().error.starts_with("Could not connect: ")) << bad->status().error;
  bad->send(client_msg::CreateRoom{});  // neither blocks nor reports

  auto server = test::start_relay();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  Peer p(test::url_of(*server));
  p.await<relay_msg::Welcome>();
  server.reset();  // the relay goes away under the client
  ASSERT_TRUE(test::wait_for([&] { return p.link->status().failed(); }));
  EXPECT_TRUE(p.link->status().error.starts_with("Connection lost: ") ||
              p.link->status().error == "Server closed the connection")
      << p.link->status().error;
  auto refused = net::NetClient::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(test::wait_for([&] { return refused->status().failed(); }));
  EXPECT_TRUE(refused->status().error.starts_with("Could not connect: "));
}

TEST(RelayLoopback, SecondRelayOnABoundPortFails) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  relay::Options o;
  o.port = server->port();
  o.address = "127.0.0.1";
  auto second = relay::Server::start(o);
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_TRUE(std::get<std::string>(second).starts_with(
      "Could not open port " + std::to_string(o.port) + ": "));
}

TEST(RelayLoopback, HostingOnABusyPortFailsAndLeavesTheRelayThere) {
  auto server = test::start_relay();
  ASSERT_TRUE(server);
  relay::Options o;
  o.port = server->port();
  const auto busy = relay::spawn_thread(o);
  ASSERT_TRUE(std::holds_alternative<std::string>(busy));
  EXPECT_TRUE(std::get<std::string>(busy).starts_with(
      "Could not open port " + std::to_string(server->port()) + ": "));
  // The relay already there keeps serving its clients.
  Peer p(test::url_of(*server));
  p.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Me"});
  p.link->send(client_msg::CreateRoom{});
  EXPECT_EQ(p.await<relay_msg::RoomState>().code, "HOMEZ");
}

// Port 0 takes a free port and says which: two relays started so (two lobby scenes rendered at
// once) are two relays, each giving its first room the code of a game hosted on this computer.
TEST(RelayLoopback, HostingOnAnyFreePortGivesEachRelayItsOwnPort) {
  std::vector<std::uint16_t> ports;
  for (int i = 0; i < 2; ++i) {
    relay::Options o;
    o.port = 0;
    o.address = "127.0.0.1";
    const auto started = relay::spawn_thread(o);
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(started)) << std::get<std::string>(started);
    ports.push_back(std::get<std::uint16_t>(started));
    EXPECT_NE(ports.back(), 0);
  }
  EXPECT_NE(ports[0], ports[1]);
  for (const std::uint16_t port : ports) {
    Peer p("ws://127.0.0.1:" + std::to_string(port) + "/");
    p.link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Me"});
    p.link->send(client_msg::CreateRoom{});
    EXPECT_EQ(p.await<relay_msg::RoomState>().code, "HOMEZ") << "port " << port;
  }
}

// The listening socket of this process on `port`, or -1.
int listener_on(std::uint16_t port) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
        addr.sin_family == AF_INET && ntohs(addr.sin_port) == port &&
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) {
      return fd;
    }
  }
  return -1;
}

// `run` tells its caller once the port is bound, serves from then on, and returns with the reason
// when its accept loop ends, here because the listening socket is shut under it.
TEST(RelayLoopback, RunReturnsWhenItsAcceptLoopEnds) {
  std::promise<std::uint16_t> bound;
  auto ran = std::async(std::launch::async, [&] {
    relay::Options o;
    o.port = 0;
    return relay::run(o, [&](std::uint16_t port) { bound.set_value(port); });
  });
  auto bound_port = bound.get_future();
  ASSERT_EQ(bound_port.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const std::uint16_t port = bound_port.get();
  {
    Peer p("ws://127.0.0.1:" + std::to_string(port) + "/");
    p.await<relay_msg::Welcome>();
    // Serving, it has not returned.
    EXPECT_EQ(ran.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
  const int fd = listener_on(port);
  ASSERT_GE(fd, 0);
  ::shutdown(fd, SHUT_RDWR);
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(ran.get().starts_with("accept failed: "));
}

}  // namespace
}  // namespace qv

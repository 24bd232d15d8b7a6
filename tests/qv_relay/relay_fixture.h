// A relay on a loopback port chosen by the system, and clients that talk to it: the game's own
// network client, and raw ones.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "qv_net/net_client.h"
#include "qv_relay/goodbye.h"
#include "qv_relay/relay.h"
#include "raw_client.h"

namespace qv::test {

// A relay with `o`, on a free port of 127.0.0.1.
inline std::unique_ptr<relay::Server> start_relay(relay::Options o) {
  o.port = 0;
  o.address = "127.0.0.1";
  auto started = relay::Server::start(o);
  if (auto* failure = std::get_if<std::string>(&started)) {
    ADD_FAILURE() << *failure;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<relay::Server>>(started));
}

inline std::unique_ptr<relay::Server> start_relay(std::chrono::milliseconds period = std::chrono::milliseconds(100)) {
  relay::Options o;
  o.turn_period = period;
  return start_relay(o);
}

inline std::string url_of(const relay::Server& server) {
  return "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
}

// Polls until `done` holds or the time is up; true when it held.
inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// A raw client from `from` that has said Hello and had its Welcome.
inline std::unique_ptr<RawClient> greeted(std::uint16_t port, const char* from = "127.0.0.1") {
  auto c = std::make_unique<RawClient>(port, from);
  c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Raw"});
  EXPECT_TRUE(c->read_until<relay_msg::Welcome>());
  return c;
}

// A client alone in a match of its own with a computer player, which then reads no more: what
// it sends the room comes back to it alone, and waits in the relay.
inline std::unique_ptr<RawClient> alone_in_a_match(std::uint16_t port, const char* from) {
  auto c = std::make_unique<RawClient>(port, from, 4096);
  const int no_delay = 1;  // its few small messages go at once
  ::setsockopt(c->fd(), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Alone"});
  c->send(client_msg::CreateRoom{});
  c->send(client_msg::SetAiSeat{0, 1, 1, 1});
  c->send(client_msg::StartGame{});
  EXPECT_TRUE(c->read_until<relay_msg::GameStart>());
  return c;
}

// Sends orders that come back as one turn of about 125 KiB, and waits until it has begun to come.
inline void ask_for_a_large_turn(RawClient& c) {
  while (c.read(0)) {
  }
  c.send(client_msg::Commands{std::vector<Command>(
      4, Command{std::vector<EntityId>(4000, EntityId{1, 1}), cmd::Stop{}, 0})});
  // The header of a binary message of more than 64 KiB, which no other message here needs.
  EXPECT_TRUE(test::wait_for([&] {
    char head[8192];
    const ssize_t n = ::recv(c.fd(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 && std::string_view(head, static_cast<std::size_t>(n)).find("\x82\x7f") !=
                        std::string_view::npos;
  })) << "the large turn never came";
}

// Asks for a turn larger than the sockets' buffers hold, and waits until the relay is sending it:
// its writer then stays on it, and it and every frame after it wait in the relay, where the
// budget counts them.
inline void hold_the_writer(RawClient& c) { ask_for_a_large_turn(c); }

// The relay told `c` why it closed it: an Error, then a close frame with the same words.
inline void expect_told(const RawClient& c, const relay::Reason& why) {
  EXPECT_EQ(c.last_error(), why.text);
  ASSERT_TRUE(c.close_frame()) << "no close frame";
  EXPECT_EQ(c.close_frame()->code, why.code);
  EXPECT_EQ(c.close_frame()->reason, why.text);
}

// Once the last of `clients` has taken one of the relay's budgets past a limit: the budget's
// `figure` falls below what it was `before` that one, and `clients[closed]` is closed and told
// `why`, and only that one.
inline void expect_only_shed(const std::function<std::size_t()>& figure, std::size_t before,
                             const std::vector<std::unique_ptr<RawClient>>& clients,
                             std::size_t closed, const relay::Reason& why) {
  ASSERT_TRUE(wait_for([&] { return figure() < before; })) << figure();
  EXPECT_TRUE(clients[closed]->closed_within(5000));
  expect_told(*clients[closed], why);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (i == closed) continue;
    EXPECT_FALSE(clients[i]->closed_within(50)) << i;
  }
}

// Each client in turn sends what `fill(i)` sends, which returns by how much `figure` must grow
// before the next one sends; the last fill takes it past its budget, and only `clients[closed]`
// is shed, told `why`.
inline void expect_shed_after_fills(const std::function<std::size_t()>& figure,
                                    const std::vector<std::unique_ptr<RawClient>>& clients,
                                    const std::function<std::size_t(std::size_t)>& fill,
                                    std::size_t closed, const relay::Reason& why) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    before = figure();
    const std::size_t grows = fill(i);
    if (i + 1 == clients.size()) break;
    ASSERT_TRUE(wait_for([&] { return figure() >= before + grows; })) << figure();
  }
  expect_only_shed(figure, before, clients, closed, why);
}

// A network client that keeps everything it has received.
struct Peer {
  std::unique_ptr<net::NetClient> link;
  std::vector<RelayMsg> got;

  explicit Peer(const std::string& url) : link(net::NetClient::connect(url)) {}
  Peer(const std::string& url, net::NetClient::Options options)
      : link(net::NetClient::connect(url, std::move(options))) {}

  void pump() {
    for (RelayMsg& m : link->poll()) got.push_back(std::move(m));
  }
  template <typename T>
  std::vector<T> all() {
    pump();
    std::vector<T> out;
    for (const RelayMsg& m : got) {
      if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
  }
  // Waits for the n-th message of type T (1-based) and returns it.
  template <typename T>
  T await(std::size_t n = 1) {
    std::vector<T> seen;
    wait_for([&] {
      seen = all<T>();
      return seen.size() >= n;
    });
    EXPECT_GE(seen.size(), n);
    return seen.size() >= n ? seen[n - 1] : T{};
  }
};

// A match of two: a host who reads everything (the game's own client) and a member from `from`
// whose writer is held on the host's large turn, as hold_the_writer does. What the host sends
// its room now waits in the relay for the member, who no longer reads.
struct HeldMember {
  std::unique_ptr<test::Peer> host;
  std::unique_ptr<RawClient> member;
};
inline HeldMember held_member(const relay::Server& server, const char* from) {
  HeldMember m;
  m.host = std::make_unique<test::Peer>(test::url_of(server));
  m.host->link->send(client_msg::Hello{net::PROTOCOL_VERSION, "Host"});
  m.host->link->send(client_msg::CreateRoom{});
  const std::string code = m.host->await<relay_msg::RoomState>().code;
  m.member = std::make_unique<RawClient>(server.port(), from, 4096);
  m.member->send(client_msg::Hello{net::PROTOCOL_VERSION, "Member"});
  m.member->send(client_msg::JoinRoom{code});
  EXPECT_TRUE(m.member->read_until<relay_msg::RoomState>());
  m.host->link->send(client_msg::StartGame{});
  EXPECT_TRUE(m.member->read_until<relay_msg::GameStart>());
  while (m.member->read(0)) {
  }
  m.host->link->send(client_msg::Commands{std::vector<Command>(
      4, Command{std::vector<EntityId>(4000, EntityId{1, 1}), cmd::Stop{}, 0})});
  EXPECT_TRUE(test::wait_for([&] {
    char head[8192];
    const ssize_t n = ::recv(m.member->fd(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 && std::string_view(head, static_cast<std::size_t>(n)).find("\x82\x7f") !=
                        std::string_view::npos;
  })) << "the large turn never came";
  return m;
}

// The relay's end of the connection from `client`'s socket: the descriptor of this process whose
// local address is the client's peer and whose peer is the client; -1 if there is none.
inline int relay_side_of(int client) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mine_size = sizeof mine, theirs_size = sizeof theirs;
  ::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &mine_size);
  ::getpeername(client, reinterpret_cast<sockaddr*>(&theirs), &theirs_size);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_storage local{}, peer{};
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
      continue;
    }
    if (local_size == theirs_size && peer_size == mine_size &&
        std::memcmp(&local, &theirs, local_size) == 0 && std::memcmp(&peer, &mine, peer_size) == 0) {
      return fd;
    }
  }
  return -1;
}

}  // namespace qv::test

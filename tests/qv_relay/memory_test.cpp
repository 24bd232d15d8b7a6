// What the relay holds for its clients against what its budgets count: under a mix of clients
// that ping and never read, members that never read, clients holding back the end of a message,
// downloads that are never taken and honest matches, the heap the relay uses beyond its idle size
// stays within what its budgets count and each connection's own memory (limits.h).
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "heap.h"
#include "qv_relay/limits.h"
#include "raw_client.h"
#include "relay_fixture.h"
#include "web_root.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::heap_in_use;
using test::kSanitized;
using test::RawClient;

// The file the downloads ask for, in the web root the process's tests share.
void write_big_file() {
  std::ofstream(test::web_dir() / "web/big.wasm", std::ios::binary) << std::string(4 << 20, 'w');
}

std::string ping(std::uint32_t n) {
  std::string f("\x89\xFD\0\0\0\0", 6);
  std::string payload(125, 'p');
  payload[0] = static_cast<char>(n);
  return f + payload;
}

// Sends what the socket takes without waiting; what it takes in part is sent to the end.
void send_while_room(int fd, const std::string& bytes, int most) {
  for (int i = 0; i < most; ++i) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1) return;
    test::send_all(fd, bytes);
  }
}

TEST(RelayMemory, WhatTheRelayHoldsIsWhatItsBudgetsCount) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator keeps what is freed";
  write_big_file();
  relay::Options o;
  o.turn_period = 20ms;
  o.senders.chat_lines = 100;  // the hosts talk far more than players do
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  std::this_thread::sleep_for(100ms);
  ::malloc_trim(0);
  const std::size_t idle = heap_in_use();

  std::vector<std::unique_ptr<RawClient>> clients;
  const auto from = [](int group, int i) {
    return "127.0." + std::to_string(group) + "." + std::to_string(1 + i / 32);
  };
  // Clients that ping as fast as their sockets take it and never read.
  for (int i = 0; i < 64; ++i) {
    clients.push_back(std::make_unique<RawClient>(server->port(), from(1, i).c_str(), 4096));
    clients.back()->send(client_msg::Hello{net::PROTOCOL_VERSION, "Pinger"});
  }
  // Lobbies whose host talks and whose other members never read.
  std::vector<std::unique_ptr<RawClient>> hosts;
  for (int room = 0; room < 8; ++room) {
    hosts.push_back(test::greeted(server->port(), from(2, room).c_str()));
    hosts.back()->send(client_msg::CreateRoom{});
    const auto state = hosts.back()->read_until<relay_msg::RoomState>();
    ASSERT_TRUE(state);
    for (int i = 0; i < 7; ++i) {
      clients.push_back(std::make_unique<RawClient>(server->port(), from(3, room).c_str(), 4096));
      clients.back()->send(client_msg::Hello{net::PROTOCOL_VERSION, "Member"});
      clients.back()->send(client_msg::JoinRoom{state->code});
    }
  }
  // Clients holding back the end of a message of 128 KiB.
  const std::string held(96 * 1024, 'h');
  for (int i = 0; i < 64; ++i) {
    clients.push_back(test::greeted(server->port(), from(4, i).c_str()));
    clients.back()->send_raw(test::client_frame(
        std::span(reinterpret_cast<const std::uint8_t*>(held.data()), held.size()), 128 * 1024));
  }
  // Downloads nobody takes.
  std::vector<int> downloads;
  for (int i = 0; i < 4; ++i) {
    downloads.push_back(test::dial(server->port(), from(5, i).c_str(), 4096));
    ASSERT_GE(downloads.back(), 0);
    test::send_all(downloads.back(), "GET /big.wasm HTTP/1.1\r\n\r\n");
  }
  // Honest players, each alone in a match, who read what comes.
  std::vector<std::unique_ptr<RawClient>> players;
  for (int i = 0; i < 16; ++i) {
    players.push_back(test::greeted(server->port(), from(6, i).c_str()));
    players.back()->send(client_msg::CreateRoom{});
    players.back()->send(client_msg::SetAiSeat{0, 1, 1, 1});
    players.back()->send(client_msg::StartGame{});
  }

  std::size_t most_beyond = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 64; ++i) send_while_room(clients[i]->fd(), ping(round), 64);
    for (const auto& host : hosts) {
      host->send(client_msg::Chat{std::string(200, 'c')});
      while (host->read(0)) {
      }
    }
    for (const auto& player : players) {
      player->send(client_msg::Commands{{Command{{}, cmd::Stop{}, 0}}});
      while (player->read(0)) {
      }
    }
    std::this_thread::sleep_for(25ms);
    // Counted first: what the budgets count can only fall while the heap is read.
    const std::size_t counted =
        server->waiting_memory() + server->incoming_memory() + server->pending_memory();
    const std::size_t connections = server->connections();
    const std::size_t used = heap_in_use();
    const std::size_t beyond = used > idle ? used - idle : 0;
    // The clients here keep a few hundred bytes each, and the allocator rounds every block.
    const std::size_t allowed =
        counted + connections * (relay::kConnectionMemory + 1024) + (1 << 20);
    EXPECT_LE(beyond, allowed) << "round " << round << ": " << connections << " connections, "
                               << counted << " bytes counted";
    most_beyond = std::max(most_beyond, beyond);
  }
  EXPECT_GT(most_beyond, 64 * 96 * 1024u);  // the held messages are there to be counted
  for (const auto& player : players) EXPECT_FALSE(player->closed());
  for (const int fd : downloads) ::close(fd);
}

// A download nobody takes holds one piece of the file at a time, which the waiting budget counts
// for as long as it waits, and lets go with the connection.
TEST(RelayMemory, ADownloadNobodyTakesHoldsOneCountedPiece) {
  write_big_file();
  relay::Options o;
  o.send_deadline = 60s;  // the piece waits for as long as the test looks
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const int fd = test::dial(server->port(), "127.0.0.1", 4096);
  ASSERT_GE(fd, 0);
  test::send_all(fd, "GET /big.wasm HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(test::wait_for([&] { return server->waiting_memory() >= 64 * 1024; }));
  EXPECT_EQ(server->waiting_memory(), 64 * 1024u);
  ::close(fd);
  EXPECT_TRUE(test::wait_for([&] { return server->waiting_memory() == 0; }));
}

}  // namespace
}  // namespace qv

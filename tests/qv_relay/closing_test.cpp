// How a client's connection ends, on sockets: what the relay says last, and that a descriptor it
// has let go is never written to again, whichever connection the system gives its number next.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "raw_client.h"
#include "relay_fixture.h"

namespace qv::closing {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// A client saying Hello in another version of the protocol reads the rooms' Error that says so,
// then the close frame with the same words, and no other Error: at once, and when the Error waits
// behind a turn the client has not read yet, which then comes first.
TEST(RelayClosing, TheRoomsErrorComesBeforeTheCloseThatSaysItAgain) {
  relay::Options o;
  o.turn_period = 20ms;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const std::uint32_t old_version = net::PROTOCOL_VERSION - 1;
  const relay::Reason why{"Version mismatch: relay " + std::to_string(net::PROTOCOL_VERSION) +
                              ", game " + std::to_string(old_version) + ". Update the game.",
                          1008};
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "behind a turn" : "at once");
    std::unique_ptr<RawClient> c;
    if (behind) {
      c = test::alone_in_a_match(server->port(), "127.0.0.1");
      test::hold_the_writer(*c);
    } else {
      c = std::make_unique<RawClient>(server->port());
    }
    c->send(client_msg::Hello{old_version, "Old"});
    std::vector<std::string> errors;
    bool large_turn_first = false;
    while (const auto msg = c->read()) {
      if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) {
        large_turn_first = large_turn_first || (!turn->commands.empty() && errors.empty());
      }
      if (const auto* error = std::get_if<relay_msg::Error>(&*msg)) {
        EXPECT_FALSE(c->close_frame()) << "an Error after the close";
        errors.push_back(error->text);
      }
    }
    EXPECT_TRUE(c->closed());
    EXPECT_EQ(errors, std::vector<std::string>{why.text});
    test::expect_told(*c, why);
    EXPECT_EQ(large_turn_first, behind);
  }
}

// The relay's end of `client`'s connection: the descriptor of this process whose peer it is, or
// -1.
int relay_end_of(const RawClient& client) {
  sockaddr_storage own{};
  socklen_t own_size = sizeof own;
  ::getsockname(client.fd(), reinterpret_cast<sockaddr*>(&own), &own_size);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    if (fd == client.fd() || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
      continue;
    }
    if (peer_size == own_size && std::memcmp(&peer, &own, own_size) == 0) return fd;
  }
  return -1;
}

// A connection of this process that takes the number `fd` as soon as it is free, as the next
// connection the system gives a descriptor would: F_DUPFD gives the lowest number free from `fd`
// on, and one other than `fd` is given back at once. Whatever is written to `fd` then arrives at
// `peer`. Tries for `limit`; whether it took the number.
struct Trap {
  int end = -1, peer = -1;
  Trap() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    end = fds[0];
    peer = fds[1];
  }
  ~Trap() {
    ::close(end);
    ::close(peer);
  }
  bool take(int fd, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const int got = ::fcntl(end, F_DUPFD_CLOEXEC, fd);
      if (got == fd) {
        ::close(end);
        end = got;
        return true;
      }
      if (got >= 0) ::close(got);
    }
    return false;
  }
};

// A client that ends its side, or closes the WebSocket, while the relay is in the middle of a
// turn for it that its socket has no room for: the relay lets the connection go with the rest of
// the turn unwritten, and the descriptor's next holder is never written a byte of it.
TEST(RelayClosing, ADescriptorLetGoIsNeverWrittenToAgain) {
  relay::Options o;
  o.turn_period = 20ms;
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const struct {
    const char* what;
    std::string_view sends;  // before it ends its side
  } cases[] = {
      {"it ends its side", ""},
      {"it closes the WebSocket", std::string_view("\x88\x80\0\0\0\0", 6)},  // empty, masked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 3; ++round) {
      auto client = test::alone_in_a_match(server->port(), "127.0.0.1");
      test::hold_the_writer(*client);
      const int fd = relay_end_of(*client);
      ASSERT_GE(fd, 0);
      Trap next;
      client->send_raw(c.sends);
      ::shutdown(client->fd(), SHUT_WR);
      ASSERT_TRUE(next.take(fd, 5s)) << "the relay kept the connection";
      EXPECT_FALSE(test::readable_within(next.peer, 200)) << "written to as the old connection";
    }
  }
}

}  // namespace
}  // namespace qv::closing

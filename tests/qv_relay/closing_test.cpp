// How a client's connection ends, on sockets: what the relay says last, and that a descriptor it
// has let go is never written to again, whichever connection the system gives its number next.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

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
  auto server = test::start_relay(20ms);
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

// Holds the relay's thread that closes `fd` in the close for a second, once the system has freed
// the number already: a linger on the socket, whose client never takes the bytes still unsent. A
// write that would follow the close within microseconds then comes a second after the number has
// gone to another connection.
constexpr auto kLinger = 1s;
void linger_on_close(int fd) {
  const linger second{1, static_cast<int>(std::chrono::seconds(kLinger).count())};
  EXPECT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &second, sizeof second), 0);
}

// A connection of this process that takes the number `fd` as soon as it is free, as the next
// connection the system gives a descriptor would: whatever is written to `fd` from then on
// arrives at `peer`. F_DUPFD gives the lowest number free from `fd` on; one other than `fd` is
// given back at once.
struct Trap {
  int fd, end = -1, peer = -1;
  explicit Trap(int fd) : fd(fd) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    end = fds[0];
    peer = fds[1];
  }
  ~Trap() {
    ::close(end);
    ::close(peer);
  }
  // Whether it holds the number now.
  bool take() {
    if (end == fd) return true;
    const int got = ::fcntl(end, F_DUPFD_CLOEXEC, fd);
    if (got == fd) {
      ::close(end);
      end = got;
    } else if (got >= 0) {
      ::close(got);
    }
    return end == fd;
  }
};

// Clients alone in their matches whose turns they do not read end their connections. One ends its
// side in the middle of a turn its socket has no room for, the relay's writer on it: the relay
// lets the connection go with the rest of the turn unwritten. One closes the WebSocket while what
// it has not read waits in the system's buffers, nothing in the relay's, and its turns go on
// coming: Beast shuts the socket's sending side and closes it. The next holder of either
// descriptor's number is never written a byte of theirs.
TEST(RelayClosing, ADescriptorLetGoIsNeverWrittenToAgain) {
  auto server = test::start_relay(20ms);
  ASSERT_TRUE(server);
  // In the system's buffers: a send buffer the large turn fits in whole.
  auto closing = test::alone_in_a_match(server->port(), "127.0.0.2");
  const int closing_fd = relay_end_of(*closing);
  ASSERT_GE(closing_fd, 0);
  const int roomy = 1 << 20;
  ASSERT_EQ(::setsockopt(closing_fd, SOL_SOCKET, SO_SNDBUF, &roomy, sizeof roomy), 0);
  test::ask_for_a_large_turn(*closing);
  EXPECT_EQ(server->waiting_memory(), 0u) << "the turn waits in the relay";
  auto ending = test::alone_in_a_match(server->port(), "127.0.0.3");
  test::hold_the_writer(*ending);
  const int ending_fd = relay_end_of(*ending);
  ASSERT_GE(ending_fd, 0);

  linger_on_close(closing_fd);
  linger_on_close(ending_fd);
  Trap after_closing(closing_fd), after_ending(ending_fd);
  closing->send_raw(std::string_view("\x88\x80\0\0\0\0", 6));  // an empty close, masked
  ::shutdown(closing->fd(), SHUT_WR);
  ::shutdown(ending->fd(), SHUT_WR);
  ASSERT_TRUE(test::wait_for(
      [&] {
        const bool closed = after_closing.take();
        return after_ending.take() && closed;
      },
      5s))
      << "the relay kept a connection";
  // The relay's threads have left their closes by then, and gone on.
  std::this_thread::sleep_for(kLinger + 500ms);
  EXPECT_FALSE(test::readable_within(after_closing.peer, 0)) << "written to after the close";
  EXPECT_FALSE(test::readable_within(after_ending.peer, 0)) << "written to after the end";
}

}  // namespace
}  // namespace qv::closing

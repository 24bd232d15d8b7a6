// The relay at the process's limit on open files: with every place it counts on taken, and its
// own descriptors and the goodbyes it allows for at their most, the spare for telling newcomers
// they are refused is still there, whole.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "qv_relay/limits.h"
#include "qv_relay/places.h"
#include "qv_relay/refusals.h"
#include "raw_client.h"
#include "relay_fixture.h"

namespace qv {
namespace {

using test::RawClient;

// The descriptors this process has open, but the listing's own.
std::vector<int> descriptors_open() {
  std::vector<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return open;
  while (const dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != ::dirfd(dir)) open.push_back(fd);
  }
  ::closedir(dir);
  return open;
}

// A relay on 127.0.0.1 in a child process whose limit on open files is `files`. Beside the
// relay's own, the child holds open as many as the relay keeps back for itself and for the
// connections still saying goodbye: what is left is the relay's places and its spare for
// refusals. The child lives until this goes, or until the test process does.
struct RelayAtFileLimit {
  pid_t child = -1;
  std::uint16_t port = 0;  // 0 when it could not be started

  explicit RelayAtFileLimit(rlim_t files) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      serve(files, ready[1], hold[0]);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    if (child > 0 && ::read(ready[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(ready[0]);
  }
  ~RelayAtFileLimit() {
    ::close(hold_);
    if (child > 0) ::waitpid(child, nullptr, 0);
  }
  RelayAtFileLimit(const RelayAtFileLimit&) = delete;
  RelayAtFileLimit& operator=(const RelayAtFileLimit&) = delete;

 private:
  // In the child: starts the relay, says its port (0 when it could not) on `ready`, and serves
  // until `hold` ends.
  [[noreturn]] static void serve(rlim_t files, int ready, int hold) {
    close_all_but({0, 1, 2, ready, hold});
    std::uint16_t bound = 0;
    std::unique_ptr<relay::Server> server;
    const rlimit limit{files, files};
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
      relay::Options o;
      o.address = "127.0.0.1";
      auto started = relay::Server::start(o);
      if (auto* s = std::get_if<std::unique_ptr<relay::Server>>(&started)) server = std::move(*s);
    }
    if (server) {
      // The runtime opens a few of its own as its threads begin.
      for (std::size_t before = 0, now = descriptors_open().size(), same = 0; same < 10; ++same) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        before = std::exchange(now, descriptors_open().size());
        if (now != before) same = 0;
      }
      const std::size_t kept = relay::kOwnDescriptors + relay::Places::kMostLeaving;
      for (std::size_t n = descriptors_open().size(); n < kept; ++n) ::open("/dev/null", O_RDONLY);
      if (descriptors_open().size() == kept) bound = server->port();
    }
    char byte;
    if (::write(ready, &bound, sizeof bound) == sizeof bound) {
      while (::read(hold, &byte, 1) > 0) {
      }
    }
    ::_exit(0);
  }

  // Closes every descriptor the child was given but `kept`.
  static void close_all_but(std::initializer_list<int> kept) {
    for (const int fd : descriptors_open()) {
      if (std::find(kept.begin(), kept.end(), fd) == kept.end()) ::close(fd);
    }
  }

  int hold_ = -1;
};

// Every place the relay counts on is taken, one connection an address: the next newcomer is
// refused and told. Then newcomers sending nothing, from networks of their own, one fewer than the
// spare's descriptors: the first ones wait for their request in the spare, and each one after
// takes the place of the one that has waited longest, which is closed. A newcomer that speaks
// then is told at once, and the silent ones that came last still wait.
TEST(RelayFileLimit, AFullRelayKeepsItsWholeSpareForTellingNewcomers) {
  RelayAtFileLimit relay(200);
  ASSERT_NE(relay.port, 0) << "the relay did not start, or opened more of its own than it keeps";
  std::vector<std::unique_ptr<RawClient>> crowd;
  std::unique_ptr<RawClient> refused;
  while (!refused && crowd.size() < 200) {
    const std::string from = "127.0.1." + std::to_string(crowd.size() + 1);
    auto c = std::make_unique<RawClient>(relay.port, from.c_str());
    c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Crowd"});
    if (c->read_until<relay_msg::Welcome>(2000)) {
      crowd.push_back(std::move(c));
    } else {
      refused = std::move(c);
    }
  }
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->closed_within(2000));
  test::expect_told(*refused, relay::relay_full());
  refused.reset();

  std::vector<int> silent;
  for (std::size_t i = 1; i < relay::Refusals::kMostAtOnce; ++i) {
    silent.push_back(test::dial(relay.port, ("127.0." + std::to_string(10 + i) + ".1").c_str()));
  }
  const std::size_t gave_way = silent.size() - relay::Refusals::kMostWaiting;
  for (std::size_t i = 0; i < gave_way; ++i) {
    EXPECT_TRUE(test::readable_within(silent[i], 1000)) << "the oldest were not let go";
  }
  RawClient newcomer(relay.port, "127.0.9.1");
  EXPECT_TRUE(newcomer.closed_within(1000));
  test::expect_told(newcomer, relay::relay_full());
  // The newcomer takes one place more if its request came after it was accepted.
  for (std::size_t i = gave_way + 1; i < silent.size(); ++i) {
    EXPECT_FALSE(test::readable_within(silent[i], 0)) << "a silent newcomer was let go at once";
  }
  for (const int fd : silent) ::close(fd);
}

}  // namespace
}  // namespace qv

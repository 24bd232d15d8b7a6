// A relay whose log's sink has stalled, as standard error does when nobody reads its pipe: its
// turns and its refusals go on, and the log says afterwards how many of its lines were lost. And
// a relay in a process of its own whose standard error is such a pipe, or one whose reader has
// gone: it goes on serving, and stops when asked.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>

#include "raw_client.h"
#include "relay_fixture.h"
#include "stalling_sink.h"

namespace qv {
namespace {

using test::RawClient;

// A newcomer from `from` that asks at once.
int asking(std::uint16_t port, const std::string& from) {
  const int fd = test::dial(port, from.c_str(), 0, true);
  if (fd >= 0) test::send_all(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  return fd;
}

// Whether the relay lets the newcomer on `fd` go, told or not: it has noted it by then. Closes it.
bool let_go(int fd) {
  char buf[512];
  bool closed = false;
  while (!closed && test::readable_within(fd, 10'000)) closed = ::recv(fd, buf, sizeof buf, 0) <= 0;
  ::close(fd);
  return closed;
}

// Reads the turns that come until `turns` holds `more` beyond those already readable; false when
// they stop first. Those already readable may have left the relay before whatever the caller
// waits out.
bool more_turns(RawClient& player, std::vector<std::uint32_t>& turns, std::size_t more) {
  while (const auto msg = player.read(0)) {
    if (const auto* turn = std::get_if<relay_msg::Turn>(&*msg)) turns.push_back(turn->turn);
  }
  for (const std::size_t want = turns.size() + more; turns.size() < want;) {
    const auto turn = player.read_until<relay_msg::Turn>(10'000);
    if (!turn) return false;
    turns.push_back(turn->turn);
  }
  return true;
}

// A relay on 127.0.0.1 in a child process whose standard error is `log`, as `qv --serve` runs
// with its standard error on a pipe. It serves until asked to stop, then drops the relay and
// exits with 0.
class RelayWithLog {
 public:
  RelayWithLog(relay::Options o, int log) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(log, STDERR_FILENO);
      // Nothing of the test's stays open in the child but what it is given: a reader of the log
      // pipe kept here would keep it from breaking.
      const auto [low, high] = std::minmax(ready[1], hold[0]);
      ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(low) - 1, 0);
      ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
      ::close_range(static_cast<unsigned>(high) + 1, ~0u, 0);
      // As `qv --serve` starts, whatever the test was started with.
      std::signal(SIGPIPE, SIG_DFL);
      serve(o, ready[1], hold[0]);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    if (pid_ > 0 && ::read(ready[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(ready[0]);
  }
  ~RelayWithLog() {
    if (hold_ >= 0) ::close(hold_);
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RelayWithLog(const RelayWithLog&) = delete;
  RelayWithLog& operator=(const RelayWithLog&) = delete;

  std::uint16_t port() const { return port_; }  // 0 when it did not start

  // Asks the relay to stop, and says how its process ended.
  std::string stop() {
    ::close(std::exchange(hold_, -1));
    int status = 0;
    ended_ = test::wait_for([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended_) return "still running";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with " + std::to_string(WEXITSTATUS(status));
  }

 private:
  // In the child: serves with `o`, says its port on `ready` (0 when it could not start) and
  // serves until `hold` ends.
  [[noreturn]] static void serve(relay::Options o, int ready, int hold) {
    o.port = 0;
    o.address = "127.0.0.1";
    auto started = relay::Server::start(o);
    auto* server = std::get_if<std::unique_ptr<relay::Server>>(&started);
    const std::uint16_t port = server ? (*server)->port() : 0;
    char byte;
    if (::write(ready, &port, sizeof port) == sizeof port) {
      while (::read(hold, &byte, 1) > 0) {
      }
    }
    if (server) server->reset();
    ::_exit(0);
  }

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  int hold_ = -1;
  bool ended_ = false;
};

TEST(RelayStalledLog, TurnsAndRefusalsGoOnAndTheLostLinesAreSaidAfter) {
  test::StallingSink stall;
  relay::Options o;
  o.places.connections = 1;
  o.turn_period = std::chrono::milliseconds(20);
  o.log_interval = {};  // a line for every refusal, so that they outrun what the log keeps
  o.log_sink = stall.sink();
  auto server = test::start_relay(o);
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  RawClient player(port, "127.0.0.2");
  player.send(client_msg::Hello{net::PROTOCOL_VERSION, "Alone"});
  player.send(client_msg::CreateRoom{});
  player.send(client_msg::SetAiSeat{0, 1, 1, 1});
  player.send(client_msg::StartGame{});
  ASSERT_TRUE(player.read_until<relay_msg::GameStart>());
  std::vector<std::uint32_t> turns;
  ASSERT_TRUE(more_turns(player, turns, 3));

  // Every newcomer is refused for the full relay and noted; the first note holds the log's
  // writer in the sink, the turn clock goes on meanwhile, and the rest outrun the lines the log
  // keeps.
  const auto newcomer = [](int i) { return "127.0.3." + std::to_string(1 + i); };
  const int first = asking(port, newcomer(0));
  ASSERT_TRUE(stall.holding());
  EXPECT_TRUE(more_turns(player, turns, 5)) << "the turns stopped with the log";
  ASSERT_TRUE(let_go(first));
  const int kNewcomers = static_cast<int>(relay::NoticeLog::kMostWaiting) + 20;
  for (int i = 1; i < kNewcomers; ++i) ASSERT_TRUE(let_go(asking(port, newcomer(i)))) << i;
  EXPECT_TRUE(more_turns(player, turns, 5)) << "the turns stopped with the log";
  EXPECT_EQ(stall.lines().size(), 1u) << "the sink was let go before its time";
  for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_EQ(turns[i], turns[i - 1] + 1) << i;

  stall.let_go();
  const auto lost_line = [&]() -> std::optional<std::size_t> {
    const auto lines = stall.lines();
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find(" lines of the log were lost while standard error was not taking them") !=
             std::string::npos;
    });
    if (at == lines.end()) return std::nullopt;
    return static_cast<std::size_t>(at - lines.begin());
  };
  ASSERT_TRUE(test::wait_for([&] { return lost_line().has_value(); })) << stall.lines().size();
  // Every refusal is a line written or a line counted lost, and the count comes after the lines
  // written: each newcomer's, in the order they came.
  const std::vector<std::string> lines = stall.lines();
  const std::size_t at = *lost_line();
  for (std::size_t i = 0; i < at; ++i) {
    EXPECT_TRUE(lines[i].starts_with("relay: refused " + newcomer(static_cast<int>(i)) + ":"))
        << lines[i];
  }
  EXPECT_EQ(lines[at], "relay: " + std::to_string(kNewcomers - at) +
                           " lines of the log were lost while standard error was not taking them");
  // Lines come as they did before the stall.
  ASSERT_TRUE(let_go(asking(port, newcomer(kNewcomers))));
  ASSERT_TRUE(test::wait_for([&] { return stall.lines().size() > at + 1; }));
  EXPECT_TRUE(stall.lines()[at + 1].starts_with("relay: refused " + newcomer(kNewcomers) + ":"))
      << stall.lines()[at + 1];
}

// Standard error on a pipe that takes nothing: its reader has gone (`qv --serve 2>&1 | tee` once
// tee has ended) or nobody reads it, and it fills. The relay logs a line for every newcomer it
// refuses, more than the pipe holds; its turns go on, it tells every newcomer it refuses, lets
// in one from elsewhere, and asked to stop, ends as it should.
TEST(RelayStalledLog, AStandardErrorThatTakesNothingStopsNeitherServingNorStopping) {
  const struct {
    const char* what;
    bool reader_gone;
  } cases[] = {{"its reader has gone", true}, {"nobody reads it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int log[2];
    ASSERT_EQ(::pipe(log), 0);
    // As small as a pipe may be, a page, so that a few dozen lines fill it.
    const int room = ::fcntl(log[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, 0);
    relay::Options o;
    o.places.per_address = 1;  // so the player's address has no place for a newcomer
    o.turn_period = std::chrono::milliseconds(20);
    o.log_interval = {};  // a line for every refusal
    RelayWithLog relay(o, log[1]);
    ::close(log[1]);
    if (c.reader_gone) ::close(log[0]);
    ASSERT_NE(relay.port(), 0);
    auto player = test::alone_in_a_match(relay.port(), "127.0.0.2");
    std::vector<std::uint32_t> turns;
    ASSERT_TRUE(more_turns(*player, turns, 3));
    // Each line is over 40 bytes: the pipe holds fewer of them, the log keeps kMostWaiting more
    // waiting and its writer one, and the rest are lost; with nobody reading, the writer stays
    // in its write.
    const int kNewcomers = room / 40 + static_cast<int>(relay::NoticeLog::kMostWaiting) + 2;
    for (int i = 0; i < kNewcomers; ++i) {
      if (!let_go(asking(relay.port(), "127.0.0.2"))) {
        ADD_FAILURE() << "newcomer " << i << " was not let go";
        break;
      }
    }
    EXPECT_TRUE(more_turns(*player, turns, 5)) << "the turns stopped with the log";
    for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_EQ(turns[i], turns[i - 1] + 1) << i;
    test::greeted(relay.port(), "127.0.0.3");
    player.reset();
    EXPECT_EQ(relay.stop(), "exited with 0");
    if (c.reader_gone) continue;
    // The pipe took what it had room for, line by line, and no more.
    std::string text(static_cast<std::size_t>(room), '\0');
    const ssize_t n = ::read(log[0], text.data(), text.size());
    ::close(log[0]);
    ASSERT_GT(n, 0);
    text.resize(static_cast<std::size_t>(n));
    EXPECT_TRUE(text.ends_with('\n')) << text;
    std::istringstream written(text);
    int lines = 0;
    for (std::string line; std::getline(written, line); ++lines) {
      EXPECT_TRUE(line.starts_with("relay: refused 127.0.0.2:")) << line;
    }
    EXPECT_LT(lines, kNewcomers) << "the pipe never filled";
  }
}

}  // namespace
}  // namespace qv

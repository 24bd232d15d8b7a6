// The command lines of the game and of the developer tools: where flags may stand, which value a
// flag gets, and the numbers each accepts (the number syntax itself is qv_math's own test).
#include "qv_game/app/cli.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <optional>
#include <string>
#include <vector>

#include "../common/run_program.h"
#include "cli.h"

namespace {

using Args = std::vector<std::string>;

// The game looks flags up anywhere in the list; the first occurrence counts and its value is
// whatever follows it.
TEST(GameCommandLine, FlagsAndTheirValues) {
  const struct {
    Args args;
    const char* flag;
    std::size_t offset;
    bool present;
    std::optional<std::string> value;
  } cases[] = {
      {{"--shot", "a.png", "--w", "800"}, "--w", 1, true, "800"},
      {{"--w", "800", "--shot", "a.png"}, "--w", 1, true, "800"},  // order does not matter
      {{"--w", "800", "--w", "900"}, "--w", 1, true, "800"},       // the first one counts
      {{"--shot", "--w", "800"}, "--shot", 1, true, "--w"},        // a value is taken as it is
      {{"--say", "Vance", "Hold the line"}, "--say", 2, true, "Hold the line"},
      {{"--shot"}, "--shot", 1, true, std::nullopt},               // the list ends first
      {{"--width", "5"}, "--w", 1, false, std::nullopt},           // names match whole
      {{}, "--w", 1, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::app::option_value(c.args, c.flag, c.offset), c.value) << c.flag;
    EXPECT_EQ(qv::app::has_flag(c.args, c.flag), c.present) << c.flag;
  }
}

// Only the screenshot tool draws without a window: the game itself must present to its window,
// which a surfaceless start would not let it do.
TEST(GameCommandLine, OnlyTheScreenshotToolDrawsWithoutAWindow) {
  EXPECT_EQ(qv::app::screen_of(Args{"qv"}), qv::process::Screen::Window);
  EXPECT_EQ(qv::app::screen_of(Args{"qv", "--serve"}), qv::process::Screen::Window);
  EXPECT_EQ(qv::app::screen_of(Args{"qv", "--shot", "a.png", "--scene", "menu"}),
            qv::process::Screen::None);
}

TEST(GameCommandLine, NumbersStayInTheirTypes) {
  EXPECT_EQ(qv::app::parse_u32("+1600"), 1600u);
  EXPECT_EQ(qv::app::parse_u32("4294967295"), 4294967295u);
  EXPECT_EQ(qv::app::parse_u32("4294967296"), std::nullopt);
  EXPECT_EQ(qv::app::parse_u32("-1"), std::nullopt);
  EXPECT_EQ(qv::app::parse_f32("+2.5e2"), 250.0f);
  EXPECT_EQ(qv::app::parse_f32("300s"), std::nullopt);
}

// The tools read "--flag value" pairs only: every flag known, every value a bounded whole
// number; a flag given twice keeps its last value.
TEST(ToolCommandLine, FlagPairs) {
  const struct {
    Args args;
    bool ok;
    std::uint64_t seed, players;
  } cases[] = {
      {{}, true, 1, 2},
      {{"--seed", "5", "--players", "3"}, true, 5, 3},
      {{"--players", "3", "--seed", "5"}, true, 5, 3},
      {{"--seed", "5", "--seed", "6"}, true, 6, 2},
      {{"--seed", "+7"}, true, 7, 2},
      {{"--players", "8"}, true, 1, 8},
      {{"--players", "9"}, false, 1, 2},   // beyond the flag's bound
      {{"--seed", "-1"}, false, 1, 2},
      {{"--seed", "1e3"}, false, 1, 2},
      {{"--seed"}, false, 1, 2},           // a flag without its value
      {{"--seed", "5", "7"}, false, 5, 2},
      {{"--sed", "5"}, false, 1, 2},       // unknown flag
      {{"5", "--seed"}, false, 1, 2},
  };
  for (const auto& c : cases) {
    std::uint64_t seed = 1, players = 2;
    const qv::cli::NumberFlag flags[] = {{"--seed", UINT64_MAX, &seed},
                                         {"--players", 8, &players}};
    std::vector<char*> argv{const_cast<char*>("tool")};
    Args args = c.args;
    for (std::string& a : args) argv.push_back(a.data());
    const bool ok = qv::cli::parse_flags(static_cast<int>(argv.size()), argv.data(), flags);
    EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.args);
    if (ok) {
      EXPECT_EQ(seed, c.seed) << testing::PrintToString(c.args);
      EXPECT_EQ(players, c.players) << testing::PrintToString(c.args);
    }
  }
}

// `--serve` announces the relay only once it holds its port: on a port already taken it prints
// no banner, only the failure, and ends with the fatal-stop status. The port is taken here unless
// something else already holds it, which serves as well. The game runs as a process of its own,
// its standard output and error in one stream, so that a banner would come before the failure.
TEST(GameCommandLine, ServeAnnouncesOnlyABoundPort) {
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // As the relay binds: a connection of an earlier test to the port, still in TIME_WAIT, would
  // otherwise refuse this bind and leave the port to the relay.
  const int reuse = 1;
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(7777);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(holder, 1), 0);
  const qv::test::ProgramRun run =
      qv::test::run_program({QV_GAME_PROGRAM, "--serve"}, {}, {}, std::chrono::seconds(20));
  ::close(holder);
  EXPECT_FALSE(run.timed_out) << run.output;
  EXPECT_EQ(run.exit_status, 101) << run.output;
  EXPECT_TRUE(run.output.starts_with("bind: Could not open port 7777: ")) << run.output;
}

}  // namespace
